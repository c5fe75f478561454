// The bridge's JSON reader: what it takes, what it refuses, and the text it gives for
// strings and numbers (fuzz/bridge_json_fuzz.cpp compares it with nlohmann's parser).

#include <gtest/gtest.h>

#include <string>

#include "shared/bridge/bridge_json.h"

namespace kru {
namespace {

// The text of the only item of a one-item array.
std::string ItemText(const std::string& json) {
  // Any parse failure, and any shape other than a one-item array, becomes "<refused>". That value
  // differs from every expected text in the tables, the empty string included, so a refusal can
  // never pass as a match.
  const auto parsed = ParseBridgeJson(json);
  if (!parsed || !parsed->IsArray() || parsed->Items().size() != 1) return "<refused>";
  return parsed->Items()[0].Text();
}

// A string's Text is its decoded content. A number's Text keeps the spelling it was written with:
// 1.50, 1E+2, a 20-digit integer too large for 64 bits, and 1e-400, which underflows a double. The
// one change is "-0", which reads as "0", while "-0.0" keeps its sign.
TEST(BridgeJson, StringsAndNumbersReadAsWritten) {
  struct Case {
    std::string json;
    std::string text;
  };
  const Case cases[] = {
      {R"(["plain"])", "plain"},
      {R"([""])", ""},
      {R"(["a\"b\\c\/d\be\ff\ng\rh\ti"])", "a\"b\\c/d\be\ff\ng\rh\ti"},
      {R"(["\u00e9\u20AC\ud83d\ude00\u0041"])",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
       "A"},
      {"[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F\"]",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F"},
      {R"(["nul \u0000 inside"])", std::string("nul \0 inside", 12)},
      {"[0]", "0"},
      {"[-0]", "0"},
      {"[-0.0]", "-0.0"},
      {"[1.50]", "1.50"},
      {"[1E+2]", "1E+2"},
      {"[-12345678901234567890]", "-12345678901234567890"},
      {"[1e-400]", "1e-400"},
      {"\xEF\xBB\xBF [7] ", "7"},
  };
  // Streaming c.json names the failing input in the test output.
  for (const auto& c : cases) EXPECT_EQ(ItemText(c.json), c.text) << c.json;
}

// A page's string cut between the halves of a character (text.slice) reaches the host as a
// lone surrogate escape; it reads as U+FFFD and the rest of the text is kept.
TEST(BridgeJson, LoneSurrogatesReadAsReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::string smile = "\xF0\x9F\x98\x80";
  const std::pair<std::string, std::string> cases[] = {
      {R"(["\ud83d"])", fffd},
      {R"(["a\ud800\u0041"])", "a" + fffd + "A"},
      {R"(["\udc00b"])", fffd + "b"},
      {R"(["\ude00\ud83d"])", fffd + fffd},
      {R"(["\ud83d\ud83d\ude00"])", fffd + smile},
      {R"(["\ud83d\n"])", fffd + "\n"},
      {R"(["\uD83D\uDE00\uDBFF"])", smile + fffd},
  };
  for (const auto& [json, text] : cases) EXPECT_EQ(ItemText(json), text) << json;
  const auto object = ParseBridgeJson(R"({"k\udfff":1})");
  ASSERT_TRUE(object);
  EXPECT_TRUE(object->Find("k" + fffd));
}

// The refused inputs include trailing commas, a leading zero, a bare dot, an exponent with no
// digits, a plus sign, and 1e400 and -1e400 (beyond double range, although 1e-400 was accepted).
// Also refused: an unclosed string, a raw tab in a string, unknown or short escapes, malformed raw
// UTF-8, a second value, a NUL after the document, and an incomplete BOM.
TEST(BridgeJson, RefusesWhatIsNotJson) {
  const std::string refused[] = {
      "",
      " ",
      "[1,]",
      "{\"a\" 1}",
      "{\"a\":1,}",
      "[01]",
      "[1.]",
      "[.5]",
      "[-]",
      "[1e]",
      "[+1]",
      "[1e400]",
      "[-1e400]",
      "[tru]",
      "[nul]",
      "[\"open]",
      "[\"tab\there\"]",
      "[\"bad \\x escape\"]",
      "[\"\\u12\"]",
      "[\"\xC0\xAF\"]",
      "[\"\xED\xA0\x80\"]",
      "[\"\xF4\x90\x80\x80\"]",
      "[\"\xE2\x82\"]",
      "[\"\x80\"]",
      "[1] [2]",
      std::string("[1]\0", 4),
      "\xEF\xBB[1]",
  };
  for (const auto& json : refused) EXPECT_FALSE(ParseBridgeJson(json)) << json;
}

// Exactly kBridgeJsonMaxDepth nested arrays parse, and one more level is refused. The 100000
// unclosed brackets must be refused too.
TEST(BridgeJson, NestsAtMostSixtyFourDeep) {
  const std::size_t depth = kBridgeJsonMaxDepth;
  EXPECT_TRUE(ParseBridgeJson(std::string(depth, '[') + std::string(depth, ']')));
  EXPECT_FALSE(ParseBridgeJson(std::string(depth + 1, '[') + std::string(depth + 1, ']')));
  EXPECT_FALSE(ParseBridgeJson(std::string(100000, '[')));
}

// Escapes and multi-byte characters at every place within and across eight-byte words.
TEST(BridgeJson, LongStringsWithEscapesAtAnyPlace) {
  // The variable at runs from 0 to 23, and before plus after always totals 40 plain bytes. For
  // example, at=7 starts the escape on the last byte of the first eight-byte word, so it crosses
  // into the second word.
  for (std::size_t at = 0; at < 24; ++at) {
    for (const auto& [escape, decoded] : {std::pair<std::string, std::string>{"\\n", "\n"},
                                          {"\\\"", "\""},
                                          {"\\u00e9", "\xC3\xA9"},
                                          {"\xC3\xA9", "\xC3\xA9"}}) {
      const std::string before(at, 'a');
      const std::string after(40 - at, 'b');
      EXPECT_EQ(ItemText("[\"" + before + escape + after + "\"]"), before + decoded + after)
          << escape << " at " << at;
    }
  }
  // 3u << 20 is 3,145,728 bytes per run of 'x'. The last check needs a raw control byte to be
  // refused even when it comes after more than 3 MB of plain text.
  const std::string big(3u << 20, 'x');
  EXPECT_EQ(ItemText("[\"" + big + "\\n" + big + "\"]"), big + "\n" + big);
  EXPECT_FALSE(ParseBridgeJson("[\"" + big + "\x01" + "\"]"));
}

TEST(BridgeJson, ObjectsKeepEveryMemberInOrder) {
  // The duplicate key "a" is kept as a third member rather than replacing the first one, and Find
  // returns the first match, "1".
  const auto parsed = ParseBridgeJson(R"({"a":1,"b":{"c":[true,false,null]},"a":2})");
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->Members().size(), 3u);
  EXPECT_EQ(parsed->Find("a")->Text(), "1");
  const TBridgeJson* c = parsed->Find("b")->Find("c");
  ASSERT_TRUE(c && c->IsArray() && c->Items().size() == 3);
  EXPECT_TRUE(c->Items()[0].BooleanValue());
  // Checking Kind confirms that false is stored as a Boolean, not taken for a null or a missing
  // value.
  EXPECT_EQ(c->Items()[1].Kind(), TBridgeJson::TKind::Boolean);
  EXPECT_FALSE(c->Items()[1].BooleanValue());
  EXPECT_TRUE(c->Items()[2].IsNull());
}

}  // namespace
}  // namespace kru
