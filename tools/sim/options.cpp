/*
 * Turns the argument list into a SimOptions, or throws UsageError. Options are registered on a
 * CommandLineReader with handlers that parse one value and store it in the options being built;
 * reading the arguments then runs them. Rules that span several options are checked only after the
 * reading, so the order of options on the command line does not matter to them. A request for help
 * returns before those checks.
 */
#include "sim/options.hpp"

#include <string>

#include "command_line/command_line_reader.hpp"
#include "pad_script/script_clock.hpp"
#include "text/lines.hpp"
#include "text/number.hpp"

namespace nearsight::sim {

namespace {

// The defaults quoted here are plain text, not built from SimOptions: a changed default, such as
// the 600 frames, has to be edited here as well.
constexpr std::string_view kUsage =
    "usage: nearsight-sim [--levels DIR] [--room NAME] [--frames N] [--input FILE|-]\n"
    "                     [--trace FILE|-] [--clock-start ISO-8601] [--frame-ms MS]\n"
    "                     [--screenshot N:FILE.png]... [--help]\n"
    "       nearsight-sim --check DIR [--ways DIR] [--budget FRAMES]\n"
    "\n"
    "Runs the game without a window on scripted pads and a scripted clock.\n"
    "\n"
    "  --check DIR          load the level directory DIR, print every fault and every warning,\n"
    "                       search each level for a way to its flag, and exit: 0 when there\n"
    "                       is nothing to say, 1 for warnings only, 2 for faults\n"
    "  --ways DIR           with --check: write each way found as a pad script, DIR/ROOM.txt\n"
    "                       (a title's demo as DIR/ROOM.demo)\n"
    "  --budget FRAMES      with --check: frames the search may try in each room, and no\n"
    "                       limit in seconds (default 10000000 frames or 120 s)\n"
    "  --levels DIR         the level directory (default: the game's own)\n"
    "  --room NAME          start in this room of the sequence instead of the first\n"
    "  --frames N           run N frames, then exit 0 (default 600)\n"
    "  --input FILE|-       pad script, lines 'FRAME PAD LH LY [A] [RB]'; '#' starts a comment\n"
    "  --trace FILE|-       write one JSON object per frame\n"
    "  --clock-start TIME   YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)\n"
    "                       (default 2030-01-01T00:00:00Z)\n"
    "  --frame-ms MS        clock advance before each frame (default 1000/60)\n"
    "  --screenshot N:FILE.png  after frame N, write the frame as PNG (repeatable)\n"
    "  --help               show this text\n";

// Used in the --clock-start error; the help text spells the same form out again, so the two must
// change together.
constexpr std::string_view kDateTimeForm = "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)";

// The clock counts microseconds in 64 bits; keeping every reading of a run well inside that
// keeps the frame times exact and their arithmetic free of overflow.
constexpr double kMaxRunMicroseconds = 4.0e18;

using text::parse_number;
using text::quoted;

// Splits at the first colon, so later ones belong to the file name: "3:a:b.png" asks for frame 3
// and the file "a:b.png".
ScreenshotRequest parse_screenshot(std::string_view text) {
  const auto colon = text.find(':');
  const auto bad = [&](std::string_view why) {
    return UsageError("--screenshot: " + std::string(why) + ": " + quoted(text));
  };
  if (colon == std::string_view::npos) throw bad("expected N:FILE.png");
  // The second argument is the least value accepted: frames count from 1, so "0:a.png" is refused.
  const auto frame = parse_number<std::int64_t>(text.substr(0, colon), 1);
  if (!frame) throw bad("the frame must be a whole number of at least 1");
  const std::string_view file = text.substr(colon + 1);
  // ".png" alone is four characters with no name before the extension, hence the size test. The
  // comparison is case-sensitive, so "a.PNG" is refused.
  if (file.size() <= 4 || !file.ends_with(".png")) throw bad("the file must be named FILE.png");
  return {*frame, std::filesystem::path(file)};
}

}  // namespace

std::string_view usage() { return kUsage; }

SimOptions parse_options(std::span<const std::string_view> args) {
  SimOptions options;
  // Returns the error instead of throwing it, so that the `throw` stays visible where the value is
  // refused.
  const auto bad = [](std::string_view option, std::string_view why, std::string_view value) {
    return UsageError(std::string(option) + ": " + std::string(why) + ", not " + quoted(value));
  };
  // How many options were given, for --check, which takes no other.
  int given = 0;
  // Wraps a handler so that an occurrence of its option adds one to `given`, repeats included.
  // `take` is copied because the returned handler outlives this call; `given` is a local of
  // parse_options and is held by reference.
  const auto counted = [&given](auto take) {
    return [&given, take](const std::string& value) {
      ++given;
      take(value);
    };
  };
  CommandLineReader reader;
  reader.option("--check", "a directory", counted([&](const std::string& value) {
                  options.check = std::filesystem::path(value);
                }));
  reader.option("--levels", "a directory", counted([&](const std::string& value) {
                  options.levels = std::filesystem::path(value);
                }));
  reader.option("--room", "a room name",
                counted([&](const std::string& value) { options.room = value; }));
  reader.option("--frames", "a whole number of frames", counted([&](const std::string& value) {
                  // 0 is accepted here: a run of no frames is a valid request.
                  const auto frames = parse_number<std::int64_t>(value, 0);
                  if (!frames)
                    throw bad("--frames", "expected a whole number of frames, 0 or more", value);
                  options.frames = *frames;
                }));
  reader.option("--input", "a file or -",
                counted([&](const std::string& value) { options.input = value; }));
  reader.option("--trace", "a file or -",
                counted([&](const std::string& value) { options.trace = value; }));
  reader.option("--clock-start", "a date and time", counted([&](const std::string& value) {
                  const auto start = parse_date_time(value);
                  if (!start)
                    throw bad("--clock-start", "expected " + std::string(kDateTimeForm), value);
                  options.clock_start = *start;
                }));
  reader.option("--frame-ms", "a number of milliseconds", counted([&](const std::string& value) {
                  const auto ms = parse_number<double>(value);
                  if (!ms || *ms <= 0.0)
                    throw bad("--frame-ms", "expected a positive number of milliseconds", value);
                  options.frame_ms = *ms;
                }));
  reader.option("--screenshot", "N:FILE.png", counted([&](const std::string& value) {
                  // Adds to the list where the other handlers overwrite, which is what makes
                  // --screenshot repeatable.
                  options.screenshots.push_back(parse_screenshot(value));
                }));
  // --ways and --budget are registered without `counted`, so that they can stand beside --check
  // while `given` stays at 1.
  reader.option("--ways", "a directory",
                [&](const std::string& value) { options.ways = std::filesystem::path(value); });
  reader.option("--budget", "a whole number of frames", [&](const std::string& value) {
    const auto frames = parse_number<std::int64_t>(value, 1);
    if (!frames) throw bad("--budget", "expected a whole number of frames, 1 or more", value);
    options.budget = *frames;
  });
  // The handlers run inside this call: `options` and `given` are complete only once it has
  // returned, and a handler's UsageError passes straight through it.
  options.help = reader.read(args) == CommandLineReader::Read::help;

  if (options.help) return options;
  // --check was counted itself, so 1 means it stood alone: "--check D --budget 5" gives 1 and
  // passes, "--check D --frames 5" gives 2 and is refused.
  if (options.check && given != 1) {
    throw UsageError("--check takes no other option but --ways and --budget");
  }
  if (!options.check && (options.ways || options.budget)) {
    throw UsageError("--ways and --budget go with --check only");
  }
  // Multiplied as doubles, since a huge frame count could overflow an integer product. The
  // defaults give 600 * 16.67 ms * 1000, about 10 million microseconds. The limit is under half of
  // the 64-bit maximum of about 9.2e18, which leaves room for the start time's own count.
  if (static_cast<double>(options.frames) * options.frame_ms * 1000.0 > kMaxRunMicroseconds)
    throw UsageError("--frames and --frame-ms: the run would take the clock past what it can read");
  for (const ScreenshotRequest& shot : options.screenshots) {
    // Compared with the final frame count, so --screenshot may come before --frames. A request for
    // exactly the last frame is allowed.
    if (shot.frame > options.frames)
      throw UsageError("--screenshot: frame " + std::to_string(shot.frame) +
                       " is after the last frame (" + std::to_string(options.frames) + ")");
  }
  return options;
}

}  // namespace nearsight::sim
