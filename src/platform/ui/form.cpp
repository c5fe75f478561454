#include "platform/ui/form.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>

#include "platform/ui/application.h"
#include "platform/ui/display_limits.h"
#include "platform/ui/gtk_handles.h"
#include "platform/ui/styles.h"

namespace kru {

namespace {

TWindowState FormState(GdkWindowState state) {
  if (state & GDK_WINDOW_STATE_ICONIFIED) return TWindowState::wsMinimized;
  if (state & GDK_WINDOW_STATE_MAXIMIZED) return TWindowState::wsMaximized;
  return TWindowState::wsNormal;
}

}  // namespace

struct TFormSignals {
  static void OnRealize(GtkWidget*, gpointer self);
  static gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnWindowStateEvent(GtkWidget*, GdkEventWindowState* event, gpointer self);
};

TCustomForm::TCustomForm() {
  Application.Initialize();
  window_ = NativeWindowOf(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  g_object_ref_sink(GtkWindowOf(window_));
  client_ = NativeWidgetOf(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_container_add(GTK_CONTAINER(GtkWindowOf(window_)), GtkWidgetOf(client_));
  gtk_widget_show(GtkWidgetOf(client_));
  gtk_window_set_default_size(GtkWindowOf(window_), width_, height_);
  g_signal_connect(GtkWindowOf(window_), "realize", G_CALLBACK(TFormSignals::OnRealize), this);
  g_signal_connect(GtkWindowOf(window_), "delete-event", G_CALLBACK(TFormSignals::OnDeleteEvent),
                   this);
  g_signal_connect(GtkWindowOf(window_), "window-state-event",
                   G_CALLBACK(TFormSignals::OnWindowStateEvent), this);
}

TCustomForm::~TCustomForm() {
  if (Application.MainForm == this) Application.MainForm = nullptr;
  g_signal_handlers_disconnect_by_data(GtkWindowOf(window_), this);
  gtk_widget_destroy(GTK_WIDGET(GtkWindowOf(window_)));
  g_object_unref(GtkWindowOf(window_));
  if (css_) g_object_unref(static_cast<GtkCssProvider*>(css_));
}

void TFormSignals::OnRealize(GtkWidget*, gpointer self) {
  static_cast<TCustomForm*>(self)->CreateWnd();
}

gboolean TFormSignals::OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<TCustomForm*>(self)->Close();
  return TRUE;  // the form decides itself whether and how it goes away
}

bool TCustomForm::HandleAllocated() const {
  return gtk_widget_get_realized(GTK_WIDGET(GtkWindowOf(window_)));
}

std::string TCustomForm::Caption() const {
  const char* title = gtk_window_get_title(GtkWindowOf(window_));
  return title ? title : "";
}

void TCustomForm::SetCaption(const std::string& caption) {
  gtk_window_set_title(GtkWindowOf(window_), FitWindowTitle(caption).c_str());
}

gboolean TFormSignals::OnWindowStateEvent(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* form = static_cast<TCustomForm*>(self);
  constexpr int kStates = GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED;
  if (event->changed_mask & kStates) {
    const TWindowState shown = FormState(event->new_window_state);
    form->state_shown_at_[static_cast<int>(shown)] = ++form->state_changes_;
  }
  if (form->size_lifted_ && (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED)) {
    if (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) {
      form->lifted_maximized_ = true;
    } else if (form->lifted_maximized_) {
      // Restored, by us or through the window manager: the size is fixed again.
      form->RestoreFixedSize();
    }
  }
  return FALSE;
}

void TCustomForm::MeasureFrame() const {
  if (!Visible() || !HandleAllocated()) return;
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(GtkWindowOf(window_)));
  // The window manager's frame: what its frame window adds to ours (nothing when the window
  // draws its own title bar; the invisible margins around that are ours, not the frame's).
  GdkRectangle frame;
  gdk_window_get_frame_extents(native, &frame);
  // The frame's extents are read from the server; so is the size they are taken from, since
  // the toolkit's own may still be that of before a resize the server has already made.
  int inner_w = 0, inner_h = 0;
  gdk_window_get_geometry(native, nullptr, nullptr, &inner_w, &inner_h);
  int w = frame.width - inner_w;
  int h = frame.height - inner_h;
  // A title bar the window draws is outside the size the toolkit gives the window.
  GtkWidget* bar = gtk_window_get_titlebar(GtkWindowOf(window_));
  if (bar != nullptr && gtk_widget_is_drawable(bar)) h += gtk_widget_get_allocated_height(bar);
  frame_w_ = std::max(0, w);
  frame_h_ = std::max(0, h);
}

int TCustomForm::Left() const {
  if (!Visible()) return left_;
  // Where the frame begins: the window manager's frame, or the visible edge of a window
  // that draws its own title bar.
  int x = 0, y = 0;
  gtk_window_get_position(GtkWindowOf(window_), &x, &y);
  return x;
}

int TCustomForm::Top() const {
  if (!Visible()) return top_;
  int x = 0, y = 0;
  gtk_window_get_position(GtkWindowOf(window_), &x, &y);
  return y;
}

int TCustomForm::Width() const {
  MeasureFrame();
  if (!Visible()) return width_ + frame_w_;
  int w = 0, h = 0;
  gtk_window_get_size(GtkWindowOf(window_), &w, &h);
  return w + frame_w_;
}

int TCustomForm::Height() const {
  MeasureFrame();
  if (!Visible()) return height_ + frame_h_;
  int w = 0, h = 0;
  gtk_window_get_size(GtkWindowOf(window_), &w, &h);
  return h + frame_h_;
}

int TCustomForm::ClientWidth() const {
  if (!Visible()) return width_;
  return gtk_widget_get_allocated_width(GtkWidgetOf(client_));
}

int TCustomForm::ClientHeight() const {
  if (!Visible()) return height_;
  return gtk_widget_get_allocated_height(GtkWidgetOf(client_));
}

void TCustomForm::SetBounds(int left, int top, int width, int height) {
  FitWindowBounds(left, top, width, height);
  MeasureFrame();
  left_ = left;
  top_ = top;
  width_ = std::max(1, width - frame_w_);
  height_ = std::max(1, height - frame_h_);
  gtk_window_set_default_size(GtkWindowOf(window_), width_, height_);
  gtk_window_resize(GtkWindowOf(window_), width_, height_);
  // Before the first showing, the placement decides where the window goes.
  if (Visible()) gtk_window_move(GtkWindowOf(window_), left_, top_);
}

void TCustomForm::SetLeft(int left) {
  SetBounds(left, Top(), Width(), Height());
}
void TCustomForm::SetTop(int top) {
  SetBounds(Left(), top, Width(), Height());
}
void TCustomForm::SetWidth(int width) {
  SetBounds(Left(), Top(), width, Height());
}
void TCustomForm::SetHeight(int height) {
  SetBounds(Left(), Top(), Width(), height);
}

void TCustomForm::SetClientSize(int width, int height) {
  const int extraW = Visible() ? Width() - ClientWidth() : 0;
  const int extraH = Visible() ? Height() - ClientHeight() : 0;
  SetBounds(Left(), Top(), width + extraW, height + extraH);
}

void TCustomForm::SetConstraints(int maxWidth, int maxHeight, int minWidth, int minHeight) {
  max_w_ = maxWidth > 0 ? maxWidth : 0;
  max_h_ = maxHeight > 0 ? maxHeight : 0;
  min_w_ = minWidth > 0 ? minWidth : 0;
  min_h_ = minHeight > 0 ? minHeight : 0;
  ApplyConstraints();
}

void TCustomForm::ApplyConstraints() {
  GdkGeometry geometry{};
  int mask = 0;
  if (min_w_ || min_h_) {
    // A smallest size beyond the screen would make the window larger than it.
    const TDisplaySize screen = ScreenSize();
    geometry.min_width = min_w_ ? std::min(min_w_, screen.Width) : 1;
    geometry.min_height = min_h_ ? std::min(min_h_, screen.Height) : 1;
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (max_w_ || max_h_) {
    geometry.max_width = max_w_ ? max_w_ : G_MAXSHORT;
    geometry.max_height = max_h_ ? max_h_ : G_MAXSHORT;
    mask |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(GtkWindowOf(window_), nullptr, mask ? &geometry : nullptr,
                                GdkWindowHints(mask));
}

void TCustomForm::SetPosition(TPosition position) {
  position_ = position;
}

void TCustomForm::ApplyPlacement() {
  switch (position_) {
    case TPosition::poDesigned:
      gtk_window_move(GtkWindowOf(window_), left_, top_);
      break;
    case TPosition::poDefaultPosOnly:
      gtk_window_set_position(GtkWindowOf(window_), GTK_WIN_POS_NONE);
      break;
    case TPosition::poDesktopCenter: {
      // Centred in the work area of the primary monitor, frame included as far as known.
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(GtkWindowOf(window_)));
      GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
      if (!monitor) monitor = gdk_display_get_monitor(display, 0);
      if (!monitor) {
        gtk_window_set_position(GtkWindowOf(window_), GTK_WIN_POS_CENTER);
        break;
      }
      GdkRectangle area;
      gdk_monitor_get_workarea(monitor, &area);
      gtk_window_move(GtkWindowOf(window_), area.x + (area.width - width_) / 2,
                      area.y + (area.height - height_) / 2);
      break;
    }
    case TPosition::poMainFormCenter: {
      TCustomForm* main = Application.MainForm;
      if (main && main != this && main->Visible()) {
        gtk_window_set_transient_for(GtkWindowOf(window_), GtkWindowOf(main->Handle()));
        gtk_window_set_position(GtkWindowOf(window_), GTK_WIN_POS_CENTER_ON_PARENT);
      } else {
        gtk_window_set_position(GtkWindowOf(window_), GTK_WIN_POS_CENTER);
      }
      break;
    }
  }
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
  const auto hintOf = [](TFormBorderStyle s) {
    switch (s) {
      case TFormBorderStyle::bsDialog:
        return GDK_WINDOW_TYPE_HINT_DIALOG;
      case TFormBorderStyle::bsToolWindow:
      case TFormBorderStyle::bsSizeToolWin:
        return GDK_WINDOW_TYPE_HINT_UTILITY;
      default:
        return GDK_WINDOW_TYPE_HINT_NORMAL;
    }
  };
  const bool recreate = HandleAllocated() && hintOf(style) != hintOf(border_style_);
  border_style_ = style;
  if (recreate) {
    RecreateWindow();
  } else {
    ApplyBorderStyle();
  }
}

void TCustomForm::ApplyBorderStyle() {
  bool decorated = true, resizable = true;
  GdkWindowTypeHint hint = GDK_WINDOW_TYPE_HINT_NORMAL;
  switch (border_style_) {
    case TFormBorderStyle::bsNone:
      decorated = false;
      break;
    case TFormBorderStyle::bsSingle:
      resizable = false;
      break;
    case TFormBorderStyle::bsSizeable:
      break;
    case TFormBorderStyle::bsDialog:
      resizable = false;
      hint = GDK_WINDOW_TYPE_HINT_DIALOG;
      break;
    case TFormBorderStyle::bsToolWindow:
      resizable = false;
      hint = GDK_WINDOW_TYPE_HINT_UTILITY;
      break;
    case TFormBorderStyle::bsSizeToolWin:
      hint = GDK_WINDOW_TYPE_HINT_UTILITY;
      break;
  }
  // On a realized window this reaches the native window too; the window manager reads it
  // when the window is mapped next.
  gtk_window_set_type_hint(GtkWindowOf(window_), hint);
  gtk_window_set_decorated(GtkWindowOf(window_), decorated);
  gtk_window_set_resizable(GtkWindowOf(window_), resizable || size_lifted_);
  PrepareWindowForStyle(window_);
}

// The window type can only be chosen before the native window is mapped, so the window
// is withdrawn and mapped again, keeping its place, size and state; the window manager
// takes it as a new window. The native window itself stays: unrealizing it would
// unrealize everything inside too, and a web view that is realized anew misses the
// first key it is given.
void TCustomForm::RecreateWindow() {
  const bool visible = Visible();
  const TWindowState state = WindowState();
  if (visible) RememberBounds();
  gtk_widget_hide(GTK_WIDGET(GtkWindowOf(window_)));
  ApplyBorderStyle();
  gtk_window_set_default_size(GtkWindowOf(window_), width_, height_);
  gtk_window_resize(GtkWindowOf(window_), width_, height_);
  gtk_window_move(GtkWindowOf(window_), left_, top_);
  wanted_state_ = state;
  CreateWnd();
  if (visible) {
    gtk_widget_show(GTK_WIDGET(GtkWindowOf(window_)));
    SetWindowState(state);
    SetFormStyle(form_style_);
  }
}

void TCustomForm::RememberBounds() {
  MeasureFrame();
  left_ = Left();
  top_ = Top();
  gtk_window_get_size(GtkWindowOf(window_), &width_, &height_);
}

TWindowState TCustomForm::WindowState() const {
  if (!Visible() || !HandleAllocated()) return wanted_state_;
  return FormState(gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(GtkWindowOf(window_)))));
}

