#pragma once
// The version information block (VS_VERSIONINFO) of an executable: a tree of nodes, each
// a length, a value length, a type, a UTF-16 key and a value. String values are rewritten
// in place; the block never changes its size.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/bytes/byte_view.h"

namespace kru {

// The string keys the editor rewrites, in the order it rewrites them.
inline constexpr std::string_view kVersionKeys[] = {
    "CompanyName",    "FileDescription", "FileVersion",      "InternalName",
    "LegalCopyright", "LegalTrademarks", "OriginalFileName", "ProgramID",
    "ProductName",    "ProductVersion",  "Comments"};

struct TVersionText {
  std::string Key;    // one of kVersionKeys
  std::string Value;  // UTF-8
};

// For every translation named in \VarFileInfo\Translation and every key of kVersionKeys that
// `texts` names (in the order of kVersionKeys): when the string table of that translation has
// the key, its value space of n characters is zero-filled and the new text copied into it,
// at most n - 1 characters, so that a terminator always remains. Absent keys are not added.
// Throws EMalformed for a block whose nodes do not fit inside each other.
void RewriteVersionTexts(TByteVector& block, const std::vector<TVersionText>& texts);

// The value of \StringFileInfo\<table>\<key> as UTF-8, or nothing (for tests and tools).
std::optional<std::string> ReadVersionText(std::span<const std::uint8_t> block,
                                           std::string_view table, std::string_view key);

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace kru
