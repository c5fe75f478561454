#pragma once
#include <gtk/gtk.h>
using TWindow = GtkWindow;
