/*
 * Builds the Win32 items of a menu from its entries: captions widened and cut to fit, shortcut
 * text after a tab, key names turned into virtual keys, and items appended or changed in place
 * through MENUITEMINFOW. A caption of "-" marks a separator, both when appending and when
 * updating.
 */
#include "platform/win32/ui/menu_items.h"

#include <cstdlib>
#include <string_view>

#include "platform/win32/system/wide_text.h"

namespace kru::win32 {

namespace {

// Longer captions are cut: a menu is no place for more, and measuring megabytes of text
// would stall the window.
constexpr std::size_t kMaxShownCaption = 1000;

}  // namespace

bool IsMenuSeparatorCaption(const std::string& caption) {
  return caption == "-";
}

std::string MenuShortcutText(const std::string& key, bool ctrl, bool shift, bool alt) {
  // No key means no shortcut text, whatever the modifiers; otherwise they come as Ctrl, Shift,
  // Alt, as in "Ctrl+Shift+S".
  if (key.empty()) return {};
  std::string text;
  if (ctrl) text += "Ctrl+";
  if (shift) text += "Shift+";
  if (alt) text += "Alt+";
  return text + key;
}

UINT ShortcutVirtualKey(const std::string& key) {
  if (key.size() == 1) {
    const char c = key[0];
    // Virtual keys of letters and digits equal their uppercase ASCII codes, so "s" and "S" both
    // give 0x53.
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<UINT>(c);
    if (c >= 'a' && c <= 'z') return static_cast<UINT>(c - 'a' + 'A');
    // Other single characters go by the current keyboard layout; the low byte is the key, the
    // shift state in the high byte is dropped, and -1 means no key types it.
    const SHORT scan = ::VkKeyScanW(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return scan == -1 ? 0 : static_cast<UINT>(scan & 0xFF);
  }
  if (key.size() >= 2 && key[0] == 'F' && key[1] >= '0' && key[1] <= '9') {
    // "F12" gives VK_F1 + 11, while "F0" or "F25" give 0; a lone "F" was caught above as a letter.
    const int number = std::atoi(key.c_str() + 1);
    return number >= 1 && number <= 24 ? static_cast<UINT>(VK_F1 + number - 1) : 0;
  }
  static constexpr struct {
    std::string_view Key;
    UINT VirtualKey;
  } kNamed[] = {
      {"Enter", VK_RETURN},      {"Escape", VK_ESCAPE},   {"Space", VK_SPACE},
      {"Tab", VK_TAB},           {"Backspace", VK_BACK},  {"Delete", VK_DELETE},
      {"Insert", VK_INSERT},     {"Home", VK_HOME},       {"End", VK_END},
      {"PageUp", VK_PRIOR},      {"PageDown", VK_NEXT},   {"Up", VK_UP},
      {"Down", VK_DOWN},         {"Left", VK_LEFT},       {"Right", VK_RIGHT},
      {"Plus", VK_OEM_PLUS},     {"Minus", VK_OEM_MINUS}, {"Comma", VK_OEM_COMMA},
      {"Period", VK_OEM_PERIOD}, {"Slash", VK_OEM_2},
  };
  for (const auto& named : kNamed) {
    if (named.Key == key) return named.VirtualKey;
  }
  // 0 means no shortcut.
  return 0;
}

std::wstring MenuItemText(const std::string& caption, const std::string& shortcut) {
  std::wstring text = Widen(caption);
  // A tab would start the shortcut column.
  for (wchar_t& c : text) {
    if (c == L'\t') c = L' ';
  }
  if (text.size() > kMaxShownCaption) {
    std::size_t cut = kMaxShownCaption;
    // A low surrogate at the cut has its high half just before it, so cutting one earlier keeps
    // the pair whole.
    if (IS_LOW_SURROGATE(text[cut])) --cut;
    text.resize(cut);
    text += L'\u2026';
  }
  // Text after a tab is drawn in the menu's shortcut column.
  if (!shortcut.empty()) text += L'\t' + Widen(shortcut);
  return text;
}

void AppendMenuEntry(HMENU menu, const std::string& caption, const std::string& shortcut,
                     bool enabled, UINT id, HMENU submenu, HBITMAP image) {
  MENUITEMINFOW item{};
  item.cbSize = sizeof item;
  // Declared outside the branch so dwTypeData still points at live text when InsertMenuItemW reads
  // it.
  std::wstring text;
  if (IsMenuSeparatorCaption(caption)) {
    item.fMask = MIIM_FTYPE;
    item.fType = MFT_SEPARATOR;
    // A separator has no submenu.
    if (submenu != nullptr) ::DestroyMenu(submenu);
  } else {
    text = MenuItemText(caption, shortcut);
    item.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | (submenu != nullptr ? MIIM_SUBMENU : 0);
    item.dwTypeData = text.data();
    item.wID = id;
    item.fState = enabled ? MFS_ENABLED : MFS_DISABLED;
    item.hSubMenu = submenu;
    if (image != nullptr) {
      item.fMask |= MIIM_BITMAP;
      item.hbmpItem = image;
    }
  }
  ::InsertMenuItemW(menu, static_cast<UINT>(::GetMenuItemCount(menu)), TRUE, &item);
}

bool UpdateMenuEntry(HMENU menu, UINT position, const std::string& caption,
                     const std::string& shortcut, bool enabled, HBITMAP image) {
  MENUITEMINFOW current{};
  current.cbSize = sizeof current;
  current.fMask = MIIM_FTYPE;
  // No item at that position leaves nothing to update and counts as done.
  if (!::GetMenuItemInfoW(menu, position, TRUE, &current)) return true;
  const bool separator = (current.fType & MFT_SEPARATOR) != 0;
  // An update cannot turn an item into a separator or back, so that case returns false.
  if (separator != IsMenuSeparatorCaption(caption)) return false;
  MENUITEMINFOW item{};
  item.cbSize = sizeof item;
  item.fMask = MIIM_STATE;
  item.fState = enabled ? MFS_ENABLED : MFS_DISABLED;
  std::wstring text;
  if (!separator) {
    text = MenuItemText(caption, shortcut);
    item.fMask |= MIIM_STRING;
    item.dwTypeData = text.data();
    // A null image leaves the item's bitmap as it was.
    if (image != nullptr) {
      item.fMask |= MIIM_BITMAP;
      item.hbmpItem = image;
    }
  }
  ::SetMenuItemInfoW(menu, position, TRUE, &item);
  return true;
}

}  // namespace kru::win32