bool TCustomForm::FixedSize() const {
  switch (border_style_) {
    case TFormBorderStyle::bsSingle:
    case TFormBorderStyle::bsDialog:
    case TFormBorderStyle::bsToolWindow:
      return true;
    default:
      return false;
  }
}

// A window whose smallest and largest sizes are one cannot be maximized by the window
// manager; while maximized such a window takes any size, and its own size again after.
void TCustomForm::RestoreFixedSize() {
  size_lifted_ = false;
  lifted_maximized_ = false;
  // The window manager may report the restore before the window has its own size back; the
  // toolkit would then fix the size at the maximized one.
  if (FixedSize()) gtk_window_resize(GtkWindowOf(window_), width_, height_);
  gtk_window_set_resizable(GtkWindowOf(window_), !FixedSize());
}

void TCustomForm::SetWindowState(TWindowState state) {
  wanted_state_ = state;
  switch (state) {
    case TWindowState::wsNormal:
      gtk_window_deiconify(GtkWindowOf(window_));
      gtk_window_unmaximize(GtkWindowOf(window_));
      if (size_lifted_ && !lifted_maximized_) RestoreFixedSize();
      break;
    case TWindowState::wsMaximized:
      if (FixedSize() && !size_lifted_) {
        size_lifted_ = true;
        gtk_window_set_resizable(GtkWindowOf(window_), TRUE);
        // The window manager must know the new limits before it is asked to maximize.
        if (Visible()) gtk_container_check_resize(GTK_CONTAINER(GtkWindowOf(window_)));
      }
      gtk_window_deiconify(GtkWindowOf(window_));
      gtk_window_maximize(GtkWindowOf(window_));
      break;
    case TWindowState::wsMinimized:
      // The place the window leaves: once iconified, or hidden after that, its frame no longer
      // tells where it was.
      if (Visible() && WindowState() == TWindowState::wsNormal) RememberBounds();
      if (Visible()) gtk_window_iconify(GtkWindowOf(window_));
      break;
  }
}

