// The dispatcher, the reply format, argument reading and the no-reply cases,
// with the module driven directly (no browser).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge_fakes.h"
#include "shared/archive/zip_archive.h"
#include "shared/bridge/browser_external_module.h"
#include "shared/settings/mem_ini_file.h"

namespace kru::test {
namespace {

// Every reply built by Reply() carries this fixed uuid.
constexpr const char* kUuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kAppSource = "file:///index.html";

// The fixture wires the module to a fake window, a fake browser and a default-constructed archive
// that has no stream. OnShowMessage is redirected so that notices collect in messages instead of
// being shown.
class BridgeModule : public ::testing::Test {
 protected:
  void SetUp() override {
    module.SetMainForm(&window);
    module.SetBrowserForm(&browser);
    module.SetExeZip(&archive);
    module.OnShowMessage = [this](const std::string& m) { messages.push_back(m); };
  }

  // Posts {"id": id, "uuid": kUuid, "data": data} from an application page.
  void Call(const std::string& id, const std::string& data = "{}") {
    // The id and data are spliced in without quoting, so tests pass raw JSON: a number, a quoted
    // string, or any other value.
    Post("{\"id\":" + id + ",\"uuid\":\"" + kUuid + "\",\"data\":" + data + "}");
  }
  void Post(const std::string& json, const std::string& source = kAppSource) {
    // The second argument is left empty here. The click-notification tests call WebMessageReceived
    // directly to put "kru-webbrowser-clicked" there.
    module.WebMessageReceived(source, "", json);
  }
  // Expected replies are built with FormatReply itself, so the tests compare exact bytes.
  std::string Reply(const std::string& result, bool success = true) const {
    return TBrowserExternalModule::FormatReply(kUuid, result, success);
  }
  // The only reply posted since the last call of this function.
  std::string TakeReply() {
    // This records a failure unless exactly one reply was posted, but it still returns the last
    // one, or "" when nothing was posted.
    EXPECT_EQ(browser.posted.size(), 1u);
    std::string r = browser.posted.empty() ? "" : browser.posted.back();
    browser.posted.clear();
    return r;
  }

