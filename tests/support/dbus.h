#pragma once
// D-Bus for tests: a bus daemon of the test's own (never the machine's buses) and texts as
// gdbus call takes them.

#include <filesystem>
#include <string>

#include "support/process.h"

namespace kru::test {

// A bus daemon listening on the socket `socket`, ended with this object. It takes the session
// configuration, also when it stands in for the system bus.
class TPrivateBus {
 public:
  explicit TPrivateBus(const std::filesystem::path& socket);
  // Polls until the daemon listens; false when it did not within `seconds`.
  bool WaitReady(double seconds = 30);
  // "unix:path=...", for DBUS_SESSION_BUS_ADDRESS, DBUS_SYSTEM_BUS_ADDRESS or gdbus --address.
  const std::string& Address() const { return address_; }

 private:
  std::filesystem::path socket_;
  std::string address_;
  TProcess daemon_;
};

// A text as a GVariant string literal, quoted and escaped.
std::string VariantString(const std::string& text);

}  // namespace kru::test
