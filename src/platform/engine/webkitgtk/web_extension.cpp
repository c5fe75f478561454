// Web-process side of the engine: the loader library is also loaded by every web
// process (through a .so link in the extensions folder). It gives each frame its
// window.chrome.webview channel, tags outgoing messages with the frame that really
// sent them and whether that frame's document speaks for its URL, delivers host
// messages to the frame they are meant for, and sends file:/// requests to the
// application scheme.
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/json_scan.h"
#include "platform/engine/webkitgtk/bridge_channel_client.h"
#include "platform/engine/webkitgtk/media_source_element.h"
#include "platform/engine/webkitgtk/media_stream_client.h"

namespace {

// Keep in step with engine_internal.h.
constexpr const char* kMsgWebMessage = "kru.webmessage";
constexpr const char* kMsgProcessId = "kru.pid";
constexpr const char* kMsgPost = "kru.post";
constexpr const char* kMsgOpening = "kru.opening";
constexpr const char* kMsgInput = "kru.input";
constexpr const char* kAppPrefix = "kru-app://app/";
constexpr const char* kDispatchKey = "kru-dispatch";
constexpr const char* kRegisteredKey = "kru-registered";
constexpr const char* kMainFrameKey = "kru-main-frame";

// Evaluates to a function that installs window.chrome.webview around the native post
// function and returns the dispatcher of host messages.
// For the application's own documents, corsPath names the path prefix under which
// the view lets their requests to web servers pass without CORS headers.
// noteOpen, given to the application's own documents only, tells the view which
// window the document asks window.open for.
// bridgePath, also for the application's documents only, is the path of the application
// scheme to which postLargeMessage(json) posts a message too large for post(), with its
// length in UTF-16 units as Kru-Message-Length (the engine sends no Content-Length for the
// scheme, and the view reads the body straight into a buffer of that size); the response
// lists the host's replies, which arrive as if posted.
// send, for the application's documents only, sends a message through the direct channel
// to the view with raw parts beside its JSON (bridge_channel_client.h): it returns the
// replies posted while the handlers ran as a JSON array text, "" when they come later, and
// "-" when the channel cannot be used (the message was not sent).
constexpr const char* kChannelScript = R"JS((function (post, corsPath, noteOpen, bridgePath, send) {
  'use strict';
  var target = new EventTarget();
  var nativeFetch = typeof window.fetch === 'function' ? window.fetch : null;
  var deliver = function (data) {
    target.dispatchEvent(new MessageEvent('message', { data: data }));
  };
  // Replies answered at once settle in a microtask, the quickest way back. A page awaiting
  // call after call would then never give its event loop a turn (no repaint, timer, input or
  // later reply), so once such a run has gone on for 8 ms the next replies wait for a task.
  var now = performance.now.bind(performance);
  var runStart = -1, turnAsked = false, waiting = [];
  var turns = send ? new MessageChannel() : null;
  if (turns) turns.port1.onmessage = function () {
    turnAsked = false;
    runStart = -1;
    var list = waiting;
    waiting = [];
    for (var i = 0; i < list.length; i++) deliver(list[i]);
  };
  var settle = function (list) {
    var at = now();
    if (runStart < 0) runStart = at;
    if (!waiting.length && at - runStart < 8) {
      Promise.resolve().then(function () {
        for (var i = 0; i < list.length; i++) deliver(list[i]);
      });
    } else {
      for (var i = 0; i < list.length; i++) waiting.push(list[i]);
    }
    if (!turnAsked) { turnAsked = true; turns.port2.postMessage(0); }
  };
  // A message without parts still hands send() an array: the engine turns its argument into
  // an object first, and for undefined that raises an exception (with a native stack trace)
  // on every call.
  var noParts = Object.freeze([]);
  var sendCall = function (json, parts) {
    var replies = send(json, parts || noParts);
    if (replies === '-') return false;
    if (replies) {
      var list = JSON.parse(replies);
      if (list.length) settle(list);
    }
    return true;
  };
  var members = {
    postMessage: function (message) {
      if (arguments.length < 1) throw new TypeError('postMessage: a message is required');
      var json = JSON.stringify(message);
      if (json === undefined) throw new TypeError('postMessage: the message has no JSON form');
      if (send && sendCall(json)) return;
      post(json);
    },
    addEventListener: function (type, listener, options) {
      target.addEventListener(type, listener, options);
    },
    removeEventListener: function (type, listener, options) {
      target.removeEventListener(type, listener, options);
    }
  };
  if (bridgePath && nativeFetch) {
    var bridgeUrl = 'kru-app://app' + bridgePath;
    members.postLargeMessage = function (json) {
      if (typeof json !== 'string') throw new TypeError('postLargeMessage: JSON text is required');
      return nativeFetch.call(window, bridgeUrl, {
        method: 'POST', body: json, cache: 'no-store', credentials: 'same-origin',
        referrerPolicy: 'same-origin',
        headers: { 'Content-Type': 'application/json', 'Kru-Message-Length': String(json.length) }
      }).then(function (response) {
        if (!response.ok) throw new Error('The runtime refused the message (' + response.status + ')');
        return response.text();
      }).then(function (text) {
        var replies = JSON.parse(text);
        for (var i = 0; i < replies.length; i++) deliver(replies[i]);
      });
    };
  }
  if (send) {
    // parts: strings that stand in the JSON text as "\u0000kru-part-<index>". False when
    // the message could not go this way: the caller sends it another way.
    members.postMessageWithParts = function (json, parts) {
      if (typeof json !== 'string' || !Array.isArray(parts)) {
        throw new TypeError('postMessageWithParts: JSON text and an array of strings are required');
      }
      // A lone surrogate cannot be written as UTF-8: it becomes U+FFFD, as it does in a
      // message's JSON text.
      var whole = [];
      for (var i = 0; i < parts.length; i++) {
        if (typeof parts[i] !== 'string' || typeof parts[i].toWellFormed !== 'function') return false;
        whole.push(parts[i].toWellFormed());
      }
      return sendCall(json, whole);
    };
  }
  var webview = Object.freeze(members);
  if (typeof window.chrome !== 'object' || window.chrome === null) window.chrome = {};
  // fetch() and XMLHttpRequest refuse file: URLs before any request is made: give
  // them the application address that file:/// stands for. Web addresses asked for by
  // an application document carry the CORS path, which the request loses again before
  // it leaves (OnSendRequest).
  var appUrl = function (url) {
    if (typeof url !== 'string') return url;
    if (/^file:\/\/\//i.test(url)) return 'kru-app://app/' + url.slice(8);
    if (!corsPath) return url;
    var parsed;
    try { parsed = new URL(url, document.baseURI); } catch (e) { return url; }
    if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') return url;
    parsed.pathname = corsPath + parsed.pathname;
    return parsed.href;
  };
  if (nativeFetch) {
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
  if (noteOpen && typeof window.open === 'function') {
    var nativeWindowOpen = window.open;
    window.open = function (url) {
      if (url !== undefined && String(url) !== '') {
        try { noteOpen(new URL(String(url), document.baseURI).href); } catch (e) {}
      }
      return nativeWindowOpen.apply(this, arguments);
    };
  }
  Object.defineProperty(window.chrome, 'webview', { value: webview, enumerable: true });
  return function (json) {
    var data;
    try { data = JSON.parse(json); } catch (e) { return; }
    deliver(data);
  };
}))JS";

