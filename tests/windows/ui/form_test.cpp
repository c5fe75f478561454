// Forms as a person meets them under Wine with a window manager: where they appear and how
// large, their client area, their states, modal forms and the main form's close.
#include "platform/ui/form.h"

#include <gtest/gtest.h>

#include "platform/system/main_loop.h"
#include "platform/ui/application.h"
#include "platform/win32/ui/win32_handles.h"
#include "ui_test_support.h"

namespace kru {
namespace {

using test::WaitUntil;
using test::WindowRectOf;

// SetWhileShown shows and settles the form first, so the bounds are changed on a mapped window
// rather than before showing.
struct TBoundsCase {
  TFormBorderStyle Style;
  bool SetWhileShown;
  int Left, Top, Width, Height;
};

class FormBounds : public testing::TestWithParam<TBoundsCase> {};

TEST_P(FormBounds, ShownWhereAndAsLargeAsGiven) {
  const TBoundsCase& c = GetParam();
  TCustomForm form;
  form.SetBorderStyle(c.Style);
  if (c.SetWhileShown) {
    ASSERT_TRUE(test::ShowAndSettle(form));
  }
  form.SetBounds(c.Left, c.Top, c.Width, c.Height);
  form.Show();
  const auto placed = [&] {
    return form.Left() == c.Left && form.Top() == c.Top && form.Width() == c.Width &&
           form.Height() == c.Height;
  };
  // On failure the message gives the bounds the form actually reached.
  EXPECT_TRUE(WaitUntil(placed)) << form.Left() << "," << form.Top() << " " << form.Width() << "x"
                                 << form.Height();
  // Wine's frame has no invisible borders: the system's own rectangle is the same.
  const RECT rect = WindowRectOf(HwndOf(form.Handle()));
  EXPECT_EQ(rect.left, c.Left);
  EXPECT_EQ(rect.top, c.Top);
  EXPECT_EQ(rect.right - rect.left, c.Width);
  EXPECT_EQ(rect.bottom - rect.top, c.Height);
  // The client area fills the window inside its frame.
  RECT client{};
  ::GetClientRect(HwndOf(form.ClientArea()), &client);
  EXPECT_EQ(client.right, form.ClientWidth());
  EXPECT_EQ(client.bottom, form.ClientHeight());
  // A frame makes the client narrower than the window; with bsNone the client may equal the
  // window's width, hence the bound c.Width + 1.
  EXPECT_LT(form.ClientWidth(), c.Style == TFormBorderStyle::bsNone ? c.Width + 1 : c.Width);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, FormBounds,
    testing::Values(TBoundsCase{TFormBorderStyle::bsSizeable, false, 100, 80, 500, 400},
                    TBoundsCase{TFormBorderStyle::bsSizeable, true, 220, 150, 430, 310},
                    TBoundsCase{TFormBorderStyle::bsDialog, false, 60, 200, 350, 180},
                    TBoundsCase{TFormBorderStyle::bsNone, false, 300, 300, 200, 120}));

TEST(Form, ClientSizeIsTheSizeGiven) {
  TCustomForm form;
  form.SetBorderStyle(TFormBorderStyle::bsDialog);
  // Set before showing, the client size is reported at once; once shown, the change is waited for
  // because the window manager applies it later.
  form.SetClientSize(308, 71);
  EXPECT_EQ(form.ClientWidth(), 308);
  EXPECT_EQ(form.ClientHeight(), 71);
  ASSERT_TRUE(test::ShowAndSettle(form));
  form.SetClientSize(400, 250);
  EXPECT_TRUE(WaitUntil([&] { return form.ClientWidth() == 400 && form.ClientHeight() == 250; }));
  RECT client{};
  ::GetClientRect(HwndOf(form.ClientArea()), &client);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 250);
}

TEST(Form, CaptionIsTheWindowTitle) {
  TCustomForm form;
  form.SetCaption("Kestrune \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(form.Caption(), "Kestrune \xC3\xA9t\xC3\xA9");
  wchar_t title[64] = L"";
  ::GetWindowTextW(HwndOf(form.Handle()), title, 64);
  EXPECT_STREQ(title, L"Kestrune \u00e9t\u00e9");
}

TEST(Form, StatesComeAndGoAndTheBoundsComeBack) {
  TCustomForm form;
  form.SetBounds(120, 90, 400, 300);
  ASSERT_TRUE(test::ShowAndSettle(form));
  ASSERT_TRUE(WaitUntil([&] { return form.Width() == 400; }));

  form.SetWindowState(TWindowState::wsMaximized);
  EXPECT_TRUE(WaitUntil([&] { return form.WindowState() == TWindowState::wsMaximized; }));
  // StateShownAt grows with each state shown: nonzero after maximizing, and larger for the normal
  // state shown after it.
  EXPECT_GT(form.StateShownAt(TWindowState::wsMaximized), 0u);
  EXPECT_GT(form.Width(), 400);

  form.SetWindowState(TWindowState::wsNormal);
  EXPECT_TRUE(WaitUntil([&] {
    return form.WindowState() == TWindowState::wsNormal && form.Width() == 400 &&
           form.Left() == 120;
  }));
  EXPECT_GT(form.StateShownAt(TWindowState::wsNormal),
            form.StateShownAt(TWindowState::wsMaximized));

  form.SetWindowState(TWindowState::wsMinimized);
  EXPECT_TRUE(WaitUntil([&] { return form.WindowState() == TWindowState::wsMinimized; }));
  EXPECT_TRUE(::IsIconic(HwndOf(form.Handle())));
  // A minimized form still tells where it will come back.
  EXPECT_EQ(form.Left(), 120);
  EXPECT_EQ(form.Width(), 400);

  // Restoring is asked again until the form stays normal, as Wine may re-minimize it.
  EXPECT_TRUE(test::RestoreFromMinimized(form));
  EXPECT_EQ(form.Height(), 300);
}

TEST(Form, ConstraintsLimitTheSize) {
  TCustomForm form;
  form.SetBounds(50, 50, 600, 500);
  // Given 600 by 500, the form ends at 450 by 350, so here the first two values cap width and
  // height.
  form.SetConstraints(450, 350, 0, 0);
  form.Show();
  EXPECT_TRUE(WaitUntil([&] { return form.Width() == 450 && form.Height() == 350; }))
      << form.Width() << "x" << form.Height();
}

TEST(Form, ModalFormReturnsItsResult) {
  TCustomForm form;
  form.SetBounds(200, 200, 300, 200);
  // The timer runs inside ShowModal's loop, and setting the modal result ends that loop with mrOk.
  RunAfter(50, [&] {
    EXPECT_TRUE(form.IsModal());
    EXPECT_TRUE(form.Visible());
    form.SetModalResult(mrOk);
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_FALSE(form.Visible());
  EXPECT_FALSE(form.IsModal());
}

TEST(Form, ModalFormClosedByItsCloseButtonIsCancelledOnceItsQueryAllows) {
  TCustomForm owner;
  owner.SetBounds(100, 100, 500, 400);
  owner.Show();
  TCustomForm form;
  int queries = 0, closes = 0;
  // The first query refuses and every later one allows, so the first WM_CLOSE is ignored and
  // OnClose runs once, on the second.
  form.OnCloseQuery = [&](TCustomForm&, bool& canClose) { canClose = ++queries > 1; };
  form.OnClose = [&](TCustomForm&) { ++closes; };
  const auto close = [&] { ::PostMessageW(HwndOf(form.Handle()), WM_CLOSE, 0, 0); };
  RunAfter(50, [&] {
    // The other windows take no input while the modal form is up.
    EXPECT_FALSE(::IsWindowEnabled(HwndOf(owner.Handle())));
    close();
    // The second close is posted 50 ms after the first so the refused close has been handled
    // first.
    RunAfter(50, close);
  });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_EQ(queries, 2);
  EXPECT_EQ(closes, 1);
  // Once the modal form ends, the owner takes input again.
  EXPECT_TRUE(::IsWindowEnabled(HwndOf(owner.Handle())));
}

}  // namespace
}  // namespace kru
