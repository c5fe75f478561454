// Web-process side of the engine: the loader library is also loaded by every web
// process (through a .so link in the extensions folder). It gives each frame its
// window.chrome.webview channel, tags outgoing messages with the URL of the frame
// that really sent them, and sends file:/// requests to the application scheme.
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <string>

namespace {

// Keep in step with engine_internal.h.
constexpr const char* kMsgWebMessage = "kru.webmessage";
// The names must match the view side; kAppPrefix must match the prefix that appUrl builds in the
// script.
constexpr const char* kMsgProcessId = "kru.pid";
constexpr const char* kMsgPost = "kru.post";
constexpr const char* kAppPrefix = "kru-app://app/";

// Evaluates to a function that installs window.chrome.webview around the native post
// function and returns the dispatcher of host messages.
constexpr const char* kChannelScript = R"JS((function (post) {
  'use strict';
  var target = new EventTarget();
  var webview = Object.freeze({
    postMessage: function (message) {
      if (arguments.length < 1) throw new TypeError('postMessage: a message is required');
      var json = JSON.stringify(message);
      if (json === undefined) throw new TypeError('postMessage: the message has no JSON form');
      post(json);
    },
    addEventListener: function (type, listener, options) {
      target.addEventListener(type, listener, options);
    },
    removeEventListener: function (type, listener, options) {
      target.removeEventListener(type, listener, options);
    }
  });
  if (typeof window.chrome !== 'object' || window.chrome === null) window.chrome = {};
  // fetch() and XMLHttpRequest refuse file: URLs before any request is made: give
  // them the application address that file:/// stands for.
  var appUrl = function (url) {
    return (typeof url === 'string' && /^file:\/\/\//i.test(url)) ? 'kru-app://app/' + url.slice(8) : url;
  };
  if (typeof window.fetch === 'function') {
    var nativeFetch = window.fetch;
    window.fetch = function (input, init) {
      if (typeof input === 'string') input = appUrl(input);
      else if (input instanceof URL) input = appUrl(input.href);
      return nativeFetch.call(this, input, init);
    };
  }
  if (window.XMLHttpRequest) {
    var nativeOpen = XMLHttpRequest.prototype.open;
    XMLHttpRequest.prototype.open = function (method, url) {
      var args = Array.prototype.slice.call(arguments);
      args[1] = url instanceof URL ? appUrl(url.href) : appUrl(url);
      return nativeOpen.apply(this, args);
    };
  }
  Object.defineProperty(window.chrome, 'webview', { value: webview, enumerable: true });
  return function (json) {
    var data;
    try { data = JSON.parse(json); } catch (e) { return; }
    target.dispatchEvent(new MessageEvent('message', { data: data }));
  };
}))JS";

// Holds references to the page and frame for as long as the page's post function lives;
// FreeBinding drops them when that function is freed.
struct FrameBinding {
  WebKitWebPage* page;
  WebKitFrame* frame;
};

void FreeBinding(gpointer data) {
  auto* binding = static_cast<FrameBinding*>(data);
  g_object_unref(binding->frame);
  g_object_unref(binding->page);
  delete binding;
}

// The source is the frame's own document URL, known here, never given by the page.
void PostFromFrame(const char* json, gpointer data) {
  auto* binding = static_cast<FrameBinding*>(data);
  // The URI is read at each call, from the frame the function was bound to.
  const char* uri = webkit_frame_get_uri(binding->frame);
  WebKitUserMessage* message = webkit_user_message_new(
      kMsgWebMessage, g_variant_new("(ss)", uri ? uri : "", json ? json : "null"));
  webkit_web_page_send_message_to_view(binding->page, message, nullptr, nullptr, nullptr);
}

void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  auto* binding =
      new FrameBinding{WEBKIT_WEB_PAGE(g_object_ref(page)), WEBKIT_FRAME(g_object_ref(frame))};
  // A function of one string argument. binding passes to it, with FreeBinding as its destroy
  // function.
  JSCValue* post = jsc_value_new_function(context, nullptr, G_CALLBACK(PostFromFrame), binding,
                                          FreeBinding, G_TYPE_NONE, 1, G_TYPE_STRING);
  JSCValue* factory = jsc_context_evaluate(context, kChannelScript, -1);
  JSCValue* dispatch = nullptr;
  if (factory && jsc_value_is_function(factory)) {
    // Gives the script the native post and gets back the dispatcher of host messages.
    dispatch = jsc_value_function_call(factory, JSC_TYPE_VALUE, post, G_TYPE_NONE);
  }
  // Only the main frame's dispatcher is kept, so host messages reach only the top document.
  // Subframes can still post. Storing nullptr removes the previous document's dispatcher when this
  // one could not be made.
  if (webkit_frame_is_main_frame(frame)) {
    if (dispatch && jsc_value_is_function(dispatch)) {
      g_object_set_data_full(G_OBJECT(page), "kru-dispatch", g_object_ref(dispatch),
                             g_object_unref);
    } else {
      g_object_set_data(G_OBJECT(page), "kru-dispatch", nullptr);
    }
  }
  // A script error is cleared, so it is not left pending on the page's context.
  if (JSCException* exception = jsc_context_get_exception(context)) {
    (void)exception;
    jsc_context_clear_exception(context);
  }
  // Drops the local references; the page data holds its own reference to dispatch.
  if (dispatch) g_object_unref(dispatch);
  if (factory) g_object_unref(factory);
  g_object_unref(post);
  g_object_unref(context);
}

gboolean OnSendRequest(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  // FALSE lets the request go on; URLs that are not file: pass unchanged.
  if (!uri || g_ascii_strncasecmp(uri, "file:", 5) != 0) return FALSE;
  if (g_ascii_strncasecmp(uri, "file:///", 8) == 0) {
    const std::string mapped = std::string(kAppPrefix) + (uri + 8);
    webkit_uri_request_set_uri(request, mapped.c_str());
    return FALSE;
  }
  // Any other file: URL (file://host/...) is not the application's: refuse it.
  return TRUE;
}

gboolean OnPageMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kMsgPost) != 0) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  // A message with the wrong payload is still marked as handled, but nothing is done with it.
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(s)"))) return TRUE;
  auto* dispatch = static_cast<JSCValue*>(g_object_get_data(G_OBJECT(page), "kru-dispatch"));
  // There is no dispatcher before the main frame's window object is cleared, or when its script
  // failed.
  if (!dispatch) return TRUE;
  const char* json = nullptr;
  // "&s" borrows the string from params instead of copying it.
  g_variant_get(params, "(&s)", &json);
  // The dispatcher parses the JSON and fires 'message'; text that does not parse is dropped inside
  // the script.
  JSCValue* result = jsc_value_function_call(dispatch, G_TYPE_STRING, json, G_TYPE_NONE);
  if (result) g_object_unref(result);
  return TRUE;
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(OnSendRequest), nullptr);
  g_signal_connect(page, "user-message-received", G_CALLBACK(OnPageMessage), nullptr);
  // Tells the view side the process id of this web process as soon as each page exists.
  webkit_web_page_send_message_to_view(
      page,
      webkit_user_message_new(kMsgProcessId, g_variant_new("(u)", static_cast<guint32>(getpid()))),
      nullptr, nullptr, nullptr);
}

}  // namespace

// WebKit finds this entry point by name, so it must be exported with default visibility.
extern "C" __attribute__((visibility("default"))) void webkit_web_extension_initialize(
    WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
  // Fires for each frame whenever its window object is reset, so each new document gets a fresh
  // channel.
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(OnWindowObjectCleared), nullptr);
}
