// ParseBridgeJson: a reader made for requests that carry a file's whole content in one
// string. A string is first scanned eight bytes at a time for its end; one without escapes
// is then copied once into place, one with escapes is decoded chunk by chunk into a buffer
// reserved once.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "platform/engine/json_scan.h"
#include "platform/system/large_buffers.h"
#include "shared/bridge/bridge_json.h"
#include "shared/strings/text_utils.h"

namespace kru {

namespace {

// Room for `size` bytes, prepared for being filled at once.
void ReserveForFill(std::string& out, std::size_t size) {
  out.clear();
  out.reserve(size);
  AdviseLargeBuffer(out.data(), size);
}

long HexUnit(const char* p) {
  return json_scan::HexUnit(reinterpret_cast<const unsigned char*>(p));
}

// Decodes the escape at p (a backslash) into out; returns the position after it, or nullptr.
// `end` is the string's closing quote.
const char* DecodeEscape(const char* p, const char* end, std::string& out) {
  if (end - p < 2) return nullptr;
  switch (p[1]) {
    case '"':
    case '\\':
    case '/':
      out += p[1];
      return p + 2;
    case 'b':
      out += '\b';
      return p + 2;
    case 'f':
      out += '\f';
      return p + 2;
    case 'n':
      out += '\n';
      return p + 2;
    case 'r':
      out += '\r';
      return p + 2;
    case 't':
      out += '\t';
      return p + 2;
    case 'u':
      break;
    default:
      return nullptr;
  }
  if (end - p < 6) return nullptr;
  const long unit = HexUnit(p + 2);
  if (unit < 0) return nullptr;
  // A page's text may hold a surrogate without its partner (a string cut between the two
  // halves of a character); it reads as U+FFFD, as the engine's own conversions do.
  if (unit >= 0xD800 && unit <= 0xDBFF && end - p >= 12 && p[6] == '\\' && p[7] == 'u') {
    const long low = HexUnit(p + 8);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      const auto cp = 0x10000 + ((static_cast<unsigned long>(unit) - 0xD800) << 10) +
                      (static_cast<unsigned long>(low) - 0xDC00);
      AppendUtf8(out, static_cast<char32_t>(cp));
      return p + 12;
    }
  }
  AppendUtf8(out,
             unit >= 0xD800 && unit <= 0xDFFF ? char32_t{0xFFFD} : static_cast<char32_t>(unit));
  return p + 6;
}

class TJsonReader {
 public:
  TJsonReader(std::string_view text, std::vector<std::string>* parts)
      : FPos(text.data()), FEnd(text.data() + text.size()), FParts(parts) {
    if (FParts) FPartUsed.assign(FParts->size(), false);
  }

  std::optional<TBridgeJson> Document() {
    // A byte order mark may lead the text.
    if (FEnd - FPos >= 3 && std::memcmp(FPos, "\xEF\xBB\xBF", 3) == 0) FPos += 3;
    TBridgeJson root;
    if (!Value(root, 0)) return std::nullopt;
    SkipBlanks();
    if (FPos != FEnd) return std::nullopt;
    for (const bool used : FPartUsed) {
      if (!used) return std::nullopt;
    }
    return root;
  }

 private:
  void SkipBlanks() {
    while (FPos != FEnd && (*FPos == ' ' || *FPos == '\n' || *FPos == '\r' || *FPos == '\t')) {
      ++FPos;
    }
  }

  bool Value(TBridgeJson& out, std::size_t depth) {
    SkipBlanks();
    if (FPos == FEnd) return false;
    switch (*FPos) {
      case '{':
        return Object(out, depth);
      case '[':
        return Array(out, depth);
      case '"': {
        std::string text;
        if (!String(text)) return false;
        if (FParts) TakePart(text);
        out = TBridgeJson::MakeString(std::move(text));
        return true;
      }
      case 't':
        out = TBridgeJson::MakeBoolean(true);
        return Word("true");
      case 'f':
        out = TBridgeJson::MakeBoolean(false);
        return Word("false");
      case 'n':
        out = TBridgeJson::MakeNull();
        return Word("null");
      default:
        return Number(out);
    }
  }

  // A value that stands in for a part becomes that part, moved rather than copied; each
  // part fills the first place that names it.
  void TakePart(std::string& text) {
    constexpr std::string_view kStandIn("\0kru-part-", 10);
    if (text.size() <= kStandIn.size() || text.compare(0, kStandIn.size(), kStandIn) != 0) return;
    std::size_t index = 0;
    const char* const first = text.data() + kStandIn.size();
    const char* const last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, index);
    if (error != std::errc() || end != last || (*first == '0' && last - first > 1)) return;
    if (index >= FParts->size() || FPartUsed[index]) return;
    FPartUsed[index] = true;
    text = std::move((*FParts)[index]);
  }

  bool Word(std::string_view word) {
    if (static_cast<std::size_t>(FEnd - FPos) < word.size() ||
        std::memcmp(FPos, word.data(), word.size()) != 0) {
      return false;
    }
    FPos += word.size();
    return true;
  }

