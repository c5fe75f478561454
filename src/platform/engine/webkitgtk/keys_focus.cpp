// Keyboard, wheel and focus: accelerator keys, zoom steps and focus moving in and out.
#include "platform/engine/webkitgtk/engine_internal.h"
#include "platform/engine/webkitgtk/event_args.h"
#include "platform/ui/gdk_virtual_keys.h"

namespace kru::engine {

void WebViewHost::ChangeZoom(double factor) {
  if (!closed()) webkit_web_view_set_zoom_level(view_, factor);
}

namespace {

// The inspector opens docked when it last was; it goes to a window of its own instead,
// since docked it would take the page's room in the application's window.
gboolean DetachLater(WebKitWebInspector* inspector, gpointer) {
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* target = static_cast<WebKitWebInspector*>(data);
        if (webkit_web_inspector_is_attached(target)) webkit_web_inspector_detach(target);
        g_object_unref(target);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(inspector));
  return FALSE;
}

}  // namespace

void WebViewHost::ShowInspector() {
  if (closed()) return;
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
  if (g_signal_handler_find(inspector, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                            reinterpret_cast<gpointer>(&DetachLater), nullptr) == 0)
    g_signal_connect(inspector, "attach", G_CALLBACK(&DetachLater), nullptr);
  webkit_web_inspector_show(inspector);
}

bool WebViewHost::SeenBefore(const GdkEventKey* event) const {
  const SeenKey key{event->time, event->keyval, event->type, event->hardware_keycode};
  return std::find(seenKeys_.begin(), seenKeys_.end(), key) != seenKeys_.end();
}

bool WebViewHost::HandleKey(GdkEventKey* event) {
  const bool up = event->type == GDK_KEY_RELEASE;
  // A key the page left unhandled comes through the view a second time (WebKit hands
  // it back to GTK): it was seen already.
  if (SeenBefore(event)) return false;
  const SeenKey key{event->time, event->keyval, event->type, event->hardware_keycode};
  // WebKit answers within moments; ten seconds of history is plenty.
  std::erase_if(seenKeys_, [&](const SeenKey& k) { return event->time - k.time > 10000u; });
  seenKeys_.push_back(key);
  if (!up && (event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_ISO_Left_Tab)) ++tabPresses_;
  const bool ctrl = (event->state & GDK_CONTROL_MASK) != 0;
  const bool alt = (event->state & GDK_MOD1_MASK) != 0;
  const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
  if (!up && settings_->devTools && !alt &&
      (event->keyval == GDK_KEY_F12 ||
       (ctrl && shift && (event->keyval == GDK_KEY_I || event->keyval == GDK_KEY_i)))) {
    ShowInspector();
    return true;
  }
  if (!events_.AcceleratorKeyPressed.empty() && IsAcceleratorKey(event->keyval, ctrl, alt)) {
    // Windows reports keys typed with Alt (and F10) as system keys.
    const bool system = alt || event->keyval == GDK_KEY_F10;
    const KeyEventKind kind = system
                                  ? (up ? KeyEventKind::SystemKeyUp : KeyEventKind::SystemKeyDown)
                                  : (up ? KeyEventKind::KeyUp : KeyEventKind::KeyDown);
    const unsigned scan = event->hardware_keycode >= 8 ? event->hardware_keycode - 8u : 0u;
    auto args =
        MakeCom<AcceleratorKeyPressedArgs>(kind, VirtualKeyFromKeyval(event->keyval),
                                           KeyLParam(scan, IsExtendedKey(event->keyval), alt, up),
                                           (shift ? 1u : 0u) | (ctrl ? 2u : 0u) | (alt ? 4u : 0u));
    events_.AcceleratorKeyPressed.Raise(static_cast<ICoreWebView2Controller*>(this), args.get());
    if (args->handled || closed()) return true;
  }
  if (!up && ctrl && !alt && settings_->zoomControl) {
    switch (event->keyval) {
      case GDK_KEY_plus:
      case GDK_KEY_equal:
      case GDK_KEY_KP_Add:
        ChangeZoom(NextZoomStep(webkit_web_view_get_zoom_level(view_), +1));
        return true;
      case GDK_KEY_minus:
      case GDK_KEY_KP_Subtract:
        ChangeZoom(NextZoomStep(webkit_web_view_get_zoom_level(view_), -1));
        return true;
      case GDK_KEY_0:
      case GDK_KEY_KP_0:
        ChangeZoom(1.0);
        return true;
      default:
        break;
    }
  }
  return false;
}

