#pragma once
// How the desktop knows the application's windows: their class and application id, and
// bringing the window forward when the application is started again.

#include <string>

#include "platform/ui/native_handle.h"

namespace kru {

// Every window made from now on carries `id` as its class (WM_CLASS name and class) and
// application id, so the desktop matches it to the installed .desktop file.
void SetApplicationIdentity(const std::string& id);

// Shows `window` in front and gives it the focus, for a later start of the application that
// asked for it; `startupId` is that start's start-up notification id, or empty.
void PresentForLaterStart(TNativeWindow window, const std::string& startupId);

}  // namespace kru
