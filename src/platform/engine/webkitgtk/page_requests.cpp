// What the page asks of the view: permissions, script dialogs, full screen, closing, messages.
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/engine/webkitgtk/bridge_channel_server.h"
#include "platform/engine/webkitgtk/engine_internal.h"
#include "platform/engine/webkitgtk/event_args.h"
#include "platform/engine/webkitgtk/media_stream_server.h"
#include "platform/engine/webkitgtk/script_dialogs.h"

namespace kru::engine {

// Sorts the request into a permission kind and asks the host through PermissionRequested. A
// request that matches none of the four checks stays UnknownPermission. Returning FALSE leaves the
// request to WebKit's default handling.
gboolean WebViewHost::OnPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request,
                                          gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  PermissionKind kind = PermissionKind::UnknownPermission;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    kind = webkit_user_media_permission_is_for_video_device(
               WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request))
               ? PermissionKind::Camera
               : PermissionKind::Microphone;
  } else if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    kind = PermissionKind::Geolocation;
  } else if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    kind = PermissionKind::Notifications;
  } else if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
    kind = PermissionKind::ClipboardRead;
  }
  // The origin is the view's current top document, which may not be the frame that asked.
  const char* current = webkit_web_view_get_uri(self->view_);
  const std::string origin = current ? current : "";
  auto args = MakeCom<PermissionRequestedArgs>(ToPublicUri(origin), kind);
  self->events_.PermissionRequested.Raise(static_cast<ICoreWebView2*>(self), args.get());
  // The host may deny for any page. An Allow for a page outside the application falls through to
  // FALSE, the same as leaving the state unchanged.
  if (args->state == PermissionState::Deny) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  // Only the application's own pages can be granted anything by the host.
  if (args->state == PermissionState::Allow && IsAppUri(origin)) {
    webkit_permission_request_allow(request);
    return TRUE;
  }
  return FALSE;
}

// With defaultScriptDialogs set, a GTK dialog is shown instead of raising the event. Otherwise the
// host answers through ScriptDialogOpening, and the TRUE return means WebKit shows nothing of its
// own.
gboolean WebViewHost::OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  if (self->settings_->defaultScriptDialogs) return RunScriptDialog(self->view_, dialog);
  ComPtr<WebViewHost> keep(self);
  ScriptDialogKind kind = ScriptDialogKind::Alert;
  std::string defaultText;
  // Any dialog type not listed here is reported as an Alert.
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      kind = ScriptDialogKind::Confirm;
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      kind = ScriptDialogKind::BeforeUnload;
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT: {
      kind = ScriptDialogKind::Prompt;
      const char* d = webkit_script_dialog_prompt_get_default_text(dialog);
      defaultText = d ? d : "";
      break;
    }
    default:
      break;
  }
  const char* current = webkit_web_view_get_uri(self->view_);
  const char* message = webkit_script_dialog_get_message(dialog);
  auto args = MakeCom<ScriptDialogOpeningArgs>(ToPublicUri(current ? current : ""), kind,
                                               message ? message : "", defaultText);
  self->events_.ScriptDialogOpening.Raise(static_cast<ICoreWebView2*>(self), args.get());
  // Confirm and before-unload both take args->accepted. A prompt the host did not accept leaves
  // its text unset.
  if (kind == ScriptDialogKind::Confirm || kind == ScriptDialogKind::BeforeUnload) {
    webkit_script_dialog_confirm_set_confirmed(dialog, args->accepted);
  } else if (kind == ScriptDialogKind::Prompt && args->accepted) {
    webkit_script_dialog_prompt_set_text(dialog, args->resultText.c_str());
  }
  return TRUE;
}

// Returning TRUE suppresses the menu. Returning FALSE lets WebKit show its own menu.
gboolean WebViewHost::OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                    WebKitHitTestResult*, gpointer data) {
  return static_cast<WebViewHost*>(data)->settings_->contextMenus ? FALSE : TRUE;
}

void WebViewHost::OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                      gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  // This is cleared so that bridge channels taken before the next kMsgProcessId get 0 as the
  // process id.
  self->webProcessId_ = 0;
  auto args = MakeCom<ProcessFailedArgs>(ProcessFailedKind::RenderProcessExited);
  self->events_.ProcessFailed.Raise(static_cast<ICoreWebView2*>(self), args.get());
}

// Returning FALSE lets WebKit go on with its own full-screen handling; the host is only told of
// the change.
gboolean WebViewHost::OnEnterFullscreen(WebKitWebView*, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  self->fullScreen_ = true;
  self->events_.ContainsFullScreenElementChanged.Raise(static_cast<ICoreWebView2*>(self), nullptr);
  return FALSE;
}

gboolean WebViewHost::OnLeaveFullscreen(WebKitWebView*, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  self->fullScreen_ = false;
  self->events_.ContainsFullScreenElementChanged.Raise(static_cast<ICoreWebView2*>(self), nullptr);
  return FALSE;
}

// This only raises the event. The view stays open unless a handler closes it.
void WebViewHost::OnClose(WebKitWebView*, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  self->events_.WindowCloseRequested.Raise(static_cast<ICoreWebView2*>(self), nullptr);
}

