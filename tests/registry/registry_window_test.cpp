// The registry as an application meets it: fixture applications packed with kestrune around
// the real runtime and engine, in real windows, whose page (app/harness.js) calls
// kru.registry and reports to the window caption. The applications share one user's store
// ($XDG_DATA_HOME of the test), are killed, restarted and run side by side; `kestrune
// registry` looks into the store from outside. Runs inside its own display
// (tests/support/with_display.sh).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/packed_app.h"
#include "support/process.h"
#include "support/windows.h"

namespace kru::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One packed application, in a folder of its own, and its running process.
struct TApp {
  fs::path exe;
  std::unique_ptr<TProcess> process;
  std::string window;
};

class RegistryWindow : public ::testing::Test {
 protected:
  void TearDown() override { apps_.clear(); }

  // Packs the fixture as application `name` into dir/<name>/.
  TApp& Pack(const std::string& name) {
    TApp& app = apps_[name];
    app.exe = dir_ / name / "RegistryApp";
    const TRunResult packed =
        PackApp({"[App]\r\nID=kru.test.registry." + name + "\r\nName=Registry " + name +
                     "\r\nDirName=site\r\nDynamicAppTitle=1\r\nWidth=480\r\nHeight=320\r\n",
                 KRU_FIXTURE_APP_DIR},
                app.exe);
    EXPECT_EQ(packed.ExitCode, 0) << packed.Output;
    return app;
  }

  // Starts the application with only the page mode `mode` chosen.
  void Start(TApp& app, const std::string& mode) {
    for (const auto& entry : fs::directory_iterator(app.exe.parent_path())) {
      if (entry.path().filename().string().rfind("mode-", 0) == 0) fs::remove(entry.path());
    }
    WriteAll(app.exe.parent_path() / ("mode-" + mode), "");
    app.window.clear();
    app.process = StartApp(app.exe, HomeEnvironment(dir_ / "home"));
  }

  std::string Caption(TApp& app) {
    if (app.window.empty()) {
      const auto ids = FindWindows("(kru-|Registry).*", app.process->Pid());
      if (ids.empty()) return {};
      app.window = ids.front();
    }
    return WindowName(app.window);
  }

  // Waits until the caption begins with "kru-<name> " and returns the JSON after it.
  json WaitReport(TApp& app, const std::string& name, double seconds = 120) {
    const std::string prefix = "kru-" + name + " ";
    std::string caption;
    WaitUntil(
        [&] {
          caption = Caption(app);
          return caption.rfind(prefix, 0) == 0 || !app.process->Running();
        },
        seconds);
    if (caption.rfind(prefix, 0) != 0) {
      ADD_FAILURE() << "no report " << name << "; caption: " << caption;
      return json();
    }
    return json::parse(caption.substr(prefix.size()), nullptr, false);
  }

  TRunResult Registry(const std::string& args) {
    return Shell("XDG_DATA_HOME=" + Quote((dir_ / "home" / "data").string()) + " " +
                 Quote(KestrunePath()) + " registry " + args + " 2>&1");
  }

  // The value names under a key, from `kestrune registry list`.
  std::set<std::string> ValueNames(const std::string& key) {
    const TRunResult listed = Registry("list " + Quote(key));
    EXPECT_EQ(listed.ExitCode, 0) << listed.Output;
    std::set<std::string> names;
    std::istringstream lines(listed.Output);
    for (std::string line; std::getline(lines, line);) {
      if (const auto tab = line.find('\t'); tab != std::string::npos)
        names.insert(line.substr(0, tab));
    }
    return names;
  }

  TTempDir dir_{"kru-registry-window"};
  const fs::path store_ = dir_ / "home" / "data" / "kestrune" / "registry.db";
  std::map<std::string, TApp> apps_;
};

