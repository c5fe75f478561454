// The controls on forms under Wine: the password entry takes typed keys, the browser's area
// fills its frame above the progress bar and hears of the form's states, a message box ends
// when its owner goes, and the application's icon is read from PNG bytes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/system/main_loop.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/application.h"
#include "platform/ui/browser_area.h"
#include "platform/ui/browser_frame.h"
#include "platform/ui/form.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/password_entry.h"
#include "platform/ui/window_icon.h"
#include "platform/win32/system/wide_text.h"
#include "platform/win32/ui/win32_handles.h"
#include "ui_test_support.h"

namespace kru {
namespace {

using test::WaitUntil;

void TypeText(const std::wstring& text) {
  std::vector<INPUT> inputs;
  for (wchar_t c : text) {
    for (DWORD up : {0ul, static_cast<unsigned long>(KEYEVENTF_KEYUP)}) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wScan = c;
      input.ki.dwFlags = KEYEVENTF_UNICODE | up;
      inputs.push_back(input);
    }
  }
  ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

TEST(PasswordEntry, TakesTypedTextMaskedAndTellsItOnEveryKey) {
  TCustomForm form;
  form.SetBounds(100, 100, 360, 140);
  std::vector<std::string> told;
  TPasswordEntry entry(form.ClientArea(), 24, 24, 257, 21,
                       [&](const std::string& text) { told.push_back(text); });
  form.Show();
  form.BringToFront();
  ASSERT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == HwndOf(form.Handle()); }));
  HWND edit = ::GetFocus();
  ASSERT_NE(edit, nullptr);
  // After the form comes to the front the focus is in the entry's edit control, whose password
  // character must be '*'.
  EXPECT_EQ(::SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), L'*');
  TypeText(L"s3cr\u00e9t");
  EXPECT_TRUE(WaitUntil([&] { return !told.empty() && told.back() == "s3cr\xC3\xA9t"; }));
  EXPECT_EQ(entry.Text(), "s3cr\xC3\xA9t");
  // Six characters typed give exactly six notices, one per key and none besides.
  EXPECT_EQ(told.size(), 6u);
}

// The pixels of the window's client area that differ from `background`.
int PixelsOtherThan(HWND window, COLORREF background) {
  // The client rectangle starts at 0,0, so right and bottom are the width and height scanned pixel
  // by pixel.
  RECT area{};
  ::GetClientRect(window, &area);
  HDC dc = ::GetDC(window);
  int count = 0;
  for (int y = 0; y < area.bottom; ++y)
    for (int x = 0; x < area.right; ++x)
      if (::GetPixel(dc, x, y) != background) ++count;
  ::ReleaseDC(window, dc);
  return count;
}

TEST(ActivityIndicator, DrawsInItsColourOverTheFormsBackground) {
  TCustomForm form;
  form.SetBounds(100, 100, 200, 200);
  // Colours are in COLORREF order with red in the low byte: 0x302010 is red 0x10, green 0x20, blue
  // 0x30, which is why the checks below use RGB(0x10, 0x20, 0x30).
  form.SetColor(0x302010);
  TActivityIndicator indicator(form.ClientArea(), 20, 30, 64);
  indicator.SetType(TActivityIndicatorType::aitSectorRing);
  form.Show();
  // The indicator is the client area's first child; its screen rectangle is mapped into client
  // coordinates to compare with the 20, 30 and 64 given.
  HWND square = ::GetWindow(HwndOf(form.ClientArea()), GW_CHILD);
  ASSERT_NE(square, nullptr);
  RECT rect{};
  ::GetWindowRect(square, &rect);
  ::MapWindowPoints(nullptr, HwndOf(form.ClientArea()), reinterpret_cast<POINT*>(&rect), 2);
  EXPECT_EQ(rect.left, 20);
  EXPECT_EQ(rect.top, 30);
  EXPECT_EQ(rect.right - rect.left, 64);
  // Painting comes later through messages, so this waits for more than 100 pixels off the
  // background rather than a few stray ones.
  EXPECT_TRUE(WaitUntil([&] { return PixelsOtherThan(square, RGB(0x10, 0x20, 0x30)) > 100; }));
  // The client area around it and its corners are the form's colour; the ring's lit part is
  // white.
  HDC dc = ::GetDC(square);
  EXPECT_EQ(::GetPixel(dc, 0, 0), RGB(0x10, 0x20, 0x30));
  ::ReleaseDC(square, dc);
  HDC client = ::GetDC(HwndOf(form.ClientArea()));
  // The square covers 20..84 by 30..94, so 150,150 lies outside it and shows the form's own
  // colour.
  EXPECT_EQ(::GetPixel(client, 150, 150), RGB(0x10, 0x20, 0x30));
  ::ReleaseDC(HwndOf(form.ClientArea()), client);
  // Polls until any pixel of the 64 by 64 square is white, since that part may only appear on a
  // later paint.
  EXPECT_TRUE(WaitUntil([&] {
    HDC d = ::GetDC(square);
    bool white = false;
    for (int y = 0; y < 64 && !white; ++y)
      for (int x = 0; x < 64 && !white; ++x) white = ::GetPixel(d, x, y) == RGB(255, 255, 255);
    ::ReleaseDC(square, d);
    return white;
  }));
}

