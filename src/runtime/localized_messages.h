#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kru {

inline constexpr int kMessageCount = 10;
inline constexpr int kLanguageTableCount = 5;

// Entry 0 of each table is its ISO 639 language code.
using TMessageTable = std::array<std::string_view, kMessageCount>;

extern const TMessageTable DefaultMessages;                                    // "en", the fallback
extern const std::array<TMessageTable, kLanguageTableCount> LanguageMessages;  // es it de fr zh

// Language part of the user's locale (LC_ALL, then LC_MESSAGES, then LANG;
// empty variables count as unset); "en" for "C", "POSIX" or no locale.
std::string GetUserLanguageCode();

// Entry index of the table for the user's language, else of DefaultMessages.
// Throws std::out_of_range("MessageIndex is out of range!") outside 0..9.
std::string GetLocalizedMessage(int index);

}  // namespace kru
