#pragma once
// SHA-256 and HMAC-SHA256 in plain C++. Both are values: a state copied midway goes on
// from there, so a keyed HMAC can be set up once and copied for every message.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kru {

using TSha256Digest = std::array<std::uint8_t, 32>;

class TSha256 {
 public:
  TSha256();
  void Update(const void* data, std::size_t size);
  void Update(std::string_view text) { Update(text.data(), text.size()); }
  // The digest of everything given so far; the state is spent afterwards.
  TSha256Digest Finish();

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> FState;
  std::array<std::uint8_t, 64> FBlock{};
  std::size_t FBlockFill = 0;
  std::uint64_t FLength = 0;
};

class THmacSha256 {
 public:
  explicit THmacSha256(std::string_view key);
  void Update(const void* data, std::size_t size) { FInner.Update(data, size); }
  void Update(std::string_view text) { FInner.Update(text); }
  TSha256Digest Finish();

 private:
  TSha256 FInner;
  TSha256 FOuter;
};

}  // namespace kru
