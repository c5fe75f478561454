// The check of the JSON text the view posts to the page (fuzz/bridge_json_fuzz.cpp compares
// it with nlohmann's parser).

#include "platform/engine/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kru::engine {
namespace {

TEST(JsonText, TakesJsonAndRefusesTheRest) {
  const std::string taken[] = {
      "{\"uuid\": \"u\", \"success\": true, \"result\": [\"/a/b\", \"\\u00e9\\ud83d\\ude00\"]}",
      " [1, -0, 2.5e-3, 1E+2, 1e-400, null, false, {}, []] ",
      "\"\xC3\xA9\xF0\x9F\x98\x80\"",
      "\xEF\xBB\xBF{\"a\":{\"b\":[[[]]]}}",
      std::string(1000, '[') + std::string(1000, ']'),
  };
  for (const auto& text : taken) EXPECT_TRUE(IsJsonText(text)) << text;
  const std::string refused[] = {
      "",
      "[1,]",
      "{\"a\"}",
      "{\"a\":1,}",
      "[01]",
      "[1e400]",
      "[1.]",
      "\"\\x\"",
      "\"\\ud800\"",
      "\"\x01\"",
      "\"\xED\xA0\x80\"",
      "[1] 2",
      "[",
      "{\"a\":1]",
      std::string("1\0", 2),
  };
  for (const auto& text : refused) EXPECT_FALSE(IsJsonText(text)) << text;
}

}  // namespace
}  // namespace kru::engine
