#include "platform/ui/menu_bar.h"

#include <unordered_map>

#include "platform/ui/gtk_handles.h"
#include "platform/ui/menu_widgets.h"

namespace kru {

namespace {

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

}  // namespace

struct TMenuBar::TState {
  TState(GtkWindow* window, GtkWidget* clientArea, std::function<void(std::int32_t)> clicked)
      : Window(window),
        ClientArea(clientArea),
        Clicked(std::make_shared<std::function<void(std::int32_t)>>(std::move(clicked))),
        Bar(gtk_menu_bar_new()),
        Holder(MenuBarHolder(Bar)),
        Shortcuts(window) {
    g_object_ref_sink(Holder);
  }

  void ShowWhenFilled() {
    // An empty bar takes no room: the window shows none until the menu has items.
    GList* children = gtk_container_get_children(GTK_CONTAINER(Bar));
    const bool filled = children != nullptr;
    g_list_free(children);
    gtk_widget_set_visible(Holder, filled && gtk_widget_get_parent(Holder) != nullptr);
  }

  cairo_surface_t* Image(const std::shared_ptr<const std::string>& bytes) {
    if (!bytes) return nullptr;
    return Images.Surface(bytes, gtk_widget_get_scale_factor(GTK_WIDGET(Window)));
  }

  void Add(const TMenuBarEntry& entry, GtkWidget* shell) {
    std::function<void()> onClick;
    if (entry.Clickable) {
      onClick = [clicked = Clicked, tag = entry.Tag] { (*clicked)(tag); };
    }
    GtkWidget* widget = NewMenuItem(entry.Caption, entry.Enabled, Image(entry.Image), onClick);
    if (entry.Id) Widgets[entry.Id] = widget;
    if (entry.Clickable && !entry.ShortcutKey.empty()) {
      Shortcuts.Add(widget, entry.ShortcutKey, entry.Ctrl, entry.Shift, entry.Alt);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(shell), widget);
    if (!entry.Children.empty() && !GTK_IS_SEPARATOR_MENU_ITEM(widget)) {
      GtkWidget* submenu = MenuItemSubmenu(widget);
      for (const auto& child : entry.Children) Add(child, submenu);
      gtk_widget_show_all(submenu);
    }
  }

  GtkWindow* Window;
  GtkWidget* ClientArea;
  // Shared with the items' click handlers, which may run while the bar is being replaced.
  std::shared_ptr<std::function<void(std::int32_t)>> Clicked;
  GtkWidget* Bar;
  GtkWidget* Holder;
  TMenuImageCache Images;
  TMenuShortcuts Shortcuts;
  std::unordered_map<const void*, GtkWidget*> Widgets;
};

TMenuBar::TMenuBar(TNativeWindow window, TNativeWidget clientArea,
                   std::function<void(std::int32_t tag)> clicked)
    : FState(std::make_unique<TState>(GtkWindowOf(window), GtkWidgetOf(clientArea),
                                      std::move(clicked))) {}

TMenuBar::~TMenuBar() {
  if (GtkWidget* parent = gtk_widget_get_parent(FState->Holder)) {
    gtk_container_remove(GTK_CONTAINER(parent), FState->Holder);
  }
  g_object_unref(FState->Holder);
}

void TMenuBar::Attach() {
  TState& s = *FState;
  if (gtk_widget_get_parent(s.Holder) != nullptr) return;
  gtk_box_pack_start(GTK_BOX(s.ClientArea), s.Holder, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(s.ClientArea), s.Holder, 0);
  s.ShowWhenFilled();
}

void TMenuBar::SetEntries(const std::vector<TMenuBarEntry>& entries) {
  TState& s = *FState;
  // The new bar is filled before it joins the window: items added to a bar on the screen
  // make the toolkit restyle their siblings each time.
  s.Widgets.clear();
  s.Images.Clear();
  s.Shortcuts.Forget();
  GtkWidget* bar = gtk_menu_bar_new();
  std::size_t shown = 0;
  for (const auto& entry : entries) {
    if (shown++ == kMaxBarItems) break;
    s.Add(entry, bar);
  }
  GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(s.Holder));
  gtk_container_remove(GTK_CONTAINER(viewport), s.Bar);
  s.Bar = bar;
  gtk_container_add(GTK_CONTAINER(viewport), s.Bar);
  gtk_widget_show(s.Bar);
  s.ShowWhenFilled();
}

bool TMenuBar::UpdateEntry(const void* id, const std::string& caption, bool enabled,
                           const std::shared_ptr<const std::string>& image) {
  TState& s = *FState;
  const auto it = s.Widgets.find(id);
  if (it == s.Widgets.end()) return true;
  return UpdateMenuItem(it->second, caption, enabled, s.Image(image));
}

}  // namespace kru
