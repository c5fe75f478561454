// ICoreWebView2Controller: bounds, visibility, zoom and focus of the view.
#include "platform/engine/webkitgtk/engine_internal.h"
#include "platform/engine/webkitgtk/event_args.h"

namespace kru::engine {

HRESULT WebViewHost::get_CoreWebView2(ICoreWebView2** webView) {
  if (!webView) return E_POINTER;
  *webView = nullptr;
  if (closed()) return E_INVALID_STATE;
  AddRef();
  *webView = static_cast<ICoreWebView2*>(this);
  return S_OK;
}

HRESULT WebViewHost::get_Bounds(RECT* bounds) {
  return Out(bounds, bounds_);
}

HRESULT WebViewHost::put_Bounds(RECT bounds) {
  if (closed()) return E_INVALID_STATE;
  bounds_ = bounds;
  boundsSet_ = true;
  GtkWidget* w = GTK_WIDGET(view_);
  if (GTK_IS_LAYOUT(parent_)) {
    gtk_layout_move(GTK_LAYOUT(parent_), w, bounds.left, bounds.top);
  } else if (GTK_IS_FIXED(parent_)) {
    gtk_fixed_move(GTK_FIXED(parent_), w, bounds.left, bounds.top);
  } else {
    gtk_widget_set_size_request(w, std::max(0, bounds.right - bounds.left),
                                std::max(0, bounds.bottom - bounds.top));
    return S_OK;
  }
  AllocateBounds();
  return S_OK;
}

// GtkLayout and GtkFixed give a child its natural size, which for the view is the
// size it had before: allocate the bounds directly, now and after every allocation
// of the parent.
void WebViewHost::AllocateBounds() {
  if (closed() || !boundsSet_ || !gtk_widget_get_realized(parent_)) return;
  GtkAllocation a{bounds_.left, bounds_.top, std::max(1, bounds_.right - bounds_.left),
                  std::max(1, bounds_.bottom - bounds_.top)};
  if (!gtk_widget_get_has_window(parent_)) {
    GtkAllocation p;
    gtk_widget_get_allocation(parent_, &p);
    a.x += p.x;
    a.y += p.y;
  }
  gtk_widget_size_allocate(GTK_WIDGET(view_), &a);
}

HRESULT WebViewHost::get_IsVisible(bool* visible) {
  if (!visible) return E_POINTER;
  if (closed()) return E_INVALID_STATE;
  *visible = gtk_widget_get_visible(GTK_WIDGET(view_)) && !keptWhileIconified_;
  return S_OK;
}

// Hiding a widget takes its window's focus away for good; a browser that is hidden only
// stops drawing, so the view gets the focus back when it is shown, unless the window
// has given it to something else in the meantime.
HRESULT WebViewHost::put_IsVisible(bool visible) {
  if (closed()) return E_INVALID_STATE;
  GtkWidget* view = GTK_WIDGET(view_);
  GtkWidget* toplevel = gtk_widget_get_toplevel(view);
  GtkWindow* window = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  // In a minimized window the engine already stops drawing and tells the page it is hidden.
  // Hiding the view as well would take the window's focus from it, and a key typed as the
  // window comes back could reach the window before the view has the focus again.
  GdkWindow* native = window ? gtk_widget_get_window(toplevel) : nullptr;
  const bool iconified = native && (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  if (!visible && iconified && gtk_widget_get_visible(view)) {
    keptWhileIconified_ = true;
    return S_OK;
  }
  if (visible && std::exchange(keptWhileIconified_, false)) return S_OK;
  if (visible == static_cast<bool>(gtk_widget_get_visible(view))) return S_OK;
  if (!visible) {
    focusedWhenHidden_ = window && gtk_window_get_focus(window) == view;
    gtk_widget_hide(view);
    return S_OK;
  }
  gtk_widget_show(view);
  if (std::exchange(focusedWhenHidden_, false) && window && !gtk_window_get_focus(window))
    gtk_widget_grab_focus(view);
  return S_OK;
}

HRESULT WebViewHost::get_ZoomFactor(double* factor) {
  if (!factor) return E_POINTER;
  if (closed()) return E_INVALID_STATE;
  *factor = webkit_web_view_get_zoom_level(view_);
  return S_OK;
}

HRESULT WebViewHost::put_ZoomFactor(double factor) {
  if (closed()) return E_INVALID_STATE;
  if (!(factor > 0.0) || factor > 100.0) return E_INVALIDARG;
  webkit_web_view_set_zoom_level(view_, factor);
  return S_OK;
}

HRESULT WebViewHost::MoveFocus(MoveFocusReason reason) {
  if (closed()) return E_INVALID_STATE;
  if (reason != MoveFocusReason::Programmatic && reason != MoveFocusReason::Next &&
      reason != MoveFocusReason::Previous) {
    return E_INVALIDARG;
  }
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  return S_OK;
}

HRESULT WebViewHost::get_ParentWindow(NativeParent* parent) {
  return Out(parent, static_cast<NativeParent>(parent_));
}

HRESULT WebViewHost::NotifyParentWindowPositionChanged() {
  return closed() ? E_INVALID_STATE : S_OK;
}

}  // namespace kru::engine
