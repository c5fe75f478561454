/*
 * Fills the buffer from the system's preferred random generator, piece by piece, and answers false
 * as soon as any piece fails.
 */
#include "platform/system/random_bytes.h"

#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <algorithm>
#include <cstdint>

namespace kru {

bool FillRandomBytes(void* buffer, std::size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    // Each call takes a ULONG count, so pieces stop at 1 << 30.
    const auto chunk = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      return false;
    out += chunk;
    size -= chunk;
  }
  return true;
}

}  // namespace kru
