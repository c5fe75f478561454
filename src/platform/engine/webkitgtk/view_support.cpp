/*
 * Adapts engine data for the view: libsoup headers become an HttpHeaders list, a GInputStream is
 * drained into bytes, a failed load's GError is mapped to a WebErrorStatus, and a callback is
 * deferred to the default main loop through an idle source.
 */
#include "platform/engine/webkitgtk/view_support.h"

namespace kru::engine {

ComPtr<HttpHeaders> HeadersFromSoup(SoupMessageHeaders* soup) {
  std::vector<std::pair<std::string, std::string>> items;
  if (soup) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, soup);
    const char* name = nullptr;
    const char* value = nullptr;
    // Entries come out in the headers' own order, and repeated names stay as separate items; a
    // null value is stored as an empty string.
    while (soup_message_headers_iter_next(&iter, &name, &value))
      items.emplace_back(name, value ? value : "");
  }
  return MakeCom<HttpHeaders>(std::move(items));
}

std::vector<std::uint8_t> ReadAll(GInputStream* stream) {
  std::vector<std::uint8_t> out;
  // A null stream gives an empty vector rather than an error.
  if (!stream) return out;
  std::uint8_t buffer[16384];
  while (true) {
    const gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    // A read of 0 means end of stream and -1 means an error; the error is dropped (no GError is
    // passed) and the bytes read so far are returned.
    if (n <= 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  return out;
}

WebErrorStatus MapLoadError(const GError* error) {
  if (!error) return WebErrorStatus::Unknown;
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    switch (error->code) {
      case WEBKIT_NETWORK_ERROR_CANCELLED:
        return WebErrorStatus::OperationCanceled;
      case WEBKIT_NETWORK_ERROR_TRANSPORT:
      case WEBKIT_NETWORK_ERROR_FAILED:
        return WebErrorStatus::CannotConnect;
      case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:
        return WebErrorStatus::UnexpectedError;
      default:
        return WebErrorStatus::Unknown;
    }
  }
  // A load interrupted by a policy change reports as a cancel, the same as a cancelled network
  // load.
  if (error->domain == WEBKIT_POLICY_ERROR &&
      error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) {
    return WebErrorStatus::OperationCanceled;
  }
  if (error->domain == G_TLS_ERROR) return WebErrorStatus::CertificateIsInvalid;
  if (error->domain == G_RESOLVER_ERROR) return WebErrorStatus::HostNameNotResolved;
  // I/O codes not listed here fall through to Unknown below.
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_TIMED_OUT:
        return WebErrorStatus::Timeout;
      case G_IO_ERROR_CONNECTION_REFUSED:
        return WebErrorStatus::CannotConnect;
      case G_IO_ERROR_HOST_NOT_FOUND:
        return WebErrorStatus::HostNameNotResolved;
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NETWORK_UNREACHABLE:
        return WebErrorStatus::ServerUnreachable;
      case G_IO_ERROR_CONNECTION_CLOSED:
        return WebErrorStatus::ConnectionAborted;
      case G_IO_ERROR_CANCELLED:
        return WebErrorStatus::OperationCanceled;
      default:
        break;
    }
  }
  return WebErrorStatus::Unknown;
}

void Later(std::function<void()> fn) {
  // The idle source owns this copy: its destroy notify deletes it after the single run, or when
  // the source is destroyed without running.
  auto* boxed = new std::function<void()>(std::move(fn));
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, g_main_context_default());
  // The attached context keeps its own reference, so the source lives on until it fires.
  g_source_unref(source);
}

}  // namespace kru::engine
