// Files, folders, system dialogs and Base64 as a person meets them: a fixture application
// packed with kestrune around the real runtime and engine, in a real window. Its page
// (app/harness.js) calls window.kru step by step and puts each step's result into the document
// title, which the window caption follows; the test checks the results against the file
// system and answers the dialogs with xdotool as a person would. Runs inside its own display
// (tests/support/with_display.sh).

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/packed_app.h"
#include "support/windows.h"

namespace kru {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace test;

class FilesBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = dir_ / "work";
    home_ = dir_ / "home";
    fs::create_directories(work_);
    fs::create_directories(home_ / "config");
    fs::create_directories(home_ / "Docs");
    // The documents folder comes from the XDG user directories; the desktop falls back.
    WriteAll(home_ / "config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    exe_ = Pack();
    WriteAll(dir_ / "index.html", "beside the executable");
    // The page runs the dialog steps when the work folder holds "dialogs".
    if (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())
            .find("Dialogs") != std::string::npos) {
      WriteAll(work_ / "dialogs", "");
    }
    auto env = HomeEnvironment(home_);
    env["TMPDIR"] = work_.string();
    env["GTK_USE_PORTAL"] = "0";
    process_ = StartApp(exe_, env);
    WaitUntil([&] { return !Window().empty() || !process_->Running(); }, 90);
    ASSERT_FALSE(Window().empty()) << "the application showed no window";
  }

  void TearDown() override { process_.reset(); }

  fs::path Pack() {
    const fs::path exe = dir_ / "FilesApp";
    const TRunResult packed =
        PackApp({"[App]\r\nID=kru.test.files\r\nName=Files Test\r\nDirName=site\r\n"
                 "DynamicAppTitle=1\r\nWidth=640\r\nHeight=480\r\n",
                 KRU_FIXTURE_APP_DIR},
                exe);
    EXPECT_EQ(packed.ExitCode, 0) << packed.Output;
    return exe;
  }

  std::string Window() {
    if (window_.empty()) {
      const auto ids = FindWindows("(kru-test|Files).*", process_->Pid());
      if (!ids.empty()) window_ = ids.front();
    }
    return window_;
  }

  std::string Caption() { return WindowName(Window()); }

  // Polls until the page has reported step `step`, and returns its result.
  json WaitStep(int step, double seconds = 60) {
    const std::string prefix = "kru-test " + std::to_string(step) + " ";
    std::string caption;
    WaitUntil(
        [&] {
          caption = Caption();
          return caption.rfind(prefix, 0) == 0;
        },
        seconds);
    if (caption.rfind(prefix, 0) != 0) {
      ADD_FAILURE() << "the page did not report step " << step << "; caption: " << caption;
      return json();
    }
    json result = json::parse(caption.substr(prefix.size()), nullptr, false);
    if (result.is_discarded()) {
      ADD_FAILURE() << "step " << step << " reported no JSON: " << caption;
      return json();
    }
    return result;
  }

  // Clicks into the page and presses n: the page starts the next step.
  void PressNext() {
    const std::string w = Window();
    Focus(w);
    Capture({"xdotool", "mousemove", "--sync", "0", "0"});
    Capture({"xdotool", "mousemove", "--window", w, "40", "60", "click", "1"});
    Capture({"xdotool", "key", "n"});
  }

  // Starts step `step`, which opens a dialog titled `title`, and returns the dialog's window.
  // The key press is repeated until the page has started the step.
  std::string OpenDialog(int step, const std::string& title) {
    const std::string running = "kru-run " + std::to_string(step);
    for (int attempt = 0; attempt < 4; ++attempt) {
      PressNext();
      // A step that started late shows its dialog without the caption having been seen.
      if (WaitUntil(
              [&] { return Caption() == running || !FindWindows(title, process_->Pid()).empty(); },
              15))
        break;
      std::cerr << "step " << step << ": press " << attempt + 1 << " missed\n";
      ++missedPresses_;
    }
    return WaitWindow(title, process_->Pid(), 30);
  }

  // Closes the dialog with Escape; a second Escape when the first only closed a popup of the
  // chooser (its location field).
  void Cancel(const std::string& dialog) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      Keys(dialog, {"Escape"});
      if (WaitUntil([&] { return Capture({"xdotool", "getwindowname", dialog}).empty(); }, 5))
        return;
    }
  }

  // Types a path into the chooser's location field and confirms it, as a person does.
  // A chooser that was not ready for the keys yet gets them again.
  void ChoosePath(const std::string& dialog, const std::string& path) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      Keys(dialog, {"ctrl+l"});
      Keys(dialog, {"ctrl+a"});
      Type(dialog, path);
      Keys(dialog, {"Return"});
      if (WaitUntil([&] { return Capture({"xdotool", "getwindowname", dialog}).empty(); }, 10))
        return;
      std::cerr << "the dialog did not take the path " << path << "\n";
    }
  }

  TTempDir dir_{"kru-files-bridge"};
  fs::path work_, home_, exe_;
  std::unique_ptr<TProcess> process_;
  std::string window_;
  int missedPresses_ = 0;
};

