/*
 * Maps file-name bytes to and from the page's text, resolves page paths against an application
 * folder, and matches names against wildcard masks. PathForPage escapes each byte outside
 * well-formed UTF-8, and PathFromPage restores it, so a name without NUL survives the round trip.
 * ResolveFilePath decodes the path first, then tests whether it is absolute. MatchesFileMask
 * lowers both texts to code points and walks them with MatchOne, backtracking to the last "*".
 */
#include "shared/bridge/file_paths.h"

#include <vector>

#include "platform/engine/json_scan.h"
#include "platform/system/unicode_text.h"
#include "platform/system/user_folders.h"
#include "shared/bridge/browser_external_module.h"
#include "shared/strings/text_utils.h"
#include "shared/strings/utf8_path.h"

namespace kru {

namespace {

// Code points in lower case; a byte that is not UTF-8 keeps its own value above the
// Unicode range, so that it still matches only itself.
std::vector<char32_t> LowerCodePoints(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    char32_t c = 0;
    if (NextUtf8(text, pos, c))
      out.push_back(UnicodeToLower(c));
    else
      out.push_back(0x110000u + static_cast<unsigned char>(text[at]));
  }
  return out;
}

// Matches one name character against the mask item at `at`; `next` is the item after it.
bool MatchOne(const std::vector<char32_t>& mask, std::size_t at, char32_t c, std::size_t& next) {
  if (mask[at] == '?') {
    next = at + 1;
    return true;
  }
  if (mask[at] == '[') {
    std::size_t i = at + 1;
    const bool negate = i < mask.size() && (mask[i] == '!' || mask[i] == '^');
    if (negate) ++i;
    const std::size_t first = i;
    bool found = false;
    // A "]" right after "[" or "[!" is a member of the set, not its end, so "[]a]" matches "]" or
    // "a".
    while (i < mask.size() && (mask[i] != ']' || i == first)) {
      // A "-" makes a range only when the next item is not "]", so in "[a-]" both "a" and "-" are
      // plain members.
      if (i + 2 < mask.size() && mask[i + 1] == '-' && mask[i + 2] != ']') {
        if (mask[i] <= c && c <= mask[i + 2]) found = true;
        i += 3;
      } else {
        if (mask[i] == c) found = true;
        ++i;
      }
    }
    if (i < mask.size()) {
      next = i + 1;
      // Example: "[!0-9]" against "x": the range misses, so found is false and negate is true, and
      // the item matches.
      return found != negate;
    }
    // No closing bracket: a plain "[".
  }
  next = at + 1;
  return mask[at] == c;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string PathFromPage(std::string_view path) {
  if (path.find('\0') == std::string_view::npos) return std::string(path);
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Only a first hex digit of 8 or more is taken, to match PathForPage, which escapes only bytes
    // from 80 upward. A NUL followed by "41" therefore stays as it is.
    if (path[i] == '\0' && i + 2 < path.size() && HexDigit(path[i + 1]) >= 8 &&
        HexDigit(path[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(path[i + 1]) * 16 + HexDigit(path[i + 2]));
      i += 2;
    } else {
      out += path[i];
    }
  }
  return out;
}

std::string PathForPage(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  const auto* p = reinterpret_cast<const unsigned char*>(path.data());
  const auto* end = p + path.size();
  while (p < end) {
    if (*p < 0x80) {
      out += static_cast<char>(*p++);
      continue;
    }
    const std::size_t length = json_scan::Utf8SequenceLength(p, end);
    // A length of 0 is taken as a byte that starts no valid sequence. Only that one byte is
    // escaped, so E9 becomes NUL, "E9", and the scan goes on with the next byte.
    if (length == 0) {
      out += '\0';
      out += kHex[*p >> 4];
      out += kHex[*p & 15];
      ++p;
      continue;
    }
    out.append(reinterpret_cast<const char*>(p), length);
    p += length;
  }
  return out;
}

namespace {

// Where the system has drives and servers (Windows), a path with one is absolute too. mingw's
// std::filesystem sees the drive but not the server of \\server\share.
bool IsAbsolutePath(const std::string& path) {
  if (path.empty()) return false;
  if (path.front() == '/') return true;
  // Decided at compile time: only where "\" is the preferred separator does a leading pair of
  // separators count as a server path.
  if constexpr (std::filesystem::path::preferred_separator == '\\') {
    if (path.size() > 1 && (path[0] == '\\' || path[0] == '/') &&
        (path[1] == '\\' || path[1] == '/'))
      return true;
  }
  return PathFromUtf8(path).is_absolute();
}

}  // namespace

std::string ResolveFilePath(std::string_view appDirPath, std::string_view page) {
  const std::string path = PathFromPage(page);
  if (IsAbsolutePath(path)) return path;
  std::string relative(path);
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  // Leading slashes are dropped so that the join gives a single "/". On POSIX, "\img\a.png"
  // becomes "/img/a.png" here and then names img/a.png in the folder.
  const std::size_t start = relative.find_first_not_of('/');
  std::string result(appDirPath);
  if (!result.empty() && result.back() != '/') result += '/';
  if (start != std::string::npos) result.append(relative, start, std::string::npos);
  return result;
}

std::string ResolveFilePath(const TBrowserExternalModule& module, std::string_view path) {
  const IBridgeAppFolder* folder = module.Service<IBridgeAppFolder>();
  return ResolveFilePath(folder != nullptr ? folder->AppDirPath() : ExecutableDirPath(), path);
}

bool MatchesFileMask(std::string_view name, std::string_view mask) {
  if (mask == "*.*") return true;
  const std::vector<char32_t> m = LowerCodePoints(mask);
  const std::vector<char32_t> n = LowerCodePoints(name);
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t mi = 0, ni = 0, starMask = kNone, starName = 0;
  while (ni < n.size()) {
    std::size_t next = 0;
    // The last "*" and the name position where it began are remembered. On a later mismatch the
    // star takes one more character, and matching restarts right after the star.
    if (mi < m.size() && m[mi] == '*') {
      starMask = ++mi;
      starName = ni;
    } else if (mi < m.size() && MatchOne(m, mi, n[ni], next)) {
      mi = next;
      ++ni;
    } else if (starMask != kNone) {
      mi = starMask;
      ni = ++starName;
    } else {
      return false;
    }
  }
  while (mi < m.size() && m[mi] == '*') ++mi;
  return mi == m.size();
}

}  // namespace kru
