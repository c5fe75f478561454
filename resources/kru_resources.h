#pragma once

#include <string_view>

namespace kru {

// The client library (window.kru) as UTF-8 text, carried inside the binary.
std::string_view KruSharedJavascript();

}  // namespace kru
