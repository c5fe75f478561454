/*
 * Decrypts data under the traditional PKWARE stream cipher. The constructor feeds each password
 * byte through Update to set the three keys. Decrypt then turns each byte with a key stream byte
 * drawn from the third key and feeds the plain byte back into all three keys.
 */
#include "shared/archive/zip_cipher.h"

#include <zlib.h>

namespace kru {
namespace {
const z_crc_t* CrcTable() {
  static const z_crc_t* table = get_crc_table();
  return table;
}
}  // namespace

TZipDecipher::TZipDecipher(std::string_view password) {
  for (char c : password) Update(static_cast<std::uint8_t>(c));
}

void TZipDecipher::Update(std::uint8_t plain) {
  const z_crc_t* table = CrcTable();
  FK0 = table[(FK0 ^ plain) & 0xFF] ^ (FK0 >> 8);
  FK1 = (FK1 + (FK0 & 0xFF)) * 134775813u + 1;
  FK2 = table[(FK2 ^ (FK1 >> 24)) & 0xFF] ^ (FK2 >> 8);
}

void TZipDecipher::Decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
  const z_crc_t* table = CrcTable();
  // The keys stay in locals for the block and are stored back once, so the next call continues the
  // same stream; no byte can be skipped.
  std::uint32_t k0 = FK0, k1 = FK1, k2 = FK2;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t t = (k2 & 0xFFFF) | 2;
    const auto plain = static_cast<std::uint8_t>(in[i] ^ ((t * (t ^ 1)) >> 8));
    out[i] = plain;
    k0 = table[(k0 ^ plain) & 0xFF] ^ (k0 >> 8);
    k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
    k2 = table[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
  }
  FK0 = k0;
  FK1 = k1;
  FK2 = k2;
}

}  // namespace kru
