// The file dialogs as they open over a window: the title asked for, a cancel answering
// nothing, OK answering the name given in its folder, the owner going away while a dialog is
// open. The dialog is answered from a timer of the thread, which the dialog's loop runs.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ui/file_dialogs.h"
#include "platform/win32/system/wide_text.h"
#include "platform/win32/ui/win32_handles.h"
#include "test_window.h"

namespace kru {
namespace {

// What the timer does once a dialog owned by `Owner` shows.
struct TAnswer {
  HWND Owner = nullptr;
  std::function<void(HWND dialog)> Act;
  std::string Title;
  bool Done = false;
};
// The timer callback gets no user data, so it reaches the fixture's answer through this pointer;
// SetUp sets it and TearDown clears it so a late tick does nothing.
TAnswer* gAnswer = nullptr;

// Walks the current thread's top-level windows and returns the first visible one owned by `owner`,
// or null; the pair carries the owner in and the found window out, and returning FALSE stops the
// walk.
HWND ShownDialog(HWND owner) {
  std::pair<HWND, HWND> search{owner, nullptr};
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        auto* search = reinterpret_cast<std::pair<HWND, HWND>*>(data);
        if (!::IsWindowVisible(window) || ::GetWindow(window, GW_OWNER) != search->first) {
          return TRUE;
        }
        search->second = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}

// Runs every 100 ms from whatever loop pumps the thread's messages, the dialog's own included, and
// waits until a dialog shows; Done is set and the timer killed before Act, so a tick delivered
// while Act pumps messages acts no second time.
void CALLBACK AnswerOnceShown(HWND, UINT, UINT_PTR timer, DWORD) {
  if (gAnswer == nullptr || gAnswer->Done) return;
  HWND dialog = ShownDialog(gAnswer->Owner);
  if (dialog == nullptr) return;
  gAnswer->Done = true;
  ::KillTimer(nullptr, timer);
  // At most 255 characters are read, so a longer title comes back cut short.
  wchar_t title[256] = {};
  ::GetWindowTextW(dialog, title, 255);
  gAnswer->Title = win32::Narrow(title);
  gAnswer->Act(dialog);
}

// The texts of the dialog's drop-down lists (the file types among them).
std::vector<std::string> ListedTexts(HWND dialog) {
  std::vector<std::string> texts;
  ::EnumChildWindows(
      dialog,
      [](HWND child, LPARAM data) -> BOOL {
        wchar_t name[32] = {};
        ::GetClassNameW(child, name, 31);
        if (std::wstring(name) != L"ComboBox") return TRUE;
        const auto count = ::SendMessageW(child, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
          // CB_GETLBTEXTLEN counts no terminator; the string is sized to that length so the text
          // fills it exactly.
          std::wstring text(static_cast<std::size_t>(::SendMessageW(child, CB_GETLBTEXTLEN, i, 0)),
                            L'\0');
          ::SendMessageW(child, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
          reinterpret_cast<std::vector<std::string>*>(data)->push_back(win32::Narrow(text));
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

struct FileDialogTest : ::testing::Test {
  test::TTestWindow Window;
  TAnswer Answer;

  // The timer has no window, so the system picks its id and delivers it through the thread's queue
  // while Run is modal.
  void SetUp() override {
    Answer.Owner = Window.Handle();
    gAnswer = &Answer;
    ::SetTimer(nullptr, 0, 100, &AnswerOnceShown);
  }
  void TearDown() override { gAnswer = nullptr; }

  static void Press(HWND dialog, int button) {
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
  }
};

TEST_F(FileDialogTest, ACancelledDialogAnswersNothing) {
  const struct {
    TFileDialogKind kind;
    std::string title;
  } cases[] = {{TFileDialogKind::Open, "Open a picture"},
               {TFileDialogKind::Save, "Save the report"},
               {TFileDialogKind::SelectFolder, "Pick a folder"}};
  for (const auto& c : cases) {
    // The callback killed the last timer and set Done, so each case resets Done and starts a new
    // timer.
    Answer.Done = false;
    std::vector<std::string> listed;
    Answer.Act = [&](HWND dialog) {
      listed = ListedTexts(dialog);
      Press(dialog, IDCANCEL);
    };
    ::SetTimer(nullptr, 0, 100, &AnswerOnceShown);
    TFileDialog dialog(NativeWindowOf(Window.Handle()));
    TFileDialogOptions options;
    options.Title = c.title;
    options.FileTypes = {{"Pictures", "*.png"}, {"All files", "*.*"}};
    // Starts true so the test sees Run set it false.
    bool abandoned = true;
    EXPECT_EQ(dialog.Run(c.kind, options, abandoned), std::nullopt) << c.title;
    EXPECT_FALSE(abandoned);
    EXPECT_TRUE(Answer.Done) << c.title;
    EXPECT_EQ(Answer.Title, c.title);
    // The file types, in their order; a folder has none.
    std::string types;
    // Only texts starting with a type's name count, leaving out other lists' entries, so
    // "Pictures;All files;" checks both types and their order.
    for (const std::string& text : listed) {
      if (text.starts_with("Pictures") || text.starts_with("All files")) types += text + ";";
    }
    EXPECT_EQ(types, c.kind == TFileDialogKind::SelectFolder ? "" : "Pictures;All files;")
        << c.title;
  }
}

TEST_F(FileDialogTest, SaveAnswersTheGivenNameInItsFolder) {
  // A folder name with a space and bytes beyond ASCII, so the name given must pass through the
  // dialog and back unchanged.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "kru shell \xC3\xA9t\xC3\xA9";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "report.txt").string();
  // OK accepts the preset FileName as it stands, so the path answered must equal the one given.
  Answer.Act = [](HWND dialog) { Press(dialog, IDOK); };
  TFileDialog dialog(NativeWindowOf(Window.Handle()));
  TFileDialogOptions options;
  options.FileName = path;
  bool abandoned = true;
  const std::optional<std::string> chosen = dialog.Run(TFileDialogKind::Save, options, abandoned);
  EXPECT_FALSE(abandoned);
  EXPECT_EQ(chosen, path);
  std::filesystem::remove_all(folder);
}

TEST_F(FileDialogTest, DestroyedWhileOpenTheRunIsAbandoned) {
  // Kept on the heap because Act deletes it while its own Run is still on the stack.
  auto* dialog = new TFileDialog(NativeWindowOf(Window.Handle()));
  bool again = false;
  Answer.Act = [&](HWND) {
    // One dialog at a time.
    bool unused = false;
    try {
      // A second Run on a dialog that is already running is expected to throw runtime_error;
      // `again` records that it did.
      dialog->Run(TFileDialogKind::Open, {}, unused);
    } catch (const std::runtime_error&) {
      again = true;
    }
    // Deleting the dialog while it is open is what the outer Run must survive, returning nothing
    // and reporting itself abandoned.
    delete dialog;
  };
  // Starts false so the test sees Run set it true.
  bool abandoned = false;
  EXPECT_EQ(dialog->Run(TFileDialogKind::Open, {}, abandoned), std::nullopt);
  EXPECT_TRUE(abandoned);
  EXPECT_TRUE(again);
}

}  // namespace
}  // namespace kru
