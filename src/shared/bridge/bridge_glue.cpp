/*
 * Adapts the toolkit form and the Edge browser to the bridge's window and browser interfaces and
 * routes the browser's web messages into the module. ConnectBrowserExternalModule wires these up
 * in order: the window adapter, the browser adapter, the hosts' services, then the message
 * handler. TFormBridgeWindow keeps recently requested bounds and state in TRequested, so a read
 * right after a set returns the request while the window manager catches up. The adapters and the
 * handler hold references, so the forms and the module must outlive one another's use.
 */
#include "shared/bridge/bridge_glue.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/ui/display_limits.h"
#include "platform/ui/form.h"
#include "shared/browser/browser_form.h"
#include "shared/browser/edge_ex.h"

namespace kru {

namespace {

// Needed by TRequested::Read, which compares the live bounds with the request field by field.
bool operator==(const TBridgeBounds& a, const TBridgeBounds& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Width == b.Width && a.Height == b.Height;
}

// The window manager applies a new position, size or state a moment after the
// request. A page that sets them and reads them back at once must get what it
// asked for, so the request is reported until the window shows it, or for a
// short while when the window manager changed it.
template <typename T>
class TRequested {
 public:
  void Set(const T& value) {
    FValue = value;
    FUntil = std::chrono::steady_clock::now() + kPatience;
  }
  // The window showed the request and has changed since (the person restored a window the page
  // minimized): what it shows now is the answer.
  void Forget() const { FValue.reset(); }
  const std::optional<T>& Pending() const { return FValue; }
  // For example, after SetBounds at time t, a read at t+0.5 s that still shows the old bounds
  // returns the request; a read at t+2.1 s returns the live bounds and drops the request. Once the
  // live value matches, the request is dropped at once, so later changes by the person show
  // immediately.
  T Read(const T& live) const {
    if (FValue) {
      if (!(live == *FValue) && std::chrono::steady_clock::now() < FUntil) return *FValue;
      FValue.reset();
    }
    return live;
  }

 private:
  static constexpr std::chrono::seconds kPatience{2};
  // Mutable so that const readers such as Bounds() and State() can drop a request they have
  // settled.
  mutable std::optional<T> FValue;
  std::chrono::steady_clock::time_point FUntil;
};

class TFormBridgeWindow : public IBridgeMainWindow {
 public:
  explicit TFormBridgeWindow(TCustomForm& form) : FForm(form) {}

  std::string Caption() const override { return FForm.Caption(); }
  void SetCaption(const std::string& caption) override { FForm.SetCaption(caption); }
  TBridgeBounds Bounds() const override {
    return FBounds.Read({FForm.Left(), FForm.Top(), FForm.Width(), FForm.Height()});
  }
  void SetBounds(const TBridgeBounds& b) override {
    // Reported as the form takes them: within what the display holds.
    TBridgeBounds taken = b;
    // The fitted values are both applied and stored as the request, so the later comparison with
    // the live bounds can match.
    FitWindowBounds(taken.Left, taken.Top, taken.Width, taken.Height);
    FForm.SetBounds(taken.Left, taken.Top, taken.Width, taken.Height);
    FBounds.Set(taken);
  }
  TBridgeBorder Border() const override {
    switch (FForm.BorderStyle()) {
      case TFormBorderStyle::bsNone:
        return TBridgeBorder::None;
      case TFormBorderStyle::bsSingle:
        return TBridgeBorder::Single;
      case TFormBorderStyle::bsDialog:
        return TBridgeBorder::Dialog;
      case TFormBorderStyle::bsToolWindow:
        return TBridgeBorder::ToolWindow;
      case TFormBorderStyle::bsSizeToolWin:
        return TBridgeBorder::SizeToolWindow;
      default:
        return TBridgeBorder::Sizeable;
    }
  }
  void SetBorder(TBridgeBorder border) override {
    static constexpr TFormBorderStyle kStyles[] = {
        TFormBorderStyle::bsNone,       TFormBorderStyle::bsSingle,
        TFormBorderStyle::bsSizeable,   TFormBorderStyle::bsDialog,
        TFormBorderStyle::bsToolWindow, TFormBorderStyle::bsSizeToolWin};
    // The enum's value indexes this array, so its order must follow TBridgeBorder: value 2, the
    // default that AppExitFullscreen reads, selects bsSizeable.
    FForm.SetBorderStyle(kStyles[static_cast<int>(border)]);
  }
  TBridgeWindowState State() const override {
    const std::optional<TBridgeWindowState>& asked = FState.Pending();
    // When the form reports having shown the requested state after the change count recorded in
    // SetState, the request was applied. Any different live state then comes from a later change,
    // and forgetting the request lets that change be reported at once.
    if (asked && FForm.StateShownAt(FormState(*asked)) > FStateChangesAtSet) FState.Forget();
    return FState.Read(LiveState());
  }
  TBridgeWindowState LiveState() const {
    switch (FForm.WindowState()) {
      case TWindowState::wsMinimized:
        return TBridgeWindowState::Minimized;
      case TWindowState::wsMaximized:
        return TBridgeWindowState::Maximized;
      default:
        return TBridgeWindowState::Normal;
    }
  }
  void SetState(TBridgeWindowState state) override {
    // The count is taken before SetWindowState, so the change this call causes counts as a later
    // one.
    FStateChangesAtSet = FForm.StateChanges();
    FForm.SetWindowState(FormState(state));
    FState.Set(state);
  }
  static TWindowState FormState(TBridgeWindowState state) {
    return state == TBridgeWindowState::Minimized   ? TWindowState::wsMinimized
           : state == TBridgeWindowState::Maximized ? TWindowState::wsMaximized
                                                    : TWindowState::wsNormal;
  }
  bool StaysOnTop() const override { return FForm.FormStyle() == TFormStyle::fsStayOnTop; }
  void SetStaysOnTop(bool onTop) override {
    FForm.SetFormStyle(onTop ? TFormStyle::fsStayOnTop : TFormStyle::fsNormal);
  }
  void Show() override { FForm.Show(); }
  void Hide() override { FForm.Hide(); }
  void BringToFront() override { FForm.BringToFront(); }