// KRU_DIRECT_CHANNEL=0 in the environment leaves every document on the engine's message path
// (for measuring one against the other).
bool DirectChannelWanted() {
  static const bool wanted = g_strcmp0(g_getenv("KRU_DIRECT_CHANNEL"), "0") != 0;
  return wanted;
}

// "/kru-cors-<secret>", given by the view's environment; empty when it gave none.
std::string& CorsPath() {
  static std::string path;
  return path;
}

// "/kru-bridge-<secret>", given by the view's environment; empty when it gave none.
std::string& BridgePath() {
  static std::string path;
  return path;
}

// Frames of this process by id, for host messages meant for one frame. A frame leaves
// the map when WebKit drops its wrapper, that is when the frame itself is gone.
std::unordered_map<guint64, WebKitFrame*>& FramesById() {
  static std::unordered_map<guint64, WebKitFrame*> frames;
  return frames;
}

void RegisterFrame(WebKitFrame* frame) {
  if (g_object_get_data(G_OBJECT(frame), kRegisteredKey)) return;
  const guint64 id = webkit_frame_get_id(frame);
  FramesById()[id] = frame;
  g_object_set_data_full(G_OBJECT(frame), kRegisteredKey, new guint64(id), [](gpointer data) {
    auto* id = static_cast<guint64*>(data);
    FramesById().erase(*id);
    delete id;
  });
}

