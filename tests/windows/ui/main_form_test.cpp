// Closing the main form ends Application.Run().
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/system/main_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/win32/ui/win32_handles.h"

namespace kru {
namespace {

// Ends the application it runs in, so it runs in a process of its own.
void RunUntilTheMainFormCloses() {
  TCustomForm form;
  form.SetBounds(150, 150, 320, 240);
  bool closed = false;
  form.OnClose = [&](TCustomForm&) { closed = true; };
  Application.MainForm = &form;
  RunAfter(100, [&] {
    if (form.Visible()) ::PostMessageW(HwndOf(form.Handle()), WM_CLOSE, 0, 0);
  });
  Application.Run();
  std::exit(closed && Application.Terminated() && !form.Visible() ? 0 : 1);
}

TEST(MainFormDeathTest, ClosingItEndsRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunUntilTheMainFormCloses(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kru
