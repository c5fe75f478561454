#pragma once
// Replaces plain application passwords in a kru.ini text by their hashed form.

#include <functional>
#include <string>
#include <string_view>

namespace kru {

// Returns the file with the value of every Password key of section App
// replaced by hash(value); empty and already hashed values stay. Every other
// byte stays as it is, except that a UTF-16 file comes back as UTF-8 with a
// byte-order mark. `changed` tells whether anything was replaced.
std::string HashIniPasswords(std::string_view fileBytes,
                             const std::function<std::string(std::string_view)>& hash,
                             bool& changed);

}  // namespace kru
