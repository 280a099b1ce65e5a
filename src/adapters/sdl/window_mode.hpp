#pragma once
// How the game's window is shown, in words that the command line and the settings share with the
// window, without SDL.

namespace nearsight {

enum class WindowMode { windowed, fullscreen };

struct WindowSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The smallest window the game opens or may be resized to: below it the room is too small to
// play and its texts cannot be read.
inline constexpr WindowSize kSmallestWindow{320, 180};

}  // namespace nearsight
