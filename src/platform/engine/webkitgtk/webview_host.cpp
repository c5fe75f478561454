// The view over one WebKitWebView: creation, settings, signals and teardown.
#include "platform/engine/webkitgtk/bridge_channel_server.h"
#include "platform/engine/webkitgtk/engine_internal.h"
#include "platform/engine/webkitgtk/media_stream_server.h"

namespace kru::engine {

ComPtr<WebViewHost> WebViewHost::Create(Environment* env, GtkWidget* parent, HRESULT* hr) {
  // The ComPtr built from new holds the first reference, and that reference is the one returned.
  ComPtr<WebViewHost> host(new WebViewHost());
  host->env_ = env;
  host->parent_ = parent;
  host->settings_ = MakeCom<Settings>(host.get());
  // The host owns this content manager reference, and the destructor releases it after Close has
  // destroyed the view.
  host->contentManager_ = webkit_user_content_manager_new();
  WebKitSettings* settings = webkit_settings_new();
  GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", env->context(),
                                              "user-content-manager", host->contentManager_,
                                              "settings", settings, nullptr));
  // The view now holds the settings object, so the local reference is released.
  g_object_unref(settings);
  // ref_sink turns the widget's floating reference into the host's own. The view therefore
  // outlives its container until Close unreferences it.
  host->view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(widget));
  // Links the widget back to its host; Close clears this link before destroying the widget.
  g_object_set_data(G_OBJECT(widget), "kru-host", host.get());
  if (!env->corsPath().empty()) {
    const std::string http = "http://*" + env->corsPath() + "/*";
    const std::string https = "https://*" + env->corsPath() + "/*";
    const char* allowlist[] = {http.c_str(), https.c_str(), nullptr};
    webkit_web_view_set_cors_allowlist(host->view_, allowlist);
  }
  host->ApplySettings();
  host->ConnectSignals();
  host->media_ = std::make_shared<MediaStreamServer>(
      [self = host.get()](const std::string& uri, ComPtr<HttpHeaders> headers) {
        ComPtr<WebViewHost> keep(self);
        return self->AnswerAppRequest(uri, WebResourceContext::Media, "GET", std::move(headers),
                                      nullptr);
      });
  host->bridge_ = std::make_shared<BridgeChannelServer>([self = host.get()](TChannelCall& call) {
    ComPtr<WebViewHost> keep(self);
    return self->AnswerChannelCall(call);
  });

  // Layouts and fixed containers place the view at the origin, and AllocateBounds then reapplies
  // the bounds after each parent allocation. Other containers size the view themselves.
  if (GTK_IS_LAYOUT(parent)) {
    gtk_layout_put(GTK_LAYOUT(parent), widget, 0, 0);
  } else if (GTK_IS_FIXED(parent)) {
    gtk_fixed_put(GTK_FIXED(parent), widget, 0, 0);
  } else {
    gtk_container_add(GTK_CONTAINER(parent), widget);
  }
  gtk_widget_show(widget);
  if (GTK_IS_LAYOUT(parent) || GTK_IS_FIXED(parent)) {
    host->parentAllocateHandler_ = g_signal_connect_after(
        parent, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer self) {
          static_cast<WebViewHost*>(self)->AllocateBounds();
        }),
        host.get());
  }
  *hr = S_OK;
  return host;
}

WebViewHost::~WebViewHost() {
  Close();
  // Close has already destroyed the view, so the content manager can go last.
  if (contentManager_) g_object_unref(contentManager_);
}

HRESULT WebViewHost::Close() {
  if (closed()) return S_OK;
  // From here on, the local view is used for teardown while view_ is already null.
  WebKitWebView* view = std::exchange(view_, nullptr);
  if (toplevel_ && toplevelFocusHandler_)
    g_signal_handler_disconnect(toplevel_, toplevelFocusHandler_);
  toplevel_ = nullptr;
  toplevelFocusHandler_ = 0;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  if (keySnooper_ != 0) gtk_key_snooper_remove(std::exchange(keySnooper_, 0));
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (parentAllocateHandler_ != 0) {
    g_signal_handler_disconnect(parent_, std::exchange(parentAllocateHandler_, 0));
  }
  // Disconnecting by data removes every handler ConnectSignals attached, including the "destroy"
  // handler. Without that, gtk_widget_destroy would re-enter Close.
  g_signal_handlers_disconnect_by_data(view, this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(view), this);
  g_object_set_data(G_OBJECT(view), "kru-host", nullptr);
  // Destroying the widget removes it from its parent. The unref that follows drops the reference
  // taken by ref_sink.
  gtk_widget_destroy(GTK_WIDGET(view));
  g_object_unref(view);
  settings_->Detach();
  // Each server is taken out before Shutdown, so a second Close finds nothing to shut down.
  if (auto media = std::exchange(media_, nullptr)) media->Shutdown();
  if (auto bridge = std::exchange(bridge_, nullptr)) bridge->Shutdown();
  // Handlers may hold references to this object: drop them.
  events_.clear();
  return S_OK;
}