// The page only holds a weak reference to its frames: the channel function lives in
// the frame's own document, which the frame keeps alive through its dispatcher.
// Runs in the engine's world of an application document: links and forms that open
// another window are noted before the engine asks for the window.
constexpr const char* kOpenerScript = R"JS((function (note) {
  var named = function (target) { return target && !/^_(self|parent|top)$/i.test(target); };
  var onClick = function (event) {
    var link = event.target && event.target.closest ? event.target.closest('a[href], area[href]') : null;
    if (!link) return;
    if (named(link.target) || event.type === 'auxclick' || event.ctrlKey || event.shiftKey ||
        event.metaKey) note(link.href);
  };
  window.addEventListener('click', onClick, true);
  window.addEventListener('auxclick', onClick, true);
  window.addEventListener('submit', function (event) {
    var form = event.target;
    if (form && named(form.target)) note(form.action);
  }, true);
}))JS";

struct FrameBinding {
  WebKitWebPage* page;
  GWeakRef frame;
};

void FreeBinding(gpointer data) {
  auto* binding = static_cast<FrameBinding*>(data);
  g_weak_ref_clear(&binding->frame);
  g_object_unref(binding->page);
  delete binding;
}

// Script world of the engine's own: what it reads there cannot be changed by the page's
// scripts (they may replace self.origin or Location members in their own world).
WebKitScriptWorld* EngineWorld() {
  static WebKitScriptWorld* world = webkit_script_world_new();
  return world;
}

// "origin|ancestor|ancestor..." of the frame's current document, as the engine knows them.
constexpr const char* kOriginsScript = R"JS((function () {
  var list = [String(self.origin)];
  var above = location.ancestorOrigins;
  if (above) for (var i = 0; i < above.length; i++) list.push(String(above[i]));
  return list.join('\n');
})())JS";

// Serialized origin of a URI as the engine writes it ("scheme://host[:port]", default
// ports left out); "null" for URIs without a host.
std::string OriginOfUri(const char* uri) {
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return "null";
  std::string out = "null";
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  if (scheme && host && *host) {
    out = std::string(scheme) + "://" + host;
    const int port = g_uri_get_port(parsed);
    const bool defaultPort = (port == 80 && g_str_equal(scheme, "http")) ||
                             (port == 443 && g_str_equal(scheme, "https"));
    if (port > 0 && !defaultPort) out += ":" + std::to_string(port);
  }
  g_uri_unref(parsed);
  return out;
}

