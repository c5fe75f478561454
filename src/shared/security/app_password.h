#pragma once
// Application password as stored in kru.ini (App/Password).
//
// Two stored forms are accepted:
//  - the hashed form written by the packager:
//        pbkdf2-sha256$<iterations>$<salt, base64>$<derived key, base64>
//    PBKDF2 with HMAC-SHA256 (RFC 8018), a 16-byte random salt, a 32-byte key and
//    kAppPasswordIterations iterations unless the text says otherwise;
//  - a plain text, as older projects hold it: compared exactly (case-sensitive).
// A stored value is treated as hashed only when it is a well-formed hashed form.

#include <string>
#include <string_view>

namespace kru {

inline constexpr unsigned kAppPasswordIterations = 120000;

// Hashed form of `plain` with a fresh random salt.
std::string HashAppPassword(std::string_view plain);
// Same with the given iteration count and salt (for tests and tools).
std::string HashAppPassword(std::string_view plain, unsigned iterations, std::string_view salt);
bool IsHashedAppPassword(std::string_view stored);
// Does `typed` match the stored value (hashed or plain)? Comparison in constant time.
bool AppPasswordMatches(std::string_view stored, std::string_view typed);

}  // namespace kru
