// The headless runner: its command line, its clock start, its pad script, its trace, and a whole
// run through its frame loop.

#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/asset_paths.hpp"
#include "flow/player.hpp"
#include "level/level_loader.hpp"
#include "pad_script/pad_script.hpp"
#include "pad_script/script_clock.hpp"
#include "sim/cli.hpp"
#include "sim/json_text.hpp"
#include "sim/options.hpp"
#include "sim/simulation.hpp"
#include "sim/trace.hpp"
#include "sim/trace_output.hpp"
#include "support/test_rooms.hpp"

namespace nearsight::testing {
namespace {

using namespace std::chrono;
using nlohmann::json;
using sim::SimOptions;

// Adds a time of day to midnight of a calendar date, so expected instants can be written as plain
// numbers: `utc(2030y / 1 / 1, hours{10})` is ten in the morning UTC. Nothing here checks ranges.
// A day that the month lacks rolls into the next one, so dates given here must be real for an
// expectation to mean what it says.
DateTime utc(year_month_day date, hours h = hours{0}, minutes m = minutes{0},
             seconds s = seconds{0}, microseconds us = microseconds{0}) {
  return DateTime{sys_days{date}} + h + m + s + us;
}

// Takes the arguments alone, with no program name in front. The views do not own their text, so
// whatever they point at has to outlive the call; the literals used here do.
SimOptions parse(std::vector<std::string_view> args) { return sim::parse_options(args); }

// --- the command line

TEST(SimOptions, DefaultsAreTheContractsOwn) {
  // An empty command line must succeed. Options without a default read as false when tested, which
  // keeps "not given" apart from any value that was given.
  const SimOptions options = parse({});
  EXPECT_FALSE(options.levels);
  EXPECT_FALSE(options.room);
  EXPECT_EQ(options.frames, 600);
  EXPECT_FALSE(options.input);
  EXPECT_FALSE(options.trace);
  EXPECT_EQ(options.clock_start, utc(2030y / 1 / 1));
  EXPECT_DOUBLE_EQ(options.frame_ms, 1000.0 / 60.0);
  EXPECT_TRUE(options.screenshots.empty());
  EXPECT_FALSE(options.help);
}

TEST(SimOptions, EveryOptionIsRead) {
  const SimOptions options =
      parse({"--levels", "/tmp/lv", "--room", "lv3", "--frames", "10", "--input", "-", "--trace",
             "out.jsonl", "--clock-start", "2031-05-06T07:08:09.5+01:00", "--frame-ms", "2.5",
             "--screenshot", "7:a.png", "--screenshot", "3:dir/b.png"});
  EXPECT_EQ(options.levels, std::filesystem::path("/tmp/lv"));
  EXPECT_EQ(options.room, "lv3");
  EXPECT_EQ(options.frames, 10);
  EXPECT_EQ(options.input, "-");
  EXPECT_EQ(options.trace, "out.jsonl");
  // The offset is taken away to reach UTC: 07:08:09.5 at +01:00 is 06:08:09.5, and the half second
  // is 500000 microseconds.
  EXPECT_EQ(options.clock_start,
            utc(2031y / 5 / 6, hours{6}, minutes{8}, seconds{9}, microseconds{500000}));
  EXPECT_DOUBLE_EQ(options.frame_ms, 2.5);
  // Repeated `--screenshot` options add up instead of replacing one another, and they stay in the
  // order given: frame 7 is listed before frame 3.
  const std::vector<sim::ScreenshotRequest> shots{{7, "a.png"}, {3, "dir/b.png"}};
  EXPECT_EQ(options.screenshots, shots);
}

TEST(SimOptions, AValueAfterAnEqualsSignIsTheSameValue) {
  // The screenshot's file name holds an equals sign itself. In the joined form,
  // `--screenshot=7:a=b.png` must therefore be split at the first `=`; splitting at the last would
  // leave `--screenshot=7:a` as the option's name.
  const SimOptions apart =
      parse({"--levels", "/tmp/lv", "--room", "lv3", "--frames", "10", "--input", "-", "--trace",
             "out.jsonl", "--clock-start", "2031-05-06T07:08:09.5+01:00", "--frame-ms", "2.5",
             "--screenshot", "7:a=b.png"});
  const SimOptions joined = parse({"--levels=/tmp/lv", "--room=lv3", "--frames=10", "--input=-",
                                   "--trace=out.jsonl", "--clock-start=2031-05-06T07:08:09.5+01:00",
                                   "--frame-ms=2.5", "--screenshot=7:a=b.png"});
  EXPECT_EQ(joined.levels, apart.levels);
  EXPECT_EQ(joined.room, apart.room);
  EXPECT_EQ(joined.frames, apart.frames);
  EXPECT_EQ(joined.input, apart.input);
  EXPECT_EQ(joined.trace, apart.trace);
  EXPECT_EQ(joined.clock_start, apart.clock_start);
  // Exact equality is right for these doubles, because both come from the same text "2.5" and
  // should be read in the same way.
  EXPECT_EQ(joined.frame_ms, apart.frame_ms);
  EXPECT_EQ(joined.screenshots, apart.screenshots);
  EXPECT_EQ(joined.screenshots.at(0).file, std::filesystem::path("a=b.png"));
}

// Zero is the lowest count accepted; -1 is among the refused values further down.
TEST(SimOptions, ZeroFramesIsARun) { EXPECT_EQ(parse({"--frames", "0"}).frames, 0); }

// The two options are interleaved, so the last value has to win for each option by itself,
// whatever stands between its two uses.
TEST(SimOptions, LaterOptionsReplaceEarlierOnes) {
  const SimOptions options =
      parse({"--frames", "5", "--room", "a", "--frames", "9", "--room", "b"});
  EXPECT_EQ(options.frames, 9);
  EXPECT_EQ(options.room, "b");
}

TEST(SimOptions, HelpIsSeenAmongOtherOptions) {
  EXPECT_TRUE(parse({"--frames", "3", "--help"}).help);
  EXPECT_NE(sim::usage().find("--screenshot N:FILE.png"), std::string_view::npos);
}

TEST(SimOptions, BadCommandLinesSayWhatIsWrong) {
  // One refused command line and a piece of the message it must give. The piece is searched for
  // anywhere in the message, so the wording around it can change without touching the table.
  struct Case {
    std::vector<std::string_view> args;
    std::string_view message_part;
  };
  // A following argument that starts with two dashes is not taken as a value, so `--room --frames
  // 3` reports a missing room name. A single dash may start a value: `-1` reaches the number check
  // and is refused there. A count too large for 64 bits is refused like any other bad number and
  // is not cut down to fit. The value 1e300 is positive and finite, yet it gets a message of its
  // own.
  const std::vector<Case> cases = {
      {{"--frame", "5"}, "unknown option \"--frame\""},
      {{"-x"}, "unknown option \"-x\""},
      {{"levels"}, "unexpected argument \"levels\""},
      {{"--frames"}, "--frames needs a whole number of frames"},
      {{"--room", "lv1", "--trace"}, "--trace needs a file or -"},
      {{"--room", "--frames", "3"}, "--room needs a room name"},
      {{"--frames=many"}, "--frames: expected a whole number of frames, 0 or more, not \"many\""},
      {{"--check=/tmp/lv", "--frames=3"}, "--check takes no other option"},
      {{"--frames", "-1"}, "--frames: expected a whole number"},
      {{"--frames", "2.5"}, "--frames: expected a whole number"},
      {{"--frames", "12x"}, "--frames: expected a whole number"},
      {{"--frames", ""}, "--frames needs a whole number of frames"},
      {{"--frames", "99999999999999999999"}, "--frames: expected a whole number"},
      {{"--frame-ms", "0"}, "--frame-ms: expected a positive number"},
      {{"--frame-ms", "-16"}, "--frame-ms: expected a positive number"},
      {{"--frame-ms", "inf"}, "--frame-ms: expected a positive number"},
      {{"--frame-ms", "nan"}, "--frame-ms: expected a positive number"},
      {{"--frame-ms", "16ms"}, "--frame-ms: expected a positive number"},
      {{"--frame-ms", "1e300"}, "past what it can read"},
      {{"--clock-start", "2030-02-30T00:00:00Z"}, "--clock-start: expected YYYY-MM-DD"},
      {{"--clock-start", "tomorrow"}, "--clock-start: expected YYYY-MM-DD"},
      {{"--levels", ""}, "--levels needs a directory"},
      {{"--levels="}, "--levels needs a directory"},
      {{"--room", ""}, "--room needs a room name"},
      {{"--screenshot", "shot.png"}, "--screenshot: expected N:FILE.png"},
      {{"--screenshot", "0:shot.png"}, "--screenshot: the frame must be a whole number"},
      {{"--screenshot", "x:shot.png"}, "--screenshot: the frame must be a whole number"},
      {{"--screenshot", "3:shot.bmp"}, "--screenshot: the file must be named FILE.png"},
      {{"--screenshot", "3:"}, "--screenshot: the file must be named FILE.png"},
      {{"--frames", "10", "--screenshot", "11:late.png"}, "frame 11 is after the last frame (10)"},
      // What an address or a command line holds is shown, not obeyed: one line, escaped.
      {{"--frames", "35 A\n4"},
       "--frames: expected a whole number of frames, 0 or more, not "
       "\"35 A\\x0A4\""},
      {{"--room\x1b[2J"}, "unknown option \"--room\\x1B[2J\""},
  };
  for (const Case& c : cases) {
    // The joined arguments only label a failure, so that the output shows which command line it
    // belongs to.
    std::string joined;
    for (auto arg : c.args) joined += std::string(arg) + " ";
    SCOPED_TRACE(joined);
    try {
      // Reaching the line after this call means that the bad command line was accepted. That
      // failure does not end the test, so the remaining cases still run. An exception of a type
      // other than `UsageError` is not caught here and fails the whole test.
      parse(c.args);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      EXPECT_NE(std::string_view(error.what()).find(c.message_part), std::string_view::npos)
          << error.what();
    }
  }
}

// --- the clock's start

TEST(SimDateTime, ReadsUtcOffsetsAndFractions) {
  struct Case {
    std::string_view text;
    DateTime expected;
  };
  // Fractions are scaled to microseconds by their place, so .25 gives 250000 and .000001 gives 1.
  // Offsets can carry the instant over a day or a year: 01:30 less 5:45 is 19:45 on the last day
  // of 2029, and 22:00 plus 2:30 is 00:30 on the first day of 2030. The first and last rows hold
  // the ends of the four-digit years.
  const std::vector<Case> cases = {
      {"2030-01-01T00:00:00Z", utc(2030y / 1 / 1)},
      {"1970-01-01T00:00:00Z", DateTime{}},
      {"2024-02-29T23:59:59Z", utc(2024y / 2 / 29, hours{23}, minutes{59}, seconds{59})},
      {"2030-01-01T00:00:00.25Z",
       utc(2030y / 1 / 1, hours{0}, minutes{0}, seconds{0}, microseconds{250000})},
      {"2030-01-01T00:00:00.000001Z",
       utc(2030y / 1 / 1, hours{0}, minutes{0}, seconds{0}, microseconds{1})},
      // Past the microsecond the digits are dropped, not rounded.
      {"2030-01-01T00:00:00.1234569Z",
       utc(2030y / 1 / 1, hours{0}, minutes{0}, seconds{0}, microseconds{123456})},
      {"2030-01-01T12:00:00+02:00", utc(2030y / 1 / 1, hours{10})},
      {"2030-01-01T01:30:00+05:45", utc(2029y / 12 / 31, hours{19}, minutes{45})},
      {"2029-12-31T22:00:00-02:30", utc(2030y / 1 / 1, hours{0}, minutes{30})},
      {"2030-06-15T08:00:00-00:00", utc(2030y / 6 / 15, hours{8})},
      {"0001-01-01T00:00:00Z", utc(1y / 1 / 1)},
      {"9999-12-31T23:59:59.999999Z",
       utc(9999y / 12 / 31, hours{23}, minutes{59}, seconds{59}, microseconds{999999})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_date_time(c.text);
    // This has to be fatal, because the next line dereferences the result. A text that is not read
    // ends the test at its row.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, c.expected);
  }
}

TEST(SimDateTime, RefusesWhatIsNotADateTime) {
  // Several rows sit just past a limit that the table above touches from inside: hour 24 against
  // 23, minute and second 60 against 59, and 29 February in 2029 against the leap year 2024.
  // Loosening one of the limits turns its row into a failure.
  const std::vector<std::string_view> cases = {
      "",
      "2030-01-01",
      "2030-01-01T00:00:00",   // no zone
      "2030-01-01 00:00:00Z",  // no T
      "2030-01-01t00:00:00z",  // lower case
      "2030-1-01T00:00:00Z",   // short month
      "30-01-01T00:00:00Z",    // short year
      "2030-01-01T-0:00:00Z",  // a sign where a digit goes
      "+030-01-01T00:00:00Z",
      "2030-01-01T00:00Z",          // no seconds
      "2030-01-01T00:00:00.Z",      // empty fraction
      "2030-01-01T00:00:00,5Z",     // comma fraction
      "2030-02-30T00:00:00Z",       // no such day
      "2029-02-29T00:00:00Z",       // not a leap year
      "2030-04-31T00:00:00Z",       // April has 30 days
      "2030-13-01T00:00:00Z",       // month out of range
      "2030-00-10T00:00:00Z",       // month zero
      "2030-01-00T00:00:00Z",       // day zero
      "2030-01-01T24:00:00Z",       // hour out of range
      "2030-01-01T00:60:00Z",       // minute out of range
      "2030-01-01T00:00:60Z",       // no leap seconds
      "2030-01-01T00:00:00+24:00",  // offset hour out of range
      "2030-01-01T00:00:00+01:60",  // offset minute out of range
      "2030-01-01T00:00:00+0100",   // offset without colon
      "2030-01-01T00:00:00+01",     // offset without minutes
      "2030-01-01T00:00:00Zjunk",   // trailing text
      "2030-01-01T00:00:00Z ",      // trailing space
      " 2030-01-01T00:00:00Z",      // leading space
  };
  for (std::string_view text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_date_time(text));
  }
}

// --- the pad script

std::vector<InputLine> parse_script(std::string_view text) {
  // The braces matter. With parentheses this line would declare a function named `in` that takes a
  // string, and the next line would not compile.
  std::istringstream in{std::string(text)};
  // The name is only a label for error messages, so no file called moves.txt has to exist.
  return parse_input_script(in, "moves.txt");
}

TEST(SimInputScript, ReadsLinesCommentsAndButtons) {
  // The script mixes what the reader must put up with: leading spaces, tabs, runs of blanks, a
  // comment after the values, a carriage return before the newline, and the two buttons in either
  // order. Two lines may share a frame, as the two for frame 3 do.
  const auto lines = parse_script(
      "# a comment line\n"
      "\n"
      "1 0 0.5 -1\n"
      "  1\t4  -0.25 0.75   A   # trailing comment\n"
      "3 2 1.5 -2 RB\n"  // beyond [-1, 1]: the game clamps
      "3 1 0 0 A RB\r\n"
      "10 3 1e-3 -0 RB A\n");
  const std::vector<InputLine> expected = {
      {1, 0, 0.5, -1.0, false, false},  {1, 4, -0.25, 0.75, true, false},
      {3, 2, 1.5, -2.0, false, true},   {3, 1, 0.0, 0.0, true, true},
      {10, 3, 0.001, -0.0, true, true},
  };
  EXPECT_EQ(lines, expected);
}

// The game's recording, the route tool and the runner share one writer and one reader: every value
// written comes back as the very same double, the buttons as they were.
TEST(PadScript, WhatIsWrittenIsReadBackExactly) {
  // The values are ones that a lossy step would change. A third has no finite decimal form,
  // 4.94e-324 is the smallest positive double, and the frame 9007199254740993 is 2^53 + 1, the
  // first whole number a double cannot hold, so frame numbers must not pass through a double. The
  // frames never go down, because the reader refuses a line that goes back.
  const std::vector<InputLine> lines = {
      {1, 0, 0.0, -0.0, false, false},
      {1, 4, 0.1, -0.1, true, false},
      {2, 1, 1.0 / 3.0, -2.0 / 3.0, false, true},
      {3, 2, 1e-300, -1.7976931348623157e308, true, true},
      {4, 3, 0.14, 0.5, false, false},
      {9'007'199'254'740'993, 0, 4.9406564584124654e-324, 1.0, false, false},
  };
  std::string text;
  // The comment text holds a newline, and its second half needs a `#` of its own. Without it, "and
  // a second line" would be read as a script line and refused.
  append_input_comment(text, "a heading\nand a second line");
  for (const InputLine& line : lines) append_input_line(text, line);
  EXPECT_TRUE(text.starts_with("# a heading\n# and a second line\n")) << text;
  EXPECT_NE(text.find("\n4 3 0.14 0.5\n"), std::string::npos) << "the fewest digits: " << text;
  const std::vector<InputLine> read = parse_input_script(text, "written.txt");
  // The sizes must agree before the loop indexes both lists in step.
  ASSERT_EQ(read.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read[i], lines[i]);
    // Floating-point equality treats -0.0 and 0.0 as the same value, so the sign is compared
    // separately. The first line's `ly` is the -0.0 that needs it.
    EXPECT_EQ(std::signbit(read[i].ly), std::signbit(lines[i].ly));
  }
}

TEST(SimInputScript, EmptyScriptHasNoLines) {
  EXPECT_TRUE(parse_script("").empty());
  EXPECT_TRUE(parse_script("# nothing\n\n   \n").empty());
}

TEST(SimInputScript, ErrorsNameTheFileAndLine) {
  struct Case {
    std::string_view text;
    std::string_view message;  // the whole message up to the end of this text
  };
  const std::vector<Case> cases = {
      {"1 0 0 0\n0 0 0 0\n", "moves.txt: line 2: the frame must be a whole number of at least 1"},
      {"\n\n-3 0 0 0\n", "moves.txt: line 3: the frame must be a whole number"},
      {"1.5 0 0 0\n", "moves.txt: line 1: the frame must be a whole number"},
      {"x 0 0 0\n", "moves.txt: line 1: the frame must be a whole number"},
      {"5 0 0 0\n# c\n4 0 0 0\n", "moves.txt: line 3: frame 4 comes after frame 5"},
      {"1 5 0 0\n", "moves.txt: line 1: the pad must be 0 to 4, not \"5\""},
      {"1 -1 0 0\n", "moves.txt: line 1: the pad must be 0 to 4"},
      {"1 0.5 0 0\n", "moves.txt: line 1: the pad must be 0 to 4"},
      {"1 0 left 0\n", "moves.txt: line 1: LH must be a number, not \"left\""},
      {"1 0 0 nan\n", "moves.txt: line 1: LY must be a number"},
      {"1 0 0 inf\n", "moves.txt: line 1: LY must be a number"},
      {"1 0 0.5.5 0\n", "moves.txt: line 1: LH must be a number"},
      {"1 0 0 0 B\n", "moves.txt: line 1: unknown token \"B\""},
      {"1 0 0 0 a\n", "moves.txt: line 1: unknown token \"a\""},
      {"1 0 0\n", "moves.txt: line 1: expected FRAME PAD LH LY [A] [RB]"},
      {"2 0 0 0\n2 1 0 0 A\n2 1\n", "moves.txt: line 3: expected FRAME PAD LH LY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parse_script(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const InputError& error) {
      // The message has to begin with this text, not merely contain it, so the file name and the
      // line number come first.
      EXPECT_TRUE(std::string_view(error.what()).starts_with(c.message)) << error.what();
    }
  }
}

TEST(SimInputScript, SticksHoldAndButtonsLastOneFrame) {
  // The script leaves frames 1 and 3 without a line and gives pad 0 two lines in frame 2. That
  // lets the steps below tell apart what holds, what is cleared and what is combined.
  InputPlayer player({{2, 0, 0.5, -0.5, true, false},
                      {2, 0, 0.75, 0.0, false, true},  // same pad, same frame
                      {2, 3, -1.0, 1.0, false, false},
                      {4, 0, 0.0, 0.25, false, false}});
  // One `FrameInput` is passed to each `apply` call in turn, as a frame loop does, so what one
  // call leaves in it is there when the next one starts.
  FrameInput pads;
  // Compares the four values one by one, so that a failure says which of them differs. It reads
  // `pads` by reference and therefore sees whatever the latest `apply` left there.
  const auto expect_pad = [&](int index, PadState expected) {
    const PadState got = pads.pads[static_cast<std::size_t>(index)].state;
    EXPECT_EQ(got.lh, expected.lh);
    EXPECT_EQ(got.ly, expected.ly);
    EXPECT_EQ(got.a_pressed, expected.a_pressed);
    EXPECT_EQ(got.rb_pressed, expected.rb_pressed);
  };

  // The first line of the script is for frame 2, so this call must leave pad 0 in its default
  // state.
  player.apply(1, pads);
  {
    SCOPED_TRACE("frame 1");
    expect_pad(0, {});
  }
  player.apply(2, pads);
  {
    SCOPED_TRACE("frame 2");
    // The last line's stick, and what either line pressed.
    expect_pad(0, {0.75, 0.0, true, true});
    expect_pad(3, {-1.0, 1.0, false, false});
  }
  // Frame 3 has no line. The sticks keep their positions from frame 2, while the buttons pressed
  // there must be gone, or one press would count again on each later frame.
  player.apply(3, pads);
  {
    SCOPED_TRACE("frame 3");
    expect_pad(0, {0.75, 0.0, false, false});
    expect_pad(3, {-1.0, 1.0, false, false});
  }
  player.apply(4, pads);
  {
    SCOPED_TRACE("frame 4");
    expect_pad(0, {0.0, 0.25, false, false});
  }
}

// --- JSON text

TEST(SimJsonText, StringsEscapeAndReadBack) {
  // The string with a NUL inside is built with its length, 3 + 1 + 4 = 8 bytes, because building
  // it from the literal alone would stop at the NUL.
  const std::vector<std::string> cases = {
      "",
      "plain",
      "say \"hi\"",
      "back\\slash",
      "tab\there\nnew line\r\b\f",
      std::string("nul\0byte", 8),
      "\x01\x1f\x7f",
      "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",  // two-, three- and four-byte UTF-8
      "</script>",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    std::string out;
    sim::append_json_string(out, text);
    EXPECT_EQ(json::parse(out).get<std::string>(), text);
    // JSON does not allow raw bytes below 0x20 inside a string, and a raw newline would split a
    // trace line in two. The cast is needed because `char` may be signed: the bytes of the UTF-8
    // case would then be negative and fail the comparison.
    for (char c : out) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << out;
  }
}

TEST(SimJsonText, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  // These three bytes are U+FFFD in UTF-8.
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    std::string text;
    std::string expected;
  };
  // Here each byte of a broken sequence becomes one replacement character: the three-byte
  // surrogate gives three, the four-byte value above the Unicode range gives four. The text around
  // a bad byte is kept, as "a" and "z" show. Without the replacement the JSON parser would refuse
  // the output, since JSON text has to be valid UTF-8.
  const std::vector<Case> cases = {
      {"a\xFFz", "a" + replacement + "z"},
      {"\xC3", replacement},                                                        // cut short
      {"\xC0\xAF", replacement + replacement},                                      // overlong
      {"\xED\xA0\x80", replacement + replacement + replacement},                    // a surrogate
      {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},  // too large
  };
  for (const Case& c : cases) {
    std::string out;
    sim::append_json_string(out, c.text);
    EXPECT_EQ(json::parse(out).get<std::string>(), c.expected);
  }
}

TEST(SimJsonText, RealsRoundTripAndNonFiniteIsNull) {
  const std::vector<double> cases = {
      0.0,   -0.0,    0.1,    1.0 / 3.0, -2.5,          11.1,
      1e300, -1e-300, 5e-324, 1e21,      123456789.125, std::numeric_limits<double>::max()};
  for (double value : cases) {
    std::string out;
    sim::append_json_real(out, value);
    SCOPED_TRACE(out);
    const double back = json::parse(out).get<double>();
    EXPECT_EQ(back, value);
    // -0.0 equals 0.0 in the comparison above, so a lost minus sign would only show here.
    EXPECT_EQ(std::signbit(back), std::signbit(value));
  }
  // JSON has no way to write infinities or NaN. Writing them as they are would make the whole
  // trace line unreadable, so null takes their place.
  for (double value :
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    std::string out;
    sim::append_json_real(out, value);
    EXPECT_EQ(out, "null");
  }
  // The shortest form, not 17 digits; whole values still read as reals.
  const std::vector<std::pair<double, std::string_view>> texts = {
      {0.1, "0.1"}, {2.0, "2.0"}, {-0.0, "-0.0"}, {1e21, "1e+21"}, {0.25, "0.25"}};
  for (const auto& [value, text] : texts) {
    std::string out;
    sim::append_json_real(out, value);
    EXPECT_EQ(out, text);
  }
}

// Whole reals are written by a quicker path than the shortest-text conversion; both sides of where
// it stops give the conversion's own text ("1e+05" is shorter than "100000").
TEST(SimJsonText, WholeRealsAreTheShortestTextOnBothSidesOfTheQuickPath) {
  // 100000 becomes "1e+05" because that is five characters against six. 120000 stays plain,
  // because "1.2e+05" would be seven against six. The ".0" is added after that choice and plays no
  // part in it.
  const std::vector<std::pair<double, std::string_view>> texts = {
      {0.0, "0.0"},           {-0.0, "-0.0"},         {1.0, "1.0"},        {-1.0, "-1.0"},
      {99999.0, "99999.0"},   {-99999.0, "-99999.0"}, {100000.0, "1e+05"}, {-100000.0, "-1e+05"},
      {120000.0, "120000.0"}, {99999.5, "99999.5"},   {-0.5, "-0.5"}};
  for (const auto& [value, text] : texts) {
    std::string out;
    sim::append_json_real(out, value);
    EXPECT_EQ(out, text);
  }
  for (int whole = -200000; whole <= 200000; ++whole) {
    // The conversion to double picks the floating-point form of `std::to_chars`. Given the integer
    // itself, it would write 100000 as "100000" and the comparison would be against the wrong
    // text.
    const auto value = static_cast<double>(whole);
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    std::string shortest(buffer, end);
    // Text with neither a point nor an exponent would read back as an integer, so the expected
    // text gets ".0": 7 becomes "7.0", while "1e+05" is left alone.
    if (shortest.find_first_of(".e") == std::string::npos) shortest += ".0";
    std::string out;
    sim::append_json_real(out, value);
    // A fatal check stops the loop at the first difference; otherwise one mistake could report
    // hundreds of thousands of failures.
    ASSERT_EQ(out, shortest);
  }
}

// --- the trace

// A test object that shows off what a trace line holds: fields of every type, a sound, a tinted
// sprite, a text in a colour and one without, and a request by name.
struct Scribe : Instance {
  static constexpr ObjectInfo info{"scribe", 0};
  Scribe() : Instance(info) {}

