/*
 * Asks whether a TCP server accepts connections using GIO's asynchronous socket client. TProbe
 * starts the attempt in its constructor and shares a TState with the completion callback, so the
 * callback can still run safely after the probe is gone. The destructor clears the stored `done`
 * and cancels the attempt.
 */
#include "platform/system/server_probe.h"

#include <gio/gio.h>

namespace kru {
namespace {

struct TState {
  std::function<void(bool)> Done;
};

class TProbe : public TServerProbe {
 public:
  TProbe(const std::string& host, int port, unsigned timeoutMs, std::function<void(bool)> done)
      : FCancel(g_cancellable_new()), FState(std::make_shared<TState>(TState{std::move(done)})) {
    GSocketClient* client = g_socket_client_new();
    // GSocketClient takes whole seconds, so the time is rounded up: 1500 ms gives 2 s, 1 ms gives
    // 1 s.
    g_socket_client_set_timeout(client, (timeoutMs + 999) / 1000);
    g_socket_client_connect_to_host_async(client, host.c_str(), static_cast<guint16>(port), FCancel,
                                          &TProbe::Connected, new std::shared_ptr<TState>(FState));
    g_object_unref(client);
  }
  ~TProbe() override {
    // A pending callback still comes (cancelled), and finds nothing to call.
    FState->Done = nullptr;
    g_cancellable_cancel(FCancel);
    g_object_unref(FCancel);
  }

 private:
  static void Connected(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes ownership of the heap shared_ptr handed to the async call and frees it when the
    // callback returns.
    std::unique_ptr<std::shared_ptr<TState>> state(static_cast<std::shared_ptr<TState>*>(data));
    GSocketConnection* connection =
        g_socket_client_connect_to_host_finish(G_SOCKET_CLIENT(source), result, nullptr);
    const bool accepted = connection != nullptr;
    if (connection != nullptr) {
      g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
      g_object_unref(connection);
    }
    // Moving `done` out means it runs at most once, and not at all once the destructor has cleared
    // it.
    if (auto done = std::move((*state)->Done)) done(accepted);
  }

  GCancellable* FCancel;
  std::shared_ptr<TState> FState;
};

}  // namespace

std::unique_ptr<TServerProbe> ProbeServer(const std::string& host, int port, unsigned timeoutMs,
                                          std::function<void(bool accepted)> done) {
  return std::make_unique<TProbe>(host, port, timeoutMs, std::move(done));
}

}  // namespace kru
