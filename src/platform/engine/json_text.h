// Whether a text is JSON, checked as fast as the bytes can be read: messages to the page
// may be many megabytes long.
#pragma once

#include <string_view>

namespace kru::engine {

// RFC 8259 JSON in UTF-8, optionally after a byte order mark; a number too large for a
// double is refused, and so is a NUL byte anywhere.
bool IsJsonText(std::string_view text);

}  // namespace kru::engine
