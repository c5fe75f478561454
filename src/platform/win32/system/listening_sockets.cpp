// Listening sockets from the system's TCP tables (with their processes), and who owns
// them by the process's user. Windows has no user ids: a user is told by the relative id
// of its security identifier, and a socket of another user whose relative id happens to
// be ours, or whose process may not be asked, gets an id no user has.
#include "platform/system/listening_sockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>
// After <winsock2.h>:
#include <iphlpapi.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/win32/system/user_sid.h"

namespace kru {

namespace {

constexpr unsigned kUnknownOwner = 0xFFFFFFFFu;

unsigned OwnerOf(unsigned long pid) {
  const std::string sid = win32::UserSidOfProcess(pid);
  if (sid.empty()) return kUnknownOwner;
  if (sid == win32::OwnUserSid()) return OwnUserId();
  const unsigned id = win32::RelativeIdOf(sid);
  return id == OwnUserId() ? kUnknownOwner : id;
}

template <class Table>
std::vector<unsigned char> ReadTable(ULONG family) {
  std::vector<unsigned char> buffer;
  DWORD size = 0;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD result = GetExtendedTcpTable(buffer.empty() ? nullptr : buffer.data(), &size, FALSE,
                                             family, TCP_TABLE_OWNER_PID_LISTENER, 0);
    if (result == NO_ERROR) return buffer;
    if (result != ERROR_INSUFFICIENT_BUFFER) return {};
    buffer.resize(size);
  }
  return {};
}

bool IsLoopbackOrAny6(const UCHAR (&address)[16]) {
  static const UCHAR kAny[16] = {};
  static const UCHAR kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  if (std::equal(address, address + 16, kAny) || std::equal(address, address + 16, kLoopback))
    return true;
  // 127.x.y.z mapped into IPv6.
  static const UCHAR kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  return std::equal(address, address + 12, kMapped) && address[12] == 127;
}

}  // namespace

std::vector<unsigned> LoopbackListenerOwners(std::uint16_t port) {
  std::vector<unsigned> owners;
  const std::vector<unsigned char> v4 = ReadTable<MIB_TCPTABLE_OWNER_PID>(AF_INET);
  if (!v4.empty()) {
    const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(v4.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
      const MIB_TCPROW_OWNER_PID& row = table->table[i];
      const unsigned long address = ntohl(row.dwLocalAddr);
      if (ntohs(static_cast<u_short>(row.dwLocalPort)) == port &&
          (address == INADDR_ANY || (address >> 24) == 127))
        owners.push_back(OwnerOf(row.dwOwningPid));
    }
  }
  const std::vector<unsigned char> v6 = ReadTable<MIB_TCP6TABLE_OWNER_PID>(AF_INET6);
  if (!v6.empty()) {
    const auto* table = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(v6.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
      const MIB_TCP6ROW_OWNER_PID& row = table->table[i];
      if (ntohs(static_cast<u_short>(row.dwLocalPort)) == port && IsLoopbackOrAny6(row.ucLocalAddr))
        owners.push_back(OwnerOf(row.dwOwningPid));
    }
  }
  return owners;
}

unsigned OwnUserId() {
  static const unsigned id = win32::RelativeIdOf(win32::OwnUserSid());
  return id;
}

}  // namespace kru
