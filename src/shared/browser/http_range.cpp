/*
 * Resolves a request's single "bytes=" range against a body of known size, and formats the
 * matching Content-Range value. ResolveHttpRange answers Whole for anything it does not handle. It
 * answers Part for a range clipped to the body, and Unsatisfiable for a zero-length suffix, an
 * empty body, or a start at or past the end. ContentRangeValue turns that result into header text.
 */
#include "shared/browser/http_range.h"

#include <algorithm>
#include <charconv>

#include "shared/strings/text_utils.h"

namespace kru {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Digits only, no sign, no overflow.
bool ParseNumber(std::string_view s, std::uint64_t& value) {
  if (s.empty()) return false;
  // An out-of-range value fails through ec. Trailing text fails the end check: "12a" stops at 'a'.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size() && s.front() != '+' && s.front() != '-';
}

}  // namespace

THttpRange ResolveHttpRange(std::string_view header, std::uint64_t size) {
  THttpRange whole;
  header = Trim(header);
  const auto equals = header.find('=');
  // The unit name is trimmed and compared case-insensitively, so "Bytes = 0-9" is accepted.
  if (equals == std::string_view::npos || AsciiLowerCase(Trim(header.substr(0, equals))) != "bytes")
    return whole;
  const std::string_view rangeText = Trim(header.substr(equals + 1));
  // Several ranges would need a multipart answer; the whole body is a valid one.
  if (rangeText.find(',') != std::string_view::npos) return whole;
  const auto dash = rangeText.find('-');
  if (dash == std::string_view::npos) return whole;
  const std::string_view firstText = Trim(rangeText.substr(0, dash));
  const std::string_view lastText = Trim(rangeText.substr(dash + 1));

  THttpRange unsatisfiable;
  unsatisfiable.Kind = THttpRange::TKind::Unsatisfiable;
  THttpRange part;
  part.Kind = THttpRange::TKind::Part;
  // With size 1000, "-300" gives First 700 and Length 300. "-5000" is clipped to the whole body:
  // First 0, Length 1000.
  if (firstText.empty()) {  // the last n bytes
    std::uint64_t n = 0;
    if (!ParseNumber(lastText, n)) return whole;
    if (n == 0 || size == 0) return unsatisfiable;
    part.Length = std::min(n, size);
    part.First = size - part.Length;
    return part;
  }
  std::uint64_t first = 0, last = 0;
  if (!ParseNumber(firstText, first)) return whole;
  if (lastText.empty()) {
    // An open end runs to the last byte: "500-" on 1000 bytes means 500..999.
    last = size == 0 ? 0 : size - 1;
  } else {
    if (!ParseNumber(lastText, last) || last < first) return whole;
  }
  // With size 0, every explicit start lands here.
  if (first >= size) return unsatisfiable;
  part.First = first;
  // Clips the end to the body: "900-2000" on 1000 bytes gives min(2000, 999) - 900 + 1 = 100
  // bytes.
  part.Length = std::min(last, size - 1) - first + 1;
  return part;
}

std::string ContentRangeValue(const THttpRange& range, std::uint64_t size) {
  if (range.Kind == THttpRange::TKind::Part)
    return "bytes " + std::to_string(range.First) + "-" +
           std::to_string(range.First + range.Length - 1) + "/" + std::to_string(size);
  // Any kind other than Part, including Whole, gives the "*" form.
  return "bytes */" + std::to_string(size);
}

}  // namespace kru
