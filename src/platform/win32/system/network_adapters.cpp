/*
 * Lists the machine's network adapters from one GetAdaptersAddresses snapshot. KindOf turns the
 * system's interface type into an adapter kind. ListNetworkAdapters copies each entry's name, kind
 * and up to six hardware-address bytes, then orders the result by interface index. If the system
 * call fails, the result is an empty list.
 */
#include "platform/system/network_adapters.h"

#include <winsock2.h>
// After winsock2.h, which they need.
#include <iphlpapi.h>
#include <windows.h>

#include <algorithm>
#include <memory>

#include "platform/win32/system/wide_text.h"

// The system's adapter list (GetAdaptersAddresses); there is no folder of interfaces to read,
// so `sysClassNet` is not used.
namespace kru {

namespace {

constexpr ULONG kEthernet = 6;   // IF_TYPE_ETHERNET_CSMACD
constexpr ULONG kWireless = 71;  // IF_TYPE_IEEE80211

// Any interface type other than the two named above becomes Other.
TAdapterKind KindOf(ULONG type) {
  return type == kEthernet   ? TAdapterKind::Ethernet
         : type == kWireless ? TAdapterKind::Wireless
                             : TAdapterKind::Other;
}

}  // namespace

std::vector<TNetworkAdapter> ListNetworkAdapters(const std::string& /*sysClassNet*/) {
  // The address lists are skipped because only the adapter's own fields are read, which keeps the
  // needed buffer smaller.
  constexpr ULONG kFlags = GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                           GAA_FLAG_SKIP_DNS_SERVER;
  // A first guess. On ERROR_BUFFER_OVERFLOW the call writes the size it needs into `size`, so the
  // next attempt allocates that much.
  ULONG size = 16 * 1024;
  std::unique_ptr<unsigned char[]> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // The list can grow between the calls.
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer = std::make_unique<unsigned char[]>(size);
    result = ::GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr,
                                    reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()), &size);
  }
  std::vector<std::pair<ULONG, TNetworkAdapter>> indexed;
  // Any failure gives an empty list, including a third overflow or a system with no adapters.
  if (result != NO_ERROR) return {};
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()); a != nullptr; a = a->Next) {
    TNetworkAdapter adapter;
    adapter.Name = a->FriendlyName != nullptr ? win32::Narrow(a->FriendlyName) : a->AdapterName;
    adapter.Kind = KindOf(a->IfType);
    // A longer hardware address is cut to six bytes. A shorter one leaves the rest of Address as
    // it was.
    const ULONG length = std::min<ULONG>(a->PhysicalAddressLength, 6);
    std::copy_n(a->PhysicalAddress, length, adapter.Address.begin());
    // An adapter without IPv4 has IfIndex 0, so its IPv6 index stands in for sorting.
    indexed.emplace_back(a->IfIndex != 0 ? a->IfIndex : a->Ipv6IfIndex, std::move(adapter));
  }
  // The sort is stable, so adapters with equal indices keep the order the system gave.
  std::stable_sort(indexed.begin(), indexed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TNetworkAdapter> adapters;
  for (auto& entry : indexed) adapters.push_back(std::move(entry.second));
  return adapters;
}

}  // namespace kru
