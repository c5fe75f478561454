#include "platform/ui/menu_bar.h"

#include <windows.h>
// Needs windows.h first.
#include <commctrl.h>

#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/win32/ui/menu_images.h"
#include "platform/win32/ui/menu_items.h"
#include "platform/win32/ui/win32_handles.h"
#include "platform/win32/ui/window_shortcuts.h"

// The window's own menu bar (SetMenu), above the client area. Its clicks arrive as WM_COMMAND
// at the window, whose procedure belongs to the form: the bar listens through a subclass of
// the window and takes only the commands of its own items. The message loop is not the bar's
// either: its shortcuts are found by a keyboard hook of the thread, which turns them into the
// commands an accelerator table would send.
namespace kru {

namespace {

// No screen is wide enough for more items on the bar.
constexpr std::size_t kMaxBarItems = 200;
// WM_COMMAND carries 16 bits of command id; clickable items beyond that many stay silent.
constexpr UINT kFirstCommand = 1;
constexpr UINT kLastCommand = 0xFFFF;

}  // namespace

struct TMenuBar::TState {
  struct TItem {
    HMENU Menu;
    UINT Position;
    std::string Shortcut;
    std::shared_ptr<const std::string> Image;
  };

  struct TKeys {
    UINT VirtualKey;
    bool Ctrl, Shift, Alt;
    bool operator==(const TKeys&) const = default;
  };

  TState(HWND window, std::function<void(std::int32_t)> clicked)
      : Window(window), Clicked(std::move(clicked)), Menu(::CreateMenu()) {
    ::SetWindowSubclass(Window, &TState::WindowMessage, reinterpret_cast<UINT_PTR>(this),
                        reinterpret_cast<DWORD_PTR>(this));
    if (Bars().empty()) {
      KeyboardHook() =
          ::SetWindowsHookExW(WH_KEYBOARD, &TState::KeyPressed, nullptr, ::GetCurrentThreadId());
    }
    Bars().push_back(this);
  }

  ~TState() {
    WithdrawShortcuts();
    std::erase(Bars(), this);
    if (Bars().empty() && KeyboardHook() != nullptr) {
      ::UnhookWindowsHookEx(KeyboardHook());
      KeyboardHook() = nullptr;
    }
    if (Window != nullptr) {
      ::RemoveWindowSubclass(Window, &TState::WindowMessage, reinterpret_cast<UINT_PTR>(this));
      if (::GetMenu(Window) == Menu) ::SetMenu(Window, nullptr);
    }
    if (Menu != nullptr) ::DestroyMenu(Menu);
  }

  void Add(HMENU menu, const TMenuBarEntry& entry) {
    const UINT position = static_cast<UINT>(::GetMenuItemCount(menu));
    HMENU submenu = nullptr;
    if (!entry.Children.empty() && !win32::IsMenuSeparatorCaption(entry.Caption)) {
      submenu = ::CreatePopupMenu();
      for (const TMenuBarEntry& child : entry.Children) Add(submenu, child);
    }
    UINT id = 0;
    if (entry.Clickable && submenu == nullptr && NextCommand <= kLastCommand) {
      id = NextCommand++;
      Tags[id] = entry.Tag;
    }
    // A shortcut shows only where it works: a key with a name, not taken by an item before.
    std::string shortcut;
    const TKeys keys{win32::ShortcutVirtualKey(entry.ShortcutKey), entry.Ctrl, entry.Shift,
                     entry.Alt};
    if (id != 0 && keys.VirtualKey != 0 && CommandOf(keys) == 0 &&
        !win32::IsMenuSeparatorCaption(entry.Caption)) {
      Shortcuts.emplace_back(keys, id);
      shortcut = win32::MenuShortcutText(entry.ShortcutKey, entry.Ctrl, entry.Shift, entry.Alt);
    }
    win32::AppendMenuEntry(menu, entry.Caption, shortcut, entry.Enabled, id, submenu,
                           Image(entry.Image, !entry.Enabled));
    if (entry.Id != nullptr) Items[entry.Id] = {menu, position, shortcut, entry.Image};
  }

  // An empty bar takes no room: the window shows none until the menu has items.
  void ShowWhenFilled() {
    if (!Attached || Window == nullptr) return;
    HMENU shown = ::GetMenuItemCount(Menu) > 0 ? Menu : nullptr;
    if (::GetMenu(Window) != shown) ::SetMenu(Window, shown);
    ::DrawMenuBar(Window);
  }

  HBITMAP Image(const std::shared_ptr<const std::string>& bytes, bool disabled) {
    return bytes ? Images->Bitmap(bytes, win32::MenuImagePixels(Window), disabled) : nullptr;
  }

  UINT CommandOf(const TKeys& keys) const {
    for (const auto& [taken, id] : Shortcuts) {
      if (taken == keys) return id;
    }
    return 0;
  }

  // The shortcuts as the window's accelerator table, for keys that reach the window through
  // another way than its thread's keyboard (the browser engine's, TBrowserArea).
  void PublishShortcuts() {
    WithdrawShortcuts();
    if (Window == nullptr || Shortcuts.empty()) return;
    std::vector<ACCEL> entries;
    for (const auto& [keys, id] : Shortcuts) {
      entries.push_back({static_cast<BYTE>(FVIRTKEY | (keys.Ctrl ? FCONTROL : 0) |
                                           (keys.Shift ? FSHIFT : 0) | (keys.Alt ? FALT : 0)),
                         static_cast<WORD>(keys.VirtualKey), static_cast<WORD>(id)});
    }
    Accelerators = ::CreateAcceleratorTableW(entries.data(), static_cast<int>(entries.size()));
    if (Accelerators != nullptr) ::SetPropW(Window, win32::kWindowShortcutsProperty, Accelerators);
  }
  void WithdrawShortcuts() {
    if (Accelerators == nullptr) return;
    if (Window != nullptr && ::GetPropW(Window, win32::kWindowShortcutsProperty) == Accelerators)
      ::RemovePropW(Window, win32::kWindowShortcutsProperty);
    ::DestroyAcceleratorTable(Accelerators);
    Accelerators = nullptr;
  }

