#include "adapters/sdl/window_manager.hpp"

#include <SDL_syswm.h>

#include <algorithm>
#include <vector>

// An SDL built without X11 (not Debian's) shows fullscreen windows through its other drivers.
#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace nearsight {

#ifdef SDL_VIDEO_DRIVER_X11
namespace {

// The X11 connection and window behind an SDL window, if it has them.
bool x11_window(SDL_Window* window, Display*& display, Window& x_window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  display = info.info.x11.display;
  x_window = info.info.x11.window;
  return display != nullptr;
}

int ignore_error(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

// A property of 32-bit items (windows, atoms) of `window`; empty when it has none, or when the
// window is gone, as a window manager's check window is once it has quit.
std::vector<unsigned long> property(Display* display, Window window, const char* name, Atom type) {
  const Atom atom = XInternAtom(display, name, False);
  XSync(display, False);
  const auto previous = XSetErrorHandler(ignore_error);
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, atom, 0, 4096, False, type, &actual_type,
                                        &format, &count, &after, &data);
  XSync(display, False);
  XSetErrorHandler(previous);
  std::vector<unsigned long> items;
  if (status == Success && data != nullptr && actual_type == type && format == 32) {
    // Xlib hands 32-bit items over as longs.
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    items.assign(longs, longs + count);
  }
  if (data != nullptr) XFree(data);
  return items;
}

}  // namespace

bool system_makes_fullscreen(SDL_Window* window) {
  Display* display = nullptr;
  Window x_window = 0;
  if (!x11_window(window, display, x_window)) return true;
  // A window manager that follows the desktop's common rules names a window of its own on the
  // root window and on that window itself, and lists the states it does.
  const Window root = DefaultRootWindow(display);
  const auto check = property(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (check.empty()) return false;
  const auto itself = property(display, check.front(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (itself.empty() || itself.front() != check.front()) return false;
  const auto supported = property(display, root, "_NET_SUPPORTED", XA_ATOM);
  const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  return std::find(supported.begin(), supported.end(), fullscreen) != supported.end();
}

#else
bool system_makes_fullscreen(SDL_Window* /*window*/) { return true; }
#endif

WindowSize server_window_size(SDL_Window* window) {
#ifdef SDL_VIDEO_DRIVER_X11
  Display* display = nullptr;
  Window x_window = 0;
  XWindowAttributes attributes;
  if (x11_window(window, display, x_window) &&
      XGetWindowAttributes(display, x_window, &attributes)) {
    return {attributes.width, attributes.height};
  }
#endif
  WindowSize size;
  SDL_GetWindowSize(window, &size.width, &size.height);
  return size;
}

}  // namespace nearsight
