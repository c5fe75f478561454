// The connection is tried on a thread of its own (name lookup and a non-blocking connect
// with the timeout); the answer goes to the main loop, where a probe destroyed meanwhile
// leaves nothing to call.
#include "platform/system/server_probe.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/system/main_loop.h"

namespace kru {
namespace {

// The probe and its thread share this state. The destructor clears Done, so an answer that arrives
// later finds nothing to call.
struct TState {
  // Touched on the main loop only.
  std::function<void(bool)> Done;
};

// True when this one address accepts a TCP connection within timeoutMs. Once the socket exists, it
// is closed on every path before returning.
bool TryConnect(const addrinfo& address, unsigned timeoutMs) {
  SOCKET s = socket(address.ai_family, address.ai_socktype, address.ai_protocol);
  if (s == INVALID_SOCKET) return false;
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  bool accepted = connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0;
  // A non-blocking connect normally reports WSAEWOULDBLOCK, and select then waits for writable
  // (connected) or failed. Any other error counts as not accepted.
  if (!accepted && WSAGetLastError() == WSAEWOULDBLOCK) {
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    // Example: 2500 ms becomes 2 s and 500000 microseconds.
    timeval timeout{static_cast<long>(timeoutMs / 1000),
                    static_cast<long>(timeoutMs % 1000) * 1000};
    accepted = select(0, nullptr, &writable, &failed, &timeout) > 0 && FD_ISSET(s, &writable);
  }
  closesocket(s);
  return accepted;
}

// WSAStartup and WSACleanup wrap each probe, so the thread needs no setup beforehand. Resolved
// addresses are tried in order until one accepts.
bool Probe(const std::string& host, int port, unsigned timeoutMs) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  bool accepted = false;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) == 0) {
    for (const addrinfo* a = found; a != nullptr && !accepted; a = a->ai_next)
      accepted = TryConnect(*a, timeoutMs);
    freeaddrinfo(found);
  }
  WSACleanup();
  return accepted;
}

class TProbe : public TServerProbe {
 public:
  TProbe(const std::string& host, int port, unsigned timeoutMs, std::function<void(bool)> done)
      : FState(std::make_shared<TState>(TState{std::move(done)})) {
    // The thread keeps its own shared pointer to the state, so the state lives until the answer
    // has run, even after the probe is destroyed.
    std::thread([state = FState, host, port, timeoutMs] {
      const bool accepted = Probe(host, port, timeoutMs);
      RunOnMainLoop([state, accepted] {
        // Done is moved out before it is called, so it runs at most once.
        if (auto done = std::move(state->Done)) done(accepted);
      });
    }).detach();
  }
  ~TProbe() override { FState->Done = nullptr; }

 private:
  std::shared_ptr<TState> FState;
};

}  // namespace

std::unique_ptr<TServerProbe> ProbeServer(const std::string& host, int port, unsigned timeoutMs,
                                          std::function<void(bool accepted)> done) {
  return std::make_unique<TProbe>(host, port, timeoutMs, std::move(done));
}

}  // namespace kru
