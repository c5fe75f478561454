// platform/ui/styles.h on Win32: the system draws the controls, so what a style changes is the
// title bar: dark while a dark style is active (DWM's immersive dark mode), the system's
// otherwise. The windows of the interface thread follow a change at once. There are no sample
// pictures yet.
#include "platform/ui/styles.h"

#include <windows.h>
// After windows.h, which they need.
#include <dwmapi.h>

#include <optional>
#include <stdexcept>

#include "platform/win32/ui/win32_handles.h"

namespace kru {

namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE, which older SDK headers lack; Windows 10 before 20H1 knew it
// under the number before.
constexpr DWORD kImmersiveDarkModeAttribute = 20;
constexpr DWORD kEarlyImmersiveDarkModeAttribute = 19;

std::optional<TStyleLook> Chosen;

void ApplyTitleBar(HWND window) {
  const BOOL dark = Chosen && Chosen->Dark;
  if (FAILED(::DwmSetWindowAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof(dark))))
    ::DwmSetWindowAttribute(window, kEarlyImmersiveDarkModeAttribute, &dark, sizeof(dark));
}

}  // namespace

void ApplyStyleLook(const TStyleLook* look) {
  Chosen = look != nullptr ? std::optional<TStyleLook>(*look) : std::nullopt;
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND window, LPARAM) -> BOOL {
        ApplyTitleBar(window);
        // The frame is drawn anew with the new colours.
        if (::IsWindowVisible(window))
          ::SetWindowPos(
              window, nullptr, 0, 0, 0, 0,
              SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
      },
      0);
}

void PrepareWindowForStyle(TNativeWindow window) {
  if (window != nullptr) ApplyTitleBar(HwndOf(window));
}

std::string RenderStylePreviewPng(const TStyleLook& /*look*/, const std::string& /*caption*/,
                                  int /*width*/, int /*height*/) {
  throw std::runtime_error("Style pictures are not drawn on Windows yet");
}

}  // namespace kru
