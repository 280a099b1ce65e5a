#pragma once
// What the page makes of its options: the runner's (its address gives them, ?input= and the
// rest, as shell.html turns them into arguments), of which a page takes --input FILE, --room,
// --clock-start, --frame-ms and --frames. A pad script makes the run the runner's.

#include <optional>
#include <ostream>
#include <span>
#include <string_view>

#include "app/run_game.hpp"

namespace nearsight::web {

// Sets `setup` from `args`. Returns an exit status, having said why on `err`, when they are not
// a page's.
std::optional<int> read_page_options(std::span<const std::string_view> args, GameSetup& setup,
                                     std::ostream& err);

}  // namespace nearsight::web
