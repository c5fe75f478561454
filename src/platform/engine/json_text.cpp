/*
 * Checks whether a text is one JSON value without building it. TChecker moves a byte pointer once
 * from start to end and keeps a stack of open '{' and '[' instead of recursing, so deep nesting
 * uses no call stack. Run reads a value, then closes containers and consumes commas until another
 * value must follow. Key, String, Escape and Number each either advance FPos or return false, and
 * any false fails the whole check. Strings are bounded by the shared word-at-a-time scanner, and
 * only their escapes are read again.
 */
#include "platform/engine/json_text.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/engine/json_scan.h"

namespace kru::engine {

namespace {

using json_scan::HexUnit;

class TChecker {
 public:
  explicit TChecker(std::string_view text)
      : FPos(reinterpret_cast<const unsigned char*>(text.data())), FEnd(FPos + text.size()) {}

  bool Run() {
    // A byte order mark is skipped only at the very start of the text.
    if (FEnd - FPos >= 3 && std::memcmp(FPos, "\xEF\xBB\xBF", 3) == 0) FPos += 3;
    // Openers not yet closed; the top one decides whether a comma needs a key after it and which
    // closer is expected.
    std::vector<unsigned char> open;
    for (;;) {
      Blanks();
      if (FPos == FEnd) return false;
      const unsigned char c = *FPos;
      if (c == '{' || c == '[') {
        ++FPos;
        Blanks();
        // "{}" or "[]" is already a whole value and goes straight to closing. Otherwise the opener
        // is pushed, an object's first key is read, and the loop reads the member's value.
        if (FPos != FEnd && *FPos == (c == '{' ? '}' : ']')) {
          ++FPos;
        } else {
          open.push_back(c);
          if (c == '{' && !Key()) return false;
          continue;
        }
      } else if (!Scalar(c)) {
        return false;
      }
      // After a value: close what ends here, then on to the next member or item.
      for (;;) {
        Blanks();
        // With nothing open, only trailing blanks may remain; "1 2" fails here because FPos stops
        // at '2'.
        if (open.empty()) return FPos == FEnd;
        if (FPos == FEnd) return false;
        const unsigned char next = *FPos++;
        if (next == ',') {
          // In an object a comma must be followed by "key":, so {"a":1,} fails in Key. In an
          // array, [1,] fails when ']' reaches Number.
          if (open.back() == '{' && !Key()) return false;
          break;
        }
        // Any other byte must close the innermost container, so "[1}" fails.
        if (next != (open.back() == '{' ? '}' : ']')) return false;
        open.pop_back();
      }
    }
  }

 private:
  void Blanks() {
    while (FPos != FEnd && (*FPos == ' ' || *FPos == '\n' || *FPos == '\r' || *FPos == '\t')) {
      ++FPos;
    }
  }

  bool Key() {
    Blanks();
    if (FPos == FEnd || *FPos != '"' || !String()) return false;
    Blanks();
    if (FPos == FEnd || *FPos != ':') return false;
    ++FPos;
    return true;
  }

  bool Scalar(unsigned char c) {
    switch (c) {
      case '"':
        return String();
      case 't':
        return Word("true");
      case 'f':
        return Word("false");
      case 'n':
        return Word("null");
      default:
        // '-', digits and every unexpected byte go to Number, which refuses anything that is not a
        // number.
        return Number();
    }
  }

  bool Word(std::string_view word) {
    // Literals are compared byte for byte. "trueX" passes here and then fails on 'X' in Run.
    if (static_cast<std::size_t>(FEnd - FPos) < word.size() ||
        std::memcmp(FPos, word.data(), word.size()) != 0) {
      return false;
    }
    FPos += word.size();
    return true;
  }

