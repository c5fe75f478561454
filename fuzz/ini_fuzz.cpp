// Settings files in any encoding: decoding and reading must never crash, and
// the decoded lines must be clean UTF-8 without line breaks or NULs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shared/settings/mem_ini_file.h"

namespace {

// Accepts only well-formed UTF-8 with no NUL, CR or LF: lead bytes C0, C1, F5 and above and stray
// continuation bytes fail, as do overlong forms, values past U+10FFFF and surrogates; E0 80 80
// decodes to 0 and ED A0 80 to 0xD800, both refused.
bool IsCleanUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // Only lead bytes need this test, since continuation bytes lie in 0x80 to 0xBF.
    if (b == 0 || b == '\r' || b == '\n') return false;
    std::size_t len = 1;
    std::uint32_t cp = b;
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3, cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4, cp = b & 0x07;
    } else if (b >= 0x80) {
      return false;
    }
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // The least value each sequence length may encode, indexed by length; a one-byte sequence has
    // no floor.
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

constexpr const char* kKeys[] = {
    "ID",    "Name",   "DirName",       "IndexHtml",        "Theme",
    "Width", "Height", "EdgeInstaller", "InstallFormColor", "AllowInstances"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto lines = kru::LoadTextLines(bytes);
  for (const std::string& line : lines) {
    if (!IsCleanUtf8(line)) std::abort();
  }
  kru::TMemIniFile ini;
  ini.SetStrings(lines);
  // Each key is read as text, integer and bool; the bool reads use the section "app" in lower
  // case, so lookups whose case differs from the stored section are exercised too.
  for (const char* key : kKeys) {
    (void)ini.ReadString("App", key, "def");
    (void)ini.ReadInteger("App", key, 7);
    (void)ini.ReadBool("app", key, true);
  }
  // Names taken from the input itself, so lookups also meet odd text.
  if (!lines.empty()) {
    const std::string& first = lines.front();
    const std::string& last = lines.back();
    (void)ini.ReadString(first, last, "");
    (void)ini.ReadInteger(last, first, 0);
    (void)ini.SectionExists(first);
    // The last line is also tried as an integer; only a crash would count here.
    std::int32_t value = 0;
    (void)kru::TryParseIniInteger(last, value);
  }
  return 0;
}
