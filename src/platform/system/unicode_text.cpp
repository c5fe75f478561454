/*
 * Thin wrappers over GLib's Unicode functions; the string forms copy GLib's newly allocated result
 * into a std::string and free it.
 */
#include "platform/system/unicode_text.h"

#include <glib.h>

#include <memory>

namespace kru {
namespace {

// Takes ownership of the GLib string so it is freed on every path; a null result becomes an empty
// string.
std::string Owned(gchar* text) {
  std::unique_ptr<gchar, decltype(&g_free)> owner(text, g_free);
  return text ? std::string(text) : std::string();
}

}  // namespace

char32_t UnicodeToLower(char32_t c) {
  return g_unichar_tolower(c);
}

char32_t UnicodeToUpper(char32_t c) {
  return g_unichar_toupper(c);
}

bool UnicodeIsAlnum(char32_t c) {
  return g_unichar_isalnum(c) != 0;
}

std::string Utf8CaseFold(std::string_view text) {
  return Owned(g_utf8_casefold(text.data(), static_cast<gssize>(text.size())));
}

std::string Utf8CollationKey(std::string_view text) {
  return Owned(g_utf8_collate_key(text.data(), static_cast<gssize>(text.size())));
}

}  // namespace kru
