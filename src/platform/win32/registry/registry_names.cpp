/*
 * Converts UTF-8 key paths and value names into the UTF-16 forms the registry's W calls take, and
 * refuses any name the registry could not hold. It also folds UTF-16 names into code-point keys
 * used to sort listings. Both conversions go through StrictWiden, so malformed UTF-8 gives nothing
 * rather than replaced characters.
 */
#include "platform/win32/registry/registry_names.h"

#include <windows.h>

#include "platform/system/unicode_text.h"

namespace kru::win32 {

namespace {

// Both limits count UTF-16 units of the widened text, so a key name of 200 characters outside the
// BMP (400 units) is refused.
constexpr std::size_t kLongestKeyName = 255;
constexpr std::size_t kLongestValueName = 16383;

// Nothing for text that is not UTF-8 (Widen would replace what it cannot read).
std::optional<std::wstring> StrictWiden(std::string_view text) {
  // Empty input is answered here because MultiByteToWideChar fails on a zero length, which would
  // otherwise read as invalid text.
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
  return wide;
}

}  // namespace

std::u32string RegistrySortKey(std::wstring_view text) {
  std::u32string folded;
  folded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate stays as its own value.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[++i]) - 0xDC00);
    }
    folded.push_back(UnicodeToUpper(c));
  }
  return folded;
}

std::optional<std::wstring> RegistryKeyPath(std::string_view key) {
  while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  std::wstring path;
  while (!key.empty()) {
    const std::size_t end = key.find('\\');
    const std::string_view name = key.substr(0, end);
    if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
    const auto wide = StrictWiden(name);
    if (!wide || wide->size() > kLongestKeyName) return std::nullopt;
    if (!path.empty()) path += L'\\';
    path += *wide;
    // When no further separator is found, the last name has been taken and the loop ends.
    key = end == std::string_view::npos ? std::string_view() : key.substr(end + 1);
  }
  return path;
}

std::optional<std::wstring> RegistryValueName(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  auto wide = StrictWiden(name);
  if (!wide || wide->size() > kLongestValueName) return std::nullopt;
  return wide;
}

}  // namespace kru::win32
