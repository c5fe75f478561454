// TPasswordEntry on Win32: a masked EDIT control on the client area; every key released in it
// hands its text to the owner (Enter too).
#include "platform/ui/password_entry.h"

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>

#include "platform/win32/system/wide_text.h"
#include "platform/win32/ui/box_layout.h"
#include "platform/win32/ui/win32_handles.h"

namespace kru {

namespace {

constexpr UINT_PTR kKeyUpSubclass = 0x4B50;
constexpr WCHAR kMaskCharacter = L'*';

std::string TextOf(HWND edit) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
  return win32::Narrow(text);
}

LRESULT CALLBACK EntryProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                           DWORD_PTR data) {
  switch (message) {
    case WM_GETDLGCODE:
      // Enter stays in the entry rather than going to a dialog's default button.
      return ::DefSubclassProc(edit, message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_CHAR:
      if (wParam == VK_RETURN) return 0;  // no beep: the key is handled on its release
      break;
    case WM_KEYUP: {
      const LRESULT result = ::DefSubclassProc(edit, message, wParam, lParam);
      auto* keyUp = reinterpret_cast<std::function<void(const std::string&)>*>(data);
      if (*keyUp) (*keyUp)(TextOf(edit));
      return result;
    }
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(edit, EntryProc, id);
      break;
    default:
      break;
  }
  return ::DefSubclassProc(edit, message, wParam, lParam);
}

}  // namespace

TPasswordEntry::TPasswordEntry(TNativeWidget clientArea, int left, int top, int width, int height,
                               std::function<void(const std::string&)> keyUp)
    : FEntry(nullptr), FKeyUp(std::move(keyUp)) {
  HWND edit = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL,
                                left, top, width, height, HwndOf(clientArea), nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
  FEntry = NativeWidgetOf(edit);
  ::SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)),
                 FALSE);
  ::SendMessageW(edit, EM_SETPASSWORDCHAR, kMaskCharacter, 0);
  ::SetWindowSubclass(edit, EntryProc, kKeyUpSubclass, reinterpret_cast<DWORD_PTR>(&FKeyUp));
  // The form gives the entry the focus when it is activated.
  RememberFocus(edit);
  if (::GetActiveWindow() == ::GetAncestor(edit, GA_ROOT)) ::SetFocus(edit);
}

TPasswordEntry::~TPasswordEntry() {
  HWND edit = HwndOf(FEntry);
  if (!::IsWindow(edit)) return;
  ::RemoveWindowSubclass(edit, EntryProc, kKeyUpSubclass);
  ::DestroyWindow(edit);
}

std::string TPasswordEntry::Text() const {
  return TextOf(HwndOf(FEntry));
}

}  // namespace kru
