// The registry functions through the module, over a real store file in a folder of the
// test's own; the store itself where files are damaged or shared by two processes; and
// `kestrune registry` from a terminal.

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bridge_fakes.h"
#include "platform/registry/sqlite_registry_store.h"
#include "shared/bridge/browser_external_module.h"
#include "support/files.h"
#include "support/process.h"

namespace kru::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The files a store left beside its own that were moved aside.
std::vector<fs::path> MovedAside(const fs::path& store) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(store.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(store.filename().string() + ".damaged-", 0) == 0 &&
        name.find("-wal") == std::string::npos && name.find("-shm") == std::string::npos)
      found.push_back(entry.path());
  }
  return found;
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kru-registry-XXXXXX";
    ASSERT_NE(g_mkdtemp(pattern), nullptr);
    dir = pattern;
    store = dir / "data" / "kestrune" / "registry.db";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path dir, store;
};

class RegistryFunctions : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    module.SetBrowserForm(&browser);
    module.Provide<IRegistryStore>(std::make_unique<TSqliteRegistryStore>(store.string()));
  }
  // Sends the call; its reply comes later, from the interface thread's main loop.
  void Send(int id, const json& data, const std::string& uuid = "u") {
    module.WebMessageReceived("file:///index.html", "",
                              json{{"id", id}, {"uuid", uuid}, {"data", data}}.dump());
  }
  // The replies posted so far, waiting up to a minute until there are `count`.
  std::vector<json> Replies(std::size_t count) {
    const gint64 end = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    while (browser.posted.size() < count && g_get_monotonic_time() < end) {
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
    std::vector<json> replies;
    for (const auto& text : browser.posted) replies.push_back(json::parse(text));
    return replies;
  }
  // The reply's [success, result], or null when there was none.
  json Call(int id, const json& data) {
    browser.posted.clear();
    Send(id, data);
    const std::vector<json> replies = Replies(1);
    if (replies.empty()) return nullptr;
    return {replies[0]["success"], replies[0]["result"]};
  }

  TFakeBrowser browser;
  TBrowserExternalModule module;
};

constexpr int kWrite = 13001, kRead = 13002, kValueExist = 13003, kDeleteValue = 13004,
              kKeyExist = 13005, kDeleteKey = 13006;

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

// A value of a type that is no text (another program put it there): it exists, can be
// deleted, and reading it fails with a text instead of a wrong value.
TEST_F(RegistryFunctions, ValueThatIsNoTextFailsToRead) {
  ASSERT_EQ(Call(kWrite, {{"key", "A"}, {"name", "Bin"}, {"value", "x"}}), json({true, true}));
  const TRunResult set = Shell("sqlite3 " + Quote(store.string()) +
                               " \"UPDATE registry_values SET kind = 3 WHERE name = 'Bin'\"");
  ASSERT_EQ(set.ExitCode, 0) << set.Output;
  EXPECT_EQ(Call(kRead, {{"key", "A"}, {"name", "Bin"}}),
            json({false, "The registry value has a type that cannot be read as text."}));
  EXPECT_EQ(Call(kValueExist, {{"key", "A"}, {"name", "bin"}}), json({true, true}));
  EXPECT_EQ(Call(kDeleteValue, {{"key", "A"}, {"name", "Bin"}}), json({true, true}));
  EXPECT_EQ(Call(kValueExist, {{"key", "A"}, {"name", "Bin"}}), json({true, false}));
}

// Large values: written and read off the interface thread, in the order of the calls, up to
// 16 MiB; the journal does not keep a copy of them beside the store.
TEST_F(RegistryFunctions, LargeValuesKeepOrderLimitAndJournal) {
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
  std::error_code error;
  EXPECT_LT(fs::file_size(store.string() + "-wal", error), std::uintmax_t{1} << 20);

  const std::string tooBig((std::size_t{16} << 20) + 1, 't');
  EXPECT_EQ(Call(kWrite, {{"key", "Big"}, {"name", "v"}, {"value", tooBig}}),
            json({false, "The registry value exceeds the limit of 16 MiB."}));
  EXPECT_EQ(Call(kRead, {{"key", "Big"}, {"name", "v"}}), json({true, "small"}));
  // One written by another program is refused whole, not read into the page.
  const TRunResult set = Shell("sqlite3 " + Quote(store.string()) +
                               " \"UPDATE registry_values SET data = hex(zeroblob(8500000))"
                               " WHERE name = 'v'\"");
  ASSERT_EQ(set.ExitCode, 0) << set.Output;
  EXPECT_EQ(Call(kRead, {{"key", "Big"}, {"name", "v"}}),
            json({false, "The registry value exceeds the limit of 16 MiB."}));
}

