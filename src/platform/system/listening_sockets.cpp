#include "platform/system/listening_sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace kru {

namespace {

constexpr const char* kListenState = "0A";

bool ParseHex32(const std::string& text, std::uint32_t& value) {
  if (text.size() != 8) return false;
  char* end = nullptr;
  value = static_cast<std::uint32_t>(std::strtoul(text.c_str(), &end, 16));
  return end == text.c_str() + text.size();
}

// The kernel prints each 32-bit word of the address as it lies in memory, so the parsed
// words are stored back unchanged to get the address in network order.
bool ReachedFromLoopback(const std::string& address) {
  if (address.size() == 8) {
    in_addr v4{};
    std::uint32_t word = 0;
    if (!ParseHex32(address, word)) return false;
    v4.s_addr = word;
    const std::uint32_t host = ntohl(v4.s_addr);
    return host == INADDR_ANY || (host >> 24) == 127;
  }
  if (address.size() != 32) return false;
  in6_addr v6{};
  for (int i = 0; i < 4; ++i) {
    std::uint32_t word = 0;
    if (!ParseHex32(address.substr(static_cast<std::size_t>(i) * 8, 8), word)) return false;
    std::memcpy(v6.s6_addr + i * 4, &word, 4);
  }
  if (IN6_IS_ADDR_UNSPECIFIED(&v6) || IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

// Lines of /proc/net/tcp and tcp6: "sl local rem st tx:rx tr:when retrnsmt uid ...",
// local as "ADDRESS:PORT" in hexadecimal.
void ReadTable(const char* path, std::uint16_t port, std::vector<unsigned>& owners) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits;
    unsigned long uid = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid))
      continue;
    if (state != kListenState) continue;
    const auto colon = local.find(':');
    if (colon == std::string::npos) continue;
    char* end = nullptr;
    const unsigned long localPort = std::strtoul(local.c_str() + colon + 1, &end, 16);
    if (*end != 0 || localPort != port) continue;
    if (ReachedFromLoopback(local.substr(0, colon))) owners.push_back(static_cast<unsigned>(uid));
  }
}

}  // namespace

std::vector<unsigned> LoopbackListenerOwners(std::uint16_t port) {
  std::vector<unsigned> owners;
  ReadTable("/proc/net/tcp", port, owners);
  ReadTable("/proc/net/tcp6", port, owners);
  return owners;
}

unsigned OwnUserId() {
  return static_cast<unsigned>(getuid());
}

}  // namespace kru
