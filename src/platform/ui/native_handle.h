#pragma once
// The desktop's windows and widgets as the code outside src/platform holds them: it keeps
// and passes them on, and only the backend that made them looks inside
// (platform/ui/gtk_handles.h on GTK).

namespace kru {

struct TNativeWidgetObject;
struct TNativeWindowObject;

using TNativeWidget = TNativeWidgetObject*;
using TNativeWindow = TNativeWindowObject*;

}  // namespace kru
