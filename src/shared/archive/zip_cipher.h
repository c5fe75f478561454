#pragma once
// Decryption with the traditional PKWARE stream cipher.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kru {

class TZipDecipher {
 public:
  explicit TZipDecipher(std::string_view password);
  void Decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t n);

 private:
  void Update(std::uint8_t plain);

  std::uint32_t FK0 = 0x12345678;
  std::uint32_t FK1 = 0x23456789;
  std::uint32_t FK2 = 0x34567890;
};

}  // namespace kru
