#pragma once
// Names of the kernel objects (mutexes, pipes) one application's instances share.

#include <string>

namespace kru::win32 {

// "kru-" and `id` with every byte outside [A-Za-z0-9._-] written as %XX, so that different
// identifiers never share a name; a long one becomes "kru-sha256-" and its digest.
std::string ObjectNameOf(const std::string& id);
// The SHA-256 of `text` in lower-case hex.
std::string Sha256Hex(const std::string& text);

}  // namespace kru::win32
