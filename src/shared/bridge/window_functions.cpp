// Window functions: window.*, acting on the main window and the browser.

#include <string>

#include "shared/bridge/bridge_convert.h"
#include "shared/bridge/browser_external_module.h"
#include "shared/strings/str_utils.h"

namespace kru {

namespace {

struct TBorderName {
  TBridgeBorder Border;
  const char* Name;
};

constexpr TBorderName kBorderNames[] = {
    {TBridgeBorder::None, "none"},
    {TBridgeBorder::Single, "single"},
    {TBridgeBorder::Sizeable, "sizeable"},
    {TBridgeBorder::Dialog, "dialog"},
    {TBridgeBorder::ToolWindow, "toolwindow"},
    {TBridgeBorder::SizeToolWindow, "sizetoolwindow"},
};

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

}  // namespace

void TBrowserExternalModule::WindowGetStyle(const std::string& uuid, const TBridgeJson&) {
  SendSuccessReply(uuid, Window().StaysOnTop() ? "\"ontop\"" : "\"normal\"");
}

void TBrowserExternalModule::WindowSetStyle(const std::string& uuid, const TBridgeJson& data) {
  const std::string style = GetStringArg(data, "style", "normal");
  Window().SetStaysOnTop(style == "ontop");
  SendSuccessReply(uuid, "true");
}

void TBrowserExternalModule::WindowGetState(const std::string& uuid, const TBridgeJson&) {
  SendSuccessReply(uuid, std::string("\"") + StateName(Window().State()) + "\"");
}

void TBrowserExternalModule::WindowSetState(const std::string& uuid, const TBridgeJson& data) {
  const std::string state = GetStringArg(data, "state", "normal");
  IBridgeMainWindow& window = Window();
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

void TBrowserExternalModule::WindowGetTitle(const std::string& uuid, const TBridgeJson&) {
  SendSuccessReply(uuid, TStrUtils::StringToJsonString(Window().Caption()));
}

void TBrowserExternalModule::WindowSetTitle(const std::string& uuid, const TBridgeJson& data) {
  const std::string title = GetStringArg(data, "title");
  Window().SetCaption(title);
  SendSuccessReply(uuid, "true");
}

void TBrowserExternalModule::WindowGetZoom(const std::string& uuid, const TBridgeJson&) {
  const double factor = Browser().ZoomFactor();
  SendSuccessReply(uuid,
                   TStrUtils::StringToJsonString(BridgeFloatToStr(factor, UserDecimalSeparator())));
}

void TBrowserExternalModule::WindowSetZoom(const std::string& uuid, const TBridgeJson& data) {
  const std::string text = GetStringArg(data, "factor");
  IBridgeBrowser& browser = Browser();
  if (const auto factor = BridgeStrToFloat(text)) {
    browser.SetZoomFactor(*factor);
    SendSuccessReply(uuid, "true");
  } else {
    browser.SetZoomFactor(1.0);
    SendSuccessReply(uuid, "false");
  }
}

void TBrowserExternalModule::WindowGetSize(const std::string& uuid, const TBridgeJson&) {
  const TBridgeBounds b = Window().Bounds();
  SendSuccessReply(uuid, "{\"top\": " + std::to_string(b.Top) + ", \"left\": " +
                             std::to_string(b.Left) + ", \"width\": " + std::to_string(b.Width) +
                             ", \"height\": " + std::to_string(b.Height) + "}");
}

void TBrowserExternalModule::WindowSetSize(const std::string& uuid, const TBridgeJson& data) {
  IBridgeMainWindow& window = Window();
  const TBridgeBounds current = window.Bounds();
  TBridgeBounds wanted;
  wanted.Top = BridgeValInt(GetStringArg(data, "top", std::to_string(current.Top)));
  wanted.Left = BridgeValInt(GetStringArg(data, "left", std::to_string(current.Left)));
  wanted.Width = BridgeValInt(GetStringArg(data, "width", std::to_string(current.Width)));
  wanted.Height = BridgeValInt(GetStringArg(data, "height", std::to_string(current.Height)));
  window.SetBounds(wanted);
  SendSuccessReply(uuid, "true");
}

void TBrowserExternalModule::WindowGetBorder(const std::string& uuid, const TBridgeJson&) {
  const TBridgeBorder border = Window().Border();
  for (const auto& entry : kBorderNames) {
    if (entry.Border == border) {
      SendSuccessReply(uuid, std::string("\"") + entry.Name + "\"");
      return;
    }
  }
  SendSuccessReply(uuid, "\"sizeable\"");
}

void TBrowserExternalModule::WindowSetBorder(const std::string&, const TBridgeJson& data) {
  const std::string name = GetStringArg(data, "border", "sizeable");
  for (const auto& entry : kBorderNames) {
    if (name == entry.Name) {
      Window().SetBorder(entry.Border);
      return;
    }
  }
}

}  // namespace kru
