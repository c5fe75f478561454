/*
 * Holds the table of carried palettes and turns a palette into a GTK CSS sheet. Each row of
 * kPalettes fills TStylePalette's fields in declaration order: the name, the dark flag, then nine
 * "#rrggbb" colours from window to border. StyleSheet copies the template once for each kRoots
 * entry and puts that node in place of @root@. Fill then swaps each colour placeholder for the
 * palette's value, and the menu sheet is added on request. StylePalettes and FindStylePalette hand
 * out the same static rows, so their pointers and span stay valid for the whole run.
 */
#include "shared/styles/style_palettes.h"

#include "platform/system/unicode_text.h"
#include "shared/strings/text_utils.h"

namespace kru {

namespace {

// clang-format off
constexpr TStylePalette kPalettes[] = {
//  name                   dark   window     text       control    title      title text accent     selection  sel. text  border
  {"Amakrits",             true,  "#2b2622", "#e8dccb", "#3a332d", "#1d1916", "#f0a040", "#e07b22", "#c8641a", "#ffffff", "#51463c"},
  {"Amethyst Kamri",       false, "#ece6f2", "#2a2035", "#f7f3fa", "#6b4b8a", "#ffffff", "#8a5fb3", "#8a5fb3", "#ffffff", "#b9a8cc"},
  {"Aqua Graphite",        true,  "#2e3338", "#dfe6ea", "#3b4248", "#23282c", "#7fd6e0", "#2fb5c4", "#2a8f9c", "#ffffff", "#4d565e"},
  {"Aqua Light Slate",     false, "#e4eaee", "#1f2b33", "#f4f7f9", "#4f6b7a", "#ffffff", "#2aa6b8", "#2aa6b8", "#ffffff", "#a9b9c3"},
  {"Auric",                true,  "#262422", "#efe6d2", "#35322e", "#1a1816", "#e3b341", "#d4a017", "#b8890f", "#1a1816", "#4a4540"},
  {"Carbon",               true,  "#1f1f1f", "#d6d6d6", "#2c2c2c", "#141414", "#e0e0e0", "#5a9bd5", "#3d6fa3", "#ffffff", "#3a3a3a"},
  {"Charcoal Dark Slate",  true,  "#2f3437", "#d9dee1", "#3c4246", "#24282a", "#c9d3d8", "#6f8fa3", "#56788c", "#ffffff", "#4b5256"},
  {"Cobalt XEMedia",       true,  "#1c2a44", "#dde6f5", "#263a5c", "#13203a", "#8fb8ff", "#3d7be0", "#2f63b8", "#ffffff", "#34507c"},
  {"Cyan Dusk",            true,  "#213038", "#d8eef2", "#2b3e48", "#18242b", "#6fe3f0", "#21b8cc", "#1b8fa0", "#ffffff", "#3a5260"},
  {"Cyan Night",           true,  "#121d24", "#cde9ee", "#1b2a33", "#0b1318", "#48d8ea", "#14a9bd", "#0f7f8f", "#ffffff", "#27404d"},
  {"Emerald Light Slate",  false, "#e3ebe8", "#1d2b26", "#f3f7f5", "#3f6e5f", "#ffffff", "#2e9e74", "#2e9e74", "#ffffff", "#a6bdb4"},
  {"Glossy",               true,  "#202225", "#e6e6e6", "#34373c", "#0e0f11", "#ffffff", "#4a90d9", "#3a78bd", "#ffffff", "#45484e"},
  {"Glow",                 true,  "#1b1d23", "#dfe3ec", "#262a33", "#111318", "#62c5ff", "#2fa8ff", "#1f7fc4", "#ffffff", "#363c48"},
  {"Golden Graphite",      true,  "#33312e", "#ece4d4", "#403d39", "#262421", "#f0c060", "#d9a62e", "#b48a25", "#1e1c1a", "#54504a"},
  {"Iceberg Classico",     false, "#e8f1f7", "#1c2a36", "#f6fafc", "#8cb6d6", "#0f2233", "#3b8ccc", "#3b8ccc", "#ffffff", "#b3cde0"},
  {"Lavender Classico",    false, "#eeeaf5", "#2c2638", "#f8f6fb", "#b3a3d6", "#241c36", "#7c64b8", "#7c64b8", "#ffffff", "#c7bddf"},
  {"Light",                false, "#f5f5f5", "#1e1e1e", "#ffffff", "#e4e4e4", "#1e1e1e", "#0a64c8", "#0a64c8", "#ffffff", "#c4c4c4"},
  {"Luna",                 false, "#ece9d8", "#000000", "#f7f6ef", "#1f5fd6", "#ffffff", "#316ac5", "#316ac5", "#ffffff", "#8b9bb8"},
  {"Metropolis UI Black",  true,  "#111111", "#f0f0f0", "#222222", "#000000", "#ffffff", "#1ba1e2", "#1ba1e2", "#ffffff", "#333333"},
  {"Metropolis UI Blue",   true,  "#10305a", "#eef4fb", "#1a4378", "#0a2446", "#ffffff", "#2e8ae6", "#2e8ae6", "#ffffff", "#2b5a93"},
  {"Metropolis UI Dark",   true,  "#2b2b2b", "#eeeeee", "#3a3a3a", "#1f1f1f", "#ffffff", "#f09609", "#c97c06", "#ffffff", "#4a4a4a"},
  {"Metropolis UI Green",  true,  "#0f3d2a", "#e9f6ef", "#175538", "#0a2c1e", "#ffffff", "#33b36b", "#279157", "#ffffff", "#23704a"},
  {"Obsidian",             true,  "#272b30", "#cfd6dd", "#343a40", "#1b1e22", "#e6eaee", "#8a63d2", "#6f4db8", "#ffffff", "#41474e"},
  {"Onyx Blue",            true,  "#1f2330", "#d7dcea", "#2a3042", "#161924", "#7fa5ff", "#3f6fe0", "#3459b5", "#ffffff", "#383f56"},
  {"Ruby Graphite",        true,  "#2f2c2d", "#eadfe1", "#3d393a", "#232021", "#ff6b7d", "#d2283f", "#a81f33", "#ffffff", "#524b4d"},
  {"Sapphire Kamri",       false, "#e6ebf5", "#1a2236", "#f5f7fb", "#1f4fa8", "#ffffff", "#2a62c9", "#2a62c9", "#ffffff", "#a9b6d3"},
  {"Silver",               false, "#e2e4e7", "#1d1f22", "#f1f2f4", "#b9bec6", "#1d1f22", "#5b7fa8", "#5b7fa8", "#ffffff", "#a3a8b0"},
  {"Sky",                  false, "#eaf5fc", "#12324a", "#ffffff", "#4aa8e8", "#ffffff", "#1e90e0", "#1e90e0", "#ffffff", "#a9d2ee"},
  {"Slate Classico",       false, "#dfe3e6", "#20262b", "#eef1f3", "#708090", "#ffffff", "#4f6f8f", "#4f6f8f", "#ffffff", "#a0aab3"},
  {"Smokey Quartz Kamri",  false, "#e9e5e1", "#2b2622", "#f5f2ef", "#6e625a", "#ffffff", "#8d7b6e", "#8d7b6e", "#ffffff", "#bdb3aa"},
  {"Tablet Dark",          true,  "#202020", "#f2f2f2", "#2d2d2d", "#181818", "#f2f2f2", "#0f87d7", "#0f87d7", "#ffffff", "#3c3c3c"},
  {"Tablet Light",         false, "#fafafa", "#202020", "#ffffff", "#ececec", "#202020", "#0f87d7", "#0f87d7", "#ffffff", "#d0d0d0"},
  {"Turquoise Gray",       false, "#e3e7e8", "#1f2a2c", "#f2f5f5", "#5d6b6e", "#e9fbfa", "#1fb5a8", "#1fb5a8", "#ffffff", "#a7b3b5"},
  {"Windows10",            false, "#f0f0f0", "#000000", "#fdfdfd", "#ffffff", "#000000", "#0078d7", "#0078d7", "#ffffff", "#adadad"},
  {"Windows10 Blue",       false, "#dde8f6", "#0b1e33", "#f4f8fd", "#0063b1", "#ffffff", "#0078d7", "#0078d7", "#ffffff", "#8fb2d9"},
  {"Windows10 Dark",       true,  "#202020", "#ffffff", "#333333", "#1a1a1a", "#ffffff", "#0078d7", "#0078d7", "#ffffff", "#454545"},
  {"Windows10 Green",      false, "#e2f0e4", "#0d2611", "#f4faf5", "#107c10", "#ffffff", "#10893e", "#10893e", "#ffffff", "#94c49c"},
  {"Windows10 Purple",     false, "#ebe3f3", "#22102f", "#f7f2fb", "#5c2d91", "#ffffff", "#744da9", "#744da9", "#ffffff", "#b59cd4"},
  {"Windows10 SlateGray",  false, "#d9dee3", "#1b2127", "#eceff2", "#4c5966", "#ffffff", "#5e7387", "#5e7387", "#ffffff", "#98a4b0"},
};
// clang-format on

// The sheet with @name@ placeholders for the colours and @root@ for the top-level window.
// Every rule stays inside windows that are not pop-ups, so that menus (pop-up windows of
// their own) keep the system look unless asked otherwise. The menu bar is part of the
// window and takes its colours: its captions inherit the window's text colour, and over
// the system's light bar those of a dark style would not be readable.
constexpr char kSheet[] = R"css(
@root@, @root@.background, @root@ .dialog-action-area,
@root@ .dialog-action-box, @root@ box.dialog-vbox {
  background-color: @window@; color: @text@; }
@root@ decoration { box-shadow: 0 0 0 1px @border@; border-radius: 0; }
@root@.solid-csd { box-shadow: inset 0 0 0 4px @title@; }
@root@ headerbar, @root@ .titlebar {
  background-image: none; background-color: @title@; color: @titletext@;
  border-color: @border@; border-radius: 0; box-shadow: none; text-shadow: none; }
@root@ headerbar label, @root@ headerbar .title,
@root@ headerbar .subtitle, @root@ .titlebar label {
  color: @titletext@; text-shadow: none; }
@root@ headerbar button, @root@ .titlebar button {
  background-image: none; background-color: transparent; border-color: transparent;
  box-shadow: none; color: @titletext@; -gtk-icon-shadow: none; }
@root@ headerbar button:hover, @root@ .titlebar button:hover {
  background-color: alpha(@titletext@, 0.2); }
@root@ button {
  background-image: none; background-color: @control@; color: @text@; border-color: @border@;
  box-shadow: none; text-shadow: none; -gtk-icon-shadow: none; }
@root@ button label { color: @text@; }
@root@ button:hover { background-color: mix(@control@, @accent@, 0.2); border-color: @accent@; }
@root@ button:active, @root@ button:checked {
  background-color: mix(@control@, @accent@, 0.4); }
@root@ button:focus, @root@ button.default { border-color: @accent@; }
@root@ button:disabled, @root@ label:disabled { color: mix(@text@, @window@, 0.5); }
@root@ entry, @root@ .view, @root@ textview text,
@root@ treeview, @root@ list, @root@ row {
  background-image: none; background-color: @control@; color: @text@; border-color: @border@;
  box-shadow: none; }
@root@ entry:focus { border-color: @accent@; }
@root@ *:selected, @root@ selection, @root@ row:selected {
  background-color: @selection@; color: @selectiontext@; }
@root@ separator { background-color: @border@; }
@root@ scrollbar { background-color: @window@; border-color: @border@; }
@root@ scrollbar slider { background-color: mix(@text@, @window@, 0.55); }
@root@ progressbar progress, @root@ scale highlight { background-color: @accent@; }
@root@ .kru-sample-frame { border: 1px solid @border@; }
@root@ menubar {
  background-image: none; background-color: @window@; color: @text@;
  border-color: @border@; box-shadow: inset 0 -1px @border@; }
@root@ menubar > menuitem, @root@ menubar > menuitem label { color: @text@; }
@root@ menubar > menuitem:hover {
  background-color: @selection@; box-shadow: none; color: @selectiontext@; }
@root@ menubar > menuitem:hover label { color: @selectiontext@; }
@root@ menubar > menuitem:disabled label { color: mix(@text@, @window@, 0.5); }
)css";

// Unlike kSheet, these selectors carry no root, so they reach menus in pop-up windows, which
// kSheet's window:not(.popup) root leaves out. The sheet holds only colour placeholders, so Fill
// alone completes it.
constexpr char kMenuSheet[] = R"css(
window.popup menu, window.popup .menu, menubar {
  background-color: @control@; color: @text@; border-color: @border@; }
window.popup menu menuitem, menubar menuitem { color: @text@; }
window.popup menu menuitem:hover, menubar menuitem:hover {
  background-color: @selection@; color: @selectiontext@; }
)css";

