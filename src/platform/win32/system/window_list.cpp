#include "platform/system/window_list.h"

#include <windows.h>

#include "platform/win32/system/wide_text.h"

// The windows a person can switch to: the visible top-level windows that no other window
// owns, in the order EnumWindows gives them (top first).
namespace kru {

namespace {

BOOL CALLBACK AddTitle(HWND window, LPARAM list) {
  if (!::IsWindowVisible(window) || ::GetWindow(window, GW_OWNER) != nullptr) return TRUE;
  std::wstring title(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  title.resize(static_cast<std::size_t>(
      ::GetWindowTextW(window, title.data(), static_cast<int>(title.size()))));
  reinterpret_cast<std::vector<std::string>*>(list)->push_back(win32::Narrow(title));
  return TRUE;
}

}  // namespace

std::vector<std::string> ClientWindowTitles() {
  std::vector<std::string> titles;
  ::EnumWindows(AddTitle, reinterpret_cast<LPARAM>(&titles));
  return titles;
}

}  // namespace kru