  TZipArchive archive;
  TFakeWindow window;
  TFakeBrowser browser;
  TBrowserExternalModule module;
  std::vector<std::string> messages;
};

TEST(BridgeReply, HasTheExactFormat) {
  EXPECT_EQ(TBrowserExternalModule::FormatReply("abc", "\"2025.20\"", true),
            "{\"uuid\": \"abc\", \"success\": true, \"result\": \"2025.20\"}");
  EXPECT_EQ(TBrowserExternalModule::FormatReply("u", "[1,2]", false),
            "{\"uuid\": \"u\", \"success\": false, \"result\": [1,2]}");
  // Characters that would break the reply's JSON are escaped.
  EXPECT_EQ(TBrowserExternalModule::FormatReply("a\"b\\c\n", "true", true),
            "{\"uuid\": \"a\\\"b\\\\c\\u000a\", \"success\": true, \"result\": true}");
}

TEST_F(BridgeModule, HelloAnswersWithItsUuid) {
  Call("10001");
  EXPECT_EQ(TakeReply(), std::string("{\"uuid\": \"") + kUuid +
                             "\", \"success\": true, \"result\": \"2025.20\"}");
}

// "$2711" and "0x2711" are both 10001 in hex: 2*4096 + 7*256 + 1*16 + 1. 4294977297 is 2^32 +
// 10001, so keeping only the low 32 bits would wrongly reach 10001. 99999 reads as an integer yet
// gets no reply. A trailing space, a fraction, an exponent and a minus sign are all refused.
TEST_F(BridgeModule, IdConvertsLikeAnInteger) {
  struct Case {
    const char* id;
    bool answered;
  };
  const Case cases[] = {
      {"10001", true},       {"\"10001\"", true},  {"\" 10001\"", true}, {"\"+10001\"", true},
      {"\"$2711\"", true},   {"\"0x2711\"", true}, {"99999", false},     {"1.5", false},
      {"\"10001 \"", false}, {"\"abc\"", false},   {"\"\"", false},      {"null", false},
      {"true", false},       {"-10001", false},    {"1e4", false},       {"4294977297", false},
  };
  for (const auto& c : cases) {
    Call(c.id);
    // A call counts as answered when it posts exactly one reply. Clearing posted gives the next
    // case a clean start.
    EXPECT_EQ(browser.posted.size(), c.answered ? 1u : 0u) << c.id;
    browser.posted.clear();
  }
}

// Requests missing id, uuid or data, with data that is not an object, an id that is an object, a
// uuid that is not a string, an unterminated body or trailing text are all dropped silently. The
// valid call at the end shows the module still serves after them.
TEST_F(BridgeModule, UnreadableRequestsGetNoReplyAndDoNotStopLaterOnes) {
  const char* requests[] = {
      "",
      "not json",
      "[1,2,3]",
      "\"kru\"",
      "{\"uuid\":\"u\",\"data\":{}}",
      "{\"id\":10001,\"data\":{}}",
      "{\"id\":10001,\"uuid\":\"u\"}",
      "{\"id\":10001,\"uuid\":\"u\",\"data\":[]}",
      "{\"id\":10001,\"uuid\":\"u\",\"data\":\"x\"}",
      "{\"id\":10001,\"uuid\":\"u\",\"data\":null}",
      "{\"id\":{},\"uuid\":\"u\",\"data\":{}}",
      "{\"id\":10001,\"uuid\":[],\"data\":{}}",
      "{\"id\":10001,\"uuid\":\"u\",\"data\":{}",
      "{\"id\":10001,\"uuid\":\"u\",\"data\":{}} trailing",
  };
  for (const char* r : requests) {
    Post(r);
    EXPECT_TRUE(browser.posted.empty()) << r;
    browser.posted.clear();
  }
  Call("10001");
  EXPECT_EQ(TakeReply(), Reply("\"2025.20\""));
}

TEST_F(BridgeModule, DeepNestingIsRefusedWithoutHarm) {
  // The 100000 brackets inside data are never closed. The call that follows is still answered
  // normally.
  std::string deep(100000, '[');
  Post("{\"id\":10001,\"uuid\":\"u\",\"data\":{\"x\":" + deep + "}}");
  EXPECT_TRUE(browser.posted.empty());
  Call("10001");
  EXPECT_EQ(TakeReply(), Reply("\"2025.20\""));
}

TEST_F(BridgeModule, OnlyApplicationDocumentsReachNativeFunctions) {
  struct Case {
    const char* source;
    bool served;
  };
  const Case cases[] = {
      {"file:///index.html", true},
      {"FILE:///sub/page.html?x=1#y", true},
      {"https://example.com/", false},
      {"http://localhost/file:///", false},
      {"about:blank", false},
      {"", false},
      {"file://host/share/x.html", false},
      {"data:text/html,<p>", false},
  };
  // Other documents are told at once that kru is not theirs, and no function runs for them.
  for (const auto& c : cases) {
    // Refused documents still get their reply tagged with the uuid they sent.
    Post(std::string("{\"id\":10001,\"uuid\":\"") + kUuid + "\",\"data\":{}}", c.source);
    EXPECT_EQ(TakeReply(), c.served ? Reply("\"2025.20\"")
                                    : Reply("\"kru is not available to this page\"", false))
        << c.source;
  }
}

// Any amount a document without the bridge posts is refused without being read whole: the
// uuid is taken from where kru.js puts it, and what follows is never looked at.
TEST_F(BridgeModule, LargeMessagesOfOtherDocumentsAreRefusedUnread) {
  // The filler is 1 << 20 = 1,048,576 bytes.
  const std::string filler(1 << 20, 'x');
  struct Case {
    std::string message;
    bool answered;
  };
  // Answered cases have the uuid right after the id, with spaces allowed around the colons. Cases
  // get no reply when the uuid comes after data, when it contains an escaped quote, or when it is
  // a megabyte long.
  const Case cases[] = {
      // Unterminated after its first megabyte: a full parse would fail and answer nothing.
      {std::string("{\"id\":10001,\"uuid\":\"") + kUuid + "\",\"data\":{\"s\":\"" + filler, true},
      {std::string("{ \"id\": 10001, \"uuid\" : \"") + kUuid + "\", \"data\": [" + filler, true},
      {"{\"id\":10001,\"data\":\"" + filler + "\",\"uuid\":\"late\"}", false},
      {"{\"id\":10001,\"uuid\":\"a\\\"b\",\"data\":\"" + filler + "\"}", false},
      {"{\"id\":10001,\"uuid\":\"" + filler + "\"}", false},
  };
  for (const auto& c : cases) {
    Post(c.message, "https://example.com/");
    if (c.answered) {
      EXPECT_EQ(TakeReply(), Reply("\"kru is not available to this page\"", false));
    } else {
      // Google Test builds the streamed message only when the expectation fails, so front() is
      // read only when posted is not empty.
      EXPECT_TRUE(browser.posted.empty()) << browser.posted.front().substr(0, 80);
      browser.posted.clear();
    }
  }
}

TEST_F(BridgeModule, NoBrowserMeansRepliesAreDropped) {
  // With no browser form the reply has nowhere to go; the test only needs Call to return.
  module.SetBrowserForm(nullptr);
  Call("10001");
  SUCCEED();
}

// Numbers come back in their written spelling (1.50, 1e3) and booleans as "true" or "false". Null
// and a missing key give the default, while an empty string gives "" rather than the default. Keys
// are case sensitive: "S" is missing.
TEST(BridgeArgs, GetStringArgReadsTextNumbersAndBooleans) {
  const auto data = ParseBridgeJson(
      R"({"s":"abc","n":10001,"f":1.50,"e":1e3,"neg":-0.25,"t":true,"no":false,"z":null,
          "u":"\u00e9\"","empty":""})");
  ASSERT_TRUE(data);
  struct Case {
    const char* key;
    const char* def;
    const char* expected;
  };
  const Case cases[] = {
      {"s", "", "abc"},      {"n", "", "10001"},      {"f", "", "1.50"},   {"e", "", "1e3"},
      {"neg", "", "-0.25"},  {"t", "", "true"},       {"no", "", "false"}, {"z", "dflt", "dflt"},
      {"missing", "d", "d"}, {"u", "", "\xc3\xa9\""}, {"empty", "d", ""},  {"S", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TBrowserExternalModule::GetStringArg(*data, c.key, c.def), c.expected) << c.key;
  }
}

TEST(BridgeArgs, GetStringArgRefusesObjectsAndArrays) {
  const auto data = ParseBridgeJson(R"({"o":{},"a":[1]})");
  ASSERT_TRUE(data);
  // Objects and arrays cannot be read as strings, so they throw EBridgeArgError.
  EXPECT_THROW(TBrowserExternalModule::GetStringArg(*data, "o"), EBridgeArgError);
  EXPECT_THROW(TBrowserExternalModule::GetStringArg(*data, "a"), EBridgeArgError);
}

// The strings "TRUE" and "False" are read case-insensitively. Any nonzero number, or a string
// holding one such as "-5", is true, and 0 or "0" is false. Null and a missing key give the
// default. "yes", an object or an array throw.
TEST(BridgeArgs, GetBooleanArg) {
  const auto data = ParseBridgeJson(
      R"({"t":true,"f":false,"st":"TRUE","sf":"False","n0":0,"n2":2,"s0":"0","s5":"-5",
          "sx":"yes","z":null,"o":{},"a":[]})");
  ASSERT_TRUE(data);
  struct Case {
    const char* key;
    bool def;
    bool expected;
  };
  const Case cases[] = {
      {"t", false, true},  {"f", true, false},        {"st", false, true}, {"sf", true, false},
      {"n0", true, false}, {"n2", false, true},       {"s0", true, false}, {"s5", false, true},
      {"z", true, true},   {"missing", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TBrowserExternalModule::GetBooleanArg(*data, c.key, c.def), c.expected) << c.key;
  }
  for (const char* bad : {"sx", "o", "a"}) {
    EXPECT_THROW(TBrowserExternalModule::GetBooleanArg(*data, bad, false), EBridgeArgError) << bad;
  }
}

