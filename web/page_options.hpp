#pragma once
// What the page makes of its options: --room NAME, --input FILE with --clock-start and
// --frame-ms, and --frames N (in the browser its address gives them, as shell.html turns the
// query into arguments). A pad script makes the run the runner's.

#include <optional>
#include <ostream>
#include <span>
#include <string_view>

#include "app/run_game.hpp"

namespace nearsight::web {

// Sets `setup` from `args`; --help is written on `out`. Returns an exit status, having said why
// on `err`, when the page is not to go on.
std::optional<int> read_page_options(std::span<const std::string_view> args, GameSetup& setup,
                                     std::ostream& out, std::ostream& err);

}  // namespace nearsight::web
