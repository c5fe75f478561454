/*
 * Gives each test a shown top-level window plus helpers to run its thread's messages and to drive
 * xdotool from inside Wine. The window passes `this` through CreateWindowExW; WindowMessage stores
 * it at WM_NCCREATE and records each later WM_COMMAND id in FCommands. PumpPending drains the
 * queue, and PumpUntil repeats that for at most 20 seconds until its condition holds. Xdotool
 * starts a Linux shell and waits for the exit-code file that shell writes. ClickMenuItemOnceShown
 * clicks from a second thread, because the thread that opened a menu is held in the menu's loop.
 */
#include "test_window.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/win32/system/wide_text.h"

namespace kru::test {

namespace {

constexpr DWORD kPumpLimitMs = 20000;
constexpr const wchar_t* kClass = L"KestruneShellTestWindow";

// The class is registered once per process by the static's initialiser, so a `procedure` passed on
// a later call is ignored.
ATOM WindowClass(WNDPROC procedure) {
  static const ATOM atom = [procedure] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // A system colour index plus one is the Win32 way to name that colour as a class brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClass;
    return ::RegisterClassExW(&windowClass);
  }();
  return atom;
}

}  // namespace

TTestWindow::TTestWindow()
    : FWindow(::CreateWindowExW(0, MAKEINTATOM(WindowClass(&TTestWindow::WindowMessage)),
                                L"Shell test", WS_OVERLAPPEDWINDOW, 100, 100, 640, 480, nullptr,
                                nullptr, ::GetModuleHandleW(nullptr), this)) {
  ::ShowWindow(FWindow, SW_SHOWNORMAL);
  ::UpdateWindow(FWindow);
  // The window is visible and its first messages are handled before the test goes on, which
  // xdotool's `--onlyvisible` search for the title relies on.
  PumpPending();
}

TTestWindow::~TTestWindow() {
  // After Destroy the handle is null and nothing is destroyed twice; the pump then handles the
  // messages the destruction queued.
  if (FWindow != nullptr) ::DestroyWindow(FWindow);
  PumpPending();
}

void TTestWindow::Destroy() {
  ::DestroyWindow(FWindow);
  FWindow = nullptr;
}

LRESULT CALLBACK TTestWindow::WindowMessage(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  // Messages that arrive before WM_NCCREATE find no pointer stored yet, so `self` is null and they
  // go to DefWindowProcW.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<TTestWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr && message == WM_COMMAND) {
    // Only the low word, the command id, is kept.
    self->FCommands.push_back(LOWORD(wParam));
    return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

void PumpPending() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

bool PumpUntil(const std::function<bool()>& done) {
  const ULONGLONG end = ::GetTickCount64() + kPumpLimitMs;
  while (!done()) {
    const ULONGLONG now = ::GetTickCount64();
    // At the deadline the condition is asked once more, so a last change is still counted.
    if (now >= end) return done();
    ::MsgWaitForMultipleObjects(
        0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 50)), QS_ALLINPUT);
    PumpPending();
  }
  return true;
}

std::string XdotoolPath() {
  const char* path = std::getenv("KRU_XDOTOOL");
  return path != nullptr ? path : "";
}

bool Xdotool(const std::string& arguments) {
  const std::string path = XdotoolPath();
  if (path.empty()) return false;
  // Wine starts a Linux program without a process handle to wait on: the program's shell
  // leaves its exit code in a file, which the drive Z: (the Linux root) shows.
  static int runs = 0;
  // The process id and run counter give each run its own file, so no run reads an earlier one's
  // code.
  const std::string done = "/tmp/kru_shell_xdotool_" + std::to_string(::GetCurrentProcessId()) +
                           "_" + std::to_string(++runs);
  std::wstring doneHere = win32::Widen("Z:" + done);
  std::replace(doneHere.begin(), doneHere.end(), L'/', L'\\');
  std::wstring commandLine =
      win32::Widen("/bin/sh -c \"'" + path + "' " + arguments + "; echo $? >" + done +
                   ".part; mv " + done + ".part " + done + "\"");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return false;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  const ULONGLONG end = ::GetTickCount64() + kPumpLimitMs;
  while (::GetFileAttributesW(doneHere.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (::GetTickCount64() >= end) return false;
    ::Sleep(20);
  }
  std::ifstream file{std::filesystem::path(doneHere)};
  int code = -1;
  file >> code;
  file.close();
  ::DeleteFileW(doneHere.c_str());
  // An unreadable file leaves `code` at -1, which counts as a failure.
  return code == 0;
}

bool ClickAt(POINT at) {
  return Xdotool("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
}

POINT CenterOf(const RECT& rect) {
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

std::future<bool> ClickMenuItemOnceShown(HMENU menu, UINT position) {
  return std::async(std::launch::async, [menu, position] {
    RECT item{};
    const ULONGLONG end = ::GetTickCount64() + kPumpLimitMs;
    for (;;) {
      // `#32768` is the system class of pop-up menu windows; an empty item rectangle means the
      // menu is not laid out yet.
      HWND popup = ::FindWindowW(L"#32768", nullptr);
      if (popup != nullptr && ::IsWindowVisible(popup) &&
          ::GetMenuItemRect(nullptr, menu, position, &item) && item.right > item.left) {
        break;
      }
      if (::GetTickCount64() >= end) return false;
      ::Sleep(50);
    }
    return ClickAt(CenterOf(item));
  });
}

}  // namespace kru::test