  bool Object(TBridgeJson& out, std::size_t depth) {
    if (depth >= kBridgeJsonMaxDepth) return false;
    ++FPos;
    out = TBridgeJson::MakeObject();
    SkipBlanks();
    if (FPos != FEnd && *FPos == '}') {
      ++FPos;
      return true;
    }
    for (;;) {
      SkipBlanks();
      if (FPos == FEnd || *FPos != '"') return false;
      std::string key;
      if (!String(key)) return false;
      SkipBlanks();
      if (FPos == FEnd || *FPos != ':') return false;
      ++FPos;
      TBridgeJson value;
      if (!Value(value, depth + 1)) return false;
      out.AddMember(std::move(key), std::move(value));
      SkipBlanks();
      if (FPos == FEnd) return false;
      const char next = *FPos++;
      if (next == '}') return true;
      if (next != ',') return false;
    }
  }

  bool Array(TBridgeJson& out, std::size_t depth) {
    if (depth >= kBridgeJsonMaxDepth) return false;
    ++FPos;
    out = TBridgeJson::MakeArray();
    SkipBlanks();
    if (FPos != FEnd && *FPos == ']') {
      ++FPos;
      return true;
    }
    for (;;) {
      TBridgeJson item;
      if (!Value(item, depth + 1)) return false;
      out.AddItem(std::move(item));
      SkipBlanks();
      if (FPos == FEnd) return false;
      const char next = *FPos++;
      if (next == ']') return true;
      if (next != ',') return false;
    }
  }

  // FPos is at the opening quote.
  bool String(std::string& out) {
    const char* const start = ++FPos;
    bool escaped = false;
    const unsigned char* const p =
        json_scan::FindStringEnd(reinterpret_cast<const unsigned char*>(start),
                                 reinterpret_cast<const unsigned char*>(FEnd), escaped);
    if (p == nullptr) return false;
    const char* const close = reinterpret_cast<const char*>(p);
    FPos = close + 1;
    ReserveForFill(out, static_cast<std::size_t>(close - start));
    if (!escaped) {
      out.assign(start, close);
      return true;
    }
    for (const char* from = start; from != close;) {
      const auto* slash =
          static_cast<const char*>(std::memchr(from, '\\', static_cast<std::size_t>(close - from)));
      if (slash == nullptr) {
        out.append(from, close);
        break;
      }
      out.append(from, slash);
      from = DecodeEscape(slash, close, out);
      if (from == nullptr) return false;
    }
    return true;
  }

  bool Number(TBridgeJson& out) {
    const char* const start = FPos;
    const char* p = FPos;
    auto digits = [&] {
      const char* first = p;
      while (p != FEnd && *p >= '0' && *p <= '9') ++p;
      return p != first;
    };
    if (p != FEnd && *p == '-') ++p;
    const char* const integer = p;
    if (p != FEnd && *p == '0') {
      ++p;
    } else if (!digits()) {
      return false;
    }
    const char* const integerEnd = p;
    bool whole = true;
    if (p != FEnd && *p == '.') {
      ++p;
      if (!digits()) return false;
      whole = false;
    }
    long exponent = 0;
    if (p != FEnd && (*p == 'e' || *p == 'E')) {
      ++p;
      bool negative = false;
      if (p != FEnd && (*p == '+' || *p == '-')) negative = *p++ == '-';
      const char* first = p;
      if (!digits()) return false;
      for (const char* d = first; d != p; ++d) {
        if (exponent < 1000000) exponent = exponent * 10 + (*d - '0');
      }
      if (negative) exponent = -exponent;
      whole = false;
    }
    FPos = p;
    const std::string_view text(start, static_cast<std::size_t>(p - start));
    // A number too large for a double is refused; one too small to tell from zero is taken.
    if (!whole || integerEnd - integer > 18) {
      double value;
      const auto [ignored, error] = std::from_chars(start, p, value);
      if (error == std::errc::result_out_of_range && Magnitude(integer, p, exponent) > 0) {
        return false;
      }
    }
    // An integer is given in its shortest form, which only "-0" is not.
    out = TBridgeJson::MakeNumber(text == "-0" ? std::string("0") : std::string(text));
    return true;
  }

  // The decimal exponent of the number's first significant digit, plus one.
  static long Magnitude(const char* digits, const char* end, long exponent) {
    long place = 0;
    bool point = false;
    for (const char* d = digits; d != end && *d != 'e' && *d != 'E'; ++d) {
      if (*d == '.') {
        point = true;
        continue;
      }
      if (*d != '0') {
        if (point) return exponent - place;
        long integerDigits = 0;
        while (d != end && *d >= '0' && *d <= '9') ++integerDigits, ++d;
        return exponent + integerDigits;
      }
      if (point) ++place;
    }
    return 0;
  }

  const char* FPos;
  const char* const FEnd;
  std::vector<std::string>* const FParts;
  std::vector<bool> FPartUsed;
};

}  // namespace

std::optional<TBridgeJson> ParseBridgeJson(std::string_view text, std::vector<std::string>* parts) {
  try {
    return TJsonReader(text, parts).Document();
  } catch (...) {
    // Out of memory: the message is dropped like one that cannot be read.
    return std::nullopt;
  }
}

}  // namespace kru
