#pragma once
// A test fixture that packages small applications around the runtime and starts them
// with their own home folder.

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "shared/archive/calculations.h"
#include "shared/archive/exe_utils.h"
#include "shared/archive/zip_writer.h"
#include "support/files.h"
#include "support/windows.h"

// The fixture of the start-up window tests; the test program defines KRU_TEST_BIN_DIR.
namespace kru::test {

namespace fs = std::filesystem;

inline const std::string kBin = KRU_TEST_BIN_DIR;
inline const std::string kRuntime = kBin + "/KestruneRuntime";
inline const std::string kGoodLoader = kBin + "/libkru_fake_loader_ok.so";
inline const std::string kEmptyLoader = kBin + "/libkru_fake_loader_empty.so";
// Reports an engine once the file named by $KRU_FAKE_ENGINE exists.
inline const std::string kInstallableLoader = kBin + "/libkru_fake_loader_installable.so";

class StartupUi : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kru-ui-XXXXXX";
    dir_ = g_mkdtemp(tmpl);
    fs::create_directories(dir_ + "/home");
    fs::create_directories(dir_ + "/bin");
    // pkexec as a person who accepts (or refuses, with FAKE_PKEXEC_REFUSE) would make it.
    WriteExecutable(dir_ + "/bin/pkexec",
                    "#!/bin/sh\n[ -n \"$FAKE_PKEXEC_REFUSE\" ] && exit 126\nexec \"$@\"\n");
    env_ = {{"HOME", dir_ + "/home"},
            {"XDG_DATA_HOME", dir_ + "/home/data"},
            {"LANG", "C"},
            {"UNSET:LC_ALL", ""},
            {"UNSET:LC_MESSAGES", ""},
            {"PATH", dir_ + "/bin:" + g_getenv("PATH")}};
  }
  void TearDown() override {
    for (auto& p : processes_) p.reset();
    // Windows of processes the runtime started itself (a restart after installing).
    for (const auto& title : extra_titles_)
      for (const auto& w : FindWindows(title))
        if (pid_t pid = WindowPid(w); pid > 0) kill(pid, SIGKILL);
    fs::remove_all(dir_);
  }

  // A packaged application: the runtime with an archive holding kru.ini, the application
  // folder "app" and the given extra entries (entry name -> file to take it from).
  std::string Package(const std::string& ini, const std::map<std::string, std::string>& files = {
                                                  {"WebView2LoaderWin64.dll", kGoodLoader}}) {
    const std::string exe = dir_ + "/app" + std::to_string(++packages_);
    fs::copy_file(kRuntime, exe);
    const std::string zip = exe + ".zip";
    {
      TZipWriter writer(zip, ArchivePassword());
      writer.AddBytes("kru.ini", ini);
      writer.AddBytes("app/index.html", std::string_view("<html><body>hi</body></html>"));
      for (const auto& [entry, source] : files) writer.AddFile(entry, source);
      writer.Finish();
    }
    TExeUtils().AppendZipToExe(zip, exe);
    fs::permissions(exe, static_cast<fs::perms>(0755), fs::perm_options::replace);
    return exe;
  }

  TProcess& Start(const std::string& exe, const std::vector<std::string>& args = {},
                  const std::map<std::string, std::string>& env = {}) {
    auto all = env_;
    for (const auto& [k, v] : env) all[k] = v;
    std::vector<std::string> argv = {exe};
    argv.insert(argv.end(), args.begin(), args.end());
    processes_.push_back(std::make_unique<TProcess>(argv, all));
    return *processes_.back();
  }

  std::string DataDir(const std::string& id) { return dir_ + "/home/data/" + id + "/"; }

  std::string dir_;
  std::map<std::string, std::string> env_;
  std::vector<std::unique_ptr<TProcess>> processes_;
  std::vector<std::string> extra_titles_;
  int packages_ = 0;
};

}  // namespace kru::test