// True when the frame's document has the origin its URL names and so has every
// document above it. A sandboxed or data: document (an opaque origin), or one framed
// by another origin, does not speak for its URL.
bool SpeaksForItsUri(WebKitFrame* frame, const char* uri) {
  if (!uri || !*uri) return false;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, EngineWorld());
  if (!context) return false;
  JSCValue* value = jsc_context_evaluate(context, kOriginsScript, -1);
  bool speaks = false;
  if (value && jsc_value_is_string(value) && !jsc_context_get_exception(context)) {
    gchar* text = jsc_value_to_string(value);
    const std::string expected = OriginOfUri(uri);
    speaks = expected != "null";
    gchar** origins = g_strsplit(text, "\n", -1);
    for (gchar** o = origins; *o && speaks; ++o) speaks = expected == *o;
    g_strfreev(origins);
    g_free(text);
  }
  jsc_context_clear_exception(context);
  if (value) g_object_unref(value);
  g_object_unref(context);
  return speaks;
}

// A message of a document that does not speak for its URL reaches the view with the source
// "null", which no host trusts with more than a refusal. Of a longer one only its start
// crosses to the view, enough to answer it: a frame posting megabytes then costs the view
// nothing to copy and check.
constexpr std::size_t kNullSourceMessageBytes = 64 * 1024 + 64;

// The first `bytes` of `text` (longer than that), cut on the start of a UTF-8 character.
std::string_view Utf8Prefix(std::string_view text, std::size_t bytes) {
  while (bytes > 0 && kru::json_scan::IsContinuation(static_cast<unsigned char>(text[bytes])))
    --bytes;
  return text.substr(0, bytes);
}

// The source is the frame's own document, known here, never given by the page.
void PostFromFrame(const char* json, gpointer data) {
  auto* binding = static_cast<FrameBinding*>(data);
  auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&binding->frame));
  if (!frame) return;
  const char* uri = webkit_frame_get_uri(frame);
  const bool speaks = SpeaksForItsUri(frame, uri);
  const char* body = json ? json : "null";
  std::string cut;
  if (!speaks && std::strlen(body) > kNullSourceMessageBytes) {
    cut = Utf8Prefix(body, kNullSourceMessageBytes);
    body = cut.c_str();
  }
  WebKitUserMessage* message = webkit_user_message_new(
      kMsgWebMessage,
      g_variant_new("(tbss)", webkit_frame_get_id(frame), speaks, uri ? uri : "", body));
  g_object_unref(frame);
  webkit_web_page_send_message_to_view(binding->page, message, nullptr, nullptr, nullptr);
}

bool IsAppDocument(WebKitFrame* frame, const char* uri) {
  return uri && g_ascii_strncasecmp(uri, kAppPrefix, std::strlen(kAppPrefix)) == 0 &&
         SpeaksForItsUri(frame, uri);
}

// The strings of a JS array, as UTF-8 to be freed with g_free(); false when it holds
// anything else.
bool StringsOf(JSCValue* array, std::vector<gchar*>* out) {
  if (!array || jsc_value_is_undefined(array) || jsc_value_is_null(array)) return true;
  if (!jsc_value_is_array(array)) return false;
  JSCValue* lengthValue = jsc_value_object_get_property(array, "length");
  const gint32 length = jsc_value_to_int32(lengthValue);
  g_object_unref(lengthValue);
  for (gint32 i = 0; i < length; ++i) {
    JSCValue* item = jsc_value_object_get_property_at_index(array, static_cast<guint>(i));
    const bool text = jsc_value_is_string(item);
    if (text) {
      out->push_back(jsc_value_to_string(item));
    }
    g_object_unref(item);
    if (!text) return false;
  }
  return true;
}

