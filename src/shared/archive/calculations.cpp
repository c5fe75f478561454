/*
 * Builds the archive password at run time from the build settings KRU_PASSWORD_TEXT and
 * KRU_PASSWORD_KEY by a Vigenere decipherment of the first with the second as key.
 */
#include "shared/archive/calculations.h"

#include <stdexcept>
#include <vector>

#include "kru_build_config.h"

namespace kru {

std::string CalculateWidth(std::string_view text, std::string_view key) {
  std::vector<int> shifts;
  shifts.reserve(key.size());
  for (char c : key) {
    if (c < 'A' || c > 'Z') throw std::runtime_error("Invalid character in CalculateWidth key.");
    shifts.push_back(c - 'A');
  }
  // An empty key is rejected here because the shift lookup below takes an index modulo the key
  // length.
  if (shifts.empty()) throw std::runtime_error("Invalid character in CalculateWidth key.");

  std::string result(text);
  for (std::size_t i = 0; i < result.size(); ++i) {
    // The key repeats over every character: with key "BC", characters at even positions move back
    // 1 and those at odd positions back 2, so "BD" gives "AB". Characters that are not letters use
    // up a key position but are not changed.
    const int s = shifts[i % shifts.size()];
    char& c = result[i];
    // Adding 26 - s keeps the value non-negative: the floored remainder.
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>('A' + (c - 'A' + 26 - s) % 26);
    } else if (c >= 'a' && c <= 'z') {
      c = static_cast<char>('a' + (c - 'a' + 26 - s) % 26);
    }
  }
  return result;
}

std::string ArchivePassword() {
  return CalculateWidth(KRU_PASSWORD_TEXT, KRU_PASSWORD_KEY);
}

}  // namespace kru
