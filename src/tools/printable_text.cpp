#include "tools/printable_text.h"

#include <cstdio>

#include "shared/strings/text_utils.h"

namespace kru {
namespace {

// Code points that change how the rest of a line is laid out or end it: C0 and C1 controls,
// DEL, the line and paragraph separators and the bidirectional formatting characters.
bool IsDisruptive(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char escape[16];
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    char32_t cp = 0;
    if (!NextUtf8(text, pos, cp)) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[start]));
      out += escape;
      continue;
    }
    switch (cp) {
      case '\n':
        out += "\\n";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      default:
        break;
    }
    if (cp < 0x80 && IsDisruptive(cp)) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(cp));
      out += escape;
    } else if (IsDisruptive(cp)) {
      std::snprintf(escape, sizeof escape, "\\u{%04X}", static_cast<unsigned>(cp));
      out += escape;
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

}  // namespace kru
