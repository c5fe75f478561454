// Window functions: window.*, acting on the main window and the browser.

#include "shared/bridge/window_functions.h"

#include <string>

#include "shared/bridge/bridge_convert.h"
#include "shared/bridge/bridge_function_group.h"
#include "shared/strings/str_utils.h"

namespace kru {

namespace {

struct TBorderName {
  TBridgeBorder Border;
  const char* Name;
};

// One table serves both directions. The names are the page's lower-case spelling, and SetBorder
// compares them exactly, so "Sizeable" matches nothing.
constexpr TBorderName kBorderNames[] = {
    {TBridgeBorder::None, "none"},
    {TBridgeBorder::Single, "single"},
    {TBridgeBorder::Sizeable, "sizeable"},
    {TBridgeBorder::Dialog, "dialog"},
    {TBridgeBorder::ToolWindow, "toolwindow"},
    {TBridgeBorder::SizeToolWindow, "sizetoolwindow"},
};

// Any state other than minimized or maximized reads as "normal".
const char* StateName(TBridgeWindowState state) {
  switch (state) {
    case TBridgeWindowState::Minimized:
      return "minimized";
    case TBridgeWindowState::Maximized:
      return "maximized";
    default:
      return "normal";
  }
}

// Each handler acts on the main window through Window(). Zoom and the tray icon come from optional
// services.
class TWindowFunctions : public TBridgeFunctionGroup {
 public:
  using TBridgeFunctionGroup::TBridgeFunctionGroup;

  static TBridgeGroup Group() {
    using G = TWindowFunctions;
    static constexpr TBridgeFunction kRows[] = {
        {60001, "window.getStyle", false, false, RunFunction<&G::WindowGetStyle>},
        {60002, "window.setStyle", true, true, RunFunction<&G::WindowSetStyle>},
        {60003, "window.getState", false, true, RunFunction<&G::WindowGetState>},
        {60004, "window.setState", true, true, RunFunction<&G::WindowSetState>},
        {60005, "window.getTitle", false, false, RunFunction<&G::WindowGetTitle>},
        {60006, "window.setTitle", true, true, RunFunction<&G::WindowSetTitle>},
        {60007, "window.getZoom", false, false, RunFunction<&G::WindowGetZoom>},
        {60008, "window.setZoom", true, false, RunFunction<&G::WindowSetZoom>},
        {60009, "window.getSize", false, true, RunFunction<&G::WindowGetSize>},
        {60010, "window.setSize", true, true, RunFunction<&G::WindowSetSize>},
        {60011, "window.getBorder", false, true, RunFunction<&G::WindowGetBorder>},
        {60012, "window.setBorder", true, true, RunFunction<&G::WindowSetBorder>},
    };
    return {"window", kRows};
  }

 private:
  void WindowGetStyle(const std::string& uuid, const TBridgeJson& data);
  void WindowSetStyle(const std::string& uuid, const TBridgeJson& data);
  void WindowGetState(const std::string& uuid, const TBridgeJson& data);
  void WindowSetState(const std::string& uuid, const TBridgeJson& data);
  void WindowGetTitle(const std::string& uuid, const TBridgeJson& data);
  void WindowSetTitle(const std::string& uuid, const TBridgeJson& data);
  void WindowGetZoom(const std::string& uuid, const TBridgeJson& data);
  void WindowSetZoom(const std::string& uuid, const TBridgeJson& data);
  void WindowGetSize(const std::string& uuid, const TBridgeJson& data);
  void WindowSetSize(const std::string& uuid, const TBridgeJson& data);
  void WindowGetBorder(const std::string& uuid, const TBridgeJson& data);
  void WindowSetBorder(const std::string& uuid, const TBridgeJson& data);

