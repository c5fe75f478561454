#pragma once
// The styles the runtime carries: for each, the colours of its palette, from which its
// style sheet is made. The names are what projects and pages use; the colours are ours.

#include <span>
#include <string>
#include <string_view>

namespace kru {

struct TStylePalette {
  const char* Name;
  bool Dark;
  // Colours as "#rrggbb".
  const char* Window;         // window and dialog backgrounds
  const char* Text;           // text on them
  const char* Control;        // buttons, entries, lists
  const char* Title;          // the title bar
  const char* TitleText;      // its caption and buttons
  const char* Accent;         // hover, focus and the default button
  const char* Selection;      // selected text and rows
  const char* SelectionText;  // text on the selection
  const char* Border;         // frames and separators
};

// Every carried style, in no particular order. "Windows" (the system look) is not one.
std::span<const TStylePalette> StylePalettes();

// The carried style named `name`, compared without regard to letter case; nullptr for none.
const TStylePalette* FindStylePalette(std::string_view name);

// The style sheet of a palette over the toolkit's own theme. Menus take the style only when
// `styleMenus` is set; otherwise they keep the system look.
std::string StyleSheet(const TStylePalette& palette, bool styleMenus);

}  // namespace kru
