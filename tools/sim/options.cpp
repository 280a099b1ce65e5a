/*
 * Turns the argument list into SimOptions, starting from the defaults and overwriting them as
 * options are met. Each option except --help takes the argument after it as its value, which is
 * checked on the spot. Limits that involve two options are checked after the loop, when both have
 * their final values. Every fault leaves as a UsageError whose text names the option or argument
 * at fault.
 */
#include "sim/options.hpp"

#include <string>

#include "sim/date_time.hpp"
#include "text/number.hpp"
#include "text/words.hpp"

namespace nearsight::sim {

namespace {

// The defaults are spelled out by hand here, so a change to those in SimOptions has to be repeated
// in this text.
constexpr std::string_view kUsage =
    "usage: nearsight-sim [--levels DIR] [--room NAME] [--frames N] [--input FILE|-]\n"
    "                     [--trace FILE|-] [--clock-start ISO-8601] [--frame-ms MS]\n"
    "                     [--screenshot N:FILE.png]... [--help]\n"
    "\n"
    "Runs the game without a window on scripted pads and a scripted clock.\n"
    "\n"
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

// The clock counts microseconds in 64 bits; keeping every reading of a run well inside that
// keeps the frame times exact and their arithmetic free of overflow.
constexpr double kMaxRunMicroseconds = 4.0e18;

using text::parse_number;
using text::quoted;

// Splits at the first colon, so the file name may hold more of them: "60:a:b.png" is frame 60 and
// file "a:b.png".
ScreenshotRequest parse_screenshot(std::string_view text) {
  const auto colon = text.find(':');
  const auto bad = [&](std::string_view why) {
    return UsageError("--screenshot: " + std::string(why) + ": " + quoted(text));
  };
  if (colon == std::string_view::npos) throw bad("expected N:FILE.png");
  const auto frame = parse_number<std::int64_t>(text.substr(0, colon), 1);
  if (!frame) throw bad("the frame must be a whole number of at least 1");
  const std::string_view file = text.substr(colon + 1);
  // The length test refuses a bare ".png", which has no name before the extension. The comparison
  // is case-sensitive, so "a.PNG" is refused too.
  if (file.size() <= 4 || !file.ends_with(".png")) throw bad("the file must be named FILE.png");
  return {*frame, std::filesystem::path(file)};
}

}  // namespace

std::string_view usage() { return kUsage; }

SimOptions parse_options(std::span<const std::string_view> args) {
  SimOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view option = args[i];
    if (option == "--help") {
      // Parsing goes on after --help, so a bad argument later in the line still throws instead of
      // showing the help.
      options.help = true;
      continue;
    }
    // Names are checked before a value is sought, so an unknown option at the end is reported as
    // unknown and not as lacking a value. It also means the last branch below can only be
    // --screenshot; a new option needs adding both here and there.
    const bool known = option == "--levels" || option == "--room" || option == "--frames" ||
                       option == "--input" || option == "--trace" || option == "--clock-start" ||
                       option == "--frame-ms" || option == "--screenshot";
    if (!known) {
      // A lone "-" stands for a stream only as a value, so in an option's place it counts as a
      // stray argument.
      if (option.starts_with("-") && option != "-")
        throw UsageError("unknown option " + quoted(option) + " (see --help)");
      throw UsageError("unexpected argument " + quoted(option) + " (see --help)");
    }
    if (i + 1 == args.size()) throw UsageError(std::string(option) + ": missing value");
    // The value is taken whatever it looks like: "--room --help" asks for a room named "--help".
    const std::string_view value = args[++i];
    const auto bad = [&](std::string_view why) {
      return UsageError(std::string(option) + ": " + std::string(why) + ", not " + quoted(value));
    };

    if (option == "--levels") {
      if (value.empty()) throw bad("expected a directory");
      options.levels = std::filesystem::path(value);
    } else if (option == "--room") {
      if (value.empty()) throw bad("expected a room name");
      options.room = std::string(value);
    } else if (option == "--frames") {
      // Zero is allowed and gives a run that starts the game but steps no frame.
      const auto frames = parse_number<std::int64_t>(value, 0);
      if (!frames) throw bad("expected a whole number of frames, 0 or more");
      options.frames = *frames;
    } else if (option == "--input") {
      if (value.empty()) throw bad("expected a file or -");
      options.input = std::string(value);
    } else if (option == "--trace") {
      if (value.empty()) throw bad("expected a file or -");
      options.trace = std::string(value);
    } else if (option == "--clock-start") {
      const auto start = parse_date_time(value);
      if (!start) throw bad("expected YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)");
      options.clock_start = *start;
    } else if (option == "--frame-ms") {
      const auto ms = parse_number<double>(value);
      if (!ms || *ms <= 0.0) throw bad("expected a positive number of milliseconds");
      options.frame_ms = *ms;
    } else {
      options.screenshots.push_back(parse_screenshot(value));
    }
  }

  // Help needs no consistent run, so the checks across options are skipped.
  if (options.help) return options;
  // Multiplied as doubles, because the product in 64-bit integers could overflow before it was
  // compared. The default run, 600 frames of 1000/60 ms, comes to about 10 million microseconds.
  if (static_cast<double>(options.frames) * options.frame_ms * 1000.0 > kMaxRunMicroseconds)
    throw UsageError("--frames and --frame-ms: the run would take the clock past what it can read");
  // Waits until the loop is done because --frames may follow --screenshot on the command line.
  // With --frames 0 every screenshot is refused, as their frames start at 1.
  for (const ScreenshotRequest& shot : options.screenshots) {
    if (shot.frame > options.frames)
      throw UsageError("--screenshot: frame " + std::to_string(shot.frame) +
                       " is after the last frame (" + std::to_string(options.frames) + ")");
  }
  return options;
}

}  // namespace nearsight::sim
