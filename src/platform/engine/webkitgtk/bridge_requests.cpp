// Web messages too large for the message channel: the application's documents post them
// to the environment's secret bridge path, and the response carries the messages the
// handlers posted while they ran, in place of delivering them to the frame.
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/webkitgtk/engine_internal.h"
#include "platform/engine/webkitgtk/event_args.h"
#include "platform/engine/webkitgtk/view_support.h"

namespace kru::engine {

namespace {

// The body as one string: read straight into place when its length is known.
std::string ReadBody(GInputStream* stream, goffset expected) {
  std::string out;
  if (!stream) return out;
  if (expected > 0) {
    out.resize(static_cast<std::size_t>(expected));
    gsize got = 0;
    g_input_stream_read_all(stream, out.data(), out.size(), &got, nullptr, nullptr);
    out.resize(got);
    if (got < static_cast<gsize>(expected)) return out;
  }
  char buffer[65536];
  gssize n;
  while ((n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr)) > 0) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

void Finish(WebKitURISchemeRequest* request, int status, const char* reason, std::string body) {
  auto* text = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, text);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  g_bytes_unref(bytes);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

bool WebViewHost::AnswerBridgeRequest(WebKitURISchemeRequest* request,
                                      const std::string& engineUri) {
  const std::string& path = env_->bridgePath();
  const std::string target = std::string(kAppOrigin) + path;
  if (path.empty() || engineUri != target) return false;

  // The secret path is known to the application's documents only. What else the engine
  // says about the sender must agree: it names no frame, but a cross-origin request (a
  // sandboxed copy of an application document included) carries an Origin header, and the
  // channel sends the document's address as the referrer.
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  if (closed() || !settings_->webMessage || g_strcmp0(method, "POST") != 0 ||
      (origin && g_strcmp0(origin, kAppOrigin) != 0) || !referrer || !IsAppUri(referrer)) {
    Finish(request, 403, "Forbidden", "[]");
    return true;
  }

  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  const goffset length = headers ? soup_message_headers_get_content_length(headers) : 0;
  auto args = MakeCom<WebMessageReceivedArgs>(ToPublicUri(referrer), ReadBody(body, length));
  if (body) g_object_unref(body);

  std::vector<std::string> posted;
  std::vector<std::string>* outer = std::exchange(replyCapture_, &posted);
  events_.WebMessageReceived.Raise(static_cast<ICoreWebView2*>(this), args.get());
  replyCapture_ = outer;

  std::size_t size = 2;
  for (const auto& message : posted) size += message.size() + 1;
  std::string out;
  out.reserve(size);
  out += '[';
  for (std::size_t i = 0; i < posted.size(); ++i) {
    if (i) out += ',';
    out += posted[i];
  }
  out += ']';
  Finish(request, 200, "OK", std::move(out));
  return true;
}

}  // namespace kru::engine
