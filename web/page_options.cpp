#include "page_options.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <utility>

#include "sim/input_script.hpp"
#include "sim/options.hpp"

namespace nearsight::web {

std::optional<int> read_page_options(std::span<const std::string_view> args, GameSetup& setup,
                                     std::ostream& err) {
  try {
    const sim::SimOptions options = sim::parse_options(args);
    const auto given = [&](std::string_view name) {
      return std::find(args.begin(), args.end(), name) != args.end();
    };
    if (options.levels || options.trace || options.check || !options.screenshots.empty() ||
        options.help || options.input == "-") {
      throw sim::UsageError(
          "the page takes --input FILE, --room, --clock-start, --frame-ms and --frames");
    }
    if (!options.input && (options.room || given("--clock-start") || given("--frame-ms"))) {
      throw sim::UsageError("--room, --clock-start and --frame-ms go with --input");
    }
    if (given("--frames")) setup.last_frame = options.frames;
    if (options.input) {
      auto lines = sim::read_input_file(*options.input);
      if (!lines) throw sim::InputError(*options.input + ": cannot be opened");
      setup.script = GameSetup::Script{
          .room = options.room.value_or(""),
          .clock_start = options.clock_start,
          .frame_input = [player = sim::InputPlayer(std::move(*lines)), start = options.clock_start,
                          frame_ms = options.frame_ms](std::int64_t frame,
                                                       FrameInput& input) mutable {
            input.clock = sim::frame_time(start, frame, frame_ms);
            player.apply(frame, input);
          }};
    }
  } catch (const std::exception& error) {
    err << "nearsight: " << error.what() << '\n';
    return 2;
  }
  return std::nullopt;
}

}  // namespace nearsight::web
