#pragma once
// The visual style over the toolkit's own theme: one style sheet for every window of the
// process, a title bar drawn by the window itself while a style is active (so the frame
// takes the style too), the dark preference that the page follows, and sample pictures.

#include <string>

#include "platform/ui/native_handle.h"

namespace kru {

struct TStyleLook {
  std::string Sheet;  // GTK CSS
  bool Dark = false;
};

// Gives every window of the process `look` at once; nullptr returns them to the system look
// and the system's dark preference. Without a display only the choice is kept.
void ApplyStyleLook(const TStyleLook* look);

// Called before a window of ours is first shown and whenever its frame changes: while a
// style is active a decorated window draws its own title bar, otherwise the window manager's.
void PrepareWindowForStyle(TNativeWindow window);

// A sample window in `look` (title bar with `caption`, frame, "OK" and "Cancel" buttons),
// drawn offscreen, as PNG bytes. Throws std::runtime_error without a display.
std::string RenderStylePreviewPng(const TStyleLook& look, const std::string& caption, int width,
                                  int height);

}  // namespace kru
