#pragma once
// The whole game on the SDL platform: the start (levels, sprites, window and renderer, textures,
// fonts, sound), then the 60 Hz loop until the player quits.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <ostream>

#include "platform/sdl/window_mode.hpp"

namespace nearsight {

struct GameRunHooks {
  // Called after each presented frame with how many have been presented so far; false ends the
  // run as a quit does. The game passes none; a measurement of the start stops after the first.
  std::function<bool(std::int64_t presented)> after_present;
};

struct GameSetup {
  // The level directory to play; none: the game's own.
  std::optional<std::filesystem::path> levels;
  // Windowed or fullscreen for this run, whatever was chosen before; none: windowed.
  // (Initialized here, so that a setup may be written with its first fields only.)
  std::optional<WindowMode> window_mode = std::nullopt;
};

// Returns the exit status: 0 after a quit; 2 after a start-up fault (no display, bad level data,
// a missing or damaged sprite or sound file, no font), with one line on `log` saying what is
// missing and how to get it; 1 after anything else.
int run_game(std::ostream& log = std::cerr, const GameRunHooks& hooks = {},
             const GameSetup& setup = {});

}  // namespace nearsight
