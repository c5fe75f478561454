#pragma once
// GDK key values and the Windows virtual-key codes that the engine's key events and the
// window's shortcuts speak.

#include <cstdint>

namespace kru {

// Windows virtual-key code for a GDK keyval, 0 when there is none.
std::uint32_t VirtualKeyFromKeyval(unsigned keyval);
// The inverse for the keys a shortcut can name: the GDK keyval (lower-case letters),
// 0 for codes without one.
unsigned KeyvalFromVirtualKey(std::uint32_t vk);
// True for keys that lie outside the ordinary text keys (arrows, function keys...),
// which Windows flags as extended.
bool IsExtendedKey(unsigned keyval);
// The key counts as an accelerator: Ctrl or Alt held, or it types no character.
bool IsAcceleratorKey(unsigned keyval, bool ctrl, bool alt);

}  // namespace kru
