/*
 * Translates GDK key values into Windows virtual-key codes and back, and sorts GDK keys into those
 * Windows flags as extended and those that act as accelerators rather than typing text. The
 * forward map covers many more keys than the inverse, which knows only letters, digits, function
 * keys and a few editing keys, so a key does not always survive a round trip: keypad digits become
 * 0x60 to 0x69 but those codes map back to 0. All four functions are pure lookups with no shared
 * state.
 */
#include "platform/ui/gdk_virtual_keys.h"

#include <gdk/gdkkeysyms.h>

namespace kru {

// Ranges are checked before the switch because GDK lays out these keysyms contiguously, so one
// subtraction maps a whole run.
std::uint32_t VirtualKeyFromKeyval(unsigned keyval) {
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return 'A' + (keyval - GDK_KEY_a);
  // Lower-case and upper-case keyvals give the same code, so 'a' and Shift+'A' both yield 'A'
  // (0x41).
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return 'A' + (keyval - GDK_KEY_A);
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return '0' + (keyval - GDK_KEY_0);
  // F1 to F24 map onto 0x70 to 0x87 by offset: F5 is F1 plus 4, giving 0x74.
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return 0x70 + (keyval - GDK_KEY_F1);
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return 0x60 + (keyval - GDK_KEY_KP_0);
  // Keypad navigation keys share the code of their main-block twin, so keypad Home and Home are
  // indistinguishable here. Shifted symbols that are not listed, such as the exclamation mark,
  // fall to 0.
  switch (keyval) {
    case GDK_KEY_BackSpace:
      return 0x08;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
      return 0x09;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      return 0x0D;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
      return 0x10;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
      return 0x11;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
      return 0x12;
    case GDK_KEY_Pause:
      return 0x13;
    case GDK_KEY_Caps_Lock:
      return 0x14;
    case GDK_KEY_Escape:
      return 0x1B;
    case GDK_KEY_space:
      return 0x20;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
      return 0x21;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
      return 0x22;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      return 0x23;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      return 0x24;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return 0x25;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      return 0x26;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return 0x27;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      return 0x28;
    case GDK_KEY_Print:
      return 0x2C;
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert:
      return 0x2D;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
      return 0x2E;
    case GDK_KEY_Super_L:
      return 0x5B;
    case GDK_KEY_Super_R:
      return 0x5C;
    case GDK_KEY_Menu:
      return 0x5D;
    case GDK_KEY_KP_Multiply:
      return 0x6A;
    case GDK_KEY_KP_Add:
      return 0x6B;
    case GDK_KEY_KP_Subtract:
      return 0x6D;
    case GDK_KEY_KP_Decimal:
      return 0x6E;
    case GDK_KEY_KP_Divide:
      return 0x6F;
    case GDK_KEY_Num_Lock:
      return 0x90;
    case GDK_KEY_Scroll_Lock:
      return 0x91;
    case GDK_KEY_semicolon:
    case GDK_KEY_colon:
      return 0xBA;
    case GDK_KEY_equal:
    case GDK_KEY_plus:
      return 0xBB;
    case GDK_KEY_comma:
    case GDK_KEY_less:
      return 0xBC;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
      return 0xBD;
    case GDK_KEY_period:
    case GDK_KEY_greater:
      return 0xBE;
    case GDK_KEY_slash:
    case GDK_KEY_question:
      return 0xBF;
    case GDK_KEY_grave:
    case GDK_KEY_asciitilde:
      return 0xC0;
    case GDK_KEY_bracketleft:
    case GDK_KEY_braceleft:
      return 0xDB;
    case GDK_KEY_backslash:
    case GDK_KEY_bar:
      return 0xDC;
    case GDK_KEY_bracketright:
    case GDK_KEY_braceright:
      return 0xDD;
    case GDK_KEY_apostrophe:
    case GDK_KEY_quotedbl:
      return 0xDE;
    default:
      return 0;
  }
}

// Letters come back as lower-case keyvals, so 'A' gives GDK_KEY_a, never GDK_KEY_A.
unsigned KeyvalFromVirtualKey(std::uint32_t vk) {
  if (vk >= 'A' && vk <= 'Z') return GDK_KEY_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return GDK_KEY_0 + (vk - '0');
  // 0x70 to 0x87 is the 24 codes that VirtualKeyFromKeyval gives for F1 to F24.
  if (vk >= 0x70 && vk <= 0x87) return GDK_KEY_F1 + (vk - 0x70);
  switch (vk) {
    case 0x08:
      return GDK_KEY_BackSpace;
    case 0x09:
      return GDK_KEY_Tab;
    case 0x0D:
      return GDK_KEY_Return;
    case 0x1B:
      return GDK_KEY_Escape;
    case 0x20:
      return GDK_KEY_space;
    case 0x21:
      return GDK_KEY_Page_Up;
    case 0x22:
      return GDK_KEY_Page_Down;
    case 0x23:
      return GDK_KEY_End;
    case 0x24:
      return GDK_KEY_Home;
    case 0x25:
      return GDK_KEY_Left;
    case 0x26:
      return GDK_KEY_Up;
    case 0x27:
      return GDK_KEY_Right;
    case 0x28:
      return GDK_KEY_Down;
    case 0x2D:
      return GDK_KEY_Insert;
    case 0x2E:
      return GDK_KEY_Delete;
    case 0x6B:
      return GDK_KEY_KP_Add;
    case 0x6D:
      return GDK_KEY_KP_Subtract;
    // 0xBB and 0xBD come back as plus and minus, not as equal and underscore.
    case 0xBB:
      return GDK_KEY_plus;
    case 0xBD:
      return GDK_KEY_minus;
    default:
      return 0;
  }
}

// Only the listed keyvals count; keypad navigation keys are not among them, so keypad Home is not
// extended but Home is.
bool IsExtendedKey(unsigned keyval) {
  switch (keyval) {
    case GDK_KEY_Page_Up:
    case GDK_KEY_Page_Down:
    case GDK_KEY_End:
    case GDK_KEY_Home:
    case GDK_KEY_Left:
    case GDK_KEY_Up:
    case GDK_KEY_Right:
    case GDK_KEY_Down:
    case GDK_KEY_Insert:
    case GDK_KEY_Delete:
    case GDK_KEY_Control_R:
    case GDK_KEY_Alt_R:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_KP_Divide:
    case GDK_KEY_Super_L:
    case GDK_KEY_Super_R:
    case GDK_KEY_Menu:
    case GDK_KEY_Num_Lock:
    case GDK_KEY_Print:
      return true;
    default:
      return false;
  }
}

bool IsAcceleratorKey(unsigned keyval, bool ctrl, bool alt) {
  // A held modifier decides first, so Ctrl+A or Alt+1 is an accelerator even though its keyval
  // types text.
  if (ctrl || alt) return true;
  // Keysyms from 0x20 up to the function-key block type characters, so they are never accelerators
  // without a modifier.
  if (keyval >= 0x20 && keyval < 0xff00) return false;  // Latin-1 and other text keysyms
  if (keyval >= 0x01000000) return false;               // direct Unicode keysyms
  switch (keyval) {
    case GDK_KEY_BackSpace:
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_Escape:
    case GDK_KEY_KP_Space:
    case GDK_KEY_KP_Equal:
      return false;
    default:
      break;
  }
  // The keypad's operator and digit keys, KP_Multiply through KP_9, type characters, so they are
  // excluded; any other keyval, such as an arrow or F1, reaches the final true.
  if (keyval >= GDK_KEY_KP_Multiply && keyval <= GDK_KEY_KP_9) return false;
  return true;
}

}  // namespace kru
