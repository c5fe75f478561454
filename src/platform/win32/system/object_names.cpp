/*
 * Builds kernel-object names from identifiers. ObjectNameOf keeps letters, digits and `._-` and
 * escapes every other byte as %XX. Only when that name grows past 200 characters does it fall back
 * to a SHA-256 digest, which Sha256Hex computes through the BCrypt API.
 */
#include "platform/win32/system/object_names.h"

#include <windows.h>
// After <windows.h>:
#include <bcrypt.h>

#include <array>

namespace kru::win32 {

std::string Sha256Hex(const std::string& text) {
  std::array<unsigned char, 32> digest{};
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  // Failure to open the provider gives an empty string before anything needs freeing.
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    return {};
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool done = BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  done = done && BCRYPT_SUCCESS(
                     BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(text.data())),
                                    static_cast<ULONG>(text.size()), 0));
  done = done && BCRYPT_SUCCESS(
                     BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
  // The hash handle is freed only if it was created. The provider is always closed.
  if (hash != nullptr) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!done) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  // The 32 digest bytes become 64 characters. For example, byte 0xA7 gives "a7".
  for (unsigned char byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

std::string ObjectNameOf(const std::string& id) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string name = "kru-";
  for (unsigned char c : id) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
        c == '_' || c == '-') {
      name += static_cast<char>(c);
    } else {
      // For example, a space becomes "%20". '%' itself becomes "%25", so an escape never reads the
      // same as plain text.
      name += '%';
      name += kHex[c >> 4];
      name += kHex[c & 15];
    }
  }
  // Object names end at MAX_PATH characters; a digest keeps long identifiers distinct.
  if (name.size() > 200) name = "kru-sha256-" + Sha256Hex(id);
  return name;
}

}  // namespace kru::win32