  // The sounds come before the call that stops them all, and the trace still has to list both
  // sounds beside the stop. The loop calls `remove` on the spike while walking the room's list.
  // The spike leaves the list only later, which is what lets the walk go on.
  void update(Room& room) override {
    room.services().play(Sound::keysound);
    room.services().play_looped(Sound::music);
    room.services().stop_all_sounds();
    room.request_room("lv2");
    for (const auto& inst : room.instances()) {
      if (inst->obj() == "spike_obj") inst->remove();
    }
    ++count;
  }
  // The sprite is drawn before the texts, and one counter numbers both kinds of drawing: the wall
  // takes 0, this sprite 1 and the texts 2 and 3. Each text takes the font selected just before
  // it. The second text passes no colour, which the trace shows as null.
  void draw(Room& room) override {
    room.services().draw_sprite(*this, Colour{10, 20, 30}, 0.25, -1.0, 2.0);
    room.services().select_font(Font::font1);
    room.services().draw_text("say \"x\"\\\n", 1.5, -2.0, Colour{1, 2, 3});
    room.services().select_font(Font::font0);
    room.services().draw_text("plain", 3.0, 4.0);
  }
  // The order and types of these calls decide what the trace holds under "fields". An `int`, a
  // 64-bit integer and two doubles cover each number type that this object can show.
  void visit_fields(FieldVisitor& visitor) override {
    visitor.field("count", count);
    visitor.field("big", big);
    visitor.field("orbit_angle", orbit_angle);
    visitor.field("broken", broken);
  }

