#pragma once
// Whether anyone will make a window fullscreen when SDL asks. On X11 that is the window manager's
// work, and with none running (a bare X server, Xvfb) the request goes unanswered while SDL takes
// the window for the screen's size: the picture would be laid out for a screen that the window
// does not cover.

#include <SDL.h>

#include "adapters/sdl/window_mode.hpp"

namespace nearsight {

// True where the system shows fullscreen windows itself (Wayland, the dummy drivers, anything but
// X11), and on X11 while a window manager runs that says it does fullscreen; false on X11 without
// one.
bool system_makes_fullscreen(SDL_Window* window);

// The window's size as the display server has it, which SDL's own figure need not be; SDL's
// where the server cannot be asked (anything but X11).
WindowSize server_window_size(SDL_Window* window);

}  // namespace nearsight