TEST(BrowserArea, FillsItsFrameAboveTheProgressBarThenAllOfIt) {
  TCustomForm form;
  form.SetBounds(80, 80, 600, 450);
  form.Show();
  int resized = 0;
  std::vector<bool> visibility, minimized;
  // The three callbacks count resizes and record each visibility and minimized notice in order.
  TBrowserArea area({[&] { ++resized; }, [&](bool v) { visibility.push_back(v); },
                     [&](bool m) { minimized.push_back(m); }});
  TBrowserFrame frame;
  PlaceFilling(form.ClientArea(), frame.Widget());
  EXPECT_TRUE(area.PlaceIn(frame.Widget()));
  // Placing the same area a second time returns false.
  EXPECT_FALSE(area.PlaceIn(frame.Widget()));
  ASSERT_TRUE(WaitUntil([&] { return form.ClientWidth() > 0 && area.Width() > 1; }));
  EXPECT_EQ(area.Width(), form.ClientWidth());
  // While the progress bar shows, the area is 4 pixels shorter than the client area; EndProgress
  // below hides the bar and gives the area the full height.
  EXPECT_EQ(area.Height(), form.ClientHeight() - 4);
  EXPECT_GT(resized, 0);
  // Placing the area reports it visible exactly once.
  EXPECT_EQ(visibility, std::vector<bool>{true});

  frame.EndProgress();
  EXPECT_EQ(area.Height(), form.ClientHeight());
  EXPECT_FALSE(::IsWindowVisible(HwndOf(frame.ProgressBar())));

  form.SetClientSize(500, 300);
  EXPECT_TRUE(WaitUntil([&] { return area.Width() == 500 && area.Height() == 300; }));

  form.SetWindowState(TWindowState::wsMinimized);
  // Minimizing must report true exactly once, not repeatedly while Wine settles.
  EXPECT_TRUE(WaitUntil([&] { return minimized == std::vector<bool>{true}; }));
  EXPECT_TRUE(test::RestoreFromMinimized(form));
  EXPECT_EQ(minimized.front(), true);
  EXPECT_EQ(minimized.back(), false);

  // Placing in nothing returns false yet still reports the area hidden.
  EXPECT_FALSE(area.PlaceIn(nullptr));
  EXPECT_EQ(visibility, (std::vector<bool>{true, false}));
}

TEST(BrowserArea, RunsTheWindowsAcceleratorForTheKeyAndModifiers) {
  TCustomForm form;
  TBrowserArea area({});
  area.PlaceIn(form.ClientArea());
  // Ctrl+R maps to 101 and Ctrl+Shift+R to 102; the table is attached to the form under the
  // property name the area looks it up by.
  ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'R', 101}, {FVIRTKEY | FCONTROL | FSHIFT, 'R', 102}};
  HACCEL table = ::CreateAcceleratorTableW(keys, 2);
  ::SetPropW(HwndOf(form.Handle()), L"KestruneAccelerators", table);
  EXPECT_TRUE(area.ActivateWindowShortcut('R', false, true, false));
  // From the table, the third flag is Control and the second Shift: the first two calls match
  // entries 101 and 102, while the fourth flag alone matches none.
  EXPECT_TRUE(area.ActivateWindowShortcut('R', true, true, false));
  EXPECT_FALSE(area.ActivateWindowShortcut('R', false, false, true));
  EXPECT_FALSE(area.ActivateWindowShortcut('Q', false, true, false));
  ::RemovePropW(HwndOf(form.Handle()), L"KestruneAccelerators");
  ::DestroyAcceleratorTable(table);
}

TEST(PageMessageBox, ClosedWhenItsOwnerGoesAway) {
  TCustomForm form;
  form.Show();
  auto box = std::make_unique<TMessageBox>(form.Handle());
  RunAfter(200, [&] { box.reset(); });
  bool abandoned = false;
  // Run must return false with abandoned set once the box is destroyed from the timer while it
  // waits.
  EXPECT_FALSE(box->Run({"Title", "Text", TMessageBoxKind::Question, true}, abandoned));
  EXPECT_TRUE(abandoned);
}