TEST_F(FilesBridge, PageUsesEveryFileFolderAndBase64Function) {
  const std::string w = work_.string() + "/";
  json r = WaitStep(0);
  ASSERT_FALSE(r.is_null());
  EXPECT_EQ(r["temp"], w);
  EXPECT_EQ(r["documents"], (home_ / "Docs").string() + "/");
  EXPECT_EQ(r["desktop"], (home_ / "Desktop").string() + "/");
  EXPECT_EQ(r["exe"], dir_.Path().string() + "/");
  EXPECT_EQ(r["appData"], (home_ / "config").string() + "/");

  PressNext();
  r = WaitStep(1);
  ASSERT_FALSE(r.is_null());
  auto missing = [](const char* text) { return json{{"rejected", text}}; };
  EXPECT_EQ(r["missing"], json::array({missing("Missing filePath"), missing("Missing filePath"),
                                       missing("Missing sourceFile"), missing("Missing targetFile"),
                                       missing("Missing fileMask"), missing("Missing allDirs"),
                                       missing("Missing filePath")}));
  EXPECT_EQ(r["createTwoLevels"], false);
  EXPECT_EQ(r["createTree"], true);
  EXPECT_EQ(r["createSub"], true);
  EXPECT_EQ(r["dirExists"], true);
  EXPECT_EQ(r["write"], true);
  EXPECT_EQ(ReadAll(work_ / "tree" / "a.txt"),
            "\xEF\xBB\xBFh\xC3\xA9llo\r\nw\xC3\xB6rld\r\nend\r\n");
  EXPECT_EQ(r["writeDeep"], true);
  EXPECT_EQ(r["writeFolder"]["rejected"].get<std::string>().rfind(
                "Cannot create file \"" + w + "tree\"", 0),
            0u)
      << r["writeFolder"];
  EXPECT_EQ(r["base64"], true);
  EXPECT_TRUE(r["base64Bad"].contains("rejected")) << r["base64Bad"];
  EXPECT_EQ(r["extract"], true);
  EXPECT_EQ(ReadAll(work_ / "tree" / "sub" / "c.TXT"), "packed inside\n");
  EXPECT_EQ(r["extractMissing"], missing("File not found"));
  EXPECT_FALSE(fs::exists(work_ / "nothing.txt"));
  EXPECT_EQ(r["fileExists"], true);
  EXPECT_EQ(r["fileExistsFolder"], false);
  EXPECT_EQ(r["besideExe"], true);

  PressNext();
  r = WaitStep(2);
  ASSERT_FALSE(r.is_null());
  EXPECT_EQ(r["listTop"], json::array({w + "tree/a.txt"}));
  // Depth first, each folder in the order the file system lists it.
  std::vector<std::string> expected;
  std::function<void(const fs::path&)> walk = [&](const fs::path& p) {
    for (const auto& e : fs::directory_iterator(p)) {
      if (e.is_directory()) {
        walk(e.path());
      } else {
        expected.push_back(e.path().string());
      }
    }
  };
  // The listing was taken before b.bin was deleted.
  WriteAll(work_ / "tree" / "sub" / "b.bin", "");
  walk(work_ / "tree");
  EXPECT_EQ(r["listAll"], expected);
  EXPECT_EQ(r["listNone"], missing("The specified folder does not exist."));
  EXPECT_EQ(r["deleteFile"], true);
  EXPECT_EQ(r["deleteAgain"], false);
  EXPECT_EQ(r["deleteDir"], true);
  EXPECT_EQ(r["dirGone"], false);
  EXPECT_FALSE(fs::exists(work_ / "made"));

  // A lone surrogate is written as U+FFFD, whichever way the request travels.
  PressNext();
  r = WaitStep(3, 90);
  ASSERT_FALSE(r.is_null());
  const std::string bom = "\xEF\xBB\xBF", fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(r["lone"], true);
  EXPECT_EQ(ReadAll(work_ / "lone.txt"), bom + "a" + fffd + "b\r\n");
  EXPECT_EQ(r["loneLow"], true);
  EXPECT_EQ(ReadAll(work_ / "low.txt"), bom + fffd + "\r\n");
  EXPECT_EQ(r["loneBig"], true);
  EXPECT_EQ(ReadAll(work_ / "big.txt"), bom + std::string(300000, 'x') + fffd + "\r\n");
}

