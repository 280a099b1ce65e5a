#pragma once
// The game's command line.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/run_game.hpp"

namespace nearsight {

inline constexpr std::string_view kGameUsage =
    "usage: nearsight [--levels DIR] [--fullscreen | --windowed] [--record FILE] [--records]\n"
    "                 [--help] [--version]\n"
    "\n"
    "  --levels DIR   play the level directory DIR (its rooms.txt and maps) instead of the\n"
    "                 game's own levels\n"
    "  --fullscreen   start in fullscreen (F11 or Alt+Enter still switch)\n"
    "  --windowed     start in a window\n"
    "  --record FILE  write the pads of the whole game, from boot, to FILE as a pad script\n"
    "                 that nearsight-sim --input FILE plays back\n"
    "  --records      print the records kept (the best run with its splits, each level's\n"
    "                 best time and best practice, the sum of best, the last runs), and exit\n"
    "  --help         print this and exit\n"
    "  --version      print the game's version and exit\n";

struct CommandLine {
  // Set: print this on standard output and exit 0 (--help, --version).
  std::optional<std::string> print;
  // Set: print this on standard error, and the usage after it when `error_shows_usage`, and exit
  // 2.
  std::optional<std::string> error;
  bool error_shows_usage = false;
  // Print the bests of the runs kept and exit (--records).
  bool records = false;
  GameSetup setup;
};

// `args` without the program's name.
CommandLine parse_command_line(std::span<const std::string_view> args);

}  // namespace nearsight
