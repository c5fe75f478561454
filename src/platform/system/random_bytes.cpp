/*
 * Fills a buffer from the kernel's getrandom call, looping because one call may return fewer bytes
 * than asked and retrying when interrupted.
 */
#include "platform/system/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

namespace kru {

bool FillRandomBytes(void* buffer, std::size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::getrandom(out + got, size - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace kru