  // The bars of the thread, for its keyboard hook.
  static std::vector<TState*>& Bars() {
    static std::vector<TState*> bars;
    return bars;
  }
  static HHOOK& KeyboardHook() {
    static HHOOK hook = nullptr;
    return hook;
  }

  // A shortcut of an enabled item, pressed while its window is the active one, is the item's
  // command; the key goes no further.
  static LRESULT CALLBACK KeyPressed(int code, WPARAM key, LPARAM flags) {
    const bool pressed = (flags & 0x80000000) == 0;
    if (code == HC_ACTION && pressed) {
      const TKeys keys{static_cast<UINT>(key), ::GetKeyState(VK_CONTROL) < 0,
                       ::GetKeyState(VK_SHIFT) < 0, ::GetKeyState(VK_MENU) < 0};
      HWND active = ::GetActiveWindow();
      for (const TState* bar : Bars()) {
        if (bar->Window == nullptr || bar->Window != active) continue;
        const UINT id = bar->CommandOf(keys);
        if (id == 0 || (::GetMenuState(bar->Menu, id, MF_BYCOMMAND) & (MF_DISABLED | MF_GRAYED))) {
          continue;
        }
        ::PostMessageW(bar->Window, WM_COMMAND, MAKEWPARAM(id, 1), 0);
        return 1;
      }
    }
    return ::CallNextHookEx(nullptr, code, key, flags);
  }

  static LRESULT CALLBACK WindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR subclass, DWORD_PTR data) {
    auto* self = reinterpret_cast<TState*>(data);
    // From the menu (0) or from a shortcut (1).
    if (message == WM_COMMAND && lParam == 0 && HIWORD(wParam) <= 1) {
      const auto it = self->Tags.find(LOWORD(wParam));
      if (it != self->Tags.end()) {
        // A shortcut of a disabled item does nothing.
        if (HIWORD(wParam) == 1 &&
            (::GetMenuState(self->Menu, LOWORD(wParam), MF_BYCOMMAND) & (MF_DISABLED | MF_GRAYED)))
          return 0;
        // A copy: the handler may replace the bar or destroy it.
        const std::function<void(std::int32_t)> clicked = self->Clicked;
        if (clicked) clicked(it->second);
        return 0;
      }
    } else if (message == WM_NCDESTROY) {
      // The window destroys the menu it shows.
      ::RemoveWindowSubclass(window, &TState::WindowMessage, subclass);
      self->WithdrawShortcuts();
      if (::GetMenu(window) == self->Menu) self->Menu = nullptr;
      self->Window = nullptr;
      self->Tags.clear();
      self->Items.clear();
      self->Shortcuts.clear();
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
  }

  HWND Window;
  std::function<void(std::int32_t)> Clicked;
  HMENU Menu;
  bool Attached = false;
  UINT NextCommand = kFirstCommand;
  std::unordered_map<UINT, std::int32_t> Tags;  // clickable items by command id
  std::unordered_map<const void*, TItem> Items;
  std::vector<std::pair<TKeys, UINT>> Shortcuts;  // command ids by their keys
  HACCEL Accelerators = nullptr;
  // The bitmaps of the menu's items (DestroyMenu leaves them alone).
  std::unique_ptr<win32::TMenuImages> Images = std::make_unique<win32::TMenuImages>();
};

TMenuBar::TMenuBar(TNativeWindow window, TNativeWidget,
                   std::function<void(std::int32_t tag)> clicked)
    : FState(std::make_unique<TState>(HwndOf(window), std::move(clicked))) {}

TMenuBar::~TMenuBar() = default;

void TMenuBar::Attach() {
  FState->Attached = true;
  FState->ShowWhenFilled();
}

void TMenuBar::SetEntries(const std::vector<TMenuBarEntry>& entries) {
  TState& s = *FState;
  if (s.Window == nullptr) return;
  s.Tags.clear();
  s.Items.clear();
  s.Shortcuts.clear();
  s.NextCommand = kFirstCommand;
  HMENU old = s.Menu;
  s.Menu = ::CreateMenu();
  // The old menu's images stay until it is gone.
  const std::unique_ptr<win32::TMenuImages> oldImages =
      std::exchange(s.Images, std::make_unique<win32::TMenuImages>());
  std::size_t shown = 0;
  for (const TMenuBarEntry& entry : entries) {
    if (shown++ == kMaxBarItems) break;
    s.Add(s.Menu, entry);
  }
  s.ShowWhenFilled();
  s.PublishShortcuts();
  if (old != nullptr) ::DestroyMenu(old);
}

bool TMenuBar::UpdateEntry(const void* id, const std::string& caption, bool enabled,
                           const std::shared_ptr<const std::string>& image) {
  TState& s = *FState;
  const auto it = s.Items.find(id);
  if (it == s.Items.end()) return true;
  TState::TItem& item = it->second;
  // An image that does not decode leaves the one before; either is drawn for the new state.
  if (s.Image(image, false) != nullptr) item.Image = image;
  if (!win32::UpdateMenuEntry(item.Menu, item.Position, caption, item.Shortcut, enabled,
                              s.Image(item.Image, !enabled))) {
    return false;
  }
  if (item.Menu == s.Menu && s.Window != nullptr) ::DrawMenuBar(s.Window);
  return true;
}

}  // namespace kru
