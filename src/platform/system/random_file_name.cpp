// Built for every system: it needs only FillRandomBytes of the system's own random_bytes.cpp.
#include "platform/system/random_bytes.h"

namespace kru {

std::string RandomFileNamePart(std::size_t length) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string bytes(length, '\0');
  FillRandomBytes(bytes.data(), bytes.size());
  for (char& c : bytes) c = kChars[static_cast<unsigned char>(c) % (sizeof kChars - 1)];
  return bytes;
}

}  // namespace kru
