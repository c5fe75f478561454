// The bridge under `kestrune run` as a developer meets it: the functions that need the
// application's archive (app.getArgs, the window's state and size, themes, extractFile) work
// on the project folder, as in a packed application; none of them shows the "works only at
// runtime" message and never settles.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/files.h"
#include "support/packed_app.h"
#include "support/windows.h"

namespace kru {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace test;

TEST(RunBridge, ArchiveFunctionsWorkOnTheProjectFolder) {
  TTempDir dir("kru-run-bridge");
  const fs::path project = dir / "project";
  const fs::path work = dir / "work";
  fs::create_directories(work);
  WriteAll(project / "kru.ini",
           "[App]\nID=kru.test.runbridge\nName=Run Bridge\nDirName=app\nDynamicAppTitle=1\n");
  fs::copy(KRU_FIXTURE_APP_DIR, project / "app", fs::copy_options::recursive);
  WriteAll(project / "app" / "data" / "inside.txt", "from the project\n");

  auto env = HomeEnvironment(dir / "home");
  env["TMPDIR"] = work.string();
  TProcess run({KestrunePath(), "run", project.string()}, env);
  std::string caption;
  WaitUntil(
      [&] {
        for (const auto& w : FindWindows("ran .*")) caption = WindowName(w);
        return !caption.empty() || !run.Running();
      },
      120);
  ASSERT_EQ(caption.rfind("ran ", 0), 0u) << "the page did not report: " << caption;
  const json r = json::parse(caption.substr(4), nullptr, false);
  ASSERT_TRUE(r.is_object()) << caption;
  EXPECT_EQ(r["isRuntime"], true);
  EXPECT_TRUE(r["args"].is_array() && !r["args"].empty()) << r["args"];
  EXPECT_EQ(r["state"], "normal");
  EXPECT_EQ(r["border"], "sizeable");
  EXPECT_EQ(r["size"], "number");
  EXPECT_EQ(r["theme"], "Windows");
  EXPECT_EQ(r["themes"], true);
  EXPECT_EQ(r["extract"], true);
  EXPECT_EQ(ReadAll(work / "out.txt"), "from the project\n");
}

}  // namespace
}  // namespace kru
