#pragma once
// Who listens on a local TCP port, from the kernel's socket tables.

#include <cstdint>
#include <string>
#include <vector>

namespace kru {

// The user ids owning the TCP sockets that listen on `port` and that a connection to a
// loopback address of this computer reaches: bound to a loopback address (127.0.0.0/8, ::1,
// or 127.x mapped into IPv6) or to every address, IPv4 and IPv6, in this process's network
// namespace. One entry per socket; empty when none listens or the tables cannot be read.
std::vector<unsigned> LoopbackListenerOwners(std::uint16_t port);

// "localhost" or an IPv4 or IPv6 address of the loopback interface, as a URL names a host
// (IPv6 without brackets).
bool IsLoopbackHost(const std::string& host);

// The real user id of this process.
unsigned OwnUserId();

}  // namespace kru
