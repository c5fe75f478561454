#pragma once
// Random bytes from the system's source, fit for salts and keys.

#include <cstddef>
#include <string>

namespace kru {

// Fills `buffer` with `size` random bytes; false when the system has no random source
// (the buffer is then partly filled at most).
bool FillRandomBytes(void* buffer, std::size_t size);

// `length` random lower-case letters and digits, for names of temporary files.
std::string RandomFileNamePart(std::size_t length = 6);

}  // namespace kru
