#include "platform/system/uri_parts.h"

#include <windows.h>

#include <algorithm>
#include <cctype>

#include "platform/win32/system/wide_text.h"

// Windows has no reader of RFC 3986 that leaves a URI as written: IUri (urlmon) and
// WinHttpCrackUrl canonicalize, report the scheme's default port as if it were given, and take
// text that is no URI. The parts are read here by the grammar, with the answers of the Linux
// build's reader: the scheme in lower case; every component's escapes decoded, which must give
// UTF-8 without NUL; the host decoded and, beyond ASCII, in its IDNA (punycode) form; an IP
// literal without its brackets and with its zone decoded; a port of digits up to 65535.
namespace kru {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text with its %XX escapes decoded; nothing for a broken escape, a NUL or bytes that are
// not UTF-8.
std::optional<std::string> Decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  if (!out.empty() && ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, out.data(),
                                            static_cast<int>(out.size()), nullptr, 0) == 0)
    return std::nullopt;
  return out;
}

bool IsIpv4(std::string_view text) {
  int parts = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find('.', start), text.size());
    const std::string_view part = text.substr(start, end - start);
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    for (const char c : part) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255 || ++parts > 4) return false;
    if (end == text.size()) return parts == 4;
    start = end + 1;
  }
}

// Counts the 16-bit groups of one side of an IPv6 address ("1:2:3"), an IPv4 address at its
// end counting two; false when a group is malformed.
bool CountGroups(std::string_view text, bool ipv4AtEnd, int& count) {
  if (text.empty()) return true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find(':', start), text.size());
    const std::string_view group = text.substr(start, end - start);
    if (ipv4AtEnd && end == text.size() && group.find('.') != std::string_view::npos) {
      if (!IsIpv4(group)) return false;
      count += 2;
      return true;
    }
    if (group.empty() || group.size() > 4) return false;
    for (const char c : group)
      if (HexValue(c) < 0) return false;
    ++count;
    if (end == text.size()) return true;
    start = end + 1;
  }
}

bool IsIpv6(std::string_view text) {
  const std::size_t gap = text.find("::");
  int count = 0;
  if (gap == std::string_view::npos) return CountGroups(text, true, count) && count == 8;
  if (text.find("::", gap + 1) != std::string_view::npos) return false;
  return CountGroups(text.substr(0, gap), false, count) &&
         CountGroups(text.substr(gap + 2), true, count) && count <= 7;
}

// A host name beyond ASCII in the ASCII form that name lookups use. Windows maps by the older
// IDNA rules, where "ß" becomes "ss" (GLib keeps it: "xn--gre-6ka8l.de" for "grüße.de").
std::optional<std::string> AsciiHost(const std::string& host) {
  bool ascii = true;
  for (const char c : host) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return host;
  const std::wstring wide = win32::Widen(host);
  const int size = static_cast<int>(wide.size());
  const int length = ::IdnToAscii(0, wide.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring converted(static_cast<std::size_t>(length), L'\0');
  if (::IdnToAscii(0, wide.data(), size, converted.data(), length) <= 0) return std::nullopt;
  return win32::Narrow(converted);
}

// -1 for no port or an empty one.
std::optional<int> PortOf(std::string_view digits) {
  int port = 0;
  for (const char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    port = port * 10 + (c - '0');
    if (port > 65535) return std::nullopt;
  }
  return digits.empty() ? -1 : port;
}

// The host of an IP literal, the text between the brackets: an IPv6 address, perhaps with a
// zone ("%25" and its escaped name).
std::optional<std::string> IpLiteralHost(std::string_view literal) {
  const std::size_t zone = literal.find("%25");
  const std::string_view address = literal.substr(0, zone);
  if (!IsIpv6(address)) return std::nullopt;
  if (zone == std::string_view::npos) return std::string(address);
  if (zone + 3 == literal.size()) return std::nullopt;
  const std::optional<std::string> name = Decoded(literal.substr(zone + 3));
  if (!name) return std::nullopt;
  return std::string(address) + "%" + *name;
}

bool ReadAuthority(std::string_view authority, TUriParts& parts) {
  const std::size_t at = authority.find('@');
  if (at != std::string_view::npos) {
    if (!Decoded(authority.substr(0, at))) return false;
    parts.HasUserInfo = true;
    authority.remove_prefix(at + 1);
  }
  std::string_view port;
  std::optional<std::string> host;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after.front() != ':') return false;
    if (!after.empty()) port = after.substr(1);
    host = IpLiteralHost(authority.substr(1, close - 1));
  } else {
    const std::size_t colon = authority.find(':');
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    if (const std::optional<std::string> name = Decoded(authority.substr(0, colon)))
      host = AsciiHost(*name);
  }
  const std::optional<int> number = PortOf(port);
  if (!host || !number) return false;
  parts.Host = *host;
  parts.Port = *number;
  return true;
}

}  // namespace

std::optional<TUriParts> ParseUri(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 ||
      !std::isalpha(static_cast<unsigned char>(text[0])))
    return std::nullopt;
  TUriParts parts;
  for (const char c : text.substr(0, colon)) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return std::nullopt;
    parts.Scheme += static_cast<char>(std::tolower(u));
  }
  std::string_view rest = text.substr(colon + 1);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
    if (!ReadAuthority(rest.substr(0, end), parts)) return std::nullopt;
    rest.remove_prefix(end);
  }
  // Path, query and fragment: only their escapes are checked.
  if (!Decoded(rest)) return std::nullopt;
  return parts;
}

}  // namespace kru
