// ICoreWebView2: navigation, scripts, messages, filters and previews.
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/engine/json_text.h"
#include "platform/engine/webkitgtk/engine_internal.h"
#include "platform/engine/webkitgtk/view_support.h"

namespace kru::engine {

// Hands out the settings object with one added reference, which the caller then owns. This getter
// has no closed() check.
HRESULT WebViewHost::get_Settings(ICoreWebView2Settings** settings) {
  if (!settings) return E_POINTER;
  settings_->AddRef();
  *settings = settings_.get();
  return S_OK;
}

HRESULT WebViewHost::get_Source(std::string* uri) {
  if (!uri) return E_POINTER;
  if (closed()) return E_INVALID_STATE;
  const char* current = webkit_web_view_get_uri(view_);
  *uri = current && *current ? ToPublicUri(current) : "about:blank";
  return S_OK;
}

// The load runs asynchronously, so S_OK only means it was started. Its outcome arrives through the
// navigation events.
HRESULT WebViewHost::Navigate(const std::string& uri) {
  if (closed()) return E_INVALID_STATE;
  const std::string target = ToEngineUri(uri);
  // g_uri_peek_scheme gives null when the converted address has no scheme, so a bare "index.html"
  // is refused with E_INVALIDARG before WebKit sees it.
  if (!g_uri_peek_scheme(target.c_str())) return E_INVALIDARG;
  webkit_web_view_load_uri(view_, target.c_str());
  return S_OK;
}

HRESULT WebViewHost::NavigateToString(const std::string& htmlContent) {
  if (closed()) return E_INVALID_STATE;
  webkit_web_view_load_html(view_, htmlContent.c_str(), nullptr);
  return S_OK;
}

// The result is S_OK whether or not a history entry exists on that side; get_CanGoBack and
// get_CanGoForward tell beforehand.
HRESULT WebViewHost::GoBack() {
  if (closed()) return E_INVALID_STATE;
  webkit_web_view_go_back(view_);
  return S_OK;
}

HRESULT WebViewHost::GoForward() {
  if (closed()) return E_INVALID_STATE;
  webkit_web_view_go_forward(view_);
  return S_OK;
}

HRESULT WebViewHost::Reload() {
  if (closed()) return E_INVALID_STATE;
  webkit_web_view_reload(view_);
  return S_OK;
}

HRESULT WebViewHost::Stop() {
  if (closed()) return E_INVALID_STATE;
  webkit_web_view_stop_loading(view_);
  return S_OK;
}

HRESULT WebViewHost::get_CanGoBack(bool* v) {
  if (!v) return E_POINTER;
  if (closed()) return E_INVALID_STATE;
  *v = webkit_web_view_can_go_back(view_);
  return S_OK;
}

HRESULT WebViewHost::get_CanGoForward(bool* v) {
  if (!v) return E_POINTER;
  if (closed()) return E_INVALID_STATE;
  *v = webkit_web_view_can_go_forward(view_);
  return S_OK;
}

HRESULT WebViewHost::get_DocumentTitle(std::string* title) {
  if (!title) return E_POINTER;
  if (closed()) return E_INVALID_STATE;
  const char* t = webkit_web_view_get_title(view_);
  *title = t ? t : "";
  return S_OK;
}

HRESULT WebViewHost::get_BrowserProcessId(std::uint32_t* pid) {
  if (!pid) return E_POINTER;
  if (closed()) return E_INVALID_STATE;
  *pid = webProcessId_;
  return S_OK;
}

HRESULT WebViewHost::get_ContainsFullScreenElement(bool* contains) {
  if (!contains) return E_POINTER;
  if (closed()) return E_INVALID_STATE;
  *contains = fullScreen_;
  return S_OK;
}

HRESULT WebViewHost::ExecuteScript(const std::string& javaScript,
                                   ExecuteScriptCompletedHandler handler) {
  if (closed()) return E_INVALID_STATE;
  struct Call {
    ComPtr<WebViewHost> host;
    ExecuteScriptCompletedHandler handler;
  };
  // The Call is heap-owned across the asynchronous hop, and its ComPtr keeps the host alive until
  // the callback. The callback takes ownership back in a unique_ptr, so the Call is freed on every
  // path.
  auto* call = new Call{ComPtr<WebViewHost>(this), std::move(handler)};
  // The null world, source URI and cancellable run the script in the page's default world and
  // without cancellation. The method returns S_OK at once, and the handler only learns the result
  // later.
  webkit_web_view_evaluate_javascript(
      view_, javaScript.c_str(), static_cast<gssize>(javaScript.size()), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> c(static_cast<Call*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        HRESULT hr = S_OK;
        std::string json = "null";
        // If jsc_value_to_json gives no text, json stays "null". For "1+1" the handler receives
        // S_OK and "2".
        if (value) {
          if (gchar* text = jsc_value_to_json(value, 0)) {
            json = text;
            g_free(text);
          }
          g_object_unref(value);
        } else {
          // A script that throws completes with null, as the page saw no result.
          if (!(error && error->domain == WEBKIT_JAVASCRIPT_ERROR)) hr = E_FAIL;
        }
        if (error) g_error_free(error);
        if (c->handler) CallHandler(c->handler, hr, json);
      },
      call);
  return S_OK;
}

HRESULT WebViewHost::AddScriptToExecuteOnDocumentCreated(
    const std::string& javaScript, AddScriptToExecuteOnDocumentCreatedCompletedHandler handler) {
  if (closed()) return E_INVALID_STATE;
  WebKitUserScript* script =
      webkit_user_script_new(javaScript.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(contentManager_, script);
  // The counter is bumped before use, so the first id is "1", and ids are never reused while the
  // host lives.
  const std::string id = std::to_string(++scriptCounter_);
  // scripts_ keeps the reference returned by webkit_user_script_new until the script is removed.
  scripts_[id] = script;
  if (handler) {
    // The handler is queued through Later rather than called here, and the ComPtr keeps the host
    // alive until it runs.
    Later([handler = std::move(handler), id, keep = ComPtr<WebViewHost>(this)] {
      CallHandler(handler, S_OK, id);
    });
  }
  return S_OK;
}

// There is no closed() check here. An unknown id, or a second removal of the same id, gives
// E_INVALIDARG.
HRESULT WebViewHost::RemoveScriptToExecuteOnDocumentCreated(const std::string& id) {
  auto it = scripts_.find(id);
  if (it == scripts_.end()) return E_INVALIDARG;
  webkit_user_content_manager_remove_script(contentManager_, it->second);
  // Drops the reference held in scripts_ since creation, after the content manager has let go of
  // the script.
  webkit_user_script_unref(it->second);
  scripts_.erase(it);
  return S_OK;
}

HRESULT WebViewHost::PostWebMessageAsJson(const std::string& webMessageAsJson) {
  // Only while replyCapture_ is set, the message is queued in it instead of being sent. Invalid
  // JSON, a disabled setting or a closed view fall through, so PostWebMessageAsJsonTo still
  // reports those errors.
  if (replyCapture_ && !closed() && settings_->webMessage && IsJsonText(webMessageAsJson)) {
    replyCapture_->push_back(webMessageAsJson);
    return S_OK;
  }
  return PostWebMessageAsJsonTo(replyFrame_, webMessageAsJson);
}

HRESULT WebViewHost::get_ReplyTarget(std::uint64_t* target) {
  if (!target) return E_POINTER;
  *target = replyFrame_;
  return S_OK;
}

HRESULT WebViewHost::PostWebMessageAsJsonTo(std::uint64_t target,
                                            const std::string& webMessageAsJson) {
  // The checks run in a fixed order: closed first, then invalid JSON, and only then the setting.
  // With messages disabled, valid JSON is dropped and S_OK is still returned.
  if (closed()) return E_INVALID_STATE;
  if (!IsJsonText(webMessageAsJson)) return E_INVALIDARG;
  if (!settings_->webMessage) return S_OK;
  // The "(ts)" variant carries the 64-bit target and the JSON text. No reply callback is given, so
  // delivery is not confirmed.
  webkit_web_view_send_message_to_page(
      view_,
      webkit_user_message_new(
          kMsgPost, g_variant_new("(ts)", static_cast<guint64>(target), webMessageAsJson.c_str())),
      nullptr, nullptr, nullptr);
  return S_OK;
}

HRESULT WebViewHost::PostWebMessageAsString(const std::string& webMessageAsString) {
  // Wraps the text as one compact JSON string; for example, a"b becomes "a\"b". With
  // error_handler_t::replace, invalid UTF-8 bytes become U+FFFD instead of throwing.
  const std::string json = nlohmann::json(webMessageAsString)
                               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return PostWebMessageAsJson(json);
}

HRESULT WebViewHost::AddWebResourceRequestedFilter(const std::string& uri,
                                                   WebResourceContext context) {
  // Contexts outside All through Other (0 to 16) are refused. Duplicate pairs are kept as separate
  // entries.
  if (uri.empty()) return E_INVALIDARG;
  if (static_cast<int>(context) < 0 ||
      static_cast<int>(context) > static_cast<int>(WebResourceContext::Other)) {
    return E_INVALIDARG;
  }
  filters_.push_back({uri, context});
  return S_OK;
}

HRESULT WebViewHost::RemoveWebResourceRequestedFilter(const std::string& uri,
                                                      WebResourceContext context) {
  // Only the first matching entry is erased, so a pair added twice needs two removals.
  auto it = std::find_if(filters_.begin(), filters_.end(), [&](const ResourceFilter& f) {
    return f.pattern == uri && f.context == context;
  });
  if (it == filters_.end()) return E_INVALIDARG;
  filters_.erase(it);
  return S_OK;
}

HRESULT WebViewHost::CapturePreview(CapturePreviewImageFormat format, ICoreWebView2Stream* stream,
                                    CapturePreviewCompletedHandler handler) {
  // Checks run in this order: a null stream, then an unknown format, then a closed view.
  if (!stream) return E_POINTER;
  if (format != CapturePreviewImageFormat::Png && format != CapturePreviewImageFormat::Jpeg)
    return E_INVALIDARG;
  if (closed()) return E_INVALID_STATE;
  struct Call {
    ComPtr<WebViewHost> host;
    ComPtr<ICoreWebView2Stream> stream;
    CapturePreviewImageFormat format;
    CapturePreviewCompletedHandler handler;
  };
  // Both the host and the stream stay referenced until the snapshot callback has finished.
  auto* call = new Call{ComPtr<WebViewHost>(this), ComPtr<ICoreWebView2Stream>(stream), format,
                        std::move(handler)};
  webkit_web_view_get_snapshot(
      view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> c(static_cast<Call*>(data));
        // hr stays E_FAIL if the snapshot, the pixbuf conversion or the encoding fails. Otherwise
        // it takes Write's result.
        HRESULT hr = E_FAIL;
        // The GError of the snapshot is not requested, so only the null surface signals failure.
        cairo_surface_t* surface =
            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        if (surface) {
          const int w = cairo_image_surface_get_width(surface);
          const int h = cairo_image_surface_get_height(surface);
          GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, w, h);
          gchar* buffer = nullptr;
          gsize size = 0;
          const bool png = c->format == CapturePreviewImageFormat::Png;
          if (pixbuf &&
              (png ? gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr)
                   : gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality",
                                               "90", nullptr))) {
            hr = c->stream->Write(buffer, size);
            g_free(buffer);
          }
          if (pixbuf) g_object_unref(pixbuf);
          cairo_surface_destroy(surface);
        }
        if (c->handler) CallHandler(c->handler, hr);
      },
      call);
  return S_OK;
}

HRESULT WebViewHost::GetDevToolsProtocolEventReceiver(
    const std::string&, ICoreWebView2DevToolsProtocolEventReceiver** receiver) {
  // Clears the out-parameter so the caller never keeps a stale pointer.
  if (receiver) *receiver = nullptr;
  return E_NOT_SUPPORTED;
}

}  // namespace kru::engine
