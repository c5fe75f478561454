#pragma once
// What the module itself needs from the window and the browser it serves.
// Function groups declare the further services they need next to their
// functions; the runtime plugs in the real window and browser control, tests
// plug in recorders.

#include <cstdint>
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

// The main window (the module's MainForm).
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

// The browser (the module's BrowserForm): where replies and events go.
class IBridgeBrowser {
 public:
  virtual ~IBridgeBrowser() = default;
  // Posts a reply; the text is JSON.
  virtual void PostWebMessageAsJson(const std::string& json) = 0;
  // Where a reply posted now would go (the document whose message is being handled), for a
  // reply posted later with PostWebMessageAsJsonTo.
  virtual std::uint64_t ReplyTarget() { return 0; }
  virtual void PostWebMessageAsJsonTo(std::uint64_t target, const std::string& json) {
    (void)target;
    PostWebMessageAsJson(json);
  }
  // Runs a script in the current page without waiting for it.
  virtual void ExecuteScript(const std::string& script) = 0;
  // Gives the keyboard focus to the browser (and the control that holds it).
  virtual void FocusBrowser() = 0;
};

}  // namespace kru