  int count = 0;
  // 2^40 does not fit in 32 bits, so a writer that narrowed it would be caught. The shift starts
  // from a 64-bit one, because shifting a plain `int` that far is undefined.
  std::int64_t big = std::int64_t{1} << 40;
  double orbit_angle = 0.1;
  // NaN has no JSON form and must come out as null without spoiling the rest of the line.
  double broken = std::numeric_limits<double>::quiet_NaN();
};

// Rooms refer to this object by address when it is placed, so it lives at namespace scope and
// outlasts the games built in the tests.
const ObjectType kScribe{"scribe", [] { return std::unique_ptr<Instance>(new Scribe()); }};

TEST(SimTrace, OneFrameReadsBackWithEveryKey) {
  SpriteCatalog sprites = test_sprites();
  // The trace takes the scribe's width and height from this entry, 12 by 14, so it has to be added
  // before the game and the writer use the catalogue.
  sprites.add("scribe", 12, 14);
  // Placement order gives the ids: the wall 0, the spike 1, the scribe 2. The second room has to
  // exist, because a request for a room outside the sequence is traced as null.
  TestGame game({RoomBuilder("lv1", 320, 240)
                     .place("wall_obj", 64, 32)
                     .place("spike_obj", 96, 32)
                     .place(&kScribe, 5, 6)
                     .build(),
                 RoomBuilder("lv2").build()},
                sprites);
  game.start();
  sim::TraceWriter writer(sprites);
  std::string line;
  // The line is taken inside the callback, while the frame's draws, sounds and pending request can
  // still be seen, and is copied out for the checks below.
  game.frame_and_look(
      [&](const Game& drawn) { line = writer.frame_line(42, drawn, game.platform()); });
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.back(), '\n');
  // One of the drawn texts contains a newline. A single newline in the whole line proves that the
  // text's own was escaped, which readers that split the trace by lines depend on.
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  const json frame = json::parse(line);

