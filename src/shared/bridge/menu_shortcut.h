#pragma once
// A menu item's keyboard shortcut as the page writes it: modifiers and one key joined by "+",
// such as "Ctrl+S", "Ctrl+Shift+N", "Alt+F4" or "F5".

#include <optional>
#include <string>
#include <string_view>

namespace kru {

struct TMenuShortcut {
  bool Ctrl = false;
  bool Shift = false;
  bool Alt = false;
  // The key in one spelling whatever the page wrote: "A".."Z", "0".."9", "F1".."F24", or one
  // of Enter, Escape, Space, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown, Up,
  // Down, Left, Right, Plus, Minus, Comma, Period, Slash.
  std::string Key;

  bool operator==(const TMenuShortcut&) const = default;
};

// Names and modifiers compare without regard to case ("ctrl+s" is "Ctrl+S"); "Control" is
// "Ctrl", "Esc" "Escape", "Del" "Delete", "Ins" "Insert", "PgUp"/"PgDn" the page keys, "Return"
// "Enter". A shortcut that would take a key from typing is refused: without Ctrl or Alt only
// the function keys are taken. Nothing for text that is not a shortcut.
std::optional<TMenuShortcut> ParseMenuShortcut(std::string_view text);

// The shortcut as it is written back: "Ctrl+Shift+N".
std::string MenuShortcutText(const TMenuShortcut& shortcut);

}  // namespace kru
