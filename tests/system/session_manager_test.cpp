// Ending the session through logind: TSysUtils::ExitWindows against python3-dbusmock's logind
// template on a bus the test starts as the stand-in for the system bus.

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/system/sys_utils.h"
#include "support/dbus.h"
#include "support/files.h"
#include "support/process.h"

namespace kru {
namespace {

using namespace test;

TEST(ExitWindows, AsksLogindAsTheFlagsSay) {
  TTempDir dir("kru-logind");
  TPrivateBus bus(dir / "system.bus");
  ASSERT_TRUE(bus.WaitReady());
  g_setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str(), TRUE);
  g_unsetenv("XDG_SESSION_ID");

  // No logind on the bus: the bus's own error, trimmed.
  EXPECT_FALSE(TSysUtils::ExitWindows(6));
  EXPECT_NE(TSysUtils::LastErrorText().find("org.freedesktop.login1"), std::string::npos)
      << TSysUtils::LastErrorText();
  EXPECT_NE(TSysUtils::LastErrorText().back(), '.');

  const std::string log = (dir / "logind.log").string();
  TProcess logind({"/usr/bin/python3", "-m", "dbusmock", "-s", "-l", log, "-t", "logind"}, {});
  auto mock = [&](const std::vector<std::string>& methodAndArgs) {
    std::vector<std::string> argv = {"gdbus",
                                     "call",
                                     "--system",
                                     "-d",
                                     "org.freedesktop.login1",
                                     "-o",
                                     "/org/freedesktop/login1",
                                     "-m"};
    argv.insert(argv.end(), methodAndArgs.begin(), methodAndArgs.end());
    int code = -1;
    Capture(argv, &code);
    return code == 0;
  };
  ASSERT_TRUE(WaitUntil([&] { return mock({"org.freedesktop.login1.Manager.CanReboot"}); }, 60));
  // The session of this process, as logind reports it for its process id.
  ASSERT_TRUE(
      mock({"org.freedesktop.DBus.Mock.AddSession", VariantString("c7"), VariantString("seat0"),
            "uint32 " + std::to_string(getuid()), VariantString("someone"), "true"}));
  ASSERT_TRUE(
      mock({"org.freedesktop.DBus.Mock.AddMethod", VariantString("org.freedesktop.login1.Manager"),
            VariantString("GetSessionByPID"), VariantString("u"), VariantString("o"),
            VariantString("ret = '/org/freedesktop/login1/session/c7'")}));

  const struct {
    std::uint32_t flags;
    std::string call;
  } cases[] = {
      {4, "TerminateSession \"c7\""},  // EWX_LOGOFF | EWX_FORCE
      {6, "Reboot False"},             // EWX_REBOOT | EWX_FORCE
      {5, "PowerOff False"},           // EWX_SHUTDOWN | EWX_FORCE
      {2, "Reboot True"},              // EWX_REBOOT: logind may ask
      {8 | 0x10, "PowerOff False"},    // EWX_POWEROFF | EWX_FORCEIFHUNG
  };
  for (const auto& c : cases) {
    const std::size_t before = ReadAll(log).size();
    EXPECT_TRUE(TSysUtils::ExitWindows(c.flags)) << c.flags << ": " << TSysUtils::LastErrorText();
    const std::string calls = ReadAll(log).substr(before);
    EXPECT_NE(calls.find(c.call), std::string::npos) << c.flags << ": " << calls;
  }
}

}  // namespace
}  // namespace kru