  std::vector<std::string> keys;
  for (const auto& item : frame.items()) keys.push_back(item.key());
  std::sort(keys.begin(), keys.end());
  // The keys must match exactly, so adding a key to the trace means adding it here as well.
  const std::vector<std::string> expected_keys = {"draws", "frame",  "instances", "request",
                                                  "room",  "sounds", "stop_all",  "texts"};
  EXPECT_EQ(keys, expected_keys);

  EXPECT_EQ(frame["frame"], 42);
  EXPECT_EQ(frame["room"], "lv1");
  EXPECT_EQ(frame["request"], "lv2");
  EXPECT_EQ(frame["sounds"], json::parse(R"([{"name":"keysound","loop":false},
                                             {"name":"music","loop":true}])"));
  EXPECT_EQ(frame["stop_all"], true);

  // The spike was removed this frame: no longer in the room, though not yet swept.
  ASSERT_EQ(frame["instances"].size(), 2u);
  const json& wall = frame["instances"][0];
  // The library compares numbers by value, so 64 and 64.0 count as equal. A comparison of whole
  // objects like this one does not pin whether a number was written as an integer or a real.
  EXPECT_EQ(wall, json::parse(R"({"id":0,"obj":"wall_obj","x":64,"y":32,"w":32,"h":32,
                                  "fields":{"D":11,"lockedd":0,"g":255}})"));
  const json& scribe = frame["instances"][1];
  // The id is still 2 although the scribe is now second in the list. Ids are not closed up when an
  // instance is removed.
  EXPECT_EQ(scribe["id"], 2);
  EXPECT_EQ(scribe["obj"], "scribe");
  EXPECT_EQ(scribe["x"], 5);
  EXPECT_EQ(scribe["y"], 6);
  EXPECT_EQ(scribe["w"], 12);
  EXPECT_EQ(scribe["h"], 14);
  const json& fields = scribe["fields"];
  // The type is checked by itself, because the value comparison on the next line would also accept
  // 1.0.
  EXPECT_TRUE(fields["count"].is_number_integer());
  EXPECT_EQ(fields["count"], 1);
  EXPECT_EQ(fields["big"].get<std::int64_t>(), std::int64_t{1} << 40);
  EXPECT_EQ(fields["orbit_angle"].get<double>(), 0.1);
  EXPECT_TRUE(fields["broken"].is_null());
  EXPECT_EQ(fields.size(), 4u);

