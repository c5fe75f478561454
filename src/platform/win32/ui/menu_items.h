#pragma once
// Win32 menu items for the menu bar and the tray menu. Captions follow the system's own
// convention: "&" marks the access key and "&&" is a literal ampersand; "-" is a separator
// line; a keyboard shortcut shows after a tab, right-aligned by the menu.

#include <windows.h>

#include <string>

namespace kru::win32 {

bool IsMenuSeparatorCaption(const std::string& caption);
// "Ctrl+Shift+Alt+S" for a shortcut key spelled as the entries spell it; empty without a key.
std::string MenuShortcutText(const std::string& key, bool ctrl, bool shift, bool alt);
// The virtual key of a shortcut key spelled as the entries spell it ("S", "5", "F5",
// "PageUp"...); 0 when no key has that name.
UINT ShortcutVirtualKey(const std::string& key);
// The text of an item: the caption (tabs as spaces, cut to what a menu can show), then a tab
// and the shortcut when there is one.
std::wstring MenuItemText(const std::string& caption, const std::string& shortcut);

// Appends an item to `menu`: a separator for "-", else an item with that command id, with
// `submenu` (owned by `menu` from then on) when given, and `image` (kept by the caller while
// the menu lives) when given.
void AppendMenuEntry(HMENU menu, const std::string& caption, const std::string& shortcut,
                     bool enabled, UINT id, HMENU submenu, HBITMAP image);
// Changes the text and the enabled state of the item at `position`, and its image when one is
// given; false when it would have to turn into or out of a separator.
bool UpdateMenuEntry(HMENU menu, UINT position, const std::string& caption,
                     const std::string& shortcut, bool enabled, HBITMAP image);

}  // namespace kru::win32
