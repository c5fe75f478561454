#pragma once
// A window's main menu as a menu bar at the top of its client area: captions with access
// keys, images, submenus and keyboard shortcuts (platform/ui/menu_widgets.h draws the items).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/native_handle.h"

namespace kru {

struct TMenuBarEntry {
  const void* Id = nullptr;  // the caller's name for the entry, for UpdateEntry
  std::int32_t Tag = 0;      // what a click reports
  std::string Caption;       // "&" marks the access key; "-" is a separator
  bool Enabled = true;
  bool Clickable = false;                    // a leaf whose click is reported
  std::shared_ptr<const std::string> Image;  // image file bytes, or null
  // The key that clicks a clickable entry while the window has the focus, spelled as
  // menu shortcuts spell it ("S", "F5", "PageUp", ...); empty for none.
  std::string ShortcutKey;
  bool Ctrl = false, Shift = false, Alt = false;
  // Entries of a submenu; an entry without children looks like any other item.
  std::vector<TMenuBarEntry> Children;
};

class TMenuBar {
 public:
  // `clicked` gets the Tag of a clickable entry a person clicks or reaches by its shortcut.
  TMenuBar(TNativeWindow window, TNativeWidget clientArea,
           std::function<void(std::int32_t tag)> clicked);
  ~TMenuBar();
  TMenuBar(const TMenuBar&) = delete;
  TMenuBar& operator=(const TMenuBar&) = delete;

  // Puts the bar above everything else in the client area; it shows while it has entries.
  void Attach();
  // Replaces every entry.
  void SetEntries(const std::vector<TMenuBarEntry>& entries);
  // Changes one entry in place; false when it would have to turn into or out of a separator
  // (SetEntries again then). An entry that has no item on the bar is left alone.
  bool UpdateEntry(const void* id, const std::string& caption, bool enabled,
                   const std::shared_ptr<const std::string>& image);

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};

}  // namespace kru
