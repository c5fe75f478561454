// Web messages too large for the message channel: the application's documents post them
// to the environment's secret bridge path, and the response carries the messages the
// handlers posted while they ran, in place of delivering them to the frame.
#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/webkitgtk/engine_internal.h"
#include "platform/engine/webkitgtk/event_args.h"
#include "platform/engine/webkitgtk/view_support.h"

namespace kru::engine {

namespace {

// The channel script's announcement of a message's length (web_extension.cpp).
constexpr const char* kBridgeLengthHeader = "Kru-Message-Length";
constexpr std::size_t kMaxBodyHint = std::size_t{1} << 30;

// A body of many megabytes is backed by large pages where the kernel can: one page fault per
// 2 MiB instead of one per 4 KiB, which on a virtual machine is most of the time it takes.
void AdviseLargePages(void* data, std::size_t size) {
  constexpr std::size_t kWorthIt = 4u << 20;
  constexpr std::uintptr_t kPage = 4096;
  if (size < kWorthIt) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t last = (start + size) & ~(kPage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// The body's size as the sender announced it: Content-Length, else the length of the JSON text
// in UTF-16 units the channel script sends along (the engine sends no Content-Length for
// this scheme), which is the size of an ASCII body and less than that of any other. Only a
// hint for the buffer, never trusted beyond that.
std::size_t AnnouncedSize(SoupMessageHeaders* headers) {
  if (headers == nullptr) return 0;
  const goffset length = soup_message_headers_get_content_length(headers);
  if (length > 0) return static_cast<std::size_t>(length);
  const char* units = soup_message_headers_get_one(headers, kBridgeLengthHeader);
  if (units == nullptr) return 0;
  std::size_t value = 0;
  const char* end = units + std::strlen(units);
  if (std::from_chars(units, end, value).ptr != end) return 0;
  return std::min<std::size_t>(value, kMaxBodyHint);
}

// The body as one string, read straight into place when its size is announced.
std::string ReadBody(GInputStream* stream, std::size_t announced) {
  std::string out;
  if (!stream) return out;
  if (announced > 0) {
    // Filled chunk by chunk, so that a size announced too large costs no more than address
    // space.
    constexpr std::size_t kChunk = 1u << 20;
    out.reserve(announced);
    AdviseLargePages(out.data(), announced);
    while (out.size() < announced) {
      const std::size_t used = out.size();
      const std::size_t want = std::min(kChunk, announced - used);
      out.resize(used + want);
      gsize got = 0;
      g_input_stream_read_all(stream, out.data() + used, want, &got, nullptr, nullptr);
      out.resize(used + got);
      if (got < want) return out;
    }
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
  auto args = MakeCom<WebMessageReceivedArgs>(ToPublicUri(referrer),
                                              ReadBody(body, AnnouncedSize(headers)));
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
