/*
 * Carries requests to present the window, sent from a later start to the running instance over a
 * Unix socket beside the single-instance lock. The listener accepts connections on the GLib main
 * loop and checks the peer's user id. It then reads chunks asynchronously into a TIncoming, which
 * owns the connection and passes from one read callback to the next. Once the peer closes or the
 * size cap is reached, the text is parsed, "ok" is written back and the stored handler runs. The
 * asking side connects, writes, shuts down its writing half and waits for that answer.
 */
#include "platform/system/instance_requests.h"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>

#include "platform/system/instance_request_text.h"
#include "platform/system/single_instance.h"

namespace kru {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kTimeoutSeconds = 5;

// ListenForInstanceRequests sets this handler and Answer calls it; as a function-local static it
// exists before its first use.
std::function<void(const TInstanceRequest&)>& RequestHandler() {
  static std::function<void(const TInstanceRequest&)> handler;
  return handler;
}

// Holds one connection being read. Its reference to the connection is dropped when the object is
// destroyed, which happens whenever a read callback returns without passing it on.
struct TIncoming {
  GSocketConnection* Connection = nullptr;
  std::string Request;
  std::array<char, kReadChunk> Chunk{};
  ~TIncoming() { g_object_unref(Connection); }
};

void ReadMore(std::unique_ptr<TIncoming> in);

// Text that is not a present request gets no answer, and the connection is released with the
// TIncoming. The answer is written and the connection closed before the handler runs, so the asker
// never waits on the handler.
void Answer(TIncoming& in, bool complete) {
  TInstanceRequest request;
  if (!ParseInstanceRequest(in.Request, complete, request)) return;
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(in.Connection));
  // A few bytes into an empty local socket: this does not wait.
  g_output_stream_write_all(out, kInstanceRequestTaken.data(), kInstanceRequestTaken.size(),
                            nullptr, nullptr, nullptr);
  g_io_stream_close(G_IO_STREAM(in.Connection), nullptr, nullptr);
  if (RequestHandler()) RequestHandler()(request);
}

void OnRead(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back the ownership that ReadMore released; returning without passing it on frees both
  // the state and the connection, which is how a read error ends the exchange.
  std::unique_ptr<TIncoming> in(static_cast<TIncoming*>(data));
  const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
  if (n < 0) return;
  in->Request.append(in->Chunk.data(), static_cast<std::size_t>(n));
  // The asker closes its side once the request is written. A longer request than any asker
  // sends still brings the window, without its command line.
  if (n == 0 || in->Request.size() >= kMaxInstanceRequest) {
    // complete is true only when the peer closed. Reaching the cap passes false, so a possibly cut
    // command line is ignored.
    Answer(*in, n == 0);
    return;
  }
  ReadMore(std::move(in));
}

void ReadMore(std::unique_ptr<TIncoming> in) {
  GInputStream* stream = g_io_stream_get_input_stream(G_IO_STREAM(in->Connection));
  char* at = in->Chunk.data();
  // room keeps Request from ever exceeding kMaxInstanceRequest; for example, with 1 MiB + 1000
  // bytes already read, at most 24 more are asked for, so the cap check in OnRead is hit exactly.
  const std::size_t room = std::min(in->Chunk.size(), kMaxInstanceRequest - in->Request.size());
  // release hands ownership to OnRead, which must take it back on every path.
  g_input_stream_read_async(stream, at, room, G_PRIORITY_DEFAULT, nullptr, OnRead, in.release());
}

// The socket lies in a folder of the user's own and admits only the user; the peer's
// credentials say so once more before anything it sends is acted on.
bool PeerIsThisUser(GSocketConnection* connection) {
  GCredentials* peer =
      g_socket_get_credentials(g_socket_connection_get_socket(connection), nullptr);
  if (peer == nullptr) return false;
  const uid_t uid = g_credentials_get_unix_user(peer, nullptr);
  g_object_unref(peer);
  return uid == getuid();
}

gboolean OnIncoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer) {
  // Returning TRUE marks the connection as handled, whether it is refused or kept.
  if (!PeerIsThisUser(connection)) {
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return TRUE;
  }
  auto in = std::make_unique<TIncoming>();
  // The service drops its own reference once the signal returns, so this extra reference keeps the
  // connection alive across the asynchronous reads.
  in->Connection = G_SOCKET_CONNECTION(g_object_ref(connection));
  ReadMore(std::move(in));
  return TRUE;
}

}  // namespace

std::string InstanceRequestSocketPath(const std::string& id) {
  // The socket sits in the same folder as the lock file. The id is hashed, so the file name is
  // always "kru-", 32 hex characters and ".sock", whatever the id's length.
  gchar* folder = g_path_get_dirname(SingleInstanceLockPath(id).c_str());
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, id.c_str(), id.size());
  std::string path = std::string(folder) + "/kru-" + std::string(digest).substr(0, 32) + ".sock";
  g_free(digest);
  g_free(folder);
  return path;
}

bool ListenForInstanceRequests(const std::string& id,
                               std::function<void(const TInstanceRequest&)> onRequest) {
  // At most one listener is allowed per process; a second call returns false.
  static GSocketService* service = nullptr;
  if (service != nullptr) return false;
  const std::string path = InstanceRequestSocketPath(id);
  if (path.size() >= 108) return false;  // beyond what a socket address holds
  // Removes a socket file left by an earlier instance, since binding to an existing path would
  // fail.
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
  // The handler is stored before the service starts, so no connection can find it empty.
  RequestHandler() = std::move(onRequest);
  g_signal_connect(listening, "incoming", G_CALLBACK(OnIncoming), nullptr);
  g_socket_service_start(listening);
  service = listening;  // listens for the life of the process
  return true;
}

bool AskRunningInstanceToPresent(const std::string& id, const std::vector<std::string>& arguments) {
  const std::string path = InstanceRequestSocketPath(id);
  if (path.size() >= 108) return false;
  gchar* workingDir = g_get_current_dir();
  const std::string request = InstanceRequestText(
      g_getenv("DESKTOP_STARTUP_ID") ? g_getenv("DESKTOP_STARTUP_ID") : "", workingDir, arguments);
  g_free(workingDir);

  GSocketClient* client = g_socket_client_new();
  // Bounds the connect and the later write and read at five seconds, so a hung instance cannot
  // hold this start for longer than that.
  g_socket_client_set_timeout(client, kTimeoutSeconds);
  GSocketAddress* address = g_unix_socket_address_new(path.c_str());
  GSocketConnection* connection =
      g_socket_client_connect(client, G_SOCKET_CONNECTABLE(address), nullptr, nullptr);
  g_object_unref(address);
  g_object_unref(client);
  if (connection == nullptr) return false;
  bool taken = false;
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  // Shutting down the write side makes the listener's read return 0, and that is what marks the
  // request as complete.
  if (g_output_stream_write_all(out, request.data(), request.size(), nullptr, nullptr, nullptr) &&
      g_socket_shutdown(g_socket_connection_get_socket(connection), FALSE, TRUE, nullptr)) {
    std::array<char, 8> answer{};
    gsize length = 0;
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    // read_all stops when the peer closes. At most 8 bytes are kept, and anything other than
    // exactly "ok" counts as not taken.
    g_input_stream_read_all(in, answer.data(), answer.size(), &length, nullptr, nullptr);
    taken = std::string_view(answer.data(), length) == kInstanceRequestTaken;
  }
  g_object_unref(connection);
  return taken;
}

}  // namespace kru
