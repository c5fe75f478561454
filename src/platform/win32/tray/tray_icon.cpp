#include "platform/tray/tray_icon.h"

#include "platform/win32/system/notify_icon.h"
#include "platform/win32/system/window_icon_handle.h"
#include "platform/win32/ui/menu_images.h"
#include "platform/win32/ui/menu_items.h"
#include "platform/win32/ui/win32_handles.h"

namespace kru {

// The notification area of Windows stands where the classic tray stands on X11: FXEmbed holds
// the icon there. No StatusNotifierWatcher runs, so FItem stays empty.
class TStatusNotifierItem {};
class TXEmbedTrayIcon : public win32::TNotifyIcon {
 public:
  win32::TMenuImages Images;
};

namespace {

// WM_COMMAND and TrackPopupMenu carry 16 bits of command id; clickable items beyond that many
// stay silent.
constexpr std::size_t kMaxCommands = 0xFFFF;

// Command id n stands for tags[n - 1].
void AddEntries(HMENU menu, const std::vector<TTrayMenuEntry>& entries,
                std::vector<std::int32_t>& tags, win32::TMenuImages& images) {
  for (const TTrayMenuEntry& entry : entries) {
    HMENU submenu = nullptr;
    if (!entry.Children.empty() && !win32::IsMenuSeparatorCaption(entry.Caption)) {
      submenu = ::CreatePopupMenu();
      AddEntries(submenu, entry.Children, tags, images);
    }
    UINT id = 0;
    if (entry.Clickable && submenu == nullptr && tags.size() < kMaxCommands) {
      tags.push_back(entry.Tag);
      id = static_cast<UINT>(tags.size());
    }
    win32::AppendMenuEntry(
        menu, entry.Caption, std::string(), entry.Enabled, id, submenu,
        images.Bitmap(entry.Image, win32::MenuImagePixels(nullptr), !entry.Enabled));
  }
}

// The menu at the pointer; the chosen item's tag, or false when none was chosen or the icon
// went away while the menu was open.
bool ChooseFromMenu(HWND iconWindow, const std::vector<TTrayMenuEntry>& entries,
                    win32::TMenuImages& images, std::int32_t& tag) {
  std::vector<std::int32_t> tags;
  HMENU menu = ::CreatePopupMenu();
  AddEntries(menu, entries, tags, images);
  POINT at{};
  ::GetCursorPos(&at);
  // Without the foreground the menu would not close when the person clicks elsewhere.
  ::SetForegroundWindow(iconWindow);
  const auto chosen = static_cast<UINT>(::TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, iconWindow, nullptr));
  ::DestroyMenu(menu);
  if (!::IsWindow(iconWindow)) return false;
  ::PostMessageW(iconWindow, WM_NULL, 0, 0);
  if (chosen == 0 || chosen > tags.size()) return false;
  tag = tags[chosen - 1];
  return true;
}

}  // namespace

TTrayIcon::TTrayIcon(TNativeWindow iconWindow, std::function<std::string()> title)
    : FIconWindow(iconWindow), FTitle(std::move(title)) {}

TTrayIcon::~TTrayIcon() = default;

bool TTrayIcon::Reachable() const {
  return FVisible && FXEmbed != nullptr && FXEmbed->Shown();
}

void TTrayIcon::SetVisible(bool visible) {
  if (visible == FVisible) return;
  FVisible = visible;
  if (!visible) {
    FXEmbed.reset();
    return;
  }
  FXEmbed = std::make_unique<TXEmbedTrayIcon>();
  FXEmbed->OnLeftClick = [this] {
    if (const std::function<void()> run = OnClick) run();
  };
  FXEmbed->OnRightClick = [this] {
    if (FMenu.empty()) return;
    std::int32_t tag = 0;
    // While the menu is open the icon may be hidden or this object destroyed: the window
    // then is gone and nothing here is touched.
    if (!ChooseFromMenu(FXEmbed->Window(), FMenu, FXEmbed->Images, tag)) return;
    if (const std::function<void(std::int32_t)> run = OnMenuItemClick) run(tag);
  };
  FXEmbed->Show(win32::WindowIconHandle(HwndOf(FIconWindow)), FTitle ? FTitle() : std::string());
}

void TTrayIcon::SetMenu(std::vector<TTrayMenuEntry> entries) {
  FMenu = std::move(entries);
}

}  // namespace kru
