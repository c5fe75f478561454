#include "tools/ini_password.h"

#include <vector>

#include "shared/security/app_password.h"
#include "shared/settings/mem_ini_file.h"

namespace kru {
namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16 (after its byte-order mark) to UTF-8; lone surrogates become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](std::size_t i) -> char16_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const char16_t v = unit(i + 2);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (v - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
  }
  return out;
}

bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string HashIniPasswords(std::string_view fileBytes,
                             const std::function<std::string(std::string_view)>& hash,
                             bool& changed) {
  changed = false;
  std::string text;
  if (fileBytes.starts_with("\xFF\xFE") || fileBytes.starts_with("\xFE\xFF")) {
    text = "\xEF\xBB\xBF" + Utf16ToUtf8(fileBytes.substr(2), fileBytes[0] == '\xFE');
  } else {
    text = std::string(fileBytes);
  }
  const std::size_t bom = std::string_view(text).starts_with("\xEF\xBB\xBF") ? 3 : 0;
  // The reader stops at a NUL; what follows is kept but means nothing.
  std::size_t textEnd = text.find('\0', bom);
  if (textEnd == std::string::npos) textEnd = text.size();

  // The values as the settings reader decodes them, one per raw line.
  const std::vector<std::string> decoded = LoadTextLines(text);

  std::string out = text.substr(0, bom);
  bool inApp = false;
  std::size_t lineNo = 0;
  std::size_t pos = bom;
  while (pos < textEnd) {
    std::size_t eol = text.find_first_of("\r\n", pos);
    if (eol == std::string::npos || eol > textEnd) eol = textEnd;
    std::size_t next = eol;
    if (next < textEnd && text[next] == '\r') {
      ++next;
      if (next < textEnd && text[next] == '\n') ++next;
    } else if (next < textEnd && text[next] == '\n') {
      ++next;
    }
    const std::string_view raw = std::string_view(text).substr(pos, eol - pos);
    const std::string_view line = Trim(raw);
    std::string replaced;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      inApp = EqualsNoCase(Trim(line.substr(1, line.size() - 2)), "App");
    } else if (inApp && !line.empty() && line.front() != ';') {
      const std::size_t eq = raw.find('=');
      if (eq != std::string_view::npos && EqualsNoCase(Trim(raw.substr(0, eq)), "Password")) {
        std::size_t valueStart = eq + 1;
        while (valueStart < raw.size() && IsBlank(raw[valueStart])) ++valueStart;
        std::size_t valueEnd = raw.size();
        while (valueEnd > valueStart && IsBlank(raw[valueEnd - 1])) --valueEnd;
        // The decoded line gives the value in the form the runtime compares.
        std::string value(raw.substr(valueStart, valueEnd - valueStart));
        if (lineNo < decoded.size()) {
          const std::string_view d = Trim(decoded[lineNo]);
          const std::size_t deq = d.find('=');
          if (deq != std::string_view::npos) value = std::string(Trim(d.substr(deq + 1)));
        }
        if (!value.empty() && !IsHashedAppPassword(value)) {
          replaced = std::string(raw.substr(0, valueStart)) + hash(value) +
                     std::string(raw.substr(valueEnd));
          changed = true;
        }
      }
    }
    if (!replaced.empty()) {
      out += replaced;
    } else {
      out.append(raw);
    }
    out.append(text, eol, next - eol);
    pos = next;
    ++lineNo;
  }
  out.append(text, textEnd, std::string::npos);
  return out;
}

}  // namespace kru
