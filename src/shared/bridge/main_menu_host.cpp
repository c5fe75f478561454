// The invisible form over the real window: the main menu as a menu bar above the browser,
// the tray icon and its menu in the desktop's notification area. Clicks run the page's
// kru.events handlers.

#include <memory>
#include <vector>

#include "platform/tray/tray_icon.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/menu_bar.h"
#include "shared/bridge/bridge_glue.h"
#include "shared/bridge/menu_functions.h"

namespace kru {

namespace {

void RunPageScript(TBrowserExternalModule& module, const std::string& script) {
  if (IBridgeBrowser* browser = module.BrowserForm()) browser->ExecuteScript(script);
}

std::shared_ptr<const std::string> ItemImage(const TMenuModel& menu, const TMenuItem& item) {
  if (item.ImageIndex < 0 || item.ImageIndex >= static_cast<int>(menu.Images().size())) {
    return nullptr;
  }
  return menu.Images()[item.ImageIndex];
}

// The page's menu items as a platform's entries (TMenuBarEntry, TTrayMenuEntry), with what
// both have; `more` fills what only one of them has.
template <typename TEntry, typename TMore>
std::vector<TEntry> MenuEntries(const TMenuModel& menu,
                                const std::vector<std::unique_ptr<TMenuItem>>& items,
                                const TMore& more) {
  std::vector<TEntry> entries;
  entries.reserve(items.size());
  for (const auto& item : items) {
    TEntry& entry = entries.emplace_back();
    entry.Tag = item->Tag;
    entry.Caption = item->Caption;
    entry.Enabled = item->Enabled;
    entry.Clickable = item->Clickable;
    entry.Image = ItemImage(menu, *item);
    more(*item, entry);
    // An empty "items" list makes an item that reports no click but looks like any other.
    entry.Children = MenuEntries<TEntry>(menu, item->Items, more);
  }
  return entries;
}

// The main menu as a menu bar at the top of the main window's client area.
class TMenuBarView : public IBridgeMenuView {
 public:
  TMenuBarView(TBrowserExternalModule& module, TCustomForm& form)
      : FBar(form.Handle(), form.ClientArea(), [target = &module](std::int32_t tag) {
          RunPageScript(*target, MainMenuItemClickScript(tag));
        }) {}

  void Attach() override { FBar.Attach(); }
  void Rebuild(const TMenuModel& menu) override { FBar.SetEntries(Entries(menu)); }
  void ItemChanged(const TMenuModel& menu, const TMenuItem& item) override {
    if (!FBar.UpdateEntry(&item, item.Caption, item.Enabled, ItemImage(menu, item))) Rebuild(menu);
  }

 private:
  static std::vector<TMenuBarEntry> Entries(const TMenuModel& menu) {
    return MenuEntries<TMenuBarEntry>(menu, menu.Items(),
                                      [](const TMenuItem& item, TMenuBarEntry& entry) {
                                        entry.Id = &item;
                                        if (!item.Shortcut) return;
                                        entry.ShortcutKey = item.Shortcut->Key;
                                        entry.Ctrl = item.Shortcut->Ctrl;
                                        entry.Shift = item.Shortcut->Shift;
                                        entry.Alt = item.Shortcut->Alt;
                                      });
  }

  TMenuBar FBar;
};

// The tray menu goes to the tray icon as a whole whenever it changes.
class TTrayMenuView : public IBridgeMenuView {
 public:
  explicit TTrayMenuView(TTrayIcon& icon) : FIcon(icon) {}

  void Rebuild(const TMenuModel& menu) override {
    FIcon.SetMenu(
        MenuEntries<TTrayMenuEntry>(menu, menu.Items(), [](const TMenuItem&, TTrayMenuEntry&) {}));
  }
  void ItemChanged(const TMenuModel& menu, const TMenuItem&) override { Rebuild(menu); }

 private:
  TTrayIcon& FIcon;
};

class TTrayIconView : public IBridgeTrayIconView {
 public:
  TTrayIconView(TBrowserExternalModule& module, TCustomForm& form)
      : FIcon(form.Handle(), [] { return Application.Title(); }) {
    TBrowserExternalModule* target = &module;
    FIcon.OnClick = [target] { RunPageScript(*target, kTrayIconClickScript); };
    FIcon.OnMenuItemClick = [target](std::int32_t tag) {
      RunPageScript(*target, TrayMenuItemClickScript(tag));
    };
  }

  // Minimizing hides the window only while the icon can bring it back: an icon that no
  // tray took in would leave the window unreachable.
  bool Visible() const override { return FIcon.Reachable(); }
  void SetVisible(bool visible) override { FIcon.SetVisible(visible); }
  TTrayIcon& Icon() { return FIcon; }

 private:
  TTrayIcon FIcon;
};

}  // namespace

// The form and its views belong to the module, which frees them before the windows go.
void ProvideMainMenuHost(TBrowserExternalModule& module, const TBridgeHostForms& forms) {
  auto form = std::make_unique<TBrowserExternalForm>();
  form->MainMenuView = std::make_unique<TMenuBarView>(module, forms.MainForm);
  auto trayIcon = std::make_unique<TTrayIconView>(module, forms.MainForm);
  form->TrayMenuView = std::make_unique<TTrayMenuView>(trayIcon->Icon());
  module.Provide<IBridgeTrayIcon>(trayIcon.get());
  form->TrayIcon = std::move(trayIcon);
  module.Provide<TBrowserExternalForm>(std::move(form));
}

}  // namespace kru
