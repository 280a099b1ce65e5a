// Nearsight: the core on the SDL platform, stepped at a fixed 60 Hz.

#include <iostream>
#include <string_view>
#include <vector>

#include "app/command_line.hpp"
#include "app/run_game.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const nearsight::CommandLine line = nearsight::parse_command_line(args);
  if (line.print) {
    std::cout << *line.print;
    return 0;
  }
  if (line.error) {
    std::cerr << "nearsight: " << *line.error << "\n\n" << nearsight::kGameUsage;
    return 2;
  }
  return nearsight::run_game(std::cerr, {}, line.setup);
}
