#pragma once
// The window property under which a window's menu bar leaves its shortcuts as an
// accelerator table, for keys that reach the window another way than its thread's keyboard
// (the browser engine's, through TBrowserArea::ActivateWindowShortcut).

namespace kru::win32 {

inline constexpr wchar_t kWindowShortcutsProperty[] = L"KestruneAccelerators";

}  // namespace kru::win32