// The message dialog's buttons: their captions in the fixed order, the result of the one
// pressed, and Cancel for a box closed from its title bar.
TEST(MessageDialog, CaptionsAndResultsOfTheButtons) {
  using B = TMsgDlgBtn;
  // Captions replace default texts in the box's fixed order, Yes before Cancel whatever order
  // Buttons lists; with fewer captions than buttons, as in the "Oui" case, the rest keep their
  // defaults.
  const struct {
    TMsgDlgButtons Buttons;
    std::vector<std::string> Captions;
    std::vector<std::wstring> Shown;  // the texts of the box's buttons, in order
    int Press;                        // a button of the box, or 0 to close the box
    int Result;
  } cases[] = {
      {{B::mbCancel, B::mbYes}, {"Accept", "Can&cel"}, {L"Accept", L"Can&&cel"}, IDOK, mrYes},
      {{B::mbYes, B::mbCancel}, {"Accept", "Cancel"}, {L"Accept", L"Cancel"}, 0, mrCancel},
      {{B::mbYes, B::mbNo}, {}, {L"&Yes", L"&No"}, IDNO, mrNo},
      {{B::mbYes, B::mbNo, B::mbCancel}, {"Oui"}, {L"Oui", L"&No", L"Cancel"}, IDCANCEL, mrCancel},
      {{B::mbOK}, {}, {L"OK"}, IDOK, mrOk},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A numbered title lets FindWindowW find this case's box and not one left from an earlier
    // case.
    const std::string title = "Dialog case " + std::to_string(++n);
    std::vector<std::wstring> shown;
    // The timer fires inside the dialog's modal loop; if no box with that title is found it
    // returns quietly, shown stays empty and the comparison below fails.
    RunAfter(300, [&] {
      HWND box = ::FindWindowW(L"#32770", win32::Widen(title).c_str());
      if (box == nullptr) return;
      for (HWND child = ::GetWindow(box, GW_CHILD); child;
           child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t kind[16] = {}, text[64] = {};
        ::GetClassNameW(child, kind, 16);
        ::GetWindowTextW(child, text, 64);
        if (std::wstring(kind) == L"Button") shown.push_back(text);
      }
      // Press 0 posts WM_CLOSE, as the title bar's close does, and that case expects mrCancel.
      if (c.Press != 0) {
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(c.Press, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(box, c.Press)));
      } else {
        ::PostMessageW(box, WM_CLOSE, 0, 0);
      }
    });
    EXPECT_EQ(
        ShowCustomMessageDialog("Text", TMsgDlgType::mtConfirmation, c.Buttons, c.Captions, title),
        c.Result)
        << title;
    EXPECT_EQ(shown, c.Shown) << title;
  }
}

// Handling every pending event runs the idle work waiting then, not what that work adds.
TEST(Application, ProcessMessagesRunsWaitingIdleWork) {
  int runs = 0;
  // Idle work added while idle work runs waits for the next ProcessMessages, hence 1 then 2.
  RunWhenIdle([&] {
    ++runs;
    RunWhenIdle([&] { ++runs; });
  });
  Application.ProcessMessages();
  EXPECT_EQ(runs, 1);
  Application.ProcessMessages();
  EXPECT_EQ(runs, 2);
}

TEST(ApplicationIcon, ReadFromPngBytes) {
  TCustomForm form;
  const std::vector<std::uint8_t> png = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x08, 0x06, 0x00, 0x00,
      0x00, 0x1f, 0xf3, 0xff, 0x61, 0x00, 0x00, 0x00, 0x19, 0x49, 0x44, 0x41, 0x54, 0x78,
      0xda, 0x63, 0x38, 0x21, 0x27, 0xf7, 0x9f, 0x12, 0xcc, 0x30, 0x6a, 0xc0, 0xa8, 0x01,
      0xa3, 0x06, 0x0c, 0x17, 0x03, 0x00, 0x06, 0xda, 0x03, 0x1f, 0x90, 0xea, 0xe1, 0x58,
      0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  // An image list holding no readable image fails and leaves the form without a big icon.
  EXPECT_FALSE(SetApplicationIcon(form.Handle(), {{1, 2, 3, 4}}));
  EXPECT_EQ(::SendMessageW(HwndOf(form.Handle()), WM_GETICON, ICON_BIG, 0), 0);
  // With one bad entry and one PNG entry the call succeeds, so unreadable entries are passed over.
  ASSERT_TRUE(SetApplicationIcon(form.Handle(), {{1, 2, 3}, png}));
  EXPECT_NE(::SendMessageW(HwndOf(form.Handle()), WM_GETICON, ICON_BIG, 0), 0);
  // Forms made later carry it too.
  TCustomForm later;
  // A form created afterwards gets the small icon without its own call.
  EXPECT_NE(::SendMessageW(HwndOf(later.Handle()), WM_GETICON, ICON_SMALL, 0), 0);
}

}  // namespace
}  // namespace kru