// A message of an application document through the direct channel. The document is asked
// again here: one that is no longer the application's (or never was) sends nothing this
// way, and its message takes the engine's path with the source it has there.
char* SendFromFrame(const char* json, JSCValue* parts, gpointer data) {
  auto* binding = static_cast<FrameBinding*>(data);
  auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&binding->frame));
  if (!frame) return g_strdup("-");
  const char* uri = webkit_frame_get_uri(frame);
  std::vector<gchar*> strings;
  std::string replies;
  using kru::engine::ChannelOutcome;
  ChannelOutcome outcome = ChannelOutcome::Unavailable;
  if (IsAppDocument(frame, uri) && StringsOf(parts, &strings)) {
    const std::vector<std::string_view> views(strings.begin(), strings.end());
    outcome = kru::engine::CallThroughChannel(binding->page, webkit_frame_get_id(frame), true, uri,
                                              json ? json : "null", views, &replies);
  }
  for (gchar* text : strings) g_free(text);
  g_object_unref(frame);
  switch (outcome) {
    case ChannelOutcome::Answered:
      return g_strdup(replies.c_str());
    case ChannelOutcome::Pending:
      return g_strdup("");
    default:
      return g_strdup("-");
  }
}

// The frame's document asks for a window at `url`: tell the view, if that document is
// still one of the application's.
void NoteOpening(const char* url, gpointer data) {
  auto* binding = static_cast<FrameBinding*>(data);
  auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&binding->frame));
  if (!frame) return;
  if (url && IsAppDocument(frame, webkit_frame_get_uri(frame))) {
    webkit_web_page_send_message_to_view(
        binding->page, webkit_user_message_new(kMsgOpening, g_variant_new("(s)", url)), nullptr,
        nullptr, nullptr);
  }
  g_object_unref(frame);
}

JSCValue* BoundFunction(JSCContext* context, WebKitWebPage* page, WebKitFrame* frame,
                        GCallback callback) {
  auto* binding = new FrameBinding{WEBKIT_WEB_PAGE(g_object_ref(page)), {}};
  g_weak_ref_init(&binding->frame, frame);
  return jsc_value_new_function(context, nullptr, callback, binding, FreeBinding, G_TYPE_NONE, 1,
                                G_TYPE_STRING);
}

JSCValue* BoundSendFunction(JSCContext* context, WebKitWebPage* page, WebKitFrame* frame) {
  auto* binding = new FrameBinding{WEBKIT_WEB_PAGE(g_object_ref(page)), {}};
  g_weak_ref_init(&binding->frame, frame);
  return jsc_value_new_function(context, nullptr, G_CALLBACK(SendFromFrame), binding, FreeBinding,
                                G_TYPE_STRING, 2, G_TYPE_STRING, JSC_TYPE_VALUE);
}

// Runs in the engine's world of every document: the user's keys and buttons are noted
// before the page's own listeners see them, so the view knows whose gesture a navigation
// carries.
constexpr const char* kInputScript = R"JS((function (note) {
  ['pointerdown', 'mousedown', 'mouseup', 'click', 'auxclick', 'keydown', 'keyup',
   'touchstart', 'touchend'].forEach(function (type) {
    window.addEventListener(type, function (event) { if (event.isTrusted) note(''); }, true);
  });
}))JS";

// The user pressed something in the frame's document: a frame of another site (any
// document below the top that is not the application's) is foreign.
void NoteInput(const char*, gpointer data) {
  auto* binding = static_cast<FrameBinding*>(data);
  auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&binding->frame));
  if (!frame) return;
  const bool foreign =
      !webkit_frame_is_main_frame(frame) && !IsAppDocument(frame, webkit_frame_get_uri(frame));
  g_object_unref(frame);
  webkit_web_page_send_message_to_view(
      binding->page, webkit_user_message_new(kMsgInput, g_variant_new("(b)", foreign)), nullptr,
      nullptr, nullptr);
}

void RunInEngineWorld(WebKitWebPage* page, WebKitFrame* frame, const char* script,
                      GCallback callback) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, EngineWorld());
  if (!context) return;
  JSCValue* note = BoundFunction(context, page, frame, callback);
  JSCValue* install = jsc_context_evaluate(context, script, -1);
  if (install && jsc_value_is_function(install)) {
    JSCValue* result = jsc_value_function_call(install, JSC_TYPE_VALUE, note, G_TYPE_NONE);
    if (result) g_object_unref(result);
  }
  jsc_context_clear_exception(context);
  if (install) g_object_unref(install);
  g_object_unref(note);
  g_object_unref(context);
}

