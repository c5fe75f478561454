// The registry functions through the module, over a store of the test's own (a store file on
// Linux, a key of the registry on Windows): arguments, keys and names as the page gives them,
// and the order and limit of large values.

#include <gtest/gtest.h>

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "registry_calls.h"
#include "test_registry_store.h"

namespace kru::test {
namespace {

using nlohmann::json;

// The store's place is made before the module's store and removed after it.
struct TRegistryPlace {
  TTestRegistryStore place;
};

class RegistryFunctions : public ::testing::Test, private TRegistryPlace, protected TRegistryCalls {
 protected:
  RegistryFunctions() : TRegistryCalls(place.Open()) {}
};

// One call after the calls before it, on one store that starts empty.
struct TStep {
  int id;
  const char* data;
  bool success;
  const char* result;
};

TEST_F(RegistryFunctions, EdgeCases) {
  const TStep steps[] = {
      // Missing arguments, checked key first.
      {kWrite, R"({})", false, R"("Missing registry key.")"},
      {kWrite, R"({"name":"n","value":"v"})", false, R"("Missing registry key.")"},
      {kWrite, R"({"key":"","name":"n"})", false, R"("Missing registry key.")"},
      {kWrite, R"({"key":"A"})", false, R"("Missing value name.")"},
      {kRead, R"({"key":"A","name":null})", false, R"("Missing value name.")"},
      {kValueExist, R"({"key":"A"})", false, R"("Missing value name.")"},
      {kDeleteValue, R"({"name":"n"})", false, R"("Missing registry key.")"},
      {kKeyExist, R"({})", false, R"("Missing registry key.")"},
      {kDeleteKey, R"({"key":null})", false, R"("Missing registry key.")"},
      // A key that does not exist: nothing there, nothing made.
      {kRead, R"({"key":"Software\\Nowhere","name":"n"})", true, R"("")"},
      {kValueExist, R"({"key":"Software\\Nowhere","name":"n"})", true, "false"},
      {kDeleteValue, R"({"key":"Software\\Nowhere","name":"n"})", true, "false"},
      {kKeyExist, R"({"key":"Software\\Nowhere"})", true, "false"},
      {kDeleteKey, R"({"key":"Software\\Nowhere"})", true, "false"},
      // Parents made level by level; names and keys meet without regard to case.
      {kWrite, R"({"key":"Software\\Vendor\\App","name":"Color","value":"blue"})", true, "true"},
      {kKeyExist, R"({"key":"Software"})", true, "true"},
      {kKeyExist, R"({"key":"software\\VENDOR"})", true, "true"},
      {kRead, R"({"key":"SOFTWARE\\vendor\\app","name":"color"})", true, R"("blue")"},
      {kRead, R"({"key":"\\Software\\Vendor\\App","name":"Color"})", true, R"("blue")"},
      {kRead, R"({"key":"Software\\Vendor\\App\\","name":"Color"})", true, R"("blue")"},
      {kKeyExist, R"({"key":"\\Software\\Vendor\\App"})", true, "true"},
      // A key without the value: the empty text.
      {kRead, R"({"key":"Software\\Vendor\\App","name":"Size"})", true, R"("")"},
      {kValueExist, R"({"key":"Software\\Vendor\\App","name":"Size"})", true, "false"},
      // Without value: an empty string value; numbers and Booleans as their text.
      {kWrite, R"({"key":"Software\\Vendor\\App","name":"Empty"})", true, "true"},
      {kValueExist, R"({"key":"Software\\Vendor\\App","name":"empty"})", true, "true"},
      {kRead, R"({"key":"Software\\Vendor\\App","name":"Empty"})", true, R"("")"},
      {kWrite, R"({"key":"Software\\Vendor\\App","name":"N","value":1.5})", true, "true"},
      {kRead, R"({"key":"Software\\Vendor\\App","name":"N"})", true, R"("1.5")"},
      {kWrite, R"({"key":7,"name":true,"value":false})", true, "true"},
      {kRead, R"({"key":"7","name":"true"})", true, R"("false")"},
      // Text that would change SQL is only ever data.
      {kWrite,
       R"({"key":"Software\\x'); DROP TABLE registry_values;--","name":"n'--","value":"\"'\\%_\u00e9\u4e2d\ud83d\ude00\n"})",
       true, "true"},
      {kRead, R"({"key":"software\\X'); drop table registry_values;--","name":"N'--"})", true,
       R"("\"'\\%_\u00e9\u4e2d\ud83d\ude00\n")"},
      {kRead, R"({"key":"Software\\Vendor\\App","name":"Color"})", true, R"("blue")"},
      // Replacing a value.
      {kWrite, R"({"key":"Software\\Vendor\\App","name":"COLOR","value":"red"})", true, "true"},
      {kRead, R"({"key":"Software\\Vendor\\App","name":"Color"})", true, R"("red")"},
      // Names beyond ASCII fold too.
      {kWrite, R"({"key":"Software\\\u00c4rger","name":"\u00d6l","value":"x"})", true, "true"},
      {kRead, R"({"key":"software\\\u00e4rger","name":"\u00f6l"})", true, R"("x")"},
      // ... one character at a time, as Windows does: "ß" is not "SS".
      {kWrite, R"({"key":"Stra\u00dfe","name":"n","value":"x"})", true, "true"},
      {kKeyExist, R"({"key":"STRA\u00dfE"})", true, "true"},
      {kKeyExist, R"({"key":"STRASSE"})", true, "false"},
      // Paths that name no key: an empty name between two "\", a NUL.
      {kWrite, R"({"key":"Software\\\\Twice","name":"n","value":"v"})", true, "false"},
      {kKeyExist, R"({"key":"Software\\\\Twice"})", true, "false"},
      {kWrite, R"({"key":"Soft\u0000ware","name":"n","value":"v"})", true, "false"},
      {kWrite, R"({"key":"Software","name":"a\u0000b","value":"v"})", true, "false"},
      // The root key ("\") exists and keeps values, but cannot be deleted.
      {kKeyExist, R"({"key":"\\"})", true, "true"},
      {kWrite, R"({"key":"\\","name":"AtRoot","value":"r"})", true, "true"},
      {kRead, R"({"key":"\\\\","name":"atroot"})", true, R"("r")"},
      {kDeleteKey, R"({"key":"\\"})", true, "false"},
      // Deleting values.
      {kDeleteValue, R"({"key":"Software\\Vendor\\App","name":"color"})", true, "true"},
      {kDeleteValue, R"({"key":"Software\\Vendor\\App","name":"Color"})", true, "false"},
      {kValueExist, R"({"key":"Software\\Vendor\\App","name":"Color"})", true, "false"},
      {kKeyExist, R"({"key":"Software\\Vendor\\App"})", true, "true"},
      // Deleting a subtree takes every level below, and nothing beside it.
      {kWrite, R"({"key":"Software\\Vendor\\App\\Deep\\Deeper","name":"d","value":"1"})", true,
       "true"},
      {kWrite, R"({"key":"Software\\Vendor\\App2","name":"keep","value":"2"})", true, "true"},
      {kWrite, R"({"key":"Software\\Vendor\\App]","name":"keep","value":"3"})", true, "true"},
      {kDeleteKey, R"({"key":"software\\vendor\\app"})", true, "true"},
      {kKeyExist, R"({"key":"Software\\Vendor\\App"})", true, "false"},
      {kKeyExist, R"({"key":"Software\\Vendor\\App\\Deep\\Deeper"})", true, "false"},
      {kRead, R"({"key":"Software\\Vendor\\App\\Deep\\Deeper","name":"d"})", true, R"("")"},
      {kRead, R"({"key":"Software\\Vendor\\App","name":"N"})", true, R"("")"},
      {kRead, R"({"key":"Software\\Vendor\\App2","name":"keep"})", true, R"("2")"},
      {kRead, R"({"key":"Software\\Vendor\\App]","name":"keep"})", true, R"("3")"},
      {kKeyExist, R"({"key":"Software\\Vendor"})", true, "true"},
      {kDeleteKey, R"({"key":"Software\\Vendor\\App"})", true, "false"},
  };
  for (const TStep& step : steps) {
    const json expected = {step.success, json::parse(step.result)};
    EXPECT_EQ(Call(step.id, json::parse(step.data)), expected) << step.id << " " << step.data;
  }
}

