#pragma once
// The toolkit's windows and widgets as the code outside src/platform holds them: it keeps
// and passes them on, and only the platform looks inside. Declared the way the toolkit
// declares them, so that either header may come first.

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace kru {

using TNativeWidget = GtkWidget*;
using TNativeWindow = GtkWindow*;

}  // namespace kru