  // With no player in the room the wall drew itself in the far colour; the spike was removed
  // before drawing; the scribe tinted itself.
  ASSERT_EQ(frame["draws"].size(), 2u);
  // The blend is the wall's colour in this frame, while alpha and both scales are the values of a
  // plain, unscaled draw. Its `seq` of 0 makes it the frame's first drawing.
  EXPECT_EQ(frame["draws"][0], json::parse(R"({"id":0,"sprite":"wall_obj","x":64,"y":32,
      "blend":[66,66,84],"alpha":1,"xscale":1,"yscale":1,"seq":0})"));
  EXPECT_EQ(frame["draws"][1], json::parse(R"({"id":2,"sprite":"scribe","x":5,"y":6,
      "blend":[10,20,30],"alpha":0.25,"xscale":-1,"yscale":2,"seq":1})"));

  ASSERT_EQ(frame["texts"].size(), 2u);
  EXPECT_EQ(frame["texts"][0]["text"], "say \"x\"\\\n");
  EXPECT_EQ(frame["texts"][0]["x"], 1.5);
  EXPECT_EQ(frame["texts"][0]["y"], -2.0);
  EXPECT_EQ(frame["texts"][0]["font"], "font1");
  EXPECT_EQ(frame["texts"][0]["colour"], json::parse("[1,2,3]"));
  EXPECT_EQ(frame["texts"][0]["seq"], 2);
  EXPECT_EQ(frame["texts"][1], json::parse(R"({"text":"plain","x":3,"y":4,"font":"font0",
                                               "colour":null,"seq":3})"));
}

// An object whose walk changes from frame to frame in every way a trace can show: a field's name
// (same length, same place), a real's sign at zero, a whole field turning real.
struct Shifter : Instance {
  static constexpr ObjectInfo info{"shifter", 0};
  Shifter() : Instance(info) {}
  void update(Room& /*room*/) override { ++frames; }
  // The name is kept in a member, so both spellings are passed from the same string at the same
  // length; remembering a name by its address would miss the change. Everything here follows from
  // `frames`, which only `update` changes. Two writers visiting the same frame therefore see the
  // same fields, as the comparison below needs.
  void visit_fields(FieldVisitor& visitor) override {
    name = frames % 2 == 0 ? "ab" : "ba";
    visitor.field(name, frames);
    double zero = frames % 2 == 0 ? 0.0 : -0.0;
    visitor.field("zero", zero);
    // In frames 3 and 6 the field "n" is the real 2.0 and in the others the integer 2. The two are
    // equal in value, so only the type gives the change away.
    if (frames % 3 == 0) {
      double real = 2.0;
      visitor.field("n", real);
    } else {
      int whole = 2;
      visitor.field("n", whole);
    }
  }
  int frames = 0;
  std::string name;
};
const ObjectType kShifter{"shifter", [] { return std::unique_ptr<Instance>(new Shifter()); }};

TEST(SimTrace, AKeptWriterSeesEveryChangeOfAnInstancesFields) {
  TestGame game({RoomBuilder("lv1").place(&kShifter, 1, 2).build()});
  game.start();
  const SpriteCatalog sprites = test_sprites();
  // This writer lives through all six frames, while a new one is made for each frame inside the
  // loop. Any text the kept writer reuses wrongly shows up as a difference between the two lines.
  sim::TraceWriter kept(sprites);
  std::vector<json> fields;
  for (int frame = 1; frame <= 6; ++frame) {
    game.frame_and_look([&](const Game& drawn) {
      const std::string& line = kept.frame_line(frame, drawn, game.platform());
      sim::TraceWriter fresh(sprites);
      EXPECT_EQ(line, fresh.frame_line(frame, drawn, game.platform()));
      fields.push_back(json::parse(line)["instances"][0]["fields"]);
    });
  }
  ASSERT_EQ(fields.size(), 6u);
  // `update` runs before the line is written, so frame 1 is traced with a count of 1: the odd
  // spelling "ba" and a negative zero. The comparison would accept either zero, hence the sign
  // checks that follow.
  EXPECT_EQ(fields[0], json::parse(R"({"ba":1,"zero":-0.0,"n":2})"));
  EXPECT_TRUE(std::signbit(fields[0]["zero"].get<double>()));
  EXPECT_EQ(fields[1], json::parse(R"({"ab":2,"zero":0.0,"n":2})"));
  EXPECT_FALSE(std::signbit(fields[1]["zero"].get<double>()));
  EXPECT_TRUE(fields[2]["n"].is_number_float());
  EXPECT_TRUE(fields[3]["n"].is_number_integer());
}

// The writer keeps each instance's and each draw's text from one frame to the next; kept through
// real frames (the boot screen giving way to the title and its demo, a level played to its flag
// and the next level entered), it writes every line as a new writer would.
TEST(SimTrace, AKeptWriterWritesWhatANewOneWritesThroughRealFrames) {
  // These are the game's own rooms and sprites, so the test follows changes in the assets as well
  // as in the code.
  const RoomSequence rooms = load_levels(assets_dir() / "levels", game_objects());
  const SpriteCatalog sprites = load_sprites(assets_dir() / "sprites", game_objects());
  struct Case {
    std::string room;
    std::string solution;
    std::int64_t frames;
  };
  // The first case runs without any input; the second is played from a recorded script. The frame
  // counts must be long enough to take the run into a second room, which is checked after the
  // loop.
  const std::vector<Case> cases = {{"rom", "", 320}, {"lv10", "lv10.txt", 780}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    // Rooms are found by name, so reordering the sequence does not break the cases. A name that is
    // not there leaves -1 and stops the test before the game is started with it.
    int start = -1;
    for (std::size_t i = 0; i < rooms.size(); ++i) {
      if (rooms[i].name == c.room) start = static_cast<int>(i);
    }
    ASSERT_GE(start, 0);
    std::vector<InputLine> script;
    if (!c.solution.empty()) {
      auto lines =
          read_input_file(std::filesystem::path(NEARSIGHT_TEST_SOLUTIONS) / c.solution);
      ASSERT_TRUE(lines);
      script = std::move(*lines);
    }
    RecordingPlatform platform;
    Game game(rooms, sprites, platform.platform(), kDefaultClockStart);
    game.start(start);
    InputPlayer input(script);
    FrameInput frame_input;
    sim::TraceWriter kept(sprites);
    // Differences are counted and only the first frame is remembered. One stale piece of text can
    // spoil hundreds of later lines, and this gives one failure that says where it began.
    std::int64_t differing = 0;
    std::int64_t first_differing = 0;
    std::set<std::string> rooms_seen;
    for (std::int64_t frame = 1; frame <= c.frames; ++frame) {
      // Frames count from 1, so the first one is already a whole frame past the start. Clock and
      // pads are both set before the step that uses them, and `frame_input` is kept across the
      // loop so that held sticks stay held.
      frame_input.clock = frame_time(kDefaultClockStart, frame, sim::kGameFrameMs);
      input.apply(frame, frame_input);
      platform.step(game, frame_input, [&](const Game& drawn) {
        rooms_seen.insert(drawn.room().layout().name);
        const std::string& line = kept.frame_line(frame, drawn, platform);
        sim::TraceWriter fresh(sprites);
        if (line != fresh.frame_line(frame, drawn, platform)) {
          if (differing++ == 0) first_differing = frame;
        }
      });
    }
    EXPECT_EQ(differing, 0) << "first in frame " << first_differing;
    // Exactly two rooms must be seen. A frame count that had become too short, or a script that no
    // longer finished its level, would fail here even if all the lines agreed.
    EXPECT_EQ(rooms_seen.size(), 2u);  // the room change was written through
  }
}

TEST(SimTrace, RequestsAreNamedAsTheContractSays) {
  struct Case {
    std::function<void(Room&)> make_request;
    json expected;
  };
  // A request for a room outside the sequence is traced just like no request at all, as null.
  const std::vector<Case> cases = {
      {[](Room&) {}, nullptr},
      {[](Room& room) { room.request_restart(); }, "restart"},
      {[](Room& room) { room.request_next(); }, "next"},
      {[](Room& room) { room.request_room("rom"); }, "rom"},
      {[](Room& room) { room.request_room("nowhere"); }, nullptr},  // not in the sequence
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.dump());
    TestGame game({RoomBuilder("rom").build(), RoomBuilder("lv1").place("wall_obj", 0, 0).build()});
    // Starting in the second room makes the current room "lv1", so a traced request for "rom"
    // cannot be confused with the room being played.
    game.start(1);
    SpriteCatalog sprites = test_sprites();
    sim::TraceWriter writer(sprites);
    json frame;
    game.frame_and_look([&](const Game& drawn) {
      // The request is made through the game itself, since `drawn` is const. It comes just before
      // the line is written, so that the line shows it while it is still pending.
      c.make_request(game.room());
      frame = json::parse(writer.frame_line(1, drawn, game.platform()));
    });
    EXPECT_EQ(frame["room"], "lv1");
    EXPECT_EQ(frame["request"], c.expected);
  }
}