// Works on its own copy of sheet, replaces every colour placeholder with the palette's colour, and
// returns the edited copy.
std::string Fill(std::string sheet, const TStylePalette& p) {
  // Each key is closed by @ on both sides, so no key occurs inside another ("@title@" does not
  // match within "@titletext@"), and the order of the entries does not change the result.
  const struct {
    const char* Key;
    const char* Value;
  } values[] = {
      {"@window@", p.Window},
      {"@text@", p.Text},
      {"@control@", p.Control},
      {"@titletext@", p.TitleText},
      {"@title@", p.Title},
      {"@accent@", p.Accent},
      {"@selectiontext@", p.SelectionText},
      {"@selection@", p.Selection},
      {"@border@", p.Border},
  };
  for (const auto& v : values) {
    const std::string key = v.Key;
    // The search resumes where the replacement starts. This ends because a "#rrggbb" value holds
    // no @ and so never contains its key. A key absent from the sheet costs one failed find.
    for (std::size_t at = sheet.find(key); at != std::string::npos; at = sheet.find(key, at))
      sheet.replace(at, key.size(), v.Value);
  }
  return sheet;
}

}  // namespace

// The span covers every row of the static table in table order.
std::span<const TStylePalette> StylePalettes() {
  return kPalettes;
}

// Text that is not valid UTF-8 matches no style and is rejected before folding; NextUtf8 answers
// false at the first malformed byte.
const TStylePalette* FindStylePalette(std::string_view name) {
  for (std::size_t pos = 0; pos < name.size();) {
    char32_t c = 0;
    if (!NextUtf8(name, pos, c)) return nullptr;
  }
  // Each palette name is folded anew on every call. The first row equal to the folded request
  // wins, and a miss costs a pass over the whole table.
  const std::string wanted = Utf8CaseFold(name);
  for (const TStylePalette& palette : kPalettes)
    if (Utf8CaseFold(palette.Name) == wanted) return &palette;
  return nullptr;
}

// The toolkit names the top-level node of dialogs and message dialogs apart from windows.
constexpr const char* kRoots[] = {"window:not(.popup)", "dialog", "messagedialog"};

// Builds one copy of kSheet per kRoots entry. For example, "@root@ button" becomes
// "window:not(.popup) button", then "dialog button", then "messagedialog button". Each copy gets
// the same palette colours, so all three kinds of top-level node share the rules.
std::string StyleSheet(const TStylePalette& palette, bool styleMenus) {
  std::string sheet;
  for (const char* root : kRoots) {
    std::string part = kSheet;
    const std::string key = "@root@";
    // No root contains "@root@", so resuming the search at the start of the replacement always
    // moves on and ends.
    for (std::size_t at = part.find(key); at != std::string::npos; at = part.find(key, at))
      part.replace(at, key.size(), root);
    // Each copy is filled separately; the result is the three filled copies back to back.
    sheet += Fill(part, palette);
  }
  // The menu rules come last, after the window rules; with styleMenus false they are left out
  // entirely.
  if (styleMenus) sheet += Fill(kMenuSheet, palette);
  return sheet;
}

}  // namespace kru
