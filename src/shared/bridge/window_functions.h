#pragma once
// The services the window functions need beyond the main window.

namespace kru {

// The browser's zoom.
class IBridgeZoom {
 public:
  virtual ~IBridgeZoom() = default;
  virtual double ZoomFactor() const = 0;
  virtual void SetZoomFactor(double factor) = 0;
};

// Whether the tray icon shows; without this service there is none.
class IBridgeTrayIcon {
 public:
  virtual ~IBridgeTrayIcon() = default;
  virtual bool Visible() const = 0;
};

}  // namespace kru