  // FPos is at the opening quote.
  bool String() {
    const unsigned char* const start = FPos + 1;
    bool escaped = false;
    // FindStringEnd already refuses control bytes (NUL included) and malformed UTF-8.
    const unsigned char* const close = json_scan::FindStringEnd(start, FEnd, escaped);
    if (close == nullptr) return false;
    // Each backslash is checked only when escapes were seen. Escape returns the byte after the
    // escape, so in "\\\\" the second backslash is never taken as a new escape.
    for (const unsigned char* p = start; escaped && p != close;) {
      p = static_cast<const unsigned char*>(
          std::memchr(p, '\\', static_cast<std::size_t>(close - p)));
      if (p == nullptr) break;
      p = Escape(p);
      if (p == nullptr) return false;
    }
    FPos = close + 1;
    return true;
  }

  // The position after the escape at p, or nullptr.
  const unsigned char* Escape(const unsigned char* p) const {
    if (FEnd - p < 2) return nullptr;
    if (std::memchr("\"\\/bfnrt", p[1], 8) != nullptr) return p + 2;
    if (p[1] != 'u' || FEnd - p < 6) return nullptr;
    const long unit = HexUnit(p + 2);
    // A lone low surrogate is refused.
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return nullptr;
    if (unit < 0xD800 || unit > 0xDBFF) return p + 6;
    if (FEnd - p < 12 || p[6] != '\\' || p[7] != 'u') return nullptr;
    const long low = HexUnit(p + 8);
    return low >= 0xDC00 && low <= 0xDFFF ? p + 12 : nullptr;
  }

  bool Number() {
    const unsigned char* const start = FPos;
    const unsigned char* p = FPos;
    auto digits = [&] {
      const unsigned char* first = p;
      while (p != FEnd && *p >= '0' && *p <= '9') ++p;
      return p != first;
    };
    if (p != FEnd && *p == '-') ++p;
    const unsigned char* const integer = p;
    // A leading '0' ends the integer part, so in "01" FPos stops at '1' and Run fails there. "-"
    // alone fails in digits().
    if (p != FEnd && *p == '0') {
      ++p;
    } else if (!digits()) {
      return false;
    }
    const unsigned char* const integerEnd = p;
    const unsigned char* fraction = nullptr;
    if (p != FEnd && *p == '.') {
      fraction = ++p;
      if (!digits()) return false;
    }
    const unsigned char* const mantissaEnd = p;
    long exponent = 0;
    bool hasExponent = false;
    if (p != FEnd && (*p == 'e' || *p == 'E')) {
      ++p;
      bool negative = false;
      if (p != FEnd && (*p == '+' || *p == '-')) negative = *p++ == '-';
      const unsigned char* first = p;
      if (!digits()) return false;
      for (const unsigned char* d = first; d != p; ++d) {
        // The exponent stops growing once it reaches a million, so long cannot overflow on a long
        // run of digits.
        if (exponent < 1000000) exponent = exponent * 10 + (*d - '0');
      }
      if (negative) exponent = -exponent;
      hasExponent = true;
    }
    FPos = p;
    // Plain integers of at most 18 digits are always within a double's range, so from_chars is not
    // needed.
    if (fraction == nullptr && !hasExponent && integerEnd - integer <= 18) return true;
    // Too large for a double is refused; too small to tell from zero is taken.
    double value;
    const auto result = std::from_chars(reinterpret_cast<const char*>(start),
                                        reinterpret_cast<const char*>(p), value);
    // Only out-of-range matters, and it may mean too large or too small; the code below decides
    // which.
    if (result.ec != std::errc::result_out_of_range) return true;
    // The decimal magnitude comes from the exponent and the first nonzero digit. "1e400": 400 + 1
    // > 0, refused. "1e-400": -400 + 1 <= 0, taken. "0.0001e-400": -400 - 3 <= 0, taken.
    long magnitude = exponent;
    const unsigned char* d = integer;
    while (d != integerEnd && *d == '0') ++d;
    if (d != integerEnd) return magnitude + (integerEnd - d) <= 0;
    if (fraction != nullptr) {
      d = fraction;
      while (d != mantissaEnd && *d == '0') ++d;
      magnitude -= d - fraction;
    }
    return magnitude <= 0;
  }

  const unsigned char* FPos;
  const unsigned char* const FEnd;
};

}  // namespace

bool IsJsonText(std::string_view text) {
  return TChecker(text).Run();
}

}  // namespace kru::engine
