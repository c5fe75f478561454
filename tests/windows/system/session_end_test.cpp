// What ending the session asks of Windows and how a refusal is reported, with a stand-in for
// ExitWindowsEx: nothing is ever ended.

#include "platform/win32/system/session_end.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/win32/system/system_message.h"

namespace kru::win32 {
namespace {

// Each case pairs a kind of end and whether it is interactive with the exact flags expected: the
// non-interactive cases add EWX_FORCEIFHUNG to the same base flag.
TEST(SessionEnd, AsksForTheEndWithTheFlagsOfExitWindowsEx) {
  const struct {
    TSessionEnd what;
    bool interactive;
    unsigned flags;
  } cases[] = {
      {TSessionEnd::Logoff, true, EWX_LOGOFF},
      {TSessionEnd::Logoff, false, EWX_LOGOFF | EWX_FORCEIFHUNG},
      {TSessionEnd::Reboot, true, EWX_REBOOT},
      {TSessionEnd::Reboot, false, EWX_REBOOT | EWX_FORCEIFHUNG},
      {TSessionEnd::PowerOff, true, EWX_POWEROFF},
      {TSessionEnd::PowerOff, false, EWX_POWEROFF | EWX_FORCEIFHUNG},
  };
  for (const auto& c : cases) {
    // The count must end at exactly one, so EndSessionWith passes the request on once and neither
    // skips nor repeats it.
    int calls = 0;
    std::string error;
    const bool done =
        EndSessionWith(c.what, c.interactive, error, [&](unsigned flags, unsigned long reason) {
          ++calls;
          EXPECT_EQ(flags, c.flags);
          // Whatever else the reason holds, every kind of end must mark itself as planned.
          EXPECT_TRUE(reason & SHTDN_REASON_FLAG_PLANNED);
          return true;
        });
    EXPECT_TRUE(done) << c.flags << ": " << error;
    EXPECT_EQ(calls, 1) << c.flags;
  }
}

TEST(SessionEnd, ARefusalIsReportedWithTheSystemsText) {
  for (const TSessionEnd what : {TSessionEnd::Logoff, TSessionEnd::PowerOff}) {
    std::string error;
    // The callback sets the thread's last error before reporting failure, so EndSessionWith has to
    // read that code after the failed call to build its text.
    EXPECT_FALSE(EndSessionWith(what, true, error, [](unsigned, unsigned long) {
      ::SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }));
    EXPECT_EQ(error, SystemMessage(ERROR_ACCESS_DENIED));
    // ERROR_ACCESS_DENIED is 5; this rules out a bare numeric text in place of the system's
    // message.
    EXPECT_NE(error, "error 5");
  }
}

}  // namespace
}  // namespace kru::win32
