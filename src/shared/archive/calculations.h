#pragma once
// The archive password is not stored in the clear: it is deciphered at run
// time from two build settings.

#include <string>
#include <string_view>

namespace kru {

// Vigenere decipherment of `text` over the 26 Latin letters with the capital
// letters of `key` as shifts. Throws std::runtime_error("Invalid character in
// CalculateWidth key.") when `key` holds anything but "A".."Z" (or is empty).
std::string CalculateWidth(std::string_view text, std::string_view key);

// The password that every entry of the application archive is encrypted with.
std::string ArchivePassword();

}  // namespace kru