TEST_F(BridgeModule, AnArgumentThatCannotBeReadIsAnsweredWithAFailure) {
  // The reply must report failure and name the unreadable argument. Since the caption stays "App",
  // the window is left unchanged.
  Call("60006", R"({"title":{"a":1}})");
  const std::string reply = TakeReply();
  EXPECT_NE(reply.find("\"success\": false"), std::string::npos) << reply;
  EXPECT_NE(reply.find("title"), std::string::npos) << reply;
  EXPECT_EQ(window.caption, "App");
}

TEST_F(BridgeModule, WithoutTheArchive) {
  // Each id shows one notice through OnShowMessage and posts nothing. The unchanged width of 800
  // and the non-fullscreen state show that no action ran.
  module.SetExeZip(nullptr);
  // Functions that need the archive show the notice and never answer.
  struct Case {
    const char* id;
    const char* message;
  };
  const Case cases[] = {
      {"60009", "Calls to kru.window.getSize() works only at runtime."},
      {"50005", "Calls to kru.app.getArgs() works only at runtime."},
      {"50003", "Calls to kru.app.enterFullscreen() works only at runtime."},
      {"12001", "Calls to kru.mainMenu.setItems() works only at runtime."},
      {"80002", "Calls to kru.themes.getThemes() works only at runtime."},
      {"11001", "Calls to kru.system.logoff() works only at runtime."},
  };
  for (const auto& c : cases) {
    messages.clear();
    Call(c.id);
    EXPECT_TRUE(browser.posted.empty()) << c.id;
    ASSERT_EQ(messages.size(), 1u) << c.id;
    EXPECT_EQ(messages[0], c.message);
  }
  EXPECT_EQ(window.bounds.Width, 800);
  EXPECT_FALSE(module.InFullscreen());

  // Ids 10002 and 60005 still answer without the archive. 10002 gives false here, while in the
  // two-call test, where the fixture's archive is set, it gives true.
  Call("10002");
  EXPECT_EQ(TakeReply(), Reply("false"));
  Call("60005");
  EXPECT_EQ(TakeReply(), Reply("\"App\""));

  // The click notification gives the browser the focus.
  module.WebMessageReceived(kAppSource, "kru-webbrowser-clicked", "\"kru-webbrowser-clicked\"");
  EXPECT_EQ(browser.focusCalls, 1);
  EXPECT_TRUE(browser.posted.empty());
}

