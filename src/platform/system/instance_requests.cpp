#include "platform/system/instance_requests.h"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <glib/gstdio.h>

#include <array>
#include <memory>

#include "platform/system/single_instance.h"

namespace kru {

namespace {

// A request is "present", a line break, the start-up notification id and a line break; the
// answer "ok" says it was taken.
constexpr std::string_view kPresent = "present";
constexpr std::string_view kTaken = "ok";
constexpr std::size_t kMaxRequest = 512;
constexpr int kTimeoutSeconds = 5;

std::function<void(const std::string&)>& PresentHandler() {
  static std::function<void(const std::string&)> handler;
  return handler;
}

// The id travels to another process's window manager request; keep it to what the
// start-up notification protocol writes.
std::string CleanStartupId(std::string_view text) {
  std::string id;
  for (char c : text) {
    if (c <= ' ' || c > '~') break;
    id += c;
  }
  return id.size() <= 256 ? id : std::string();
}

struct TIncoming {
  GSocketConnection* Connection = nullptr;
  std::array<char, kMaxRequest> Buffer{};
  std::size_t Length = 0;
  ~TIncoming() { g_object_unref(Connection); }
};

void ReadMore(std::unique_ptr<TIncoming> in);

void Answer(TIncoming& in) {
  const std::string_view request(in.Buffer.data(), in.Length);
  const std::size_t lineEnd = request.find('\n');
  if (request.substr(0, lineEnd) != kPresent) return;
  const std::string startupId =
      lineEnd == std::string_view::npos ? "" : CleanStartupId(request.substr(lineEnd + 1));
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(in.Connection));
  // A few bytes into an empty local socket: this does not wait.
  g_output_stream_write_all(out, kTaken.data(), kTaken.size(), nullptr, nullptr, nullptr);
  g_io_stream_close(G_IO_STREAM(in.Connection), nullptr, nullptr);
  if (PresentHandler()) PresentHandler()(startupId);
}

void OnRead(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<TIncoming> in(static_cast<TIncoming*>(data));
  const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
  if (n < 0) return;
  in->Length += static_cast<std::size_t>(n);
  // The asker closes its side once the request is written.
  if (n == 0 || in->Length == in->Buffer.size()) {
    Answer(*in);
    return;
  }
  ReadMore(std::move(in));
}

void ReadMore(std::unique_ptr<TIncoming> in) {
  GInputStream* stream = g_io_stream_get_input_stream(G_IO_STREAM(in->Connection));
  char* at = in->Buffer.data() + in->Length;
  const std::size_t room = in->Buffer.size() - in->Length;
  g_input_stream_read_async(stream, at, room, G_PRIORITY_DEFAULT, nullptr, OnRead, in.release());
}

gboolean OnIncoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer) {
  auto in = std::make_unique<TIncoming>();
  in->Connection = G_SOCKET_CONNECTION(g_object_ref(connection));
  ReadMore(std::move(in));
  return TRUE;
}

}  // namespace

std::string InstanceRequestSocketPath(const std::string& id) {
  gchar* folder = g_path_get_dirname(SingleInstanceLockPath(id).c_str());
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, id.c_str(), id.size());
  std::string path = std::string(folder) + "/kru-" + std::string(digest).substr(0, 32) + ".sock";
  g_free(digest);
  g_free(folder);
  return path;
}

bool ListenForInstanceRequests(const std::string& id,
                               std::function<void(const std::string& startupId)> onPresent) {
  static GSocketService* service = nullptr;
  if (service != nullptr) return false;
  const std::string path = InstanceRequestSocketPath(id);
  if (path.size() >= 108) return false;  // beyond what a socket address holds
  g_unlink(path.c_str());
  GSocketAddress* address = g_unix_socket_address_new(path.c_str());
  GSocketService* listening = g_socket_service_new();
  const gboolean added =
      g_socket_listener_add_address(G_SOCKET_LISTENER(listening), address, G_SOCKET_TYPE_STREAM,
                                    G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, nullptr);
  g_object_unref(address);
  if (!added) {
    g_object_unref(listening);
    return false;
  }
  g_chmod(path.c_str(), 0600);
  PresentHandler() = std::move(onPresent);
  g_signal_connect(listening, "incoming", G_CALLBACK(OnIncoming), nullptr);
  g_socket_service_start(listening);
  service = listening;  // listens for the life of the process
  return true;
}

bool AskRunningInstanceToPresent(const std::string& id) {
  const std::string path = InstanceRequestSocketPath(id);
  if (path.size() >= 108) return false;
  std::string request(kPresent);
  request += '\n';
  request += CleanStartupId(g_getenv("DESKTOP_STARTUP_ID") ? g_getenv("DESKTOP_STARTUP_ID") : "");
  request += '\n';

  GSocketClient* client = g_socket_client_new();
  g_socket_client_set_timeout(client, kTimeoutSeconds);
  GSocketAddress* address = g_unix_socket_address_new(path.c_str());
  GSocketConnection* connection =
      g_socket_client_connect(client, G_SOCKET_CONNECTABLE(address), nullptr, nullptr);
  g_object_unref(address);
  g_object_unref(client);
  if (connection == nullptr) return false;
  bool taken = false;
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  if (g_output_stream_write_all(out, request.data(), request.size(), nullptr, nullptr, nullptr) &&
      g_socket_shutdown(g_socket_connection_get_socket(connection), FALSE, TRUE, nullptr)) {
    std::array<char, 8> answer{};
    gsize length = 0;
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    g_input_stream_read_all(in, answer.data(), answer.size(), &length, nullptr, nullptr);
    taken = std::string_view(answer.data(), length) == kTaken;
  }
  g_object_unref(connection);
  return taken;
}

}  // namespace kru
