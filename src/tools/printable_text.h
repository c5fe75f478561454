#pragma once
// Text from files and archives shown on a terminal: names may hold any byte, and a newline
// or an escape sequence in one must neither fake a line of output nor drive the terminal.

#include <string>
#include <string_view>

namespace kru {

// `text` with every control or direction-changing character, every byte that is not part of
// valid UTF-8 and the backslash written as an escape: \n, \t, \r, \\, \xHH for bytes and
// \u{HHHH} for code points. Printable text stays as it is.
std::string PrintableText(std::string_view text);

}  // namespace kru