TEST_F(BridgeModule, TheClickNotificationIsIgnoredWithTheArchive) {
  // With an archive set, the same notification neither focuses, shows a notice nor replies.
  module.WebMessageReceived(kAppSource, "kru-webbrowser-clicked", "\"kru-webbrowser-clicked\"");
  EXPECT_EQ(browser.focusCalls, 0);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(browser.posted.empty());
}

TEST_F(BridgeModule, EveryFunctionOfTheTableIsReachable) {
  // Functions answer, stay silent as specified, or (groups not built in)
  // fail with a message naming them; none hangs without reason.
  const std::vector<int> silent = {50001, 50003, 50004, 60012};
  for (const auto& f : BridgeFunctions()) {
    Call(std::to_string(f.FunctionID));
    const bool isSilent = std::find(silent.begin(), silent.end(), f.FunctionID) != silent.end();
    EXPECT_EQ(browser.posted.size(), isSilent ? 0u : 1u) << f.JavaScriptName;
    // A null Handler marks a group that is not built in, and its failure reply must contain "kru."
    // + name + "()".
    if (f.Handler == nullptr && !browser.posted.empty()) {
      EXPECT_NE(browser.posted[0].find(std::string("kru.") + f.JavaScriptName + "()"),
                std::string::npos);
    }
    browser.posted.clear();
  }
  EXPECT_TRUE(messages.empty());
}

