// Frames of the direct channel: a call and its replies survive the trip in any pieces, and
// raw parts go back into the message as the JSON strings they stand for.
#include "shared/bridge/channel_frames.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shared/bridge/bridge_json.h"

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

// A parsed value as one line per value, to compare two readings.
std::string Written(const TBridgeJson& value) {
  using K = TBridgeJson::TKind;
  std::string out = std::to_string(static_cast<int>(value.Kind())) + value.Text() + "\n";
  if (value.Kind() == K::Boolean) out += value.BooleanValue() ? "true\n" : "false\n";
  for (const auto& item : value.Items()) out += Written(item);
  for (const auto& [key, member] : value.Members()) out += key + "\n" + Written(member);
  return out;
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
      // The first place takes the part; a second stays the stand-in's own text.
      {R"(["\u0000kru-part-0",{"d":"\u0000kru-part-0"}])",
       {"x"},
       R"(["x",{"d":"\u0000kru-part-0"}])"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Json);
    const auto joined = JoinChannelParts(c.Json, c.Parts);
    EXPECT_EQ(joined, c.Expected);
    EXPECT_EQ(ChannelPartsPlaced(c.Json, c.Parts.size()), joined.has_value());
    // The request reader takes the parts where they stand and reads what the joined text
    // reads, without the join.
    std::vector<std::string> parts = c.Parts;
    const auto read = ParseBridgeJson(c.Json, parts.empty() ? nullptr : &parts);
    ASSERT_EQ(read.has_value(), joined.has_value());
    if (joined) {
      EXPECT_FALSE(nlohmann::json::parse(*joined, nullptr, false).is_discarded());
      EXPECT_EQ(Written(*read), Written(*ParseBridgeJson(*joined)));
    }
  }
}

TEST(ChannelFrames, TheRequestReaderRefusesPartsWithoutAPlaceOfTheirOwn) {
  const std::vector<std::string> texts = {
      R"({"\u0000kru-part-0":"x"})",   // a key does not take a part
      R"({"c":"\u0000kru-part-00"})",  // nor another spelling of its number
      R"({"c":"\u0000kru-part-1"})",   // nor the stand-in of a part not sent
      R"({"c":"\u0000kru-part-0x"})", R"({"c":"\u0000kru-part-"})",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::vector<std::string> parts = {"x"};
    EXPECT_FALSE(ParseBridgeJson(text, &parts).has_value());
  }
}

}  // namespace
}  // namespace kru