// Answers a call arriving on the bridge channel. It refuses when the view is closed, when
// messaging is off, or when the JSON's part references do not fit the number of parts. Replies
// posted while the handlers run are collected in `posted` through replyCapture_ and returned to
// the caller, instead of being sent as user messages.
std::vector<std::string> WebViewHost::AnswerChannelCall(TChannelCall& call) {
  std::vector<std::string> posted;
  if (closed() || !settings_->webMessage) return posted;
  if (!ChannelPartsPlaced(call.Json, call.Parts.size()))
    return posted;  // no page of ours sends that
  // As for the engine's message: the web process says which frame sent it and whether that
  // frame's document speaks for its URL.
  auto args = MakeCom<WebMessageReceivedArgs>(call.SpeaksForUri ? ToPublicUri(call.Uri) : "null",
                                              std::move(call.Json), std::move(call.Parts));
  // The call is left empty after the move, so the caller sees nothing of the message.
  call.Json = std::string();
  call.Parts.clear();
  // Saves and restores the outer reply frame and capture. A call nested inside a handler therefore
  // returns its replies to its own caller, and the outer call's replies still reach the outer
  // caller.
  const std::uint64_t outerFrame = std::exchange(replyFrame_, call.Frame);
  std::vector<std::string>* outerCapture = std::exchange(replyCapture_, &posted);
  events_.WebMessageReceived.Raise(static_cast<ICoreWebView2*>(this), args.get());
  replyCapture_ = outerCapture;
  replyFrame_ = outerFrame;
  return posted;
}

// Tries each kind in turn: web messages, media channels, bridge channels, opening notes, input
// notes, then the process id. Each kind checks the parameter type before g_variant_get, so a
// malformed message falls through. Unknown names return FALSE.
gboolean WebViewHost::OnUserMessage(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  const char* name = webkit_user_message_get_name(message);
  GVariant* params = webkit_user_message_get_parameters(message);
  if (g_strcmp0(name, kMsgWebMessage) == 0 && params &&
      g_variant_is_of_type(params, G_VARIANT_TYPE("(tbss)"))) {
    guint64 frameId = 0;
    gboolean speaks = FALSE;
    const char* frameUri = nullptr;
    const char* json = nullptr;
    // The parameters are the frame id, whether the document speaks for its URL, the frame URI and
    // the JSON. The &s strings are borrowed from params.
    g_variant_get(params, "(tb&s&s)", &frameId, &speaks, &frameUri, &json);
    if (self->settings_->webMessage) {
      // A document whose origin is not the one its URL names (sandboxed, data:, or
      // framed by another origin) is no source a host could trust by its URL.
      auto args =
          MakeCom<WebMessageReceivedArgs>(speaks ? ToPublicUri(frameUri) : "null", params, json);
      // Replies posted while the handlers run go back to the frame that asked.
      const std::uint64_t outer = std::exchange(self->replyFrame_, frameId);
      self->events_.WebMessageReceived.Raise(static_cast<ICoreWebView2*>(self), args.get());
      self->replyFrame_ = outer;
    }
    // The message is consumed even when messaging is off, so it is dropped without being raised.
    return TRUE;
  }
  if (self->media_ && self->media_->TakeChannel(message)) return TRUE;
  if (self->bridge_ && self->bridge_->TakeChannel(message, self->webProcessId_)) return TRUE;
  // Records that one of the application's documents is opening a window. TakeOpeningNote matches
  // this note in OnCreate within ten seconds.
  if (g_strcmp0(name, kMsgOpening) == 0 && params &&
      g_variant_is_of_type(params, G_VARIANT_TYPE("(s)"))) {
    const char* url = nullptr;
    g_variant_get(params, "(&s)", &url);
    std::string uri = ToPublicUri(url);
    // The query and fragment are stripped the same way TakeOpeningNote strips them:
    // "…/page.html?x=1#top" becomes "…/page.html".
    uri = uri.substr(0, uri.find_first_of("?#"));
    auto& notes = self->openingNotes_;
    notes.push_back({std::move(uri), g_get_monotonic_time()});
    // At most 16 notes are kept; the oldest note is dropped first.
    if (notes.size() > 16) notes.erase(notes.begin());
    return TRUE;
  }
  if (g_strcmp0(name, kMsgInput) == 0 && params &&
      g_variant_is_of_type(params, G_VARIANT_TYPE("(b)"))) {
    gboolean foreign = FALSE;
    g_variant_get(params, "(b)", &foreign);
    // OnDecidePolicy reads this flag to treat a user gesture as coming from a frame of another
    // site.
    self->lastInputForeign_ = foreign;
    self->lastInputTime_ = g_get_monotonic_time();
    return TRUE;
  }
  if (g_strcmp0(name, kMsgProcessId) == 0 && params &&
      g_variant_is_of_type(params, G_VARIANT_TYPE("(u)"))) {
    // TakeChannel for bridge channels uses this id.
    g_variant_get(params, "(u)", &self->webProcessId_);
    return TRUE;
  }
  return FALSE;
}

}  // namespace kru::engine
