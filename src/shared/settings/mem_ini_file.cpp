/*
 * Turns the bytes of a settings file into UTF-8 lines and answers lookups on them. DecodeText
 * chooses UTF-8, UTF-16 or Windows-1252 from a byte-order mark or from whether the bytes are valid
 * UTF-8, and LoadTextLines splits the decoded text at line breaks. SetStrings parses those lines
 * into sections and entries kept in file order. FindSection and FindEntry return the first name
 * that matches without regard to case, and every Read method builds on them. ReadInteger converts
 * through TryParseIniInteger, and ReadBool is built on ReadInteger.
 */
#include "shared/settings/mem_ini_file.h"

#include <array>
#include <cstddef>
#include <limits>

#include "platform/system/unicode_text.h"
#include "shared/strings/text_utils.h"

namespace kru {
namespace {

bool IsValidUtf8(std::string_view s) {
  std::size_t pos = 0;
  char32_t cp = 0;
  while (pos < s.size()) {
    if (!NextUtf8(s, pos, cp)) return false;
  }
  return true;
}

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones map to the C1
// control with the same number, as Windows itself does.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::u32string DecodeCp1252(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    // Bytes 0x80-0x9F go through the table. Every other byte is the code point with the same
    // number, so 0xE9 gives U+00E9.
    out.push_back(b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : b);
  }
  return out;
}

std::u32string DecodeText(std::string_view bytes) {
  // The mark is removed before decoding. FF FE is checked before FE FF.
  if (bytes.starts_with("\xEF\xBB\xBF")) return DecodeUtf8(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return DecodeUtf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return DecodeUtf16(bytes.substr(2), true);
  // A NUL ends the text, so what follows it cannot change the encoding.
  const std::string_view text = bytes.substr(0, bytes.find('\0'));
  // A single invalid UTF-8 sequence sends the whole text to Windows-1252, never a mix of the two.
  if (IsValidUtf8(text)) return DecodeUtf8(text);
  return DecodeCp1252(text);
}

// Case-insensitive equality of two UTF-8 names, by simple case mapping per
// code point (locale-independent).
bool SameName(std::string_view a, std::string_view b) {
  std::size_t pa = 0;
  std::size_t pb = 0;
  char32_t ca = 0;
  char32_t cb = 0;
  // Both names are walked one code point at a time. They match only when both end together, so a
  // prefix does not match.
  while (pa < a.size() && pb < b.size()) {
    NextUtf8(a, pa, ca);
    NextUtf8(b, pb, cb);
    if (ca != cb && UnicodeToLower(ca) != UnicodeToLower(cb)) return false;
  }
  return pa == a.size() && pb == b.size();
}

}  // namespace

std::vector<std::string> LoadTextLines(std::string_view bytes) {
  const std::u32string text = DecodeText(bytes);
  std::vector<std::string> lines;
  std::string line;
  bool pending = false;  // text after the last line break
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t cp = text[i];
    // A NUL coming from any decoder ends the text here too.
    if (cp == 0) break;
    if (cp == U'\r' || cp == U'\n') {
      // CR LF counts as one break. For example, "a\r\nb\n" gives "a" and "b", and "a\n\n" gives
      // "a" and one empty line.
      if (cp == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
      lines.push_back(std::move(line));
      line.clear();
      pending = false;
      continue;
    }
    AppendUtf8(line, cp);
    pending = true;
  }
  // A final line break adds no empty line. Only text after the last break does.
  if (pending) lines.push_back(std::move(line));
  return lines;
}

