/*
 * Turns the arguments of the page into a GameSetup. The handlers check each value as the reader
 * meets it and mostly keep it in a local, and the options are weighed against each other only once
 * the whole line is read. With a pad script, the setup is given a function that fills in each
 * frame's input. An empty result means go on.
 */
#include "page_options.hpp"

#include <cstdint>
#include <string>
#include <utility>

#include "command_line/command_line_reader.hpp"
#include "pad_script/pad_script.hpp"
#include "pad_script/script_clock.hpp"
#include "text/lines.hpp"
#include "text/number.hpp"

namespace nearsight::web {

namespace {

// The defaults here are written out by hand, so they must be changed along with kDefaultClockStart
// and kFrameRate.
constexpr std::string_view kUsage =
    "usage: nearsight-page [--room NAME] [--input FILE [--clock-start ISO-8601] [--frame-ms MS]]\n"
    "                      [--frames N] [--help]\n"
    "\n"
    "The game as the web page runs it, one turn of its loop an animation frame.\n"
    "\n"
    "  --input FILE         play the pad script FILE, on the runner's scripted clock\n"
    "  --room NAME          start in this room instead of the first\n"
    "  --clock-start TIME   with --input: YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)\n"
    "                       (default 2030-01-01T00:00:00Z)\n"
    "  --frame-ms MS        with --input: the clock's advance before each frame (default 1000/60)\n"
    "  --frames N           stop once frame N is shown, and say how long the frames took\n"
    "  --help               show this text\n";

}  // namespace

// When a status comes back, `setup` may already be partly filled, so it is not to be started from.
std::optional<int> read_page_options(std::span<const std::string_view> args, GameSetup& setup,
                                     std::ostream& out, std::ostream& err) {
  // Empty means the option was not given, which the check on --input and the defaults below rely
  // on.
  std::optional<std::string> input;
  std::optional<std::string> room;
  std::optional<DateTime> clock_start;
  std::optional<double> frame_ms;
  const auto bad = [](std::string_view option, std::string_view why, std::string_view value) {
    return UsageError(std::string(option) + ": " + std::string(why) + ", not " +
                      text::quoted(value));
  };
  CommandLineReader reader;
  reader.option("--input", "a file", [&](const std::string& file) {
    if (file == "-") throw UsageError("--input: the page reads a file, not -");
    input = file;
  });
  reader.option("--room", "a room name", [&](const std::string& name) { room = name; });
  reader.option("--clock-start", "a date and time", [&](const std::string& value) {
    clock_start = parse_date_time(value);
    if (!clock_start) {
      throw bad("--clock-start", "expected YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)", value);
    }
  });
  reader.option("--frame-ms", "a number of milliseconds", [&](const std::string& value) {
    frame_ms = text::parse_number<double>(value);
    // The empty case is tested first, since an empty optional must not be dereferenced. 0 is
    // refused as well.
    if (!frame_ms || *frame_ms <= 0.0) {
      throw bad("--frame-ms", "expected a positive number of milliseconds", value);
    }
  });
  // Goes straight into `setup`. With 0 the run ends after its first turn, as take_turn compares
  // the frames only once a turn is done.
  reader.option("--frames", "a whole number of frames", [&](const std::string& value) {
    setup.last_frame = text::parse_number<std::int64_t>(value, 0);
    if (!setup.last_frame) throw bad("--frames", "expected a whole number, 0 or more", value);
  });
  if (const auto status = read_command_line(reader, args, "nearsight-page", kUsage, out, err)) {
    return status;
  }
  // Checked after the reading, so that --clock-start may stand before --input.
  if (!input && (clock_start || frame_ms)) {
    err << "nearsight-page: --clock-start and --frame-ms go with --input\n\n" << kUsage;
    return 2;
  }
  setup.room = room.value_or("");
  if (!input) return std::nullopt;
  try {
    auto lines = read_input_file(*input);
    if (!lines) throw InputError(*input + ": cannot be opened");
    const DateTime start = clock_start.value_or(kDefaultClockStart);
    // The function outlives this call, so it owns the player and copies of the start and step. It
    // is mutable because the player is held inside it and used from frame to frame.
    setup.script =
        GameSetup::Script{.room = room.value_or(""),
                          .clock_start = start,
                          .frame_input = [player = InputPlayer(std::move(*lines)), start,
                                          ms = frame_ms.value_or(1000.0 / kFrameRate)](
                                             std::int64_t frame, FrameInput& input) mutable {
                            // Worked out from the start and the frame number, with no running sum
                            // kept here.
                            input.clock = frame_time(start, frame, ms);
                            player.apply(frame, input);
                          }};
  } catch (const InputError& error) {
    err << "nearsight-page: " << error.what() << '\n';
    return 2;
  }
  return std::nullopt;
}

}  // namespace nearsight::web
