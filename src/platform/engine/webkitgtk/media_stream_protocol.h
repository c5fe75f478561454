// How the web process asks the view for the bytes of application media.
//
// Every web page of the view gets a private channel to it: one end of a
// SOCK_SEQPACKET socket pair, handed over with the message kMsgMediaChannel.
// A request on the channel is one packet "<offset>\n<engine URI>" carrying one
// file descriptor, the writing end of a new socket pair. The view answers on
// that socket with the head line "<status> <first> <total>\n" (the handler's
// HTTP status, the offset of the first byte that follows, the whole size or -1
// when unknown), then the bytes from <first> to the end, and closes it. The
// body stops short when reading it failed; the reader knows the size and so
// never takes a cut body for a whole one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kru::engine {

// page -> view: no parameters, one descriptor: the view's end of the channel.
inline constexpr const char* kMsgMediaChannel = "kru.media.channel";

// Longest request packet (offset, newline, URI) the view reads.
inline constexpr std::size_t kMediaRequestLimit = 64 * 1024;

struct MediaRequest {
  std::uint64_t offset = 0;
  std::string uri;
};

struct MediaHead {
  int status = 0;
  std::uint64_t first = 0;
  std::int64_t total = -1;
};

std::string FormatMediaRequest(const MediaRequest& request);
std::optional<MediaRequest> ParseMediaRequest(std::string_view packet);

std::string FormatMediaHead(const MediaHead& head);
// The head line without its newline.
std::optional<MediaHead> ParseMediaHead(std::string_view line);

// The head for a response: `contentRange` is its Content-Range header (empty
// when it has none), `length` the byte count of its body or -1.
MediaHead MediaHeadFor(int status, std::string_view contentRange, std::int64_t length);

}  // namespace kru::engine