bool TryParseIniInteger(std::string_view text, std::int32_t& value) {
  std::string_view s = text;
  bool negative = false;
  // A sign may come before the '$', so "-$1" is accepted.
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  std::uint64_t magnitude = 0;
  for (const char c : s) {
    const int digit = HexValue(c);
    if (digit < 0 || digit >= base) return false;
    magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    // The check runs after every digit, so the uint64 never overflows. Any magnitude wider than 32
    // bits fails.
    if (magnitude > 0xFFFFFFFFull) return false;
  }
  if (base == 10) {
    // Decimal values must lie between -2147483648 and 2147483647, which allows one more in
    // magnitude on the negative side.
    const std::uint64_t limit =
        negative ? std::uint64_t{1} << 31 : std::uint64_t{std::numeric_limits<std::int32_t>::max()};
    if (magnitude > limit) return false;
    value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                     : static_cast<std::int32_t>(magnitude);
    return true;
  }
  // Hexadecimal fills all 32 bits, so 0xFF00001A is a (negative) colour value.
  auto bits = static_cast<std::uint32_t>(magnitude);
  // Negation wraps modulo 2^32, so "-$1" gives 0xFFFFFFFF, which is -1, and "$FF00001A" gives
  // -16777190.
  if (negative) bits = 0u - bits;
  value = static_cast<std::int32_t>(bits);
  return true;
}

void TMemIniFile::SetStrings(const std::vector<std::string>& lines) {
  FSections.clear();
  TSection* current = nullptr;
  for (const std::string& raw : lines) {
    const std::string_view line = TrimBlanks(raw);
    // Lines are trimmed first, so an indented ';' line is a comment too. A ';' later in a line
    // stays part of the value.
    if (line.empty() || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      const std::string_view name = TrimBlanks(line.substr(1, line.size() - 2));
      current = nullptr;
      for (TSection& section : FSections) {
        // A repeated section header reopens the first section with that name, so its entries are
        // appended there.
        if (SameName(section.Name, name)) {
          current = &section;
          break;
        }
      }
      if (current == nullptr) {
        FSections.push_back(TSection{std::string(name), {}});
        // The pointer is taken after push_back and replaced at the next header. That is the only
        // place FSections grows, so the pointer is never used after a reallocation.
        current = &FSections.back();
      }
      continue;
    }
    // Lines before the first section header are dropped.
    if (current == nullptr) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      // A line without '=' is kept as a key with an empty value, so ReadSection and ValueExists
      // report it.
      current->Entries.push_back(TEntry{std::string(line), {}});
      continue;
    }
    std::string_view key = line.substr(0, eq);
    std::string_view value = line.substr(eq + 1);
    while (!key.empty() && static_cast<unsigned char>(key.back()) <= ' ') key.remove_suffix(1);
    while (!value.empty() && static_cast<unsigned char>(value.front()) <= ' ') {
      value.remove_prefix(1);
    }
    current->Entries.push_back(TEntry{std::string(key), std::string(value)});
  }
}

const TMemIniFile::TSection* TMemIniFile::FindSection(std::string_view section) const {
  for (const TSection& s : FSections) {
    if (SameName(s.Name, section)) return &s;
  }
  return nullptr;
}

const TMemIniFile::TEntry* TMemIniFile::FindEntry(std::string_view section,
                                                  std::string_view key) const {
  const TSection* s = FindSection(section);
  if (s == nullptr) return nullptr;
  for (const TEntry& e : s->Entries) {
    // When a key occurs more than once, the first one in file order is used.
    if (SameName(e.Key, key)) return &e;
  }
  return nullptr;
}

bool TMemIniFile::SectionExists(std::string_view section) const {
  return FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return FindEntry(section, key) != nullptr;
}

std::vector<std::string> TMemIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  if (const TSection* s = FindSection(section)) {
    for (const TEntry& e : s->Entries) keys.push_back(e.Key);
  }
  return keys;
}

std::string TMemIniFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view def) const {
  const TEntry* e = FindEntry(section, key);
  return e != nullptr ? e->Value : std::string(def);
}

std::int32_t TMemIniFile::ReadInteger(std::string_view section, std::string_view key,
                                      std::int32_t def) const {
  const TEntry* e = FindEntry(section, key);
  if (e == nullptr) return def;
  std::string text = e->Value;
  // A leading "0x" is rewritten to '$', so "0x1A" becomes "$1A" and reads as 26. A bare "0x" is
  // left as is, fails to parse and gives def.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.replace(0, 2, "$");
  }
  std::int32_t value = 0;
  return TryParseIniInteger(text, value) ? value : def;
}

bool TMemIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  // def is passed as 1 or 0, so a missing or unparsable value returns def. For example, "2" reads
  // as true and "yes" gives def.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

}  // namespace kru
