#include "platform/system/large_buffers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace kru {

void AdviseLargeBuffer(void* data, std::size_t size) {
  constexpr std::size_t kWorthIt = 4u << 20;
  if (data == nullptr || size < kWorthIt) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t last = (start + size) / page * page;
  // Only advice: a kernel without transparent huge pages keeps the small ones.
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace kru
