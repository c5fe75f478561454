/*
 * Lists the titles of top-level client windows through a short-lived Xlib connection to $DISPLAY.
 * It reads the window manager's client list from the root window, preferring the stacking order,
 * and reverses that list so the topmost window comes first. Each title is read as _NET_WM_NAME in
 * UTF-8, or else as WM_NAME converted to UTF-8. X errors are silenced throughout, and the previous
 * handler is restored before the display is closed.
 */
#include "platform/system/window_list.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>

namespace kru {

namespace {

// A whole property of `window`, or false when it is missing or of another type.
bool ReadProperty(Display* display, Window window, Atom property, Atom type, int format,
                  std::vector<unsigned char>& bytes, unsigned long& items) {
  Atom actualType = None;
  int actualFormat = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length is in 32-bit units; large enough for any title or client list.
  if (XGetWindowProperty(display, window, property, 0, 1L << 24, False, type, &actualType,
                         &actualFormat, &count, &after, &data) != Success) {
    return false;
  }
  const bool ok = data != nullptr && actualType == type && actualFormat == format;
  if (ok) {
    // Xlib hands back 32-bit items as longs, so each one takes sizeof(long) bytes; `count` is in
    // items, not bytes.
    const std::size_t unit = format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long);
    bytes.assign(data, data + count * unit);
    items = count;
  }
  if (data != nullptr) XFree(data);
  return ok;
}

std::string Title(Display* display, Window window, Atom netWmName, Atom utf8) {
  std::vector<unsigned char> bytes;
  unsigned long items = 0;
  if (ReadProperty(display, window, netWmName, utf8, 8, bytes, items)) {
    return std::string(bytes.begin(), bytes.end());
  }
  XTextProperty text{};
  std::string title;
  if (XGetWMName(display, window, &text) != 0 && text.value != nullptr) {
    char** list = nullptr;
    int count = 0;
    // A negative result is a failure, while a positive one counts unconvertible characters but
    // still yields a list.
    if (Xutf8TextPropertyToTextList(display, &text, &list, &count) >= Success && list != nullptr) {
      if (count > 0 && list[0] != nullptr) title = list[0];
      XFreeStringList(list);
    }
    XFree(text.value);
  }
  return title;
}

int IgnoreErrors(Display*, XErrorEvent*) {
  // A client window may go away while it is read.
  return 0;
}

}  // namespace

std::vector<std::string> ClientWindowTitles() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return {};
  Display* display = XOpenDisplay(name);
  if (display == nullptr) return {};
  const auto previous = XSetErrorHandler(IgnoreErrors);
  const Window root = DefaultRootWindow(display);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
  std::vector<unsigned char> bytes;
  unsigned long count = 0;
  bool stacking =
      ReadProperty(display, root, XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False),
                   XA_WINDOW, 32, bytes, count);
  if (!stacking) {
    ReadProperty(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), XA_WINDOW, 32,
                 bytes, count);
  }
  // When neither list can be read, `count` stays 0 and no titles are returned.
  std::vector<Window> windows(count);
  for (unsigned long i = 0; i < count; ++i) {
    windows[i] = static_cast<Window>(reinterpret_cast<const unsigned long*>(bytes.data())[i]);
  }
  // The stacking list runs from the bottom up.
  if (stacking) std::reverse(windows.begin(), windows.end());
  std::vector<std::string> titles;
  titles.reserve(windows.size());
  for (const Window window : windows) titles.push_back(Title(display, window, netWmName, utf8));
  // XSync makes pending errors arrive while IgnoreErrors is still installed.
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return titles;
}

}  // namespace kru
