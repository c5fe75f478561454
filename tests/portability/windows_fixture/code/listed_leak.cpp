// Still on GLib, and on the list.
#include <glib.h>

char* Copy(const char* s) { return g_strdup(s); }
