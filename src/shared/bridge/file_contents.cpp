/*
 * Produces the bytes the file functions write and hands them to a TBytesSink in pieces instead of
 * returning them whole. ProduceTextFile emits the byte order mark, then each line followed by a CR
 * LF. DecodeBase64 strips a data URL prefix and reads the rest through a compile-time table that
 * marks each byte as a six-bit value, a blank, padding or an error. It flushes its buffer to the
 * sink each time the buffer nears 48 KiB.
 */
#include "shared/bridge/file_contents.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kru {

void ProduceTextFile(std::string_view contents, const TBytesSink& sink) {
  sink("\xEF\xBB\xBF");
  // Everything from the first NUL on is dropped, so the loop below never sees a NUL.
  if (const std::size_t nul = contents.find('\0'); nul != std::string_view::npos) {
    contents = contents.substr(0, nul);
  }
  // The next CR and the next LF are each found with one memchr and looked for again only
  // once passed: a text of short lines is not searched byte by byte.
  const char* p = contents.data();
  const char* const end = p + contents.size();
  auto next = [end](const char* from, char c) {
    const void* at = std::memchr(from, c, static_cast<std::size_t>(end - from));
    return at ? static_cast<const char*>(at) : end;
  };
  const char* cr = next(p, '\r');
  const char* lf = next(p, '\n');
  // Example: "a\nb" gives the mark, "a", CR LF, "b", CR LF. The last piece stops at end, so the
  // function returns after its CR LF. Empty contents give the mark alone.
  while (p != end) {
    if (cr < p) cr = next(p, '\r');
    if (lf < p) lf = next(p, '\n');
    const char* const stop = std::min(cr, lf);
    // Two breaks in a row give an empty piece, which is not sent, but still a CR LF, so "\n\n"
    // becomes two CR LF.
    if (stop > p) sink(std::string_view(p, static_cast<std::size_t>(stop - p)));
    sink("\r\n");
    if (stop == end) return;
    p = stop + (stop == cr && stop + 1 == lf ? 2 : 1);
  }
}

namespace {

constexpr int kSkip = -1;
constexpr int kPad = -2;
constexpr int kBad = -3;

// Every byte starts as kBad. The 64 alphabet characters get 0 to 63, "=" gets kPad and the six
// blank characters get kSkip; every negative value is a marker.
struct TBase64Table {
  int Value[256];
  constexpr TBase64Table() : Value() {
    for (int& v : Value) v = kBad;
    for (int i = 0; i < 26; ++i) {
      Value['A' + i] = i;
      Value['a' + i] = 26 + i;
    }
    for (int i = 0; i < 10; ++i) Value['0' + i] = 52 + i;
    Value[static_cast<unsigned char>('+')] = 62;
    Value[static_cast<unsigned char>('/')] = 63;
    Value[static_cast<unsigned char>('=')] = kPad;
    for (const char c : {' ', '\t', '\r', '\n', '\f', '\v'})
      Value[static_cast<unsigned char>(c)] = kSkip;
  }
};
constexpr TBase64Table kTable;

// Past leading blanks, a text that starts with "data:" in any case loses everything up to its
// first comma. With no comma the text is returned whole, and decoding then fails on the ":".
std::string_view WithoutDataUrlPrefix(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return text;
  const std::string_view rest = text.substr(start);
  if (rest.size() < 5) return text;
  for (std::size_t i = 0; i < 5; ++i) {
    if ((rest[i] | 0x20) != "data:"[i]) return text;
  }
  const std::size_t comma = rest.find(',');
  if (comma == std::string_view::npos) return text;
  const std::string_view head = rest.substr(0, comma);
  // A data URL in any other encoding is refused here rather than read as Base64.
  if (head.size() < 7 || head.substr(head.size() - 7) != ";base64") {
    throw EBase64Error("Invalid Base64 text: a data URL that is not Base64 encoded");
  }
  return rest.substr(comma + 1);
}

std::string Position(std::size_t at) {
  return " at position " + std::to_string(at);
}

}  // namespace

