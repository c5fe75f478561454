/*
 * Hashes the application password and checks a typed password against the stored one.
 * HashAppPassword derives a 32-byte PBKDF2-HMAC-SHA256 key and writes the prefix, the iteration
 * count, the Base64 salt and the Base64 key, separated by '$'. AppPasswordMatches parses the
 * stored text with ParseHashed. When that text is a well-formed hashed form, it derives a key from
 * the typed password with the same salt and count and compares the two keys. Otherwise it compares
 * the typed text with the stored text byte for byte.
 */
#include "shared/security/app_password.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/system/random_bytes.h"
#include "shared/security/sha256.h"
#include "shared/strings/base64.h"

namespace kru {
namespace {

constexpr std::string_view kPrefix = "pbkdf2-sha256$";
constexpr std::size_t kKeyLength = 32;
constexpr std::size_t kSaltLength = 16;
// This bound applies both when hashing and when parsing, so a stored text cannot ask for more work
// than this.
constexpr unsigned kMaxIterations = 10000000;

using TBytes = std::vector<std::uint8_t>;

// PBKDF2-HMAC-SHA256 with one output block (the key is 32 bytes, the digest size).
// The keyed state is set up once and copied for every iteration.
TBytes Pbkdf2Sha256(std::string_view password, std::string_view salt, unsigned iterations) {
  const THmacSha256 keyed(password);
  THmacSha256 h = keyed;
  h.Update(salt);
  // U1 is the HMAC of the salt followed by the big-endian block number 1. T starts as U1.
  const std::uint8_t block_index[4] = {0, 0, 0, 1};
  h.Update(block_index, sizeof block_index);
  TSha256Digest u = h.Finish();
  TBytes t(u.begin(), u.end());
  // Each further round hashes the previous U and XORs the result into T. With an iteration count
  // of 1 the result is U1 alone.
  for (unsigned i = 1; i < iterations; ++i) {
    h = keyed;
    h.Update(u.data(), u.size());
    u = h.Finish();
    for (std::size_t j = 0; j < kKeyLength; ++j) t[j] ^= u[j];
  }
  return t;
}

std::string Base64(const void* data, std::size_t size) {
  return EncodeBase64(data, size);
}

bool DecodeBase64(std::string_view text, TBytes& out) {
  // An empty field is rejected here, even though the decoder accepts empty text.
  return !text.empty() && DecodePaddedBase64(text, out);
}

struct THashedForm {
  unsigned Iterations = 0;
  TBytes Salt;
  TBytes Key;
};

bool ParseHashed(std::string_view stored, THashedForm& form) {
  // The whole text must contain exactly three '$': the one in the prefix and the two found in
  // `rest`. A fourth '$' makes the text count as plain.
  if (stored.substr(0, kPrefix.size()) != kPrefix) return false;
  std::string_view rest = stored.substr(kPrefix.size());
  const auto d1 = rest.find('$');
  if (d1 == std::string_view::npos) return false;
  const auto d2 = rest.find('$', d1 + 1);
  if (d2 == std::string_view::npos || rest.find('$', d2 + 1) != std::string_view::npos)
    return false;
  const std::string_view iter = rest.substr(0, d1);
  // The count may have at most 8 digits and no leading zero, so "0120000" fails, and from_chars
  // cannot overflow an unsigned value.
  if (iter.empty() || iter.size() > 8 || iter[0] == '0') return false;
  const auto [end, ec] = std::from_chars(iter.data(), iter.data() + iter.size(), form.Iterations);
  if (ec != std::errc() || end != iter.data() + iter.size()) return false;
  if (form.Iterations == 0 || form.Iterations > kMaxIterations) return false;
  if (!DecodeBase64(rest.substr(d1 + 1, d2 - d1 - 1), form.Salt) || form.Salt.empty()) return false;
  // The key must decode to exactly 32 bytes. The salt may have any non-empty length.
  return DecodeBase64(rest.substr(d2 + 1), form.Key) && form.Key.size() == kKeyLength;
}

bool ConstantTimeEqual(const std::uint8_t* a, std::size_t na, const std::uint8_t* b,
                       std::size_t nb) {
  unsigned diff = na == nb ? 0u : 1u;
  // The loop always covers all of `a` and ORs every difference together, so its running time
  // depends on na and not on where a mismatch lies. A length mismatch alone makes diff nonzero,
  // and indexing `b` modulo nb keeps the reads inside `b`.
  for (std::size_t i = 0; i < na; ++i) diff |= a[i] ^ (nb ? b[i % nb] : 0u);
  return diff == 0;
}

}  // namespace

std::string HashAppPassword(std::string_view plain, unsigned iterations, std::string_view salt) {
  if (iterations == 0 || iterations > kMaxIterations || salt.empty())
    throw std::invalid_argument("HashAppPassword: bad iteration count or salt");
  const TBytes key = Pbkdf2Sha256(plain, salt, iterations);
  return std::string(kPrefix) + std::to_string(iterations) + "$" +
         Base64(salt.data(), salt.size()) + "$" + Base64(key.data(), key.size());
}

std::string HashAppPassword(std::string_view plain) {
  // The salt is 16 random bytes, which encode as 24 Base64 characters ending in "==".
  std::string salt(kSaltLength, '\0');
  if (!FillRandomBytes(salt.data(), salt.size()))
    throw std::runtime_error("HashAppPassword: no random source");
  return HashAppPassword(plain, kAppPasswordIterations, salt);
}

bool IsHashedAppPassword(std::string_view stored) {
  THashedForm form;
  return ParseHashed(stored, form);
}

bool AppPasswordMatches(std::string_view stored, std::string_view typed) {
  THashedForm form;
  // A stored text that only looks hashed, such as one with a count of 0, fails to parse and is
  // then compared as plain text.
  if (ParseHashed(stored, form)) {
    const std::string_view salt(reinterpret_cast<const char*>(form.Salt.data()), form.Salt.size());
    const TBytes key = Pbkdf2Sha256(typed, salt, form.Iterations);
    return ConstantTimeEqual(key.data(), key.size(), form.Key.data(), form.Key.size());
  }
  return ConstantTimeEqual(reinterpret_cast<const std::uint8_t*>(typed.data()), typed.size(),
                           reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size());
}

}  // namespace kru