// --- whole runs

TEST(SimClock, FrameTimesComeFromTheFrameNumber) {
  const DateTime start = utc(2030y / 1 / 1);
  EXPECT_EQ(frame_time(start, 0, 1000.0 / 60.0), start);
  // Each time is worked out from the frame number and rounded once. One frame is 16666.67
  // microseconds and gives 16667; two are 33333.33 and give 33333. Adding 16667 twice would give
  // 33334 and, over the 5184000 frames of a day, would run 1.728 seconds ahead.
  EXPECT_EQ(frame_time(start, 1, 1000.0 / 60.0), start + microseconds{16667});
  EXPECT_EQ(frame_time(start, 2, 1000.0 / 60.0), start + microseconds{33333});
  EXPECT_EQ(frame_time(start, 3, 1000.0 / 60.0), start + microseconds{50000});
  // A day of frames at 60 Hz lands on the second: nothing accumulates.
  EXPECT_EQ(frame_time(start, 60 * 60 * 60 * 24, 1000.0 / 60.0), start + hours{24});
  EXPECT_EQ(frame_time(start, 7, 0.0001), start + microseconds{1});  // 0.7 us rounds up
}

// Parses each line on its own. A line that is not complete JSON throws and fails the calling test,
// and an empty trace gives an empty list.
std::vector<json> trace_lines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(json::parse(line));
  return lines;
}

// Returns a pointer into the given frame, valid only as long as that frame is, or null when no
// player is in the room. Callers have to check it before use.
const json* player_of(const json& frame) {
  for (const json& inst : frame["instances"]) {
    if (inst["obj"] == "pl") return &inst;
  }
  return nullptr;
}

TEST(SimRun, PadScriptClockAndStartRoomDriveTheGame) {
  const RoomSequence rooms = {
      RoomBuilder("rom").place("wall_obj", 0, 0).build(),
      RoomBuilder("lv1").place("pl", 100, 100).place("wall_obj", 300, 100).build(),
  };
  const SpriteCatalog sprites = test_sprites();
  std::ostringstream trace;
  // Right at full speed from frame 2; the restart button in frame 4; idle from frame 5.
  const auto input = parse_script(
      "2 0 1 0\n"
      "4 0 1 0 RB\n"
      "5 0 0 0\n"
      "5 1 -1 -1 A  # a pad the player does not follow\n");
  // The clock starts at 58 seconds past the minute, so a timer that showed the clock's own seconds
  // would differ at once. After frame 1 it must read 25, although the clock then stands at 23
  // seconds past.
  const DateTime start = utc(2030y / 1 / 1, hours{0}, minutes{0}, seconds{58});
  // 25 seconds a frame, so the run timer's minutes and seconds both move.
  sim::run_simulation({.rooms = rooms,
                       .sprites = sprites,
                       .start_room = 1,
                       .frames = 6,
                       .clock_start = start,
                       .frame_ms = 25000.0,
                       .input = input,
                       .trace = &trace,
                       .screenshots = {},
                       .take_screenshot = {}});

  const auto frames = trace_lines(trace.str());
  ASSERT_EQ(frames.size(), 6u);
  const int step = stick_displacement(1.0, Player::kSpeed);
  // Frame 1 has no script line, so the player has not moved yet. Frame 4 still takes its third
  // step while asking for the restart, and the player is back at 100 only in frame 5, so a request
  // is carried out after the frame that made it.
  const std::vector<int> expected_x = {100, 100 + step, 100 + 2 * step, 100 + 3 * step, 100, 100};
  const std::vector<json> expected_request = {nullptr,   nullptr, nullptr,
                                              "restart", nullptr, nullptr};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const json& frame = frames[i];
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    EXPECT_EQ(frame["frame"], i + 1);
    EXPECT_EQ(frame["room"], "lv1");
    EXPECT_EQ(frame["request"], expected_request[i]);
    const json* player = player_of(frame);
    // The check is fatal because the lines below dereference the pointer.
    ASSERT_NE(player, nullptr);
    EXPECT_EQ((*player)["x"], expected_x[i]);
    // The second pad's stick is pushed from frame 5 on, yet the player must stay with pad 0.
    EXPECT_EQ((*player)["fields"]["active_gamepad"], 0);
    // T is the clock's start, not the clock's first frame, and survives the restart.
    const int elapsed = 25 * static_cast<int>(i + 1);
    EXPECT_EQ((*player)["fields"]["mins"], elapsed / 60);
    EXPECT_EQ((*player)["fields"]["secs"], elapsed % 60);
  }
  EXPECT_EQ(frames[3]["sounds"], json::parse(R"([{"name":"blip","loop":false}])"));
  EXPECT_TRUE(frames[4]["sounds"].empty());
}

TEST(SimRun, RunsOffTheEndOfTheScriptAndIntoTheNextRoom) {
  const RoomSequence rooms = {
      RoomBuilder("rom").build(),
      RoomBuilder("lv1")
          .place("pl", 100, 100)
          .place("flag_obj", 100 + kPlayerSize + 2, 100)
          .build(),
      RoomBuilder("lv2").place("pl", 10, 10).build(),
  };
  const SpriteCatalog sprites = test_sprites();
  std::ostringstream trace;
  // The script's only line is for frame 1, yet the player has to keep moving in frame 2 to touch
  // the flag. This works because a stick holds its position after the script has ended.
  sim::run_simulation({.rooms = rooms,
                       .sprites = sprites,
                       .start_room = 1,
                       .frames = 4,
                       .clock_start = utc(2030y / 1 / 1),
                       .frame_ms = 1000.0 / 60.0,
                       .input = parse_script("1 0 1 0\n"),
                       .trace = &trace,
                       .screenshots = {},
                       .take_screenshot = {}});
  const auto frames = trace_lines(trace.str());
  ASSERT_EQ(frames.size(), 4u);
  std::vector<std::string> room_names;
  for (const json& frame : frames) room_names.push_back(frame["room"]);
  // The player reaches the flag in frame 1's move and touches it in frame 2.
  const std::vector<std::string> expected = {"lv1", "lv1", "lv2", "lv2"};
  EXPECT_EQ(room_names, expected);
  EXPECT_EQ(frames[1]["request"], "next");
}

TEST(SimRun, NoTraceAndNoFramesAreFine) {
  const RoomSequence rooms = {RoomBuilder("rom").place("pl", 0, 0).build()};
  const SpriteCatalog sprites = test_sprites();
  std::ostringstream trace;
  // With zero frames the run returns normally and leaves the trace empty, with no header or
  // closing line.
  sim::run_simulation({.rooms = rooms,
                       .sprites = sprites,
                       .start_room = 0,
                       .frames = 0,
                       .clock_start = utc(2030y / 1 / 1),
                       .frame_ms = 1000.0 / 60.0,
                       .input = {},
                       .trace = &trace,
                       .screenshots = {},
                       .take_screenshot = {}});
  EXPECT_EQ(trace.str(), "");
}

