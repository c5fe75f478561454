/*
 * Builds and parses the text forms of the request packet and the head line, and derives a head
 * from an HTTP status and Content-Range. Every parser returns nullopt on any malformed part
 * instead of guessing, and MediaHeadFor answers a bad 206 range with a 502 head.
 */
#include "platform/engine/webkitgtk/media_stream_protocol.h"

#include <charconv>

namespace kru::engine {
namespace {

template <class Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  if (text.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string FormatMediaRequest(const MediaRequest& request) {
  return std::to_string(request.offset) + "\n" + request.uri;
}

std::optional<MediaRequest> ParseMediaRequest(std::string_view packet) {
  const auto newline = packet.find('\n');
  // The limit applies to the whole packet, offset included.
  if (newline == std::string_view::npos || packet.size() > kMediaRequestLimit) return std::nullopt;
  const auto offset = ParseNumber<std::uint64_t>(packet.substr(0, newline));
  const std::string_view uri = packet.substr(newline + 1);
  // An unsigned offset and a non-empty URI without NUL, CR or LF are required.
  if (!offset || uri.empty() || uri.find_first_of(std::string_view("\0\r\n", 3)) != uri.npos)
    return std::nullopt;
  return MediaRequest{*offset, std::string(uri)};
}

std::string FormatMediaHead(const MediaHead& head) {
  return std::to_string(head.status) + " " + std::to_string(head.first) + " " +
         std::to_string(head.total) + "\n";
}

std::optional<MediaHead> ParseMediaHead(std::string_view line) {
  const auto a = line.find(' ');
  // For "200 0 -1", a is 3 and b is 5. Extra spaces make one of the numbers fail to parse.
  const auto b = a == line.npos ? line.npos : line.find(' ', a + 1);
  if (b == line.npos) return std::nullopt;
  const auto status = ParseNumber<int>(line.substr(0, a));
  const auto first = ParseNumber<std::uint64_t>(line.substr(a + 1, b - a - 1));
  const auto total = ParseNumber<std::int64_t>(line.substr(b + 1));
  // Only -1 stands for an unknown total, so lower values are rejected.
  if (!status || !first || !total || *total < -1) return std::nullopt;
  return MediaHead{*status, *first, *total};
}

MediaHead MediaHeadFor(int status, std::string_view contentRange, std::int64_t length) {
  // Statuses other than 200 and 206 keep first 0 and total -1.
  MediaHead head{status, 0, -1};
  if (status == 200) {
    head.total = length;
  } else if (status == 206) {
    // "bytes <first>-<last>/<total or *>"
    constexpr std::string_view kUnit = "bytes ";
    if (!contentRange.starts_with(kUnit)) return MediaHead{502, 0, -1};
    const std::string_view rangeText = contentRange.substr(kUnit.size());
    const auto dash = rangeText.find('-');
    const auto slash = rangeText.find('/');
    if (dash == rangeText.npos || slash == rangeText.npos || slash < dash)
      return MediaHead{502, 0, -1};
    const auto first = ParseNumber<std::uint64_t>(rangeText.substr(0, dash));
    const std::string_view total = rangeText.substr(slash + 1);
    const auto whole =
        total == "*" ? std::optional<std::int64_t>(-1) : ParseNumber<std::int64_t>(total);
    if (!first || !whole || *whole < -1) return MediaHead{502, 0, -1};
    head.first = *first;
    head.total = *whole;
  }
  return head;
}

}  // namespace kru::engine