 private:
  TCustomForm& FForm;
  TRequested<TBridgeBounds> FBounds;
  TRequested<TBridgeWindowState> FState;
  std::uint64_t FStateChangesAtSet = 0;
};

class TEdgeBridgeBrowser : public IBridgeBrowser {
 public:
  explicit TEdgeBridgeBrowser(TBrowserForm& form) : FForm(form) {}

  // Each engine call is skipped while the engine interface is absent; in that case ReplyTarget
  // returns 0.
  void PostWebMessageAsJson(const std::string& json) override {
    if (ICoreWebView2* webView = FForm.EdgeBrowser().DefaultInterface()) {
      webView->PostWebMessageAsJson(json);
    }
  }
  std::uint64_t ReplyTarget() override {
    std::uint64_t target = 0;
    if (ICoreWebView2* webView = FForm.EdgeBrowser().DefaultInterface()) {
      webView->get_ReplyTarget(&target);
    }
    return target;
  }
  void PostWebMessageAsJsonTo(std::uint64_t target, const std::string& json) override {
    if (ICoreWebView2* webView = FForm.EdgeBrowser().DefaultInterface()) {
      webView->PostWebMessageAsJsonTo(target, json);
    }
  }
  void ExecuteScript(const std::string& script) override {
    FForm.EdgeBrowser().ExecuteScript(script);
  }
  void FocusBrowser() override {
    FForm.Frame().FocusContainer();
    FForm.EdgeBrowser().SetFocus();
  }

 private:
  TBrowserForm& FForm;
};

}  // namespace

std::unique_ptr<IBridgeMainWindow> MakeBridgeMainWindow(TCustomForm& form) {
  return std::make_unique<TFormBridgeWindow>(form);
}

std::unique_ptr<IBridgeBrowser> MakeBridgeBrowser(TBrowserForm& browserForm) {
  return std::make_unique<TEdgeBridgeBrowser>(browserForm);
}

void EdgeBrowserWebMessageReceived(TBrowserExternalModule& module, TCustomEdgeBrowser&,
                                   TWebMessageReceivedEventArgs& args) {
  // Events without engine arguments are ignored.
  ICoreWebView2WebMessageReceivedEventArgs* engineArgs = args.ArgsInterface();
  if (engineArgs == nullptr) return;
  std::string source, text;
  std::string_view json;
  std::vector<std::string> parts;
  engineArgs->get_Source(&source);
  // Large strings that came beside the text go to the request as they are.
  if (engineArgs->TakeWebMessageParts(&json, &parts) < 0) {
    parts.clear();
    if (engineArgs->get_WebMessageAsJsonView(&json) < 0) json = {};
  }
  // The message of a document without the bridge is refused by its source, not read first.
  if (!module.HasNativeAccess(source) || engineArgs->TryGetWebMessageAsString(&text) < 0) {
    text.clear();
  }
  // The parts are passed as null when none came, not as an empty list.
  module.WebMessageReceived(source, text, json, parts.empty() ? nullptr : &parts);
}

void ConnectBrowserExternalModule(TBrowserExternalModule& module, TCustomForm& mainForm,
                                  TBrowserForm& browserForm) {
  module.SetMainForm(MakeBridgeMainWindow(mainForm));
  module.SetBrowserForm(MakeBridgeBrowser(browserForm));
  ProvideBridgeHosts(module, {mainForm, browserForm});
  // The handler captures module by reference, so the module must outlive the browser form's
  // handler.
  browserForm.EdgeBrowser().OnWebMessageReceived = [&module](TCustomEdgeBrowser& sender,
                                                             TWebMessageReceivedEventArgs& args) {
    EdgeBrowserWebMessageReceived(module, sender, args);
  };
}

}  // namespace kru