TEST_F(FilesBridge, DialogsAnswerWhatThePersonChose) {
  ASSERT_FALSE(WaitStep(0).is_null());
  WriteAll(work_ / "pick me.txt", "x");
  WriteAll(work_ / "notes.txt", "old notes");
  fs::create_directories(work_ / "chosen folder");
  int step = 1;

  // Open: type the file's path, confirm.
  std::string dialog = OpenDialog(step, "Pick a file");
  ASSERT_FALSE(dialog.empty()) << "no open dialog";
  ChoosePath(dialog, (work_ / "pick me.txt").string());
  EXPECT_EQ(WaitStep(step++), (work_ / "pick me.txt").string());

  // Escape cancels.
  dialog = OpenDialog(step, "Pick a file");
  ASSERT_FALSE(dialog.empty()) << "no second open dialog";
  Cancel(dialog);
  EXPECT_EQ(WaitStep(step++), "");

  // Save: the dialog starts with the page's file name; the person types another one.
  dialog = OpenDialog(step, "Save notes");
  ASSERT_FALSE(dialog.empty()) << "no save dialog";
  ChoosePath(dialog, (work_ / "new notes.txt").string());
  EXPECT_EQ(WaitStep(step++), (work_ / "new notes.txt").string());
  EXPECT_EQ(ReadAll(work_ / "notes.txt"), "old notes");

  // The folder dialog answers the folder with a trailing "/".
  dialog = OpenDialog(step, "Pick a folder");
  ASSERT_FALSE(dialog.empty()) << "no folder dialog";
  // Type the folder's path, confirm.
  ChoosePath(dialog, (work_ / "chosen folder").string());
  EXPECT_EQ(WaitStep(step++), (work_ / "chosen folder").string() + "/");

  dialog = OpenDialog(step, "Pick a folder");
  ASSERT_FALSE(dialog.empty()) << "no second folder dialog";
  Cancel(dialog);
  EXPECT_EQ(WaitStep(step++), "");
  // Every step starts with a key typed right after the previous dialog closed.
  EXPECT_EQ(missedPresses_, 0) << "keys typed after a dialog did not reach the page";
}

}  // namespace
}  // namespace kru