TEST_F(RegistryFunctions, StoreFileIsPrivateAndJournaled) {
  ASSERT_EQ(Call(kWrite, {{"key", "A"}, {"name", "n"}, {"value", "v"}}), json({true, true}));
  struct stat st {};
  ASSERT_EQ(stat(store.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(store.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const fs::path wal = store.string() + "-wal";
  ASSERT_TRUE(fs::exists(wal));
  ASSERT_EQ(stat(wal.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const TRunResult mode = Shell("sqlite3 " + Quote(store.string()) + " 'PRAGMA journal_mode'");
  EXPECT_EQ(mode.Output, "wal\n");
}

// A store file that is no store: the call that finds it fails with a clear text, the file is
// kept aside as it was, and the next call works on a new store.
TEST_F(RegistryFunctions, DamagedStoreFileIsMovedAside) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"text", [](const fs::path& p) { WriteAll(p, std::string(5000, 'x') + "not a database"); }},
      {"another database",
       [](const fs::path& p) {
         fs::create_directories(p.parent_path());
         Shell("sqlite3 " + Quote(p.string()) + " 'CREATE TABLE t(a); INSERT INTO t VALUES(1)'");
       }},
      {"damaged store",
       [](const fs::path& p) {
         {
           TSqliteRegistryStore good(p.string());
           for (int i = 0; i < 300; ++i)
             good.WriteValue("K" + std::to_string(i), "n", std::string(200, 'v'),
                             TRegistryValueKind::String);
         }
         Shell("sqlite3 " + Quote(p.string()) + " 'PRAGMA wal_checkpoint(TRUNCATE)'");
         std::string bytes = ReadAll(p);
         // Keep the header page, garble the rest.
         for (std::size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = char(0x5A ^ bytes[i]);
         std::error_code ignored;
         fs::remove(p.string() + "-wal", ignored);
         fs::remove(p.string() + "-shm", ignored);
         WriteAll(p, bytes);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(store.parent_path());
    c.make(store);
    const std::string before = ReadAll(store);
    TFakeBrowser fresh;
    TBrowserExternalModule freshModule;
    freshModule.SetBrowserForm(&fresh);
    freshModule.Provide<IRegistryStore>(std::make_unique<TSqliteRegistryStore>(store.string()));
    auto call = [&](int id, const json& data) {
      fresh.posted.clear();
      freshModule.WebMessageReceived("file:///index.html", "",
                                     json{{"id", id}, {"uuid", "u"}, {"data", data}}.dump());
      const gint64 end = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
      while (fresh.posted.empty() && g_get_monotonic_time() < end) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
      }
      return fresh.posted.empty() ? json() : json::parse(fresh.posted.at(0));
    };
    const json failed = call(kRead, {{"key", "K1"}, {"name", "n"}});
    ASSERT_FALSE(failed.is_null());
    EXPECT_EQ(failed["success"], false);
    const std::string text = failed["result"].get<std::string>();
    EXPECT_NE(text.find("is damaged"), std::string::npos) << text;
    EXPECT_NE(text.find("moved to"), std::string::npos) << text;
    const auto aside = MovedAside(store);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(text.find(aside[0].string()), std::string::npos) << text;
    EXPECT_TRUE(ReadAll(aside[0]) == before) << "the file moved aside is not the one found";
    // The application runs on with a new store.
    EXPECT_EQ(call(kWrite, {{"key", "K"}, {"name", "n"}, {"value", "new"}})["result"], true);
    EXPECT_EQ(call(kRead, {{"key", "K"}, {"name", "n"}})["result"], "new");
    EXPECT_EQ(MovedAside(store).size(), 1u);
  }
}

// A store the user made read-only is read as it is; writing to it fails with a clear text.
// Checked in a process of an ordinary user, as the system's administrator may write anyway.
TEST_F(RegistryTest, AReadOnlyStoreIsRead) {
  {
    TSqliteRegistryStore writer(store.string());
    ASSERT_TRUE(writer.WriteValue("Settings", "Theme", "dark", TRegistryValueKind::String));
  }
  ASSERT_EQ(chmod(store.c_str(), 0400), 0);
  constexpr uid_t kNobody = 65534;
  if (geteuid() == 0) {
    for (const fs::path& p : {dir, dir / "data", dir / "data" / "kestrune", store})
      ASSERT_EQ(chown(p.c_str(), kNobody, kNobody), 0) << p;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(10);
    int result = 0;
    try {
      TSqliteRegistryStore reader(store.string());
      const auto value = reader.ReadValue("settings", "theme");
      if (!value || value->Data != "dark") result = 1;
      try {
        reader.WriteValue("Settings", "Theme", "light", TRegistryValueKind::String);
        result = 2;
      } catch (const ERegistryError& error) {
        if (std::string(error.what()).find("readonly") == std::string::npos) result = 3;
      }
      const auto again = reader.ReadValue("Settings", "Theme");
      if (!again || again->Data != "dark") result = 4;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
      result = 5;
    }
    _exit(result);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  struct stat st {};
  ASSERT_EQ(stat(store.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0400u);  // left as the user made it
}

// Two processes writing 1,000 values each at the same time into one store file.
TEST_F(RegistryTest, TwoWritersAtOnceLoseNothing) {
  TSqliteRegistryStore(store.string()).KeyExists("x");  // the file exists before both start
  pid_t children[2];
  for (int w = 0; w < 2; ++w) {
    children[w] = fork();
    ASSERT_GE(children[w], 0);
    if (children[w] == 0) {
      int failures = 0;
      try {
        TSqliteRegistryStore mine(store.string());
        for (int i = 0; i < 1000; ++i) {
          if (!mine.WriteValue("Software\\Race", std::to_string(w) + "-" + std::to_string(i),
                               std::to_string(i), TRegistryValueKind::String))
            ++failures;
        }
      } catch (...) {
        failures = 1000;
      }
      _exit(failures == 0 ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  TSqliteRegistryStore check(store.string());
  const auto values = check.Values("software\\race");
  ASSERT_TRUE(values.has_value());
  EXPECT_EQ(values->size(), 2000u);
}

class RegistryCommandLine : public RegistryTest {
 protected:
  TRunResult Run(const std::string& args) {
    return Shell("XDG_DATA_HOME=" + Quote((dir / "data").string()) + " " +
                 Quote(KRU_KESTRUNE_PATH) + " registry " + args + " 2>&1");
  }
};

TEST_F(RegistryCommandLine, ListReadSetDelete) {
  const struct {
    const char* args;
    int exitCode;
    const char* output;
  } steps[] = {
      {"set 'Software\\Vendor\\App' Color blue", 0, ""},
      {"set --expand 'Software\\Vendor\\App' Path '%HOME%\\bin'", 0, ""},
      {"set 'Software\\Vendor\\App\\Sub' x -- '-1'", 0, ""},
      {"read 'software\\vendor\\app' COLOR", 0, "blue\n"},
      {"read 'Software\\Vendor\\App' Path", 0, "%HOME%\\bin\n"},
      {"list 'Software\\Vendor\\App'", 0,
       "Sub\\\nColor\tREG_SZ\tblue\nPath\tREG_EXPAND_SZ\t%HOME%\\\\bin\n"},
      {"list", 0, "Software\\\n"},
      {"read 'Software\\Vendor\\App\\Sub' x", 0, "-1\n"},
      {"delete 'Software\\Vendor\\App' color", 0, ""},
      {"read 'Software\\Vendor\\App' Color", 1,
       "kestrune: error: There is no value Color under Software\\\\Vendor\\\\App.\n"},
      {"delete '\\Software\\Vendor'", 0, ""},
      {"list Software", 0, ""},
      {"list Software\\\\Vendor", 1, "kestrune: error: There is no key Software\\\\Vendor.\n"},
      {"delete Software\\\\Vendor", 1,
       "kestrune: error: There is no key Software\\\\Vendor to delete.\n"},
  };
  for (const auto& step : steps) {
    const TRunResult r = Run(step.args);
    EXPECT_EQ(r.ExitCode, step.exitCode) << step.args << "\n" << r.Output;
    EXPECT_EQ(r.Output, step.output) << step.args;
  }
  for (const char* wrong : {"", "read A", "set A b", "frob", "list --expand", "read A b --x"}) {
    const TRunResult r = Run(wrong);
    EXPECT_EQ(r.ExitCode, 2) << wrong;
    EXPECT_NE(r.Output.find("kestrune registry list"), std::string::npos) << wrong;
  }
}

}  // namespace
}  // namespace kru::test
