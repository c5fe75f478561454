#pragma once
// The network interfaces the kernel knows, with their hardware addresses.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kru {

enum class TAdapterKind { Ethernet, Wireless, Other };

struct TNetworkAdapter {
  std::string Name;
  TAdapterKind Kind = TAdapterKind::Other;
  // The first six bytes of the hardware address (zero-filled when it is shorter).
  std::array<std::uint8_t, 6> Address{};
};

// The interfaces under `sysClassNet` (the kernel's /sys/class/net), ordered by interface index.
// Wireless: the interface has wireless extensions or a phy; Ethernet: ARP hardware type 1.
std::vector<TNetworkAdapter> ListNetworkAdapters(const std::string& sysClassNet = "/sys/class/net");

}  // namespace kru