void TCustomForm::SetFormStyle(TFormStyle style) {
  form_style_ = style;
  gtk_window_set_keep_above(GtkWindowOf(window_), style == TFormStyle::fsStayOnTop);
}

void TCustomForm::SetColor(int bgr) {
  auto* provider = static_cast<GtkCssProvider*>(css_);
  if (!provider) {
    provider = gtk_css_provider_new();
    css_ = provider;
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(GtkWindowOf(window_))),
                                   GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  char css[96] = "";
  if (bgr >= 0)
    std::snprintf(css, sizeof css, "window { background-color: #%02x%02x%02x; }", bgr & 0xFF,
                  (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
}

bool TCustomForm::Visible() const {
  return gtk_widget_get_visible(GTK_WIDGET(GtkWindowOf(window_)));
}

void TCustomForm::Show() {
  if (Visible()) {
    gtk_window_present(GtkWindowOf(window_));
    return;
  }
  if (!shown_once_) {
    ApplyBorderStyle();
    ApplyPlacement();
    shown_once_ = true;
  } else {
    // Shown again (after Hide or from the tray): where it was, not where the window manager
    // puts a new window.
    gtk_window_move(GtkWindowOf(window_), left_, top_);
  }
  gtk_widget_show(GTK_WIDGET(GtkWindowOf(window_)));
  if (wanted_state_ == TWindowState::wsMinimized) gtk_window_iconify(GtkWindowOf(window_));
}

void TCustomForm::Hide() {
  // A window asked to minimize had its place remembered before; what it reports on the way
  // to the icon (or after) is not its place.
  if (Visible() && wanted_state_ != TWindowState::wsMinimized) RememberBounds();
  gtk_widget_hide(GTK_WIDGET(GtkWindowOf(window_)));
}

void TCustomForm::BringToFront() {
  gtk_window_present(GtkWindowOf(window_));
}

void TCustomForm::Close() {
  if (IsModal()) {
    if (modal_result_ == mrNone) modal_result_ = mrCancel;
    g_main_context_wakeup(nullptr);
    return;
  }
  if (!CloseQueryPasses()) return;
  DoClose();
  Hide();
  if (Application.MainForm == this) Application.Terminate();
}

void TCustomForm::SetModalResult(int result) {
  modal_result_ = result;
  if (IsModal()) g_main_context_wakeup(nullptr);
}

int TCustomForm::ShowModal() {
  modal_result_ = mrNone;
  gtk_window_set_modal(GtkWindowOf(window_), TRUE);
  modal_ = true;
  Show();
  gtk_window_present(GtkWindowOf(window_));
  while (!Application.Terminated()) {
    if (modal_result_ != mrNone) {
      if (CloseQueryPasses()) break;
      modal_result_ = mrNone;
    }
    g_main_context_iteration(nullptr, TRUE);
  }
  if (modal_result_ == mrNone) modal_result_ = mrCancel;
  DoClose();
  modal_ = false;
  Hide();
  gtk_window_set_modal(GtkWindowOf(window_), FALSE);
  return modal_result_;
}

}  // namespace kru
