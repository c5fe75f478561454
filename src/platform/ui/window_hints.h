#pragma once
// Small wishes about a window that the form does not cover: whether a person may resize
// it, whether it has a taskbar button, and a busy pointer over it.

#include "platform/ui/native_handle.h"

namespace kru {

void SetWindowResizable(TNativeWindow window, bool resizable);
// Without a button in the taskbar and the pager.
void HideFromTaskbar(TNativeWindow window);
// The pointer shows that the application is busy while it is over the window; the window
// must be shown (realized) first.
void ShowBusyPointer(TNativeWindow window);

}  // namespace kru
