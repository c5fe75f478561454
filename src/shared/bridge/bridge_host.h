#pragma once
// What the bridge needs from the window and the browser it serves. The
// runtime plugs in the real main window and browser control; tests plug in
// recorders.

#include <string>

namespace kru {

// Numbered as the settings value WindowBorder numbers them.
enum class TBridgeBorder { None = 0, Single, Sizeable, Dialog, ToolWindow, SizeToolWindow };
enum class TBridgeWindowState { Normal, Minimized, Maximized };

struct TBridgeBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

class IBridgeMainWindow {
 public:
  virtual ~IBridgeMainWindow() = default;
  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // Outer position and size in pixels.
  virtual TBridgeBounds Bounds() const = 0;
  virtual void SetBounds(const TBridgeBounds& bounds) = 0;
  virtual TBridgeBorder Border() const = 0;
  virtual void SetBorder(TBridgeBorder border) = 0;
  virtual TBridgeWindowState State() const = 0;
  virtual void SetState(TBridgeWindowState state) = 0;
  virtual bool StaysOnTop() const = 0;
  virtual void SetStaysOnTop(bool onTop) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void BringToFront() = 0;
};

class IBridgeBrowser {
 public:
  virtual ~IBridgeBrowser() = default;
  // Posts a reply; the text is JSON.
  virtual void PostWebMessageAsJson(const std::string& json) = 0;
  // Runs a script in the current page without waiting for it.
  virtual void ExecuteScript(const std::string& script) = 0;
  virtual double ZoomFactor() const = 0;
  virtual void SetZoomFactor(double factor) = 0;
  virtual void Navigate(const std::string& url) = 0;
  // Gives the keyboard focus to the browser (and the control that holds it).
  virtual void FocusBrowser() = 0;
};

}  // namespace kru
