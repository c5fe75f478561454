// The system and shell functions as a person meets them: a fixture application packed with
// kestrune around the real runtime and engine, in a real window. Its page (app/harness.js)
// calls every function and writes what it got into the work folder. The desktop services are
// mocks (python3-dbusmock) on a session bus and a stand-in system bus that the test starts
// itself; the test checks the calls they received, clicks a notification through the
// notification service's ActionInvoked signal, then takes the services away for a second round.
// Runs inside its own display (tests/support/with_display.sh).

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/dbus.h"
#include "support/files.h"
#include "support/packed_app.h"
#include "support/windows.h"

namespace kru {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace test;

constexpr const char* kTrickyName =
    R"(say "hi" </script><script>document.title='pwned'</script> \ done's)";
constexpr const char* kPython = "/usr/bin/python3";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The hardware addresses the page should see, read from the kernel as the runtime does.
std::vector<std::string> ExpectedMacAddresses() {
  std::vector<std::pair<long, std::string>> found;
  for (const auto& entry : fs::directory_iterator("/sys/class/net")) {
    const fs::path dir = entry.path();
    std::string address =
        Lines(ReadAll(dir / "address")).empty() ? "" : Lines(ReadAll(dir / "address"))[0];
    if (address.size() < 17) continue;
    address = address.substr(0, 17);
    for (char& c : address) c = static_cast<char>(g_ascii_toupper(c));
    if (address == "00:00:00:00:00:00") continue;
    char kind = 'U';
    if (fs::exists(dir / "wireless") || fs::exists(dir / "phy80211")) {
      kind = 'W';
    } else if (std::atoi(ReadAll(dir / "type").c_str()) == 1) {
      kind = 'E';
    }
    found.emplace_back(std::atol(ReadAll(dir / "ifindex").c_str()),
                       std::string(1, kind) + "," + address);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> list;
  for (const auto& [index, entry] : found) list.push_back(entry);
  return list;
}

class SystemBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = dir_ / "work";
    home_ = dir_ / "home";
    fs::create_directories(work_ / "sub");
    fs::create_directories(home_);
    const std::string bin = (work_ / "bin").string();
    // A program that records its arguments, and a viewer the desktop opens documents, URLs
    // and folders with.
    WriteExecutable(work_ / "bin" / "kru-record-args",
                    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> " +
                        (work_ / "args.txt").string() + "\n");
    WriteExecutable(work_ / "bin" / "kru-viewer",
                    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> " +
                        (work_ / "opened.txt").string() + "\n");
    WriteAll(work_ / "notes.txt", "notes\n");
    WriteAll(
        home_ / "data" / "applications" / "kru-viewer.desktop",
        "[Desktop Entry]\nType=Application\nName=Kru Viewer\nExec=" + bin +
            "/kru-viewer %u\nMimeType=text/plain;inode/directory;x-scheme-handler/kru-test;\n");
    WriteAll(home_ / "config" / "mimeapps.list",
             "[Default Applications]\ntext/plain=kru-viewer.desktop\n"
             "inode/directory=kru-viewer.desktop\nx-scheme-handler/kru-test=kru-viewer.desktop\n");

    // The buses: a session bus and one standing in for the system bus.
    session_ = StartBus("session");
    system_ = StartBus("system");
    setenv("DBUS_SESSION_BUS_ADDRESS", session_.c_str(), 1);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", system_.c_str(), 1);
    notifications_ = StartMock({"-t", "notification_daemon"}, "notifications.log",
                               "org.freedesktop.Notifications", "--session");
    logind_ = StartMock({"-t", "logind"}, "logind.log", "org.freedesktop.login1", "--system");
    fileManager_ = StartMock({"org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                              "org.freedesktop.FileManager1"},
                             "filemanager.log", "org.freedesktop.FileManager1", "--session");
    for (const char* method : {"ShowItems", "ShowFolders"}) {
      MockCall(
          "--session", "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
          {"org.freedesktop.DBus.Mock.AddMethod", VariantString("org.freedesktop.FileManager1"),
           VariantString(method), VariantString("ass"), VariantString(""), VariantString("")});
    }

    // Windows of other programs: two with titles, two blank.
    windows_ =
        std::make_unique<TProcess>(std::vector<std::string>{KRU_TITLE_WINDOWS_PATH, "Plain title",
                                                            "", "   ", "  padded title  "},
                                   std::map<std::string, std::string>{});
    ASSERT_FALSE(WaitWindow("  padded title  ", 0, 30).empty());

    const fs::path exe = dir_ / "SystemApp";
    const TRunResult packed =
        PackApp({"[App]\r\nID=kru.test.system\r\nName=System Test\r\nDirName=site\r\n"
                 "Width=640\r\nHeight=480\r\n",
                 KRU_FIXTURE_APP_DIR},
                exe);
    EXPECT_EQ(packed.ExitCode, 0) << packed.Output;
    auto env = HomeEnvironment(home_);
    env["TMPDIR"] = work_.string();
    env["XDG_SESSION_ID"] = "kru-test-7";
    env["PATH"] = bin + ":" + g_getenv("PATH");
    env["GTK_USE_PORTAL"] = "0";
    app_ = StartApp(exe, env);
  }

  void TearDown() override {
    app_.reset();
    windows_.reset();
    fileManager_.reset();
    notifications_.reset();
    logind_.reset();
    buses_.clear();
  }

  std::string StartBus(const std::string& name) {
    buses_.push_back(std::make_unique<TPrivateBus>(dir_ / (name + ".bus")));
    EXPECT_TRUE(buses_.back()->WaitReady()) << name << " bus";
    return buses_.back()->Address();
  }

  bool HasOwner(const std::string& bus, const std::string& name) {
    const std::string reply =
        Capture({"gdbus", "call", bus, "-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus",
                 "-m", "org.freedesktop.DBus.NameHasOwner", name});
    return reply.find("true") != std::string::npos;
  }

  std::unique_ptr<TProcess> StartMock(std::vector<std::string> args, const std::string& log,
                                      const std::string& name, const std::string& bus) {
    std::vector<std::string> argv = {kPython,    "-m",
                                     "dbusmock", bus == "--system" ? "-s" : "--session",
                                     "-l",       (dir_ / log).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto mock = std::make_unique<TProcess>(argv, std::map<std::string, std::string>{});
    EXPECT_TRUE(WaitUntil([&] { return HasOwner(bus, name); }, 60)) << name;
    return mock;
  }

  void MockCall(const std::string& bus, const std::string& name, const std::string& path,
                const std::vector<std::string>& methodAndArgs) {
    std::vector<std::string> argv = {"gdbus", "call", bus, "-d", name, "-o", path, "-m"};
    argv.insert(argv.end(), methodAndArgs.begin(), methodAndArgs.end());
    int code = -1;
    const std::string output = Capture(argv, &code);
    EXPECT_EQ(code, 0) << output;
  }

  void ClickNotification(unsigned id, const std::string& action) {
    MockCall(
        "--session", "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        {"org.freedesktop.DBus.Mock.EmitSignal", VariantString("org.freedesktop.Notifications"),
         VariantString("ActionInvoked"), VariantString("us"),
         "[<uint32 " + std::to_string(id) + ">, <" + VariantString(action) + ">]"});
  }

  // The JSON the page wrote to `name`, once it is there.
  json WaitJson(const std::string& name, double seconds = 120) {
    const fs::path file = work_ / name;
    json value;
    WaitUntil(
        [&] {
          if (fs::exists(work_ / "failed.json")) return true;
          if (!fs::exists(file)) return false;
          value = json::parse(ReadAll(file), nullptr, false);
          return !value.is_discarded();
        },
        seconds);
    EXPECT_FALSE(fs::exists(work_ / "failed.json")) << ReadAll(work_ / "failed.json");
    if (value.is_discarded() || value.is_null()) ADD_FAILURE() << "the page wrote no " << name;
    return value;
  }

  // What the viewer was asked to open, file URIs as paths.
  std::vector<std::string> Opened() {
    auto lines = Lines(ReadAll(work_ / "opened.txt"));
    for (auto& line : lines) {
      if (line.rfind("file://", 0) == 0) line = line.substr(7);
    }
    return lines;
  }

  TTempDir dir_{"kru-system-bridge"};
  fs::path work_, home_;
  std::string session_, system_;
  std::vector<std::unique_ptr<TPrivateBus>> buses_;
  std::unique_ptr<TProcess> notifications_, logind_, fileManager_, windows_, app_;
};

TEST_F(SystemBridge, PageCallsEverySystemAndShellFunction) {
  json r = WaitJson("result1.json");
  ASSERT_TRUE(r.is_object());

  // Notifications: shown with the application's name and a default action.
  EXPECT_EQ(r["notification"], true);
  EXPECT_EQ(r["notificationEmpty"], true);
  const std::string notifyLog = ReadAll(dir_ / "notifications.log");
  EXPECT_NE(notifyLog.find("Notify \"System Test\" 0 \"\" \"Hello\""), std::string::npos)
      << notifyLog;
  EXPECT_NE(notifyLog.find("\"&lt;b&gt;bold&lt;/b&gt; &amp; more\" [\"default\", \"Open\"]"),
            std::string::npos)
      << notifyLog;

  // logind: the current session ended, restart and power-off asked for without interaction.
  EXPECT_EQ(r["logoff"], true);
  EXPECT_EQ(r["reboot"], true);
  EXPECT_EQ(r["shutdown"], true);
  const std::string logindLog = ReadAll(dir_ / "logind.log");
  EXPECT_NE(logindLog.find("TerminateSession \"kru-test-7\""), std::string::npos) << logindLog;
  EXPECT_NE(logindLog.find("Reboot False"), std::string::npos) << logindLog;
  EXPECT_NE(logindLog.find("PowerOff False"), std::string::npos) << logindLog;

  EXPECT_EQ(r["macAddresses"], json(ExpectedMacAddresses()));

  // Commands: output and errors together, exactly.
  EXPECT_EQ(r["command"],
            "He said \"hi\"\nback\\slash\\\\double\n  indented\nto stderr\ntail without break");
  EXPECT_EQ(r["commandIn"], (work_ / "sub").string() + "\n");
  EXPECT_EQ(r["commandHere"], fs::current_path().string() + "\n");
  EXPECT_EQ(r["commandTrue"], "shown\n");
  EXPECT_EQ(r["commandMissing"], json({{"rejected", "Missing command"}}));
  EXPECT_EQ(r["commandNoDir"], "");
  EXPECT_EQ(r["commandUtf8"], true);
  // Output is collected up to 32 MiB; the window and other calls go on while a command runs.
  EXPECT_EQ(r["commandOverLimit"],
            json({{"rejected", "The command's output exceeds the limit of 32 MiB."}}));
  EXPECT_EQ(r["commandOrder"], json::array({"hello", "late\n"}));

  // Programs get their arguments split as a shell would, but no shell runs them.
  EXPECT_EQ(r["executeArgs"], true);
  EXPECT_EQ(r["executeOnPath"], true);
  EXPECT_EQ(r["executeDocument"], true);
  EXPECT_EQ(r["executeUrl"], true);
  EXPECT_EQ(r["executeMissing"], json({{"rejected", "Missing filePath"}}));
  EXPECT_EQ(r["executeNothing"], json({{"rejected", "No such file or directory"}}));
  EXPECT_TRUE(r["executeBadArgs"].contains("rejected")) << r["executeBadArgs"];
  ASSERT_TRUE(WaitUntil([&] { return Lines(ReadAll(work_ / "args.txt")).size() >= 7; }, 30));
  auto args = Lines(ReadAll(work_ / "args.txt"));
  std::sort(args.begin(), args.end());
  EXPECT_EQ(args, (std::vector<std::string>{"$HOME;x", "`id`", "four five", "from-path", "its",
                                            "one", "two words"}));
  ASSERT_TRUE(WaitUntil([&] { return Lines(ReadAll(work_ / "opened.txt")).size() >= 2; }, 30));
  auto opened = Opened();
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, (std::vector<std::string>{(work_ / "notes.txt").string(), "kru-test:open-me"}));

