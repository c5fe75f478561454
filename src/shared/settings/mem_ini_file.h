#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kru {

// Decodes a settings file as a whole and splits it into lines.
// A byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE. Without one the
// bytes are taken as UTF-8 when they are valid UTF-8, else as Windows-1252
// (what a Windows packaging tool writes). Lines end at CR LF, a lone CR or a
// lone LF; a NUL character ends the text. Damaged sequences (invalid UTF-8
// after a UTF-8 mark, lone surrogates, a trailing odd byte of UTF-16) become
// U+FFFD or are dropped; the result is always valid UTF-8.
std::vector<std::string> LoadTextLines(std::string_view bytes);

// Read-only, in-memory INI settings. Section and key names are compared
// without regard to letter case; a section that occurs twice acts as one.
class TMemIniFile {
 public:
  void SetStrings(const std::vector<std::string>& lines);

  // The stored value, also when it is empty; def only when the key is absent.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;
  // Decimal, or hexadecimal after "$" or a leading "0x"/"0X"; def when the
  // key is absent or the value does not convert to a signed 32-bit integer.
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const;
  // Any integer other than 0 is true; a value that is no integer gives def.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // The key names of `section` in the order of the file; empty when it is absent.
  std::vector<std::string> ReadSection(std::string_view section) const;

 private:
  struct TEntry {
    std::string Key;
    std::string Value;
  };
  struct TSection {
    std::string Name;
    std::vector<TEntry> Entries;
  };

  const TSection* FindSection(std::string_view section) const;
  const TEntry* FindEntry(std::string_view section, std::string_view key) const;

  std::vector<TSection> FSections;
};

// Parses an integer the way settings values are read; false when the text
// does not convert.
bool TryParseIniInteger(std::string_view text, std::int32_t& value);

}  // namespace kru