TEST(BridgeTable, IsSortedWithFiveDigitNumbersAndUniqueNames) {
  const auto table = BridgeFunctions();
  // Comparing the address from FindBridgeFunction with &table[i] only holds if BridgeFunctions
  // hands out the same storage that FindBridgeFunction searches.
  EXPECT_EQ(table.size(), 68u);
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_GE(table[i].FunctionID, 10000);
    EXPECT_LE(table[i].FunctionID, 99999);
    if (i > 0) {
      EXPECT_LT(table[i - 1].FunctionID, table[i].FunctionID);
      EXPECT_STRNE(table[i - 1].JavaScriptName, table[i].JavaScriptName);
    }
    EXPECT_EQ(FindBridgeFunction(table[i].FunctionID), &table[i]);
  }
  EXPECT_EQ(FindBridgeFunction(10000), nullptr);
}

TEST(BridgeTable, GroupsThatClaimOneNumberOrOneNameAreRefused) {
  static constexpr TBridgeFunction kFirst[] = {{10001, "hello", false, false, nullptr},
                                               {50001, "app.close", false, false, nullptr}};
  static constexpr TBridgeFunction kSameNumber[] = {{50001, "other.close", false, false, nullptr}};
  static constexpr TBridgeFunction kSameName[] = {{50009, "app.close", false, false, nullptr}};
  static constexpr TBridgeFunction kApart[] = {{20001, "dialogs.openFile", true, false, nullptr}};
  struct Case {
    std::vector<TBridgeGroup> groups;
    const char* named;  // in the error, "" when the merge succeeds
  };
  const Case cases[] = {
      {{{"first", kFirst}, {"second", kSameNumber}}, "number 50001"},
      {{{"first", kFirst}, {"second", kSameName}}, "kru.app.close"},
      {{{"first", kFirst}, {"first again", kFirst}}, "number 10001"},
      {{{"first", kFirst}, {"second", kApart}}, ""},
  };
  for (const auto& c : cases) {
    if (*c.named == '\0') {
      const auto merged = MergeBridgeGroups(c.groups);
      ASSERT_EQ(merged.size(), 3u);
      EXPECT_EQ(merged[1].FunctionID, 20001);
      continue;
    }
    try {
      MergeBridgeGroups(c.groups);
      ADD_FAILURE() << c.named << " was not refused";
    } catch (const EBridgeTableError& error) {
      EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.groups[1].Name), std::string::npos);
    }
  }
  // This build's groups merge without a clash.
  EXPECT_NO_THROW(MergeBridgeGroups(BridgeGroups()));
  // The groups of this build merge into exactly as many entries as BridgeFunctions returns.
  EXPECT_EQ(MergeBridgeGroups(BridgeGroups()).size(), BridgeFunctions().size());
}

TEST_F(BridgeModule, TwoCallsAtOnceAreAnsweredEachWithItsUuid) {
  // Two posts in a row are answered in posting order, each reply with the uuid of its own request.
  Post(R"({"id":10001,"uuid":"a","data":{}})");
  Post(R"({"id":10002,"uuid":"b","data":{}})");
  ASSERT_EQ(browser.posted.size(), 2u);
  EXPECT_EQ(browser.posted[0], TBrowserExternalModule::FormatReply("a", "\"2025.20\"", true));
  EXPECT_EQ(browser.posted[1], TBrowserExternalModule::FormatReply("b", "true", true));
}

}  // namespace
}  // namespace kru::test