void WebViewHost::ApplySettings() {
  if (closed()) return;
  WebKitSettings* s = webkit_web_view_get_settings(view_);
  const BrowserArguments& args = env_->arguments();
  // Scripts of the page follow the setting; ExecuteScript and document scripts always run.
  webkit_settings_set_enable_javascript(s, TRUE);
  webkit_settings_set_enable_javascript_markup(s, settings_->script);
  webkit_settings_set_enable_developer_extras(s, settings_->devTools);
  // Turning developer tools off also closes an inspector that is already open.
  if (!settings_->devTools) webkit_web_inspector_close(webkit_web_view_get_inspector(view_));
  webkit_settings_set_disable_web_security(s, args.disableWebSecurity);
  // Application pages are local: without this, a local origin may not start Workers.
  // It widens access only between local documents, not to other origins.
  webkit_settings_set_allow_file_access_from_file_urls(s, TRUE);
  webkit_settings_set_media_playback_requires_user_gesture(s, !args.autoplayWithoutGesture);
  // window.open reaches NewWindowRequested; the engine itself opens no window.
  webkit_settings_set_javascript_can_open_windows_automatically(s, TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(s, args.logging);
}

void WebViewHost::ConnectSignals() {
  GObject* v = G_OBJECT(view_);
  // Every connection passes this as data, which lets Close remove them all with
  // disconnect_by_data.
  g_signal_connect(v, "decide-policy", G_CALLBACK(&OnDecidePolicy), this);
  g_signal_connect(v, "load-changed", G_CALLBACK(&OnLoadChanged), this);
  g_signal_connect(v, "load-failed", G_CALLBACK(&OnLoadFailed), this);
  g_signal_connect(v, "notify::uri", G_CALLBACK(&OnUriChanged), this);
  g_signal_connect(v, "notify::title", G_CALLBACK(&OnTitleChanged), this);
  g_signal_connect(v, "notify::zoom-level", G_CALLBACK(&OnZoomChanged), this);
  g_signal_connect(webkit_web_view_get_back_forward_list(view_), "changed",
                   G_CALLBACK(&OnHistoryChanged), this);
  g_signal_connect(v, "create", G_CALLBACK(&OnCreate), this);
  g_signal_connect(v, "permission-request", G_CALLBACK(&OnPermissionRequest), this);
  g_signal_connect(v, "script-dialog", G_CALLBACK(&OnScriptDialog), this);
  g_signal_connect(v, "context-menu", G_CALLBACK(&OnContextMenu), this);
  g_signal_connect(v, "web-process-terminated", G_CALLBACK(&OnProcessTerminated), this);
  g_signal_connect(v, "enter-fullscreen", G_CALLBACK(&OnEnterFullscreen), this);
  g_signal_connect(v, "leave-fullscreen", G_CALLBACK(&OnLeaveFullscreen), this);
  g_signal_connect(v, "close", G_CALLBACK(&OnClose), this);
  g_signal_connect(v, "user-message-received", G_CALLBACK(&OnUserMessage), this);
  g_signal_connect(v, "key-press-event", G_CALLBACK(&OnKey), this);
  g_signal_connect(v, "key-release-event", G_CALLBACK(&OnKey), this);
  // GTK offers no per-widget hook before a grab redirects a key; snoopers are the one place.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  keySnooper_ = gtk_key_snooper_install(&OnKeyBeyondGrab, this);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_signal_connect(v, "scroll-event", G_CALLBACK(&OnScroll), this);
  g_signal_connect(v, "focus-in-event", G_CALLBACK(&OnFocusIn), this);
  g_signal_connect(v, "focus-out-event", G_CALLBACK(&OnFocusOut), this);
  g_signal_connect(v, "hierarchy-changed", G_CALLBACK(&OnHierarchyChanged), this);
  // The parent went away with the view inside it.
  g_signal_connect(v, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     // The ComPtr keeps the host alive through Close. Clearing events_ inside
                     // Close may release the last other reference.
                     ComPtr<WebViewHost> keep(static_cast<WebViewHost*>(self));
                     keep->Close();
                   }),
                   this);
}

}  // namespace kru::engine