// Links and forms of an application document that open windows are noted from the
// engine's world, where the page cannot remove the listeners.
void WatchOpeningLinks(WebKitWebPage* page, WebKitFrame* frame) {
  RunInEngineWorld(page, frame, kOpenerScript, G_CALLBACK(NoteOpening));
}

void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
  kru::engine::AwaitAppMediaSource();
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* post = BoundFunction(context, page, frame, G_CALLBACK(PostFromFrame));
  JSCValue* factory = jsc_context_evaluate(context, kChannelScript, -1);
  const bool appDocument = IsAppDocument(frame, webkit_frame_get_uri(frame));
  JSCValue* corsPath = appDocument && !CorsPath().empty()
                           ? jsc_value_new_string(context, CorsPath().c_str())
                           : jsc_value_new_null(context);
  JSCValue* noteOpen = appDocument ? BoundFunction(context, page, frame, G_CALLBACK(NoteOpening))
                                   : jsc_value_new_null(context);
  JSCValue* bridgePath = appDocument && !BridgePath().empty()
                             ? jsc_value_new_string(context, BridgePath().c_str())
                             : jsc_value_new_null(context);
  JSCValue* send = appDocument && DirectChannelWanted() ? BoundSendFunction(context, page, frame)
                                                        : jsc_value_new_null(context);
  JSCValue* dispatch = nullptr;
  if (factory && jsc_value_is_function(factory)) {
    dispatch = jsc_value_function_call(factory, JSC_TYPE_VALUE, post, JSC_TYPE_VALUE, corsPath,
                                       JSC_TYPE_VALUE, noteOpen, JSC_TYPE_VALUE, bridgePath,
                                       JSC_TYPE_VALUE, send, G_TYPE_NONE);
  }
  g_object_unref(send);
  g_object_unref(bridgePath);
  g_object_unref(noteOpen);
  g_object_unref(corsPath);
  if (appDocument) WatchOpeningLinks(page, frame);
  RunInEngineWorld(page, frame, kInputScript, G_CALLBACK(NoteInput));
  RegisterFrame(frame);
  if (webkit_frame_is_main_frame(frame)) {
    kru::engine::NoteTopDocument(page, appDocument);
    g_object_set_data(G_OBJECT(page), kMainFrameKey,
                      GSIZE_TO_POINTER(static_cast<gsize>(webkit_frame_get_id(frame))));
  }
  if (dispatch && jsc_value_is_function(dispatch)) {
    g_object_set_data_full(G_OBJECT(frame), kDispatchKey, g_object_ref(dispatch), g_object_unref);
  } else {
    g_object_set_data(G_OBJECT(frame), kDispatchKey, nullptr);
  }
  if (JSCException* exception = jsc_context_get_exception(context)) {
    (void)exception;
    jsc_context_clear_exception(context);
  }
  if (dispatch) g_object_unref(dispatch);
  if (factory) g_object_unref(factory);
  g_object_unref(post);
  g_object_unref(context);
}

// "scheme://host[:port]<cors path>/rest" -> "scheme://host[:port]/rest"; false when the
// URI does not carry the CORS path.
bool StripCorsPath(const char* uri, std::string* out) {
  if (CorsPath().empty()) return false;
  const char* authority = std::strstr(uri, "://");
  if (!authority) return false;
  const char* path = std::strchr(authority + 3, '/');
  if (!path || std::strncmp(path, CorsPath().c_str(), CorsPath().size()) != 0) return false;
  const char* rest = path + CorsPath().size();
  if (*rest != '/') return false;
  *out = std::string(uri, path) + rest;
  return true;
}

