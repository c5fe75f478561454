// No toolkit header of its own: a platform header hands it a toolkit type.
#include "platform/window.h"

void Show(TWindow* window) { gtk_widget_show(GTK_WIDGET(window)); }
