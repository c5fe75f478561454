#include "runtime/edge_installer_form.h"

namespace kru {

TEdgeInstallerForm::TEdgeInstallerForm() {
  SetCaption("EdgeInstallerForm");
  SetBorderStyle(TFormBorderStyle::bsNone);
  SetPosition(TPosition::poMainFormCenter);
  SetClientSize(80, 80);
  gtk_window_set_resizable(Handle(), FALSE);
  SetColor(0xCC6600);

  GtkWidget* fixed = gtk_fixed_new();
  gtk_box_pack_start(GTK_BOX(ClientArea()), fixed, TRUE, TRUE, 0);
  FActivityIndicator = gtk_spinner_new();
  gtk_widget_set_size_request(FActivityIndicator, 62, 62);
  gtk_fixed_put(GTK_FIXED(fixed), FActivityIndicator, 9, 8);
  FIndicatorCss = gtk_css_provider_new();
  gtk_style_context_add_provider(gtk_widget_get_style_context(FActivityIndicator),
                                 GTK_STYLE_PROVIDER(FIndicatorCss),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  SetIndicatorColor(1);
  gtk_spinner_start(GTK_SPINNER(FActivityIndicator));
  gtk_widget_show_all(fixed);
}

void TEdgeInstallerForm::SetIndicatorColor(int color) {
  gtk_css_provider_load_from_data(
      FIndicatorCss, color == 0 ? "spinner { color: #000000; }" : "spinner { color: #ffffff; }", -1,
      nullptr);
}

void TEdgeInstallerForm::CreateWnd() {
  TForm::CreateWnd();
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(Handle()));
  GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(window), "progress");
  gdk_window_set_cursor(window, cursor);
  if (cursor) g_object_unref(cursor);
}

void TEdgeInstallerForm::DoCloseQuery(bool& canClose) {
  canClose = false;
}

}  // namespace kru