  IBridgeZoom& Zoom() const { return RequireService<IBridgeZoom>("The browser is not available"); }
  // Without the tray icon service, there is no icon.
  bool TrayIconVisible() const {
    const IBridgeTrayIcon* trayIcon = Module().Service<IBridgeTrayIcon>();
    return trayIcon != nullptr && trayIcon->Visible();
  }
};

void TWindowFunctions::WindowGetStyle(const std::string& uuid, const TBridgeJson&) {
  SendSuccessReply(uuid, Window().StaysOnTop() ? "\"ontop\"" : "\"normal\"");
}

void TWindowFunctions::WindowSetStyle(const std::string& uuid, const TBridgeJson& data) {
  // Only "ontop" keeps the window on top. Any other text, the default "normal" included, turns
  // that off.
  const std::string style = GetStringArg(data, "style", "normal");
  Window().SetStaysOnTop(style == "ontop");
  SendSuccessReply(uuid, "true");
}

void TWindowFunctions::WindowGetState(const std::string& uuid, const TBridgeJson&) {
  SendSuccessReply(uuid, std::string("\"") + StateName(Window().State()) + "\"");
}

void TWindowFunctions::WindowSetState(const std::string& uuid, const TBridgeJson& data) {
  const std::string state = GetStringArg(data, "state", "normal");
  IBridgeMainWindow& window = Window();
  // With a tray icon, minimizing hides the window, so restoring or maximizing must also show it
  // and bring it to the front.
  if (state == "normal" || state == "maximized") {
    window.SetState(state == "normal" ? TBridgeWindowState::Normal : TBridgeWindowState::Maximized);
    if (TrayIconVisible()) {
      window.Show();
      window.BringToFront();
    }
  } else if (state == "minimized") {
    window.SetState(TBridgeWindowState::Minimized);
    // With a tray icon the window leaves the taskbar and stays reachable
    // through the icon.
    if (TrayIconVisible()) window.Hide();
  }
  SendSuccessReply(uuid, "true");
}

void TWindowFunctions::WindowGetTitle(const std::string& uuid, const TBridgeJson&) {
  // The caption is escaped as a JSON string.
  SendSuccessReply(uuid, TStrUtils::StringToJsonString(Window().Caption()));
}

void TWindowFunctions::WindowSetTitle(const std::string& uuid, const TBridgeJson& data) {
  const std::string title = GetStringArg(data, "title");
  Window().SetCaption(title);
  SendSuccessReply(uuid, "true");
}

void TWindowFunctions::WindowGetZoom(const std::string& uuid, const TBridgeJson&) {
  // The factor is answered as a JSON string, not a number, written with the user's decimal
  // separator.
  const double factor = Zoom().ZoomFactor();
  SendSuccessReply(uuid,
                   TStrUtils::StringToJsonString(BridgeFloatToStr(factor, UserDecimalSeparator())));
}

void TWindowFunctions::WindowSetZoom(const std::string& uuid, const TBridgeJson& data) {
  const std::string text = GetStringArg(data, "factor");
  IBridgeZoom& browser = Zoom();
  // Text that does not parse resets the zoom to 1.0 and answers false. The service may narrow a
  // parsed factor to its own range.
  if (const auto factor = BridgeStrToFloat(text)) {
    browser.SetZoomFactor(*factor);
    SendSuccessReply(uuid, "true");
  } else {
    browser.SetZoomFactor(1.0);
    SendSuccessReply(uuid, "false");
  }
}

void TWindowFunctions::WindowGetSize(const std::string& uuid, const TBridgeJson&) {
  const TBridgeBounds b = Window().Bounds();
  // Answers an object such as {"top": 10, "left": 20, "width": 800, "height": 600}.
  SendSuccessReply(uuid, "{\"top\": " + std::to_string(b.Top) + ", \"left\": " +
                             std::to_string(b.Left) + ", \"width\": " + std::to_string(b.Width) +
                             ", \"height\": " + std::to_string(b.Height) + "}");
}

void TWindowFunctions::WindowSetSize(const std::string& uuid, const TBridgeJson& data) {
  IBridgeMainWindow& window = Window();
  const TBridgeBounds current = window.Bounds();
  TBridgeBounds wanted;
  // A missing side falls back to its current value as text, which is then parsed back. So a call
  // giving only width 800 keeps top, left and height as they are.
  wanted.Top = BridgeValInt(GetStringArg(data, "top", std::to_string(current.Top)));
  wanted.Left = BridgeValInt(GetStringArg(data, "left", std::to_string(current.Left)));
  wanted.Width = BridgeValInt(GetStringArg(data, "width", std::to_string(current.Width)));
  wanted.Height = BridgeValInt(GetStringArg(data, "height", std::to_string(current.Height)));
  window.SetBounds(wanted);
  SendSuccessReply(uuid, "true");
}

void TWindowFunctions::WindowGetBorder(const std::string& uuid, const TBridgeJson&) {
  // A border missing from the table answers "sizeable".
  const TBridgeBorder border = Window().Border();
  for (const auto& entry : kBorderNames) {
    if (entry.Border == border) {
      SendSuccessReply(uuid, std::string("\"") + entry.Name + "\"");
      return;
    }
  }
  SendSuccessReply(uuid, "\"sizeable\"");
}

void TWindowFunctions::WindowSetBorder(const std::string&, const TBridgeJson& data) {
  const std::string name = GetStringArg(data, "border", "sizeable");
  // A name missing from the table leaves the border unchanged.
  for (const auto& entry : kBorderNames) {
    if (name == entry.Name) {
      Window().SetBorder(entry.Border);
      return;
    }
  }
}

}  // namespace

TBridgeGroup WindowFunctionGroup() {
  return TWindowFunctions::Group();
}

}  // namespace kru