gboolean OnSendRequest(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
  kru::engine::AwaitAppMediaSource();  // before any document of this process can play media
  const char* uri = webkit_uri_request_get_uri(request);
  std::string stripped;
  if (uri && StripCorsPath(uri, &stripped)) {
    webkit_uri_request_set_uri(request, stripped.c_str());
    return FALSE;
  }
  if (!uri || g_ascii_strncasecmp(uri, "file:", 5) != 0) return FALSE;
  if (g_ascii_strncasecmp(uri, "file:///", 8) == 0) {
    const std::string mapped = std::string(kAppPrefix) + (uri + 8);
    webkit_uri_request_set_uri(request, mapped.c_str());
    return FALSE;
  }
  // Any other file: URL (file://host/...) is not the application's: refuse it.
  return TRUE;
}

// A reply of the direct channel that came after its call stopped waiting: to the frame
// that asked, if it is still there.
void DeliverToFrame(WebKitWebPage*, guint64 frameId, const std::vector<std::string>& messages) {
  std::string checkedUri;
  bool checked = false;
  for (const std::string& json : messages) {
    // A reply's handler runs page script, which may remove the frame or replace its document:
    // the frame is looked up again, and checked again when its document is another.
    const auto it = FramesById().find(frameId);
    if (it == FramesById().end()) break;
    const char* uri = webkit_frame_get_uri(it->second);
    if (!checked || checkedUri != (uri ? uri : "")) {
      if (!IsAppDocument(it->second, uri)) break;
      checkedUri = uri;
      checked = true;
    }
    auto* dispatch = static_cast<JSCValue*>(g_object_get_data(G_OBJECT(it->second), kDispatchKey));
    if (!dispatch) break;
    g_object_ref(dispatch);
    JSCValue* result = jsc_value_function_call(dispatch, G_TYPE_STRING, json.c_str(), G_TYPE_NONE);
    if (result) g_object_unref(result);
    g_object_unref(dispatch);
  }
}

// A host message goes to the frame it names (the sender of the message being answered),
// or to the top document when it names none or that frame is gone.
gboolean OnPageMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kMsgPost) != 0) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(ts)"))) return TRUE;
  guint64 frameId = 0;
  const char* json = nullptr;
  g_variant_get(params, "(t&s)", &frameId, &json);
  WebKitFrame* frame = nullptr;
  if (frameId != 0) {
    const auto it = FramesById().find(frameId);
    if (it == FramesById().end()) return TRUE;  // the frame that asked is gone
    frame = it->second;
  } else {
    const auto it =
        FramesById().find(GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(page), kMainFrameKey)));
    frame = it != FramesById().end() ? it->second : nullptr;
  }
  auto* dispatch =
      frame ? static_cast<JSCValue*>(g_object_get_data(G_OBJECT(frame), kDispatchKey)) : nullptr;
  if (!dispatch) return TRUE;
  JSCValue* result = jsc_value_function_call(dispatch, G_TYPE_STRING, json, G_TYPE_NONE);
  if (result) g_object_unref(result);
  return TRUE;
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(OnSendRequest), nullptr);
  g_signal_connect(page, "user-message-received", G_CALLBACK(OnPageMessage), nullptr);
  kru::engine::OpenMediaChannel(page);
  webkit_web_page_send_message_to_view(
      page,
      webkit_user_message_new(kMsgProcessId, g_variant_new("(u)", static_cast<guint32>(getpid()))),
      nullptr, nullptr, nullptr);
  kru::engine::OpenBridgeChannel(page, DeliverToFrame);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void
webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                               const GVariant* userData) {
  auto* data = const_cast<GVariant*>(userData);
  if (data && g_variant_is_of_type(data, G_VARIANT_TYPE("(ss)"))) {
    const char* cors = nullptr;
    const char* bridge = nullptr;
    g_variant_get(data, "(&s&s)", &cors, &bridge);
    CorsPath() = cors ? cors : "";
    BridgePath() = bridge ? bridge : "";
  }
  kru::engine::PrepareAppMediaSource();
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(OnWindowObjectCleared), nullptr);
}
