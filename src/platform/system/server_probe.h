#pragma once
// Whether a server accepts connections, asked without blocking the main loop.

#include <functional>
#include <memory>
#include <string>

namespace kru {

// Tries one TCP connection to host:port (closed at once) and calls `done` on the main loop
// with whether it was accepted, within about `timeoutMs`. Destroying the result before that
// cancels the attempt, and `done` is not called.
class TServerProbe {
 public:
  virtual ~TServerProbe() = default;
};
std::unique_ptr<TServerProbe> ProbeServer(const std::string& host, int port, unsigned timeoutMs,
                                          std::function<void(bool accepted)> done);

}  // namespace kru
