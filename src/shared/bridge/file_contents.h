#pragma once
// The bytes the file functions write, produced piece by piece so that a large content is never
// held twice.

#include <functional>
#include <stdexcept>
#include <string_view>

namespace kru {

using TBytesSink = std::function<void(std::string_view bytes)>;

// A text file as writeTextFile writes it: the UTF-8 byte order mark, then every line followed
// by CR LF, the last one included. A line ends at CR, LF or CR LF; a break at the very end
// starts no further line; a NUL character ends the text.
void ProduceTextFile(std::string_view contents, const TBytesSink& sink);

// The Base64 text is not well formed; what() says where.
class EBase64Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decodes Base64 (A-Z, a-z, 0-9, "+", "/"; "=" fills the last group). Every group of four
// gives three bytes, a final "=" one byte less and "==" two less; a last group of two or three
// characters without "=" gives one or two bytes, a single character left over gives none.
// Blanks and line breaks anywhere are skipped, and a leading data URL prefix
// ("data:<type>;base64,") is skipped. Any other character outside the alphabet, and anything
// after the "=" that ends the data, throws EBase64Error before the sink has received the
// bytes of the group it is in.
void DecodeBase64(std::string_view text, const TBytesSink& sink);

}  // namespace kru
