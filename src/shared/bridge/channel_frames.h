// Frames of the direct bridge channel between a web process and its view. Every frame is
// a 4-byte little-endian body length, a kind byte and the body. A call carries the frame
// that sent it, whether that frame's document speaks for its URL, the URL, the message's
// JSON text and raw parts (strings or bytes that travel beside the JSON instead of inside
// it); a reply frame carries the JSON messages posted in answer, for the frame that asked.
// Everything here only reads and writes bytes: the sockets are the engine's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kru {

enum class TChannelFrameKind : std::uint8_t { Call = 1, Replies = 2 };

inline constexpr std::size_t kChannelFrameHeader = 5;
// No frame body is larger: a page that sends more loses its channel.
inline constexpr std::size_t kChannelFrameLimit = std::size_t{1} << 30;

struct TChannelCall {
  std::uint64_t Sequence = 0;
  std::uint64_t Frame = 0;
  bool SpeaksForUri = false;
  std::string Uri;
  std::string Json;
  std::vector<std::string> Parts;
};

struct TChannelReplies {
  std::uint64_t Sequence = 0;
  std::uint64_t Frame = 0;
  std::vector<std::string> Messages;
};

struct TChannelFrame {
  TChannelFrameKind Kind;
  std::string Body;
};

// Collects bytes as they arrive and cuts them into frames. A frame that announces an
// unknown kind or a body over the limit puts the reader in its failed state for good.
class TChannelFrameReader {
 public:
  explicit TChannelFrameReader(std::size_t limit = kChannelFrameLimit) : FLimit(limit) {}

  // Takes the next bytes of the stream; false once the stream is malformed.
  bool Feed(const char* data, std::size_t size);
  // Where the next bytes of a body may be read to directly, at most `size` of them (null
  // between bodies: Feed the header); Commit(n) then takes n of them. Saves a copy of
  // every large body.
  char* Space(std::size_t* size);
  bool Commit(std::size_t size);
  // The next complete frame, in order.
  std::optional<TChannelFrame> Next();
  bool Failed() const { return FFailed; }

 private:
  bool StartBody();
  void Complete();

  std::size_t FLimit;
  bool FFailed = false;
  char FHeader[kChannelFrameHeader] = {};
  std::size_t FHeaderUsed = 0;
  bool FInBody = false;
  TChannelFrameKind FKind = TChannelFrameKind::Call;
  std::string FBody;
  std::size_t FBodyUsed = 0;
  std::size_t FExpected = 0;
  std::deque<TChannelFrame> FReady;
};

// A raw part stands in the call's JSON text as the string "\u0000kru-part-<n>" (n from 0),
// the form JSON.stringify gives it. Returns the text with each part's first stand-in
// replaced by the part as a JSON string; null when a part has no stand-in.
std::optional<std::string> JoinChannelParts(std::string_view json,
                                            const std::vector<std::string>& parts);
// Whether each of `count` parts has its stand-in, as JoinChannelParts asks.
bool ChannelPartsPlaced(std::string_view json, std::size_t count);

std::string FormatChannelCall(const TChannelCall& call);
// A call whose parts are written from where they are: the head (the call's own Parts are not
// used), then for each part its ChannelPartPrefix and its bytes.
std::string FormatChannelCallHead(const TChannelCall& call,
                                  const std::vector<std::string_view>& parts);
std::string ChannelPartPrefix(std::size_t size);
std::string FormatChannelReplies(const TChannelReplies& replies);
// Null when the body is not one well-formed frame of that kind; a body is never read past
// its end.
std::optional<TChannelCall> ParseChannelCall(std::string_view body);
std::optional<TChannelReplies> ParseChannelReplies(std::string_view body);
// As ParseChannelCall, but the body's own buffer becomes the last part: a large text that
// came as the call's last part is not copied again.
std::optional<TChannelCall> TakeChannelCall(std::string body);

}  // namespace kru