void DecodeBase64(std::string_view text, const TBytesSink& sink) {
  const std::string_view data = WithoutDataUrlPrefix(text);
  const std::size_t offset = static_cast<std::size_t>(data.data() - text.data());
  std::string out;
  out.reserve(48 * 1024);
  unsigned group = 0;
  int count = 0;
  int padding = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    // Whole groups of four plain characters, the bulk of any real text, in one step.
    while (count == 0 && i + 4 <= data.size()) {
      const auto* quad = reinterpret_cast<const unsigned char*>(data.data() + i);
      const int a = kTable.Value[quad[0]], b = kTable.Value[quad[1]], c = kTable.Value[quad[2]],
                d = kTable.Value[quad[3]];
      // Any skip, pad or bad character makes the OR negative, which leaves this group to the
      // single-character path below.
      if ((a | b | c | d) < 0) break;
      const unsigned bits = static_cast<unsigned>(a << 18 | b << 12 | c << 6 | d);
      const char bytes[3] = {static_cast<char>(bits >> 16), static_cast<char>(bits >> 8),
                             static_cast<char>(bits)};
      out.append(bytes, 3);
      i += 4;
      // Flushing at 48 KiB minus 3 keeps the buffer within the 48 KiB reserved, since each append
      // adds at most three bytes.
      if (out.size() >= 48 * 1024 - 3) {
        sink(out);
        out.clear();
      }
    }
    if (i == data.size()) break;
    const unsigned char c = static_cast<unsigned char>(data[i]);
    const int v = kTable.Value[c];
    if (v == kSkip) continue;
    if (v == kBad) {
      std::string shown = c >= 0x20 && c < 0x7F ? std::string("\"") + static_cast<char>(c) + "\""
                                                : "code " + std::to_string(c);
      throw EBase64Error("Invalid Base64 text: character " + shown + Position(offset + i));
    }
    if (v == kPad) {
      // "=" may only fill the third and fourth place of the last group.
      if (count + padding < 2)
        throw EBase64Error("Invalid Base64 text: misplaced \"=\"" + Position(offset + i));
      ++padding;
      // Example: "QQ==" reaches here with count 2. The first "=" makes the sum 3 and the second
      // makes it 4. The group, 1040, is shifted by 12 bits to 4259840 and yields one byte, 65.
      if (count + padding == 4) {
        // The group is complete; nothing but padding already seen may follow.
        group <<= 6 * padding;
        out.push_back(static_cast<char>(group >> 16));
        if (count == 3) out.push_back(static_cast<char>(group >> 8));
        for (std::size_t j = i + 1; j < data.size(); ++j) {
          if (kTable.Value[static_cast<unsigned char>(data[j])] != kSkip) {
            throw EBase64Error("Invalid Base64 text: data after the final \"=\"" +
                               Position(offset + j));
          }
        }
        sink(out);
        return;
      }
      continue;
    }
    if (padding > 0)
      throw EBase64Error("Invalid Base64 text: data after \"=\"" + Position(offset + i));
    group = (group << 6) | static_cast<unsigned>(v);
    if (++count == 4) {
      out.push_back(static_cast<char>(group >> 16));
      out.push_back(static_cast<char>(group >> 8));
      out.push_back(static_cast<char>(group));
      group = 0;
      count = 0;
      if (out.size() >= 48 * 1024 - 3) {
        sink(out);
        out.clear();
      }
    }
  }
  if (padding > 0) throw EBase64Error("Invalid Base64 text: incomplete final group");
  // Without padding, two characters hold 12 bits and give one byte, and three hold 18 bits and
  // give two; the spare low bits are dropped. A single leftover character gives nothing.
  if (count == 2) {
    out.push_back(static_cast<char>(group >> 4));
  } else if (count == 3) {
    out.push_back(static_cast<char>(group >> 10));
    out.push_back(static_cast<char>(group >> 2));
  }
  if (!out.empty()) sink(out);
}

}  // namespace kru
