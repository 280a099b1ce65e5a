// Nearsight: the core on the SDL platform, stepped at a fixed 60 Hz.

#include <iostream>
#include <string_view>
#include <vector>

#include "app/command_line.hpp"
#include "app/run_game.hpp"
#include "app/run_records.hpp"
#include "app/user_dirs.hpp"

// Takes the first that applies of four ways to end: text to print (exit code 0), an error in the
// arguments (2), the report of the kept records, or the game, whose result becomes the exit code.
int main(int argc, char** argv) {
  // Skips the program's name; with an argc of 0 both ends are `argv`, and the list is empty.
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const nearsight::CommandLine line = nearsight::parse_command_line(args);
  if (line.print) {
    std::cout << *line.print;
    return 0;
  }
  if (line.error) {
    std::cerr << "nearsight: " << *line.error << '\n';
    if (line.error_shows_usage) std::cerr << '\n' << nearsight::kGameUsage;
    return 2;
  }
  if (line.records) {
    const nearsight::UserDir data = nearsight::data_dir();
    return nearsight::print_records(data.path, data.why_none, std::cout, std::cerr);
  }
  return nearsight::run_game(std::cerr, {}, line.setup);
}