  // The file manager was asked to show the item, or for a path that does not exist, the
  // nearest folder above it that does.
  EXPECT_EQ(r["explore"], true);
  EXPECT_EQ(r["exploreMissing"], json({{"rejected", "Missing filePath"}}));
  EXPECT_EQ(r["exploreNothing"], true);
  EXPECT_EQ(r["exploreDeep"], true);
  const std::string managerLog = ReadAll(dir_ / "filemanager.log");
  for (const std::string& call : {"ShowItems [\"file://" + (work_ / "notes.txt").string() + "\"]",
                                  "ShowFolders [\"file://" + work_.string() + "\"]",
                                  "ShowFolders [\"file://" + (work_ / "sub").string() + "\"]"}) {
    EXPECT_NE(managerLog.find(call), std::string::npos) << call << " in " << managerLog;
  }

  // Windows: titled ones top first, padded ones unchanged, blank ones left out.
  std::vector<std::string> windows = r["windows"];
  const auto padded = std::find(windows.begin(), windows.end(), "  padded title  ");
  const auto plain = std::find(windows.begin(), windows.end(), "Plain title");
  EXPECT_NE(padded, windows.end()) << r["windows"];
  EXPECT_NE(plain, windows.end()) << r["windows"];
  EXPECT_LT(padded, plain) << r["windows"];
  for (const auto& title : windows) {
    EXPECT_NE(title.find_first_not_of(" \t"), std::string::npos) << r["windows"];
  }

