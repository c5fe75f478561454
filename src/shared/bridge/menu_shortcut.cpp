/*
 * Turns text such as "Ctrl+Shift+N" into a TMenuShortcut with modifier flags and one key name, and
 * writes it back. Parsing splits the text at "+", reads every part but the last as a modifier, and
 * maps the last part through KeyOf. All name matching ignores ASCII case. Writing always puts the
 * modifiers in the order Ctrl, Shift, Alt.
 */
#include "shared/bridge/menu_shortcut.h"

#include <array>
#include <vector>

namespace kru {

namespace {

struct TKeyName {
  std::string_view Written;
  std::string_view Key;
};

// Lookups compare against lowercased text, so every Written entry must be lowercase. Several
// spellings share one Key, for example "del" and "delete".
constexpr std::array kNamedKeys{
    TKeyName{"enter", "Enter"},
    TKeyName{"return", "Enter"},
    TKeyName{"escape", "Escape"},
    TKeyName{"esc", "Escape"},
    TKeyName{"space", "Space"},
    TKeyName{"tab", "Tab"},
    TKeyName{"backspace", "Backspace"},
    TKeyName{"delete", "Delete"},
    TKeyName{"del", "Delete"},
    TKeyName{"insert", "Insert"},
    TKeyName{"ins", "Insert"},
    TKeyName{"home", "Home"},
    TKeyName{"end", "End"},
    TKeyName{"pageup", "PageUp"},
    TKeyName{"pgup", "PageUp"},
    TKeyName{"pagedown", "PageDown"},
    TKeyName{"pgdn", "PageDown"},
    TKeyName{"up", "Up"},
    TKeyName{"down", "Down"},
    TKeyName{"left", "Left"},
    TKeyName{"right", "Right"},
    TKeyName{"plus", "Plus"},
    TKeyName{"+", "Plus"},
    TKeyName{"minus", "Minus"},
    TKeyName{"-", "Minus"},
    TKeyName{"comma", "Comma"},
    TKeyName{",", "Comma"},
    TKeyName{"period", "Period"},
    TKeyName{".", "Period"},
    TKeyName{"slash", "Slash"},
    TKeyName{"/", "Slash"},
};

// Only ASCII A to Z are changed; every other byte passes through unchanged.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The key's one spelling, or empty for no key we know.
std::string KeyOf(std::string_view written) {
  const std::string name = Lower(written);
  // A single letter or digit becomes its uppercase form: "s" gives "S" and "5" gives "5".
  if (name.size() == 1 &&
      ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9'))) {
    return std::string(1, static_cast<char>(name[0] >= 'a' ? name[0] - 'a' + 'A' : name[0]));
  }
  // "f5" gives F5, "f12" gives F12, while "f25" and "f1x" give nothing. "f0" fails this test and
  // the table lookup, so it gives nothing too.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' && name[1] >= '1' && name[1] <= '9') {
    int number = name[1] - '0';
    if (name.size() == 3) {
      if (name[2] < '0' || name[2] > '9') return {};
      number = number * 10 + (name[2] - '0');
    }
    if (number <= 24) return "F" + std::to_string(number);
    return {};
  }
  for (const TKeyName& key : kNamedKeys) {
    if (key.Written == name) return std::string(key.Key);
  }
  return {};
}

bool IsFunctionKey(const std::string& key) {
  // The key here has already been through KeyOf, so a plain "F" (one character) is never mistaken
  // for a function key.
  return key.size() >= 2 && key[0] == 'F' && key[1] >= '1' && key[1] <= '9';
}

}  // namespace

std::optional<TMenuShortcut> ParseMenuShortcut(std::string_view text) {
  // Empty text and text longer than 64 characters are rejected before splitting.
  if (text.empty() || text.size() > 64) return std::nullopt;
  // Parts between "+"; a "+" right after a "+" (or alone) is the key itself: "Ctrl++".
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Traces: "Ctrl++" splits into "Ctrl" and "+". "+" alone gives just "+". "Ctrl+" is rejected
  // once the separator is found to be last. "Ctrl++S" yields "+" as a modifier, which the loop
  // below rejects.
  while (start <= text.size()) {
    std::size_t end = text.find('+', start);
    if (end == start) end = start + 1;  // "+" as the key
    if (end == std::string_view::npos || end > text.size()) end = text.size();
    parts.push_back(text.substr(start, end - start));
    if (end == text.size()) break;
    start = end + 1;
    if (start == text.size()) return std::nullopt;  // ends in a lone separator
  }
  TMenuShortcut shortcut;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string modifier = Lower(parts[i]);
    bool* flag = nullptr;
    if (modifier == "ctrl" || modifier == "control") flag = &shortcut.Ctrl;
    if (modifier == "shift") flag = &shortcut.Shift;
    if (modifier == "alt") flag = &shortcut.Alt;
    // An unknown word or a repeated modifier fails the shortcut, so "Ctrl+Ctrl+S" is rejected.
    if (flag == nullptr || *flag) return std::nullopt;
    *flag = true;
  }
  shortcut.Key = KeyOf(parts.back());
  if (shortcut.Key.empty()) return std::nullopt;
  // Without Ctrl or Alt only F1 to F24 are allowed: "Shift+F5" passes, while "Shift+A" and "A" are
  // rejected.
  if (!shortcut.Ctrl && !shortcut.Alt && !IsFunctionKey(shortcut.Key)) return std::nullopt;
  return shortcut;
}

std::string MenuShortcutText(const TMenuShortcut& shortcut) {
  std::string text;
  // The fixed order normalises the text, so "shift+ctrl+n" is written back as "Ctrl+Shift+N".
  if (shortcut.Ctrl) text += "Ctrl+";
  if (shortcut.Shift) text += "Shift+";
  if (shortcut.Alt) text += "Alt+";
  return text + shortcut.Key;
}

}  // namespace kru