// Large values: written and read off the interface thread, in the order of the calls, up to
// 16 MiB.
TEST_F(RegistryFunctions, LargeValuesKeepOrderAndLimit) {
  const std::string big((std::size_t{16} << 20) - 8, 'b');
  browser.posted.clear();
  Send(kWrite, {{"key", "Big"}, {"name", "v"}, {"value", big}}, "w1");
  Send(kRead, {{"key", "Big"}, {"name", "v"}}, "r1");
  Send(kWrite, {{"key", "Big"}, {"name", "v"}, {"value", "small"}}, "w2");
  Send(kRead, {{"key", "Big"}, {"name", "v"}}, "r2");
  const std::vector<json> replies = Replies(4);
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(replies[0]["uuid"], "w1");
  EXPECT_EQ(replies[0]["result"], true);
  EXPECT_EQ(replies[1]["uuid"], "r1");
  EXPECT_TRUE(replies[1]["result"] == big) << "the large value did not read back whole";
  EXPECT_EQ(replies[3]["result"], "small");

  const std::string tooBig((std::size_t{16} << 20) + 1, 't');
  EXPECT_EQ(Call(kWrite, {{"key", "Big"}, {"name", "v"}, {"value", tooBig}}),
            json({false, "The registry value exceeds the limit of 16 MiB."}));
  EXPECT_EQ(Call(kRead, {{"key", "Big"}, {"name", "v"}}), json({true, "small"}));
}

}  // namespace
}  // namespace kru::test