TEST(SimRun, ScreenshotsAreTakenAfterTheirFramesWithThoseFramesDraws) {
  const RoomSequence rooms = {RoomBuilder("rom", 200, 100).place("pl", 0, 0).build()};
  const SpriteCatalog sprites = test_sprites();
  // The requests are out of frame order and two share frame 3. They must be served by frame and,
  // within a frame, in the order given: a, then c, then d.
  const std::vector<sim::ScreenshotRequest> shots = {{3, "c.png"}, {1, "a.png"}, {3, "d.png"}};
  // Holds copies of what the callback could see at that moment, because the room and the canvas go
  // on changing in later frames.
  struct Taken {
    std::string file;
    DateTime clock;
    int player_x;
    std::size_t draws;
    int room_width;
  };
  std::vector<Taken> taken;
  const DateTime start = utc(2030y / 1 / 1);
  sim::run_simulation({.rooms = rooms,
                       .sprites = sprites,
                       .start_room = 0,
                       .frames = 4,
                       .clock_start = start,
                       .frame_ms = 10.0,
                       .input = parse_script("1 0 1 0\n"),
                       .trace = nullptr,
                       .screenshots = shots,
                       .take_screenshot = [&](const sim::ScreenshotRequest& shot, const Room& room,
                                              const RecordingPlatform& platform) {
                         taken.push_back({shot.file.string(), room.services().now(),
                                          platform.canvas.sprite_draws().at(0).x,
                                          platform.canvas.sprite_draws().size(), room.width()});
                       }});
  const int step = stick_displacement(1.0, Player::kSpeed);
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0].file, "a.png");
  EXPECT_EQ(taken[0].clock, start + milliseconds{10});
  EXPECT_EQ(taken[0].player_x, step);
  EXPECT_EQ(taken[1].file, "c.png");
  EXPECT_EQ(taken[2].file, "d.png");
  for (const Taken& t : {taken[1], taken[2]}) {
    EXPECT_EQ(t.clock, start + milliseconds{30});
    // Three frames of full right stick give three steps, so the picture is taken after that
    // frame's move. The single draw shows that the canvas holds this frame alone and does not pile
    // up earlier ones.
    EXPECT_EQ(t.player_x, 3 * step);
    EXPECT_EQ(t.draws, 1u);
    EXPECT_EQ(t.room_width, 200);
  }
}

// A stream that takes `room` bytes and then fails, as a full disk does.
class FillingBuffer : public std::streambuf {
 public:
  explicit FillingBuffer(std::size_t room) : room_(room) {}
  std::string taken;

 protected:
  // Takes as much of a block as still fits and returns that number. Returning less than was asked
  // is how a stream learns that the write failed. The subtraction cannot wrap around, because
  // neither function lets `taken` grow past `room_`.
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    const auto fits = std::min(static_cast<std::size_t>(count), room_ - taken.size());
    taken.append(text, fits);
    return static_cast<std::streamsize>(fits);
  }
  // Handles single characters. No put area is ever set, so each one arrives here, and the
  // end-of-file result tells the stream that the buffer is full.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof()) || taken.size() == room_) {
      return traits_type::eof();
    }
    taken.push_back(traits_type::to_char_type(c));
    return c;
  }

 private:
  std::size_t room_;
};

TEST(SimTraceOutput, WritesEveryLineInOrderAcrossChunks) {
  std::ostringstream out;
  std::string expected;
  {
    sim::TraceOutput output(out);
    // Lines of every length up to a chunk and a half, so that chunks end anywhere in a line.
    for (std::size_t i = 0; expected.size() < 4 * sim::TraceOutput::kChunk; ++i) {
      const std::string line = std::to_string(i) +
                               std::string((i * 7919) % (3 * sim::TraceOutput::kChunk / 2), 'x') +
                               "\n";
      output.write(line);
      expected += line;
    }
    output.finish();
    // Everything must be in the stream as soon as `finish` returns, while the object still exists.
    // The writes that follow show that it can be used again afterwards.
    EXPECT_EQ(out.str(), expected);
    output.write("after\n");
    output.finish();
  }
  EXPECT_EQ(out.str(), expected + "after\n");
}

TEST(SimTraceOutput, AStreamThatFailsIsReportedAndWhatFitKept) {
  // The stream fails at the very first byte, within the first hundred bytes, or only after three
  // chunks have been accepted.
  for (const std::size_t room : {std::size_t{0}, std::size_t{100}, 3 * sim::TraceOutput::kChunk}) {
    SCOPED_TRACE(room);
    // The buffer and its stream stay outside the try block, so what was accepted can still be
    // examined after the exception has destroyed the output object.
    FillingBuffer buffer(room);
    std::ostream out(&buffer);
    // The text is one repeated character without newlines, so the expected content is simply
    // `room` copies of it, wherever the cut falls.
    const std::string line(1000, 'y');
    bool threw = false;
    try {
      // The error may come from a later `write` or from `finish`, depending on when the text
      // reaches the stream, so both stand inside the try.
      sim::TraceOutput output(out);
      for (int i = 0; i < 5000; ++i) output.write(line);  // about 5 MB
      output.finish();
    } catch (const std::runtime_error& error) {
      threw = true;
      EXPECT_STREQ(error.what(), "the trace could not be written");
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(buffer.taken, std::string(room, 'y'));
  }
}

// A run cut short (here by a screenshot that cannot be written) keeps the lines of the frames it
// ran, as it did when each line went to the stream at once.
TEST(SimRun, ARunCutShortKeepsTheTraceOfItsFrames) {
  const RoomSequence rooms = {RoomBuilder("rom").place("pl", 0, 0).build()};
  const SpriteCatalog sprites = test_sprites();
  const std::vector<sim::ScreenshotRequest> shots = {{3, "a.png"}};
  std::ostringstream trace;
  EXPECT_THROW(sim::run_simulation(
                   {.rooms = rooms,
                    .sprites = sprites,
                    .start_room = 0,
                    .frames = 10,
                    .clock_start = utc(2030y / 1 / 1),
                    .frame_ms = 10.0,
                    .input = {},
                    .trace = &trace,
                    .screenshots = shots,
                    .take_screenshot =
                        [](const sim::ScreenshotRequest&, const Room&, const RecordingPlatform&) {
                          throw std::runtime_error("a.png: cannot be written");
                        }}),
               std::runtime_error);
  const auto frames = trace_lines(trace.str());
  // The screenshot throws after frame 3, and that frame's own line must be kept too, though seven
  // frames were still to come.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames.back()["frame"], 3);
}

TEST(SimRun, ScreenshotsWithNothingToTakeThemAreRefusedBeforeAnyFrame) {
  const RoomSequence rooms = {RoomBuilder("rom").build()};
  const SpriteCatalog sprites = test_sprites();
  const std::vector<sim::ScreenshotRequest> shots = {{1, "a.png"}};
  std::ostringstream trace;
  EXPECT_THROW(sim::run_simulation({.rooms = rooms,
                                    .sprites = sprites,
                                    .start_room = 0,
                                    .frames = 3,
                                    .clock_start = utc(2030y / 1 / 1),
                                    .frame_ms = 10.0,
                                    .input = {},
                                    .trace = &trace,
                                    .screenshots = shots,
                                    .take_screenshot = {}}),
               std::runtime_error);
  // An empty trace shows that the missing callback was noticed before the first frame ran, not
  // when the screenshot fell due.
  EXPECT_EQ(trace.str(), "");
}

// --- the runner as a program

// A level directory of two rooms in a fresh temporary directory, removed afterwards.
class SimCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run side by side out of each other's
    // files. Clearing the directory first removes anything left by an earlier run that happened to
    // have the same id.
    dir_ = std::filesystem::temp_directory_path() /
           ("nearsight_sim_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "levels");
    // Rooms a run can go on from, so that the runner has no warning to give about them.
    write("levels/rooms.txt", "# two rooms\nrom\nlv1\n");
    write("levels/rom.tmj", map(R"({"id": 1, "type": "romobj", "x": 0, "y": 0})"));
    // The ids in the map start at 1, but the trace counts instances from 0 in the same order, so
    // the player is instance 1 there.
    write("levels/lv1.tmj", map(R"({"id": 1, "type": "wall_obj", "x": 320, "y": 32},
                                   {"id": 2, "type": "pl", "x": 40, "y": 48},
                                   {"id": 3, "type": "flag_obj", "x": 576, "y": 416})"));
  }
  // Runs even when a fatal check has ended the test early, so the directory does not stay behind.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Builds a map of 20 by 15 tiles of 32 pixels, which is a room of 640 by 480. The objects are
  // pasted in as they are, so they have to be JSON already, separated by commas.
  static std::string map(std::string_view objects) {
    return R"({"type": "map", "width": 20, "height": 15, "tilewidth": 32, "tileheight": 32,
               "tilesets": [], "layers": [{"type": "objectgroup", "name": "objects",
               "objects": [)" +
           std::string(objects) + "]}]}";
  }
  void write(const std::string& name, std::string_view text) const {
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and complete before the runner opens it.
    std::ofstream(dir_ / name) << text;
  }
  [[nodiscard]] std::string path(const std::string& name) const { return (dir_ / name).string(); }

  struct Result {
    int status;
    std::string out;
    std::string err;
  };
  // Runs the whole program in this process with strings in place of the standard streams, so the
  // status, the output and the messages can be checked separately. Leaving out the writer gives a
  // runner that cannot take screenshots.
  static Result run(std::vector<std::string> args, const std::string& in = "",
                    const sim::ScreenshotWriter& writer = {}) {
    // The views point into `args`, which is held by value and lives until this function returns.
    const std::vector<std::string_view> views(args.begin(), args.end());
    std::istringstream input(in);
    std::ostringstream out;
    std::ostringstream err;
    const int status = sim::run_cli(views, input, out, err, writer);
    return {status, out.str(), err.str()};
  }

  std::filesystem::path dir_;
};

TEST_F(SimCli, RunsALevelDirectoryWithAScriptIntoATraceFile) {
  write("moves.txt", "# right, then down\n1 0 1 0\n3 0 0 1\n");
  // 01:00 at +01:00 is midnight UTC. The stick is right for frames 1 and 2 and down from frame 3,
  // so x stops changing after two steps just as y begins to.
  const Result result = run({"--levels", path("levels"), "--room", "lv1", "--frames", "4",
                             "--input", path("moves.txt"), "--trace", path("trace.jsonl"),
                             "--clock-start", "2030-01-01T01:00:00+01:00", "--frame-ms", "20000"});
  ASSERT_EQ(result.status, sim::kExitOk) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "");

  std::ifstream file(path("trace.jsonl"));
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto frames = trace_lines(text);
  ASSERT_EQ(frames.size(), 4u);

  // Sizes come from the game's own sprites, whatever they are drawn at.
  const SpriteCatalog sprites = load_sprites(assets_dir() / "sprites", game_objects());
  const SpriteInfo& player_sprite = sprites.info(*sprites.find("pl"));
  const int step = stick_displacement(1.0, Player::kSpeed);
  const std::vector<std::pair<int, int>> expected_xy = {{40 + step, 48},
                                                        {40 + 2 * step, 48},
                                                        {40 + 2 * step, 48 + step},
                                                        {40 + 2 * step, 48 + 2 * step}};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    EXPECT_EQ(frames[i]["frame"], i + 1);
    EXPECT_EQ(frames[i]["room"], "lv1");
    ASSERT_EQ(frames[i]["instances"].size(), 3u);
    EXPECT_EQ(frames[i]["instances"][0]["obj"], "wall_obj");
    const json& player = frames[i]["instances"][1];
    EXPECT_EQ(player["id"], 1);
    EXPECT_EQ(player["x"], expected_xy[i].first);
    EXPECT_EQ(player["y"], expected_xy[i].second);
    EXPECT_EQ(player["w"], player_sprite.width);
    EXPECT_EQ(player["h"], player_sprite.height);
    // 20 seconds a frame from T, the clock's start.
    EXPECT_EQ(player["fields"]["secs"], (20 * (i + 1)) % 60);
    EXPECT_EQ(player["fields"]["mins"], (20 * (i + 1)) / 60);
  }
}

TEST_F(SimCli, ReadsTheScriptFromStdinAndTracesToStdout) {
  const Result result = run(
      {"--levels", path("levels"), "--frames", "2", "--input", "-", "--trace", "-"}, "2 0 0 0 A\n");
  ASSERT_EQ(result.status, sim::kExitOk) << result.err;
  // Each line of standard output has to parse as JSON, so nothing but the trace may be printed
  // there.
  const auto frames = trace_lines(result.out);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0]["room"], "rom");  // the first room unless told otherwise
}

