/*
 * Lists network interfaces found in a sysfs class folder. For each entry it reads the address,
 * type and ifindex files. Entries with a wireless or phy80211 entry are marked wireless, and
 * others with ARP type 1 are marked Ethernet. The list is then sorted by interface index, then by
 * name.
 */
#include "platform/system/network_adapters.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

namespace kru {

namespace {

namespace fs = std::filesystem;

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// "aa:bb:cc:dd:ee:ff" (any length); missing bytes stay zero.
std::array<std::uint8_t, 6> ParseAddress(const std::string& text) {
  // Parsing stops at the first bad pair; for example, "aa:bb:c" fills two bytes and stops, because
  // the third pair needs two characters.
  std::array<std::uint8_t, 6> bytes{};
  std::size_t at = 0;
  for (auto& byte : bytes) {
    if (at + 2 > text.size()) break;
    char* end = nullptr;
    const std::string pair = text.substr(at, 2);
    const long value = std::strtol(pair.c_str(), &end, 16);
    // A pair that is not two hex digits, such as "zz" or "1z", ends the parse.
    if (end != pair.c_str() + 2) break;
    byte = static_cast<std::uint8_t>(value);
    at += 3;
  }
  return bytes;
}

constexpr int kArpEther = 1;

}  // namespace

std::vector<TNetworkAdapter> ListNetworkAdapters(const std::string& sysClassNet) {
  std::vector<std::pair<long, TNetworkAdapter>> found;
  std::error_code error;
  // A folder that cannot be opened sets error and yields no entries, so the list is empty.
  for (const auto& entry : fs::directory_iterator(sysClassNet, error)) {
    const fs::path dir = entry.path();
    TNetworkAdapter adapter;
    adapter.Name = dir.filename().string();
    adapter.Address = ParseAddress(FirstLine(dir / "address"));
    std::error_code ignored;
    if (fs::exists(dir / "wireless", ignored) || fs::exists(dir / "phy80211", ignored)) {
      adapter.Kind = TAdapterKind::Wireless;
    } else if (std::atoi(FirstLine(dir / "type").c_str()) == kArpEther) {
      adapter.Kind = TAdapterKind::Ethernet;
    }
    // A missing ifindex file gives 0, which sorts first.
    found.emplace_back(std::atol(FirstLine(dir / "ifindex").c_str()), std::move(adapter));
  }
  // Equal indexes fall back to the name, so the order does not depend on the folder listing's
  // order.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.Name < b.second.Name;
  });
  std::vector<TNetworkAdapter> adapters;
  for (auto& [index, adapter] : found) adapters.push_back(std::move(adapter));
  return adapters;
}

}  // namespace kru