TEST_F(RegistryWindow, PageUsesEveryFunctionAndValuesOutliveTheApplication) {
  TApp& a = Pack("a");
  TApp& b = Pack("b");
  Start(a, "table");
  const json table = WaitReport(a, "table");
  const struct {
    const char* call;
    json expected;
  } cases[] = {
      {"writeNoKey", {false, "Missing registry key."}},
      {"writeNoName", {false, "Missing value name."}},
      {"readNoKeyNoName", {false, "Missing registry key."}},
      {"keyExistNoKey", {false, "Missing registry key."}},
      {"deleteKeyNoKey", {false, "Missing registry key."}},
      {"valueExistNoName", {false, "Missing value name."}},
      {"deleteValueNoName", {false, "Missing value name."}},
      {"readMissingKey", {true, ""}},
      {"valueExistMissingKey", {true, false}},
      {"deleteValueMissingKey", {true, false}},
      {"keyExistMissing", {true, false}},
      {"deleteKeyMissing", {true, false}},
      {"writeDeep", {true, true}},
      {"keyExistParent", {true, true}},
      {"readOtherCase", {true, "blue \"q\" \\ \u00e9"}},
      {"readLeadingBackslash", {true, "blue \"q\" \\ \u00e9"}},
      {"readMissingValue", {true, ""}},
      {"writeNoValue", {true, true}},
      {"valueExistEmpty", {true, true}},
      {"readEmpty", {true, ""}},
      {"deleteValue", {true, true}},
      {"deleteValueAgain", {true, false}},
      {"deleteKeySubtree", {true, true}},
      {"keyExistDeleted", {true, false}},
      {"readDeleted", {true, ""}},
      {"writeShared", {true, true}},
  };
  ASSERT_TRUE(table.is_object()) << table;
  EXPECT_EQ(table.size(), std::size(cases));
  for (const auto& c : cases) EXPECT_EQ(table.value(c.call, json()), c.expected) << c.call;
  a.process.reset();

  // A second application sees what the first wrote, and what the terminal wrote.
  const TRunResult set =
      Registry("set 'Software\\Kestrune Tests\\Shared' FromCli 'from the terminal'");
  ASSERT_EQ(set.ExitCode, 0) << set.Output;
  Start(b, "reader");
  json read = WaitReport(b, "reader");
  EXPECT_EQ(read["fromA"], json({true, "written by A"}));
  EXPECT_EQ(read["fromCli"], json({true, "from the terminal"}));
  EXPECT_EQ(read["writeB"], json({true, true}));
  b.process.reset();

  // The first application, started again, finds its own value and the second one's.
  Start(a, "reader");
  read = WaitReport(a, "reader");
  EXPECT_EQ(read["fromA"], json({true, "written by A"}));
  EXPECT_EQ(read["fromB"], json({true, "written by B"}));
  const TRunResult value = Registry("read 'Software\\Kestrune Tests\\Shared' fromb");
  EXPECT_EQ(value.Output, "written by B\n");
}

// kill -9 in the middle of 10,000 writes: every write the page had its answer for is there.
TEST_F(RegistryWindow, KilledDuringTenThousandWritesKeepsEveryAnsweredWrite) {
  TApp& a = Pack("a");
  Start(a, "flood");
  long answered = -1;
  WaitUntil(
      [&] {
        const std::string caption = Caption(a);
        if (caption.rfind("kru-flood ", 0) == 0) answered = std::stol(caption.substr(10));
        return answered >= 1500 || !a.process->Running();
      },
      180);
  ASSERT_GE(answered, 1500) << Caption(a);
  ASSERT_LT(answered, 9999) << "the writes ended before the kill";
  a.process.reset();  // SIGKILL to the whole process group

  // The store opens again in the application.
  Start(a, "reader");
  const json read = WaitReport(a, "reader");
  EXPECT_EQ(read["flood0"], json({true, "value 0"}));
  a.process.reset();

  const std::set<std::string> names = ValueNames("Software\\Kestrune Tests\\Flood");
  EXPECT_GT(static_cast<long>(names.size()), answered);
  // The writes went one after the other: what is there is v0 ... v(n-1), nothing missing.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!names.count("v" + std::to_string(i))) {
      ADD_FAILURE() << "v" << i << " is missing of " << names.size() << " values";
      break;
    }
  }
  const TRunResult last =
      Registry("read 'Software\\Kestrune Tests\\Flood' v" + std::to_string(answered));
  EXPECT_EQ(last.Output, "value " + std::to_string(answered) + "\n");
}

TEST_F(RegistryWindow, TwoApplicationsWritingAtOnceLoseNothing) {
  TApp& a = Pack("a");
  TApp& b = Pack("b");
  Start(a, "race");
  Start(b, "race");
  EXPECT_EQ(WaitReport(a, "race-done", 240), json("a"));
  EXPECT_EQ(WaitReport(b, "race-done", 240), json("b"));
  const std::set<std::string> names = ValueNames("Software\\Kestrune Tests\\Race");
  EXPECT_EQ(names.size(), 2000u);
  for (const char* tag : {"a", "b"}) {
    for (int i = 0; i < 1000; ++i) {
      if (!names.count(tag + ("-" + std::to_string(i)))) {
        ADD_FAILURE() << tag << "-" << i << " is missing";
        break;
      }
    }
  }
}

TEST_F(RegistryWindow, DamagedStoreFileIsKeptAsideAndTheApplicationRunsOn) {
  const std::string garbage = std::string(4096, '\x7f') + "this is no database";
  WriteAll(store_, garbage);
  TApp& a = Pack("a");
  Start(a, "damaged");
  const json report = WaitReport(a, "damaged");
  ASSERT_TRUE(report.is_object()) << report;
  EXPECT_EQ(report["first"][0], false);
  const std::string text = report["first"][1].get<std::string>();
  EXPECT_NE(text.find("The registry store " + store_.string() + " is damaged"), std::string::npos)
      << text;
  EXPECT_EQ(report["hello"], json({true, "2025.20"}));
  EXPECT_EQ(report["write"], json({true, true}));
  EXPECT_EQ(report["read"], json({true, "after"}));
  std::vector<fs::path> aside;
  for (const auto& entry : fs::directory_iterator(store_.parent_path())) {
    if (entry.path().filename().string().rfind("registry.db.damaged-", 0) == 0)
      aside.push_back(entry.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_NE(text.find(aside[0].string()), std::string::npos) << text;
  EXPECT_TRUE(ReadAll(aside[0]) == garbage) << "the file moved aside is not the one found";
}

}  // namespace
}  // namespace kru::test