gboolean WebViewHost::OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  return self->HandleKey(event) ? TRUE : FALSE;
}

// A key the page left unhandled goes back to GTK, which takes it as the view's own the next
// time it sees one. When a modal window opened meanwhile (a dialog the key itself asked
// for), GTK hands that key to the modal window instead: the dialog would get the page's key,
// and the view would take the first key after the dialog for the returning one and drop it.
// So a key the view has seen before goes back to the view, wherever the grab is.
gint WebViewHost::OnKeyBeyondGrab(GtkWidget* grab, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  if (self->closed() || grab == nullptr) return FALSE;
  GtkWidget* view = GTK_WIDGET(self->view_);
  if (grab == view || gtk_widget_is_ancestor(view, grab) || !self->SeenBefore(event)) return FALSE;
  ComPtr<WebViewHost> keep(self);
  gtk_widget_event(view, reinterpret_cast<GdkEvent*>(event));
  return TRUE;
}

gboolean WebViewHost::OnScroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  if (!(event->state & GDK_CONTROL_MASK) || !self->settings_->zoomControl) return FALSE;
  int direction = 0;
  if (event->direction == GDK_SCROLL_UP) direction = +1;
  if (event->direction == GDK_SCROLL_DOWN) direction = -1;
  if (event->direction == GDK_SCROLL_SMOOTH)
    direction = event->delta_y < 0 ? +1 : (event->delta_y > 0 ? -1 : 0);
  if (direction != 0)
    self->ChangeZoom(NextZoomStep(webkit_web_view_get_zoom_level(self->view_), direction));
  return TRUE;
}

gboolean WebViewHost::OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  self->events_.GotFocus.Raise(static_cast<ICoreWebView2Controller*>(self), nullptr);
  return FALSE;
}

// When tabbing leaves the last (or first) element of the page, WebKit hands the focus
// back to the window with gtk_widget_child_focus(), which emits "focus" on the
// toplevel while the view still has the focus: that is the request to move focus.
void WebViewHost::OnHierarchyChanged(GtkWidget* widget, GtkWidget*, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  if (!gtk_widget_is_toplevel(toplevel)) toplevel = nullptr;
  if (toplevel == self->toplevel_) return;
  if (self->toplevel_ && self->toplevelFocusHandler_) {
    g_signal_handler_disconnect(self->toplevel_, self->toplevelFocusHandler_);
  }
  self->toplevelFocusHandler_ = 0;
  self->toplevel_ = toplevel;
  if (toplevel)
    self->toplevelFocusHandler_ =
        g_signal_connect(toplevel, "focus", G_CALLBACK(&OnToplevelFocus), self);
}

gboolean WebViewHost::OnToplevelFocus(GtkWidget* toplevel, GtkDirectionType direction,
                                      gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  if (self->closed() || !GTK_IS_WINDOW(toplevel)) return FALSE;
  if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return FALSE;
  if (gtk_window_get_focus(GTK_WINDOW(toplevel)) != GTK_WIDGET(self->view_)) return FALSE;
  // WebKit gives the focus away, and the Tab it left unhandled reaches the window's own
  // focus search too: one request per Tab press.
  if (self->tabPresses_ == self->moveFocusTabPress_ && self->moveFocusTabPress_ != 0) return FALSE;
  self->moveFocusTabPress_ = self->tabPresses_ == 0 ? ~0ull : self->tabPresses_;
  ComPtr<WebViewHost> keep(self);
  auto args = MakeCom<MoveFocusRequestedArgs>(
      direction == GTK_DIR_TAB_FORWARD ? MoveFocusReason::Next : MoveFocusReason::Previous);
  self->events_.MoveFocusRequested.Raise(static_cast<ICoreWebView2Controller*>(self), args.get());
  return args->handled ? TRUE : FALSE;
}

gboolean WebViewHost::OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  self->events_.LostFocus.Raise(static_cast<ICoreWebView2Controller*>(self), nullptr);
  return FALSE;
}

}  // namespace kru::engine
