// The invisible form over the real window: the main menu as a GTK menu bar above the
// browser, the tray icon and its menu in the desktop's notification area. Clicks run the
// page's kru.events handlers.

#include <memory>
#include <unordered_map>

#include "platform/tray/tray_icon.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/menu_widgets.h"
#include "shared/bridge/bridge_glue.h"
#include "shared/bridge/menu_functions.h"

namespace kru {

namespace {

void RunPageScript(TBrowserExternalModule& module, const std::string& script) {
  if (IBridgeBrowser* browser = module.BrowserForm()) browser->ExecuteScript(script);
}

// A bar does not wrap its items; so that a wide menu cannot force the window wider than
// the screen, the bar sits in a holder that takes its height but not its width, and items
// beyond the window's edge are cut off (their access keys still reach them).
GtkWidget* MenuBarHolder(GtkWidget* bar) {
  GtkWidget* holder = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(holder), GTK_POLICY_EXTERNAL,
                                 GTK_POLICY_NEVER);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(holder), GTK_SHADOW_NONE);
  gtk_container_add(GTK_CONTAINER(holder), bar);
  gtk_widget_show(bar);
  return holder;
}

// No screen is wide enough for more items on the bar, and the toolkit lays the bar out in
// time that grows with the square of their number; the ones after these stay off the bar.
constexpr std::size_t kMaxBarItems = 200;

// The main menu as a menu bar at the top of the main window's client area.
class TMenuBarView : public IBridgeMenuView {
 public:
  TMenuBarView(TBrowserExternalModule& module, TCustomForm& form)
      : FModule(module),
        FForm(form),
        FBar(gtk_menu_bar_new()),
        FHolder(MenuBarHolder(FBar)),
        FShortcuts(form.Handle()) {
    g_object_ref_sink(FHolder);
  }
  ~TMenuBarView() override {
    if (GtkWidget* parent = gtk_widget_get_parent(FHolder)) {
      gtk_container_remove(GTK_CONTAINER(parent), FHolder);
    }
    g_object_unref(FHolder);
  }

  void Attach() override {
    if (gtk_widget_get_parent(FHolder) != nullptr) return;
    GtkWidget* client = FForm.ClientArea();
    gtk_box_pack_start(GTK_BOX(client), FHolder, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(client), FHolder, 0);
    ShowWhenFilled();
  }

  void Rebuild(const TMenuModel& menu) override {
    // The new bar is filled before it joins the window: items added to a bar on the screen
    // make the toolkit restyle their siblings each time.
    FWidgets.clear();
    FImages.Clear();
    FShortcuts.Forget();
    GtkWidget* bar = gtk_menu_bar_new();
    std::size_t shown = 0;
    for (const auto& item : menu.Items()) {
      if (shown++ == kMaxBarItems) break;
      Add(menu, *item, bar);
    }
    GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(FHolder));
    gtk_container_remove(GTK_CONTAINER(viewport), FBar);
    FBar = bar;
    gtk_container_add(GTK_CONTAINER(viewport), FBar);
    gtk_widget_show(FBar);
    ShowWhenFilled();
  }

  void ItemChanged(const TMenuModel& menu, const TMenuItem& item) override {
    const auto it = FWidgets.find(&item);
    if (it == FWidgets.end()) return;
    if (!UpdateMenuItem(it->second, item.Caption, item.Enabled, Image(menu, item))) {
      Rebuild(menu);
    }
  }

 private:
  void ShowWhenFilled() {
    // An empty bar takes no room: the window shows none until the menu has items.
    GList* children = gtk_container_get_children(GTK_CONTAINER(FBar));
    const bool filled = children != nullptr;
    g_list_free(children);
    gtk_widget_set_visible(FHolder, filled && gtk_widget_get_parent(FHolder) != nullptr);
  }

  cairo_surface_t* Image(const TMenuModel& menu, const TMenuItem& item) {
    if (item.ImageIndex < 0 || item.ImageIndex >= static_cast<int>(menu.Images().size())) {
      return nullptr;
    }
    return FImages.Surface(menu.Images()[item.ImageIndex],
                           gtk_widget_get_scale_factor(GTK_WIDGET(FForm.Handle())));
  }

  void Add(const TMenuModel& menu, const TMenuItem& item, GtkWidget* shell) {
    std::function<void()> onClick;
    if (item.Clickable) {
      const std::int32_t tag = item.Tag;
      TBrowserExternalModule* module = &FModule;
      onClick = [module, tag] { RunPageScript(*module, MainMenuItemClickScript(tag)); };
    }
    GtkWidget* widget = NewMenuItem(item.Caption, item.Enabled, Image(menu, item), onClick);
    FWidgets[&item] = widget;
    if (item.Clickable && item.Shortcut) {
      const TMenuShortcut& keys = *item.Shortcut;
      FShortcuts.Add(widget, keys.Key, keys.Ctrl, keys.Shift, keys.Alt);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(shell), widget);
    // An empty "items" list makes an item that reports no click but looks like any other.
    if (!item.Items.empty() && !GTK_IS_SEPARATOR_MENU_ITEM(widget)) {
      GtkWidget* submenu = MenuItemSubmenu(widget);
      for (const auto& child : item.Items) Add(menu, *child, submenu);
      gtk_widget_show_all(submenu);
    }
  }

  TBrowserExternalModule& FModule;
  TCustomForm& FForm;
  GtkWidget* FBar;
  GtkWidget* FHolder;
  TMenuImageCache FImages;
  TMenuShortcuts FShortcuts;
  std::unordered_map<const TMenuItem*, GtkWidget*> FWidgets;
};

// The tray menu goes to the tray icon as a whole whenever it changes.
class TTrayMenuView : public IBridgeMenuView {
 public:
  explicit TTrayMenuView(TTrayIcon& icon) : FIcon(icon) {}

  void Rebuild(const TMenuModel& menu) override { FIcon.SetMenu(Entries(menu, menu.Items())); }
  void ItemChanged(const TMenuModel& menu, const TMenuItem&) override { Rebuild(menu); }

 private:
  static std::vector<TTrayMenuEntry> Entries(const TMenuModel& menu,
                                             const std::vector<std::unique_ptr<TMenuItem>>& items) {
    std::vector<TTrayMenuEntry> entries;
    entries.reserve(items.size());
    for (const auto& item : items) {
      TTrayMenuEntry& entry = entries.emplace_back();
      entry.Tag = item->Tag;
      entry.Caption = item->Caption;
      entry.Enabled = item->Enabled;
      entry.Clickable = item->Clickable;
      if (item->ImageIndex >= 0 && item->ImageIndex < static_cast<int>(menu.Images().size())) {
        entry.Image = menu.Images()[item->ImageIndex];
      }
      entry.Children = Entries(menu, item->Items);
    }
    return entries;
  }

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