TEST_F(SimCli, HelpGoesToStdout) {
  // Asking for help needs no level directory and starts no run, and it counts as success.
  const Result result = run({"--help"});
  EXPECT_EQ(result.status, sim::kExitOk);
  EXPECT_EQ(result.out, sim::usage());
  EXPECT_EQ(result.err, "");
}

TEST_F(SimCli, FaultsGiveOneMessageAndStatusTwo) {
  write("bad_moves.txt", "1 0 0 0\n\n2 9 0 0\n");
  const std::string broken_levels = std::string(NEARSIGHT_TEST_FIXTURES) + "/levels/unknown_object";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The faults come from the command line, the level files, the script and the trace file's path.
  // All share one status, and a message about a file names that file right after the program's
  // name. The last case gives no writer, so its screenshot is refused instead of being left out
  // silently.
  const std::vector<Case> cases = {
      {{"--frames", "many"}, "nearsight-sim: --frames: expected a whole number"},
      {{"--levels", path("levels"), "--room", "lv9"}, "nearsight-sim: --room: no room \"lv9\""},
      {{"--levels", broken_levels}, "nearsight-sim: " + broken_levels + "/rom.tmj: "},
      {{"--levels", path("nowhere")}, "nearsight-sim: " + path("nowhere")},
      {{"--levels", path("levels"), "--input", path("bad_moves.txt")},
       "nearsight-sim: " + path("bad_moves.txt") + ": line 3: the pad must be 0 to 4"},
      {{"--levels", path("levels"), "--input", path("missing.txt")},
       "nearsight-sim: " + path("missing.txt") + ": cannot be opened"},
      {{"--levels", path("levels"), "--trace", path("no/such/dir/trace.jsonl")},
       "nearsight-sim: " + path("no/such/dir/trace.jsonl") + ": cannot be written"},
      {{"--levels", path("levels"), "--frames", "3", "--screenshot", "2:a.png"},
       "nearsight-sim: screenshots are not available in this build"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Result result = run(c.args);
    EXPECT_EQ(result.status, sim::kExitBadInput);
    EXPECT_TRUE(result.err.starts_with(c.message)) << result.err;
    // Exactly one newline means one message on one line; a second report of the same fault would
    // be counted here.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(SimCli, ATraceThatCannotBeWrittenStopsTheRunWithStatusOne) {
  // On Linux this device opens normally but refuses each write as a full disk would. The fault
  // therefore comes while the trace is being written, and the status is `kExitFailure`, not the
  // one for a path that cannot be opened.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  const Result result =
      run({"--levels", path("levels"), "--room", "lv1", "--frames", "100", "--trace", "/dev/full"});
  EXPECT_EQ(result.status, sim::kExitFailure);
  EXPECT_EQ(result.err, "nearsight-sim: the trace could not be written\n");
}

TEST_F(SimCli, ScreenshotsGoThroughTheWriterAndItsFaultsStopTheRun) {
  std::vector<std::pair<std::string, std::size_t>> written;
  // The writer returns nothing on success and a message on failure. It also checks what it is
  // handed: the room is 20 tiles of 32 pixels wide in both runs, and the sprites come with the
  // directory they were loaded from.
  const sim::ScreenshotWriter writer =
      [&](const std::filesystem::path& file, const Room& room, const RecordingPlatform& platform,
          const SpriteCatalog& sprites,
          const std::filesystem::path& sprite_dir) -> std::optional<std::string> {
    EXPECT_EQ(room.width(), 20 * 32);
    EXPECT_TRUE(sprites.find("pl"));
    EXPECT_EQ(sprite_dir, assets_dir() / "sprites");
    if (file == "fail.png") return "fail.png: cannot write the screenshot";
    // Only successful pictures are recorded, with the number of sprites drawn in that frame.
    written.emplace_back(file.string(), platform.canvas.sprite_draws().size());
    return std::nullopt;
  };
  const Result good = run({"--levels", path("levels"), "--room", "lv1", "--frames", "3",
                           "--screenshot", "2:two.png", "--trace", "-"},
                          "", writer);
  EXPECT_EQ(good.status, sim::kExitOk) << good.err;
  // The wall, the player and the flag (drawn with opacity 0 until the player comes near).
  const std::vector<std::pair<std::string, std::size_t>> expected = {{"two.png", 3}};
  EXPECT_EQ(written, expected);
  EXPECT_EQ(trace_lines(good.out).size(), 3u);

  const Result bad = run(
      {"--levels", path("levels"), "--frames", "3", "--screenshot", "1:fail.png", "--trace", "-"},
      "", writer);
  EXPECT_EQ(bad.status, sim::kExitFailure);
  EXPECT_EQ(bad.err, "nearsight-sim: fail.png: cannot write the screenshot\n");
  // The line for frame 1 was written before its screenshot failed, and frames 2 and 3 never ran.
  EXPECT_EQ(trace_lines(bad.out).size(), 1u);  // the run stops at the fault
}

}  // namespace
}  // namespace nearsight::testing
