// The direct channel's frame reader on any byte stream, cut into pieces at places the
// input chooses: it never reads out of bounds or holds more than has arrived, gives the
// same frames whether the stream comes whole, in pieces or through Space/Commit, a frame
// body that parses formats back to the same bytes, and taking a call's last part out of the
// body gives the same call as reading it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shared/bridge/channel_frames.h"

namespace {

constexpr std::size_t kLimit = 1 << 16;

std::vector<kru::TChannelFrame> ReadWhole(const std::string& stream, bool* failed) {
  kru::TChannelFrameReader reader(kLimit);
  reader.Feed(stream.data(), stream.size());
  std::vector<kru::TChannelFrame> frames;
  while (auto frame = reader.Next()) frames.push_back(std::move(*frame));
  *failed = reader.Failed();
  return frames;
}

// Pieces of 1..16 bytes, the sizes taken from the stream itself; bodies read in place.
std::vector<kru::TChannelFrame> ReadInPieces(const std::string& stream, bool* failed) {
  kru::TChannelFrameReader reader(kLimit);
  std::vector<kru::TChannelFrame> frames;
  std::size_t at = 0;
  while (at < stream.size() && !reader.Failed()) {
    std::size_t piece = 1 + static_cast<unsigned char>(stream[at]) % 16;
    piece = std::min(piece, stream.size() - at);
    std::size_t room = 0;
    if (char* space = reader.Space(&room)) {
      piece = std::min(piece, room);
      std::memcpy(space, stream.data() + at, piece);
      reader.Commit(piece);
    } else {
      reader.Feed(stream.data() + at, piece);
    }
    at += piece;
  }
  while (auto frame = reader.Next()) frames.push_back(std::move(*frame));
  *failed = reader.Failed();
  return frames;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Framed(const kru::TChannelFrame& frame) {
  std::string out(kru::kChannelFrameHeader, '\0');
  const auto size = static_cast<std::uint32_t>(frame.Body.size());
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((size >> (8 * i)) & 0xff);
  out[4] = static_cast<char>(frame.Kind);
  return out + frame.Body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string stream(reinterpret_cast<const char*>(data), size);
  bool wholeFailed = false, piecesFailed = false;
  const auto whole = ReadWhole(stream, &wholeFailed);
  const auto pieces = ReadInPieces(stream, &piecesFailed);
  Check(wholeFailed == piecesFailed && whole.size() == pieces.size());
  for (std::size_t i = 0; i < whole.size(); ++i) {
    Check(whole[i].Kind == pieces[i].Kind && whole[i].Body == pieces[i].Body);
    Check(whole[i].Body.size() <= kLimit);
    const auto taken = kru::TakeChannelCall(whole[i].Body);
    const auto parsed = kru::ParseChannelCall(whole[i].Body);
    Check(taken.has_value() == parsed.has_value());
    if (taken) Check(taken->Parts == parsed->Parts && taken->Json == parsed->Json);
    if (auto call = parsed) {
      Check(kru::FormatChannelCall(*call) == Framed({kru::TChannelFrameKind::Call, whole[i].Body}));
    }
    if (auto replies = kru::ParseChannelReplies(whole[i].Body)) {
      Check(kru::FormatChannelReplies(*replies) ==
            Framed({kru::TChannelFrameKind::Replies, whole[i].Body}));
    }
  }
  return 0;
}

void KruFuzzSeeds(std::vector<std::string>& seeds) {
  kru::TChannelCall call{7, 3, true, "kru-app://app/index.html", R"({"id":10001})", {"abc", ""}};
  kru::TChannelReplies replies{7, 3, {R"({"uuid":"u"})", "[]"}};
  seeds.push_back(kru::FormatChannelCall(call));
  seeds.push_back(kru::FormatChannelReplies(replies) + kru::FormatChannelCall(call));
  seeds.push_back(std::string("\xff\xff\xff\x7f\x01", 5));
}
