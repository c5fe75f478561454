// Frames of the direct channel: a call and its replies survive the trip in any pieces, and
// raw parts go back into the message as the JSON strings they stand for.
#include "shared/bridge/channel_frames.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kru {
namespace {

TEST(ChannelFrames, CallsAndRepliesSurviveAnyCutAndOversizedFramesAreRefused) {
  const TChannelCall call{
      9, 42, true, "kru-app://app/index.html", R"({"id":10001})", {std::string("a\0b", 3), ""}};
  const TChannelReplies replies{9, 42, {R"({"uuid":"x"})", "1"}};
  const std::string stream = FormatChannelCall(call) + FormatChannelReplies(replies);
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, stream.size()}) {
    TChannelFrameReader reader;
    for (std::size_t at = 0; at < stream.size(); at += piece)
      ASSERT_TRUE(reader.Feed(stream.data() + at, std::min(piece, stream.size() - at)));
    auto first = reader.Next();
    auto second = reader.Next();
    ASSERT_TRUE(first && second);
    const auto readCall = ParseChannelCall(first->Body);
    ASSERT_TRUE(readCall);
    EXPECT_EQ(readCall->Frame, 42u);
    EXPECT_EQ(readCall->Parts, call.Parts);
    const auto readReplies = ParseChannelReplies(second->Body);
    ASSERT_TRUE(readReplies);
    EXPECT_EQ(readReplies->Messages, replies.Messages);
  }
  TChannelFrameReader small(16);
  const std::string big = FormatChannelCall(call);
  EXPECT_FALSE(small.Feed(big.data(), big.size()));
  EXPECT_FALSE(ParseChannelCall(big.substr(kChannelFrameHeader, 20)));
}

TEST(ChannelFrames, PartsTakeThePlaceOfTheirStandIns) {
  struct TCase {
    std::string Json;
    std::vector<std::string> Parts;
    std::optional<std::string> Expected;
  };
  const std::string quoteAndControls = std::string("\"\\\n\x01 \xc3\xa9", 7);
  const std::vector<TCase> cases = {
      {R"({"a":1})", {}, R"({"a":1})"},
      {R"({"c":"\u0000kru-part-0"})",
       {quoteAndControls},
       nlohmann::json{{"c", quoteAndControls}}.dump()},
      {R"(["\u0000kru-part-1","\u0000kru-part-0"])", {"zero", "one"}, R"(["one","zero"])"},
      {R"({"c":"\u0000kru-part-0"})", {"x", "y"}, std::nullopt},  // a part without its place
      {R"({"c":"kru-part-0"})", {"x"}, std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Json);
    const auto joined = JoinChannelParts(c.Json, c.Parts);
    EXPECT_EQ(joined, c.Expected);
    if (joined) {
      EXPECT_FALSE(nlohmann::json::parse(*joined, nullptr, false).is_discarded());
    }
  }
}

}  // namespace
}  // namespace kru
