// Opens one top-level window per argument, titled with it (_NET_WM_NAME and WM_NAME), and keeps
// them until it is killed. The windows map in the order given.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
  for (int i = 1; i < argc; ++i) {
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10 * i, 10 * i,
                                              120, 80, 0, 0, 0xFFFFFF);
    const auto* title = reinterpret_cast<const unsigned char*>(argv[i]);
    const int length = static_cast<int>(std::strlen(argv[i]));
    XChangeProperty(display, window, netWmName, utf8, 8, PropModeReplace, title, length);
    XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace, title, length);
    XMapWindow(display, window);
    XSync(display, False);
  }
  for (;;) pause();
}