  // A click on the first notification reaches the page with its exact name; other actions,
  // unknown notifications and signals from other senders than the service do not.
  int code = -1;
  Capture({"gdbus", "emit", "--session", "-o", "/org/freedesktop/Notifications", "-s",
           "org.freedesktop.Notifications.ActionInvoked", "1", VariantString("default")},
          &code);
  EXPECT_EQ(code, 0);
  ClickNotification(1, "Open");
  ClickNotification(99, "default");
  ClickNotification(1, "default");
  ClickNotification(2, "default");
  json clicks;
  WaitUntil(
      [&] {
        clicks = json::parse(ReadAll(work_ / "clicks.json"), nullptr, false);
        return clicks.is_array() && clicks.size() >= 2;
      },
      60);
  EXPECT_EQ(clicks, json::array({kTrickyName, ""}));
  EXPECT_TRUE(FindWindows("pwned").empty());

  // Second round: no notification service, no file manager, logind refusing.
  notifications_.reset();
  fileManager_.reset();
  ASSERT_TRUE(WaitUntil([&] { return !HasOwner("--session", "org.freedesktop.Notifications"); }));
  ASSERT_TRUE(WaitUntil([&] { return !HasOwner("--session", "org.freedesktop.FileManager1"); }));
  MockCall("--system", "org.freedesktop.login1", "/org/freedesktop/login1",
           {"org.freedesktop.DBus.Mock.AddMethod", VariantString("org.freedesktop.login1.Manager"),
            VariantString("Reboot"), VariantString("b"), VariantString(""),
            VariantString("raise dbus.exceptions.DBusException('Interactive authentication "
                          "required.\\n', name='org.freedesktop.DBus.Error."
                          "InteractiveAuthorizationRequired')")});
  WriteAll(work_ / "go2", "");
  r = WaitJson("result2.json");
  ASSERT_TRUE(r.is_object());
  EXPECT_EQ(r["notification"], false);
  EXPECT_EQ(r["reboot"], json({{"rejected", "Interactive authentication required"}}));
  EXPECT_EQ(r["explore"], true);
  EXPECT_EQ(r["exploreDeep"], true);
  for (const fs::path& folder : {work_, work_ / "sub"}) {
    EXPECT_TRUE(WaitUntil(
        [&] {
          const auto lines = Opened();
          return std::find(lines.begin(), lines.end(), folder.string()) != lines.end();
        },
        30))
        << folder << " in " << ReadAll(work_ / "opened.txt");
  }
}

}  // namespace
}  // namespace kru
