/*
 * Hashes the plain passwords of a kru.ini while keeping the rest of its bytes. The text is first
 * brought to UTF-8. It is then walked line by line up to the first NUL, tracking whether the
 * current section is [App]. For each Password key there, the value as LoadTextLines decodes it is
 * hashed unless it is empty or already hashed. The hash is spliced in between the raw line's key
 * part and its trailing blanks.
 */
#include "tools/ini_password.h"

#include <vector>

#include "shared/security/app_password.h"
#include "shared/settings/mem_ini_file.h"
#include "shared/strings/text_utils.h"

namespace kru {
namespace {

// UTF-16 (after its byte-order mark) to UTF-8; lone surrogates become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  return EncodeUtf8(DecodeUtf16(bytes, bigEndian));
}

}  // namespace

std::string HashIniPasswords(std::string_view fileBytes,
                             const std::function<std::string(std::string_view)>& hash,
                             bool& changed) {
  changed = false;
  std::string text;
  // FF FE marks little-endian and FE FF big-endian UTF-16; the first byte tells which, and the
  // mark is replaced by the UTF-8 one.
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
    // A line ends at "\r\n", "\r" or "\n", each counted as one break, so lineNo stays in step with
    // the decoded lines.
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
    const std::string_view line = TrimBlanks(raw);
    std::string replaced;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      // The header match is blank-trimmed and case-insensitive, so "[ app ]" counts; any other
      // header ends the App section.
      inApp = EqualsNoCase(TrimBlanks(line.substr(1, line.size() - 2)), "App");
    } else if (inApp && !line.empty() && line.front() != ';') {
      const std::size_t eq = raw.find('=');
      if (eq != std::string_view::npos && EqualsNoCase(TrimBlanks(raw.substr(0, eq)), "Password")) {
        const std::string_view rawValue = TrimBlanks(raw.substr(eq + 1));
        // rawValue is a view into raw, so the pointer difference is its offset within raw.
        const auto valueStart = static_cast<std::size_t>(rawValue.data() - raw.data());
        const std::size_t valueEnd = valueStart + rawValue.size();
        // The decoded line gives the value in the form the runtime compares.
        std::string value(raw.substr(valueStart, valueEnd - valueStart));
        if (lineNo < decoded.size()) {
          const std::string_view d = TrimBlanks(decoded[lineNo]);
          const std::size_t deq = d.find('=');
          // When the decoded line has "=", its value replaces the one taken from the raw line.
          if (deq != std::string_view::npos) value = std::string(TrimBlanks(d.substr(deq + 1)));
        }
        if (!value.empty() && !IsHashedAppPassword(value)) {
          // "Password = secret  " becomes "Password = <hash>  ": the key, the "=" and the
          // surrounding blanks stay.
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
    // Copies the line's own break bytes unchanged.
    out.append(text, eol, next - eol);
    pos = next;
    ++lineNo;
  }
  // Bytes from the NUL on are appended untouched.
  out.append(text, textEnd, std::string::npos);
  return out;
}

}  // namespace kru
