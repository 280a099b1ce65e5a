// The game's command line: what each form asks for.

#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "command_line/command_line_reader.hpp"

namespace nearsight {
namespace {

// Feeds argument lists to the game's parse_command_line and to CommandLineReader, and compares the
// outcome with tables of expected results. The game's parser returns a CommandLine whose print,
// error and setup fields are read back directly. The reader instead calls handlers registered
// before the read, and its refusals arrive as UsageError. Each row is parsed afresh, so no row
// depends on an earlier one. The last test checks which errors also ask for the usage text.
TEST(GameCommandLine, EachFormAsksForWhatItSays) {
  // The last two members have defaults, so most rows leave them off. A row that sets records must
  // still spell out an empty record before it, as {"--records"} does.
  const struct {
    std::vector<std::string_view> args;
    std::string print;        // empty: none
    std::string error;        // empty: none
    std::string levels;       // empty: the game's own
    std::string mode;         // empty: none asked for
    std::string record = "";  // empty: none
    bool records = false;
  } cases[] = {
      {{}, "", "", "", ""},
      {{"--levels", "packs/mine"}, "", "", "packs/mine", ""},
      {{"--levels=packs/mine"}, "", "", "packs/mine", ""},
      {{"--levels", "a", "--levels", "b"}, "", "", "b", ""},  // the last one counts
      {{"--help"}, std::string(kGameUsage), "", "", ""},
      {{"-h"}, std::string(kGameUsage), "", "", ""},
      {{"--levels", "a", "--help"}, std::string(kGameUsage), "", "a", ""},
      {{"--version"}, "nearsight " NEARSIGHT_VERSION "\n", "", "", ""},
      {{"--levels"}, "", "--levels needs a directory", "", ""},
      {{"--levels="}, "", "--levels needs a directory", "", ""},
      {{"--bogus"}, "", "unknown option \"--bogus\"", "", ""},
      {{"lv1"}, "", "unexpected argument \"lv1\"", "", ""},
      {{"--help", "--bogus"}, std::string(kGameUsage), "", "", ""},  // asked for help first
      {{"--fullscreen"}, "", "", "", "fullscreen"},
      {{"--windowed"}, "", "", "", "windowed"},
      {{"--windowed", "--levels", "a", "--windowed"}, "", "", "a", "windowed"},
      {{"--fullscreen", "--windowed"},
       "",
       "--fullscreen and --windowed cannot both be given",
       "",
       "fullscreen"},
      {{"--windowed", "--fullscreen"},
       "",
       "--fullscreen and --windowed cannot both be given",
       "",
       "windowed"},
      {{"--help", "--fullscreen", "--windowed"}, std::string(kGameUsage), "", "", ""},
      {{"--fullscreen=yes"}, "", "--fullscreen takes no value", "", ""},
      {{"--record", "run.txt"}, "", "", "", "", "run.txt"},
      {{"--record=runs/a.txt", "--levels", "p"}, "", "", "p", "", "runs/a.txt"},
      {{"--record"}, "", "--record needs a file", "", ""},
      {{"--record="}, "", "--record needs a file", "", ""},
      {{"--records"}, "", "", "", "", "", true},
      {{"--levels", "p", "--records", "--windowed"}, "", "", "p", "windowed", "", true},
      {{"--records=x"}, "", "--records takes no value", "", ""},
      {{"--bogus=x"}, "", "unknown option \"--bogus\"", "", ""},
      {{"--levels", "--windowed"}, "", "--levels needs a directory", "", ""},
      {{"--levels=a=b"}, "", "", "a=b", ""},
      {{"--", "--levels"}, "", "unexpected argument \"--levels\"", "", ""},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto arg : c.args) joined += std::string(arg) + " ";
    // Names the row in any failure below, since the checks themselves show only the differing
    // values.
    SCOPED_TRACE(joined);
    const CommandLine line = parse_command_line(c.args);
    // An absent value and a present but empty one compare alike here and in the similar checks
    // below; both match a row's empty string.
    EXPECT_EQ(line.print.value_or(""), c.print);
    EXPECT_EQ(line.error.value_or(""), c.error);
    EXPECT_EQ(line.setup.levels.value_or("").string(), c.levels);
    const auto mode = line.setup.window_mode;
    // When both modes are given, the first one stays set beside the error: "--fullscreen
    // --windowed" expects "fullscreen", and the reverse order expects "windowed".
    EXPECT_EQ(!mode ? "" : *mode == WindowMode::fullscreen ? "fullscreen" : "windowed", c.mode);
    EXPECT_EQ(line.setup.record.value_or("").string(), c.record);
    EXPECT_EQ(line.records, c.records);
  }
}

// The reader every program uses: what it hands each option and argument, in command-line order,
// and what it refuses.
TEST(CommandLineReader, HandsOnEachWordInOrderOrSaysWhatIsWrong) {
  const struct {
    std::vector<std::string_view> args;
    std::string taken;  // what was handed on, in order
    std::string error;  // empty: none
    bool help = false;
  } cases[] = {
      {{}, "", "missing IN"},
      {{"in.txt"}, "IN=in.txt ", ""},
      {{"--out", "o", "in.txt", "--quiet"}, "--out=o IN=in.txt --quiet ", ""},
      {{"--out=o=p", "in.txt"}, "--out=o=p IN=in.txt ", ""},
      {{"--out", "a", "--out=b", "in"}, "--out=a --out=b IN=in ", ""},
      {{"--out", "-", "in"}, "--out=- IN=in ", ""},
      {{"--out", "-5", "in"}, "--out=-5 IN=in ", ""},
      {{"in", "--", "--out"}, "IN=in ", "unexpected argument \"--out\""},
      {{"--out"}, "", "--out needs a file"},
      {{"--out="}, "", "--out needs a file"},
      {{"--out", "--quiet", "in"}, "", "--out needs a file"},
      {{"--quiet=no", "in"}, "", "--quiet takes no value"},
      {{"--bogus", "in"}, "", "unknown option \"--bogus\""},
      {{"-x", "in"}, "", "unknown option \"-x\""},
      {{"in", "more"}, "IN=in ", "unexpected argument \"more\""},
      {{"--out", "o", "--help", "--out", "p"}, "--out=o ", "", true},
      {{"--bogus", "-h"}, "", "", true},
      {{"--out", "bad", "in"}, "", "--out: not that one"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto arg : c.args) joined += std::string(arg) + " ";
    SCOPED_TRACE(joined);
    // Declared inside the loop, so it starts empty for each row, and before the reader, whose
    // handlers append to it by reference.
    std::string taken;
    CommandLineReader reader;
    // The second argument supplies the wording of the refusal: a bare "--out" expects "--out needs
    // a file".
    reader.option("--out", "a file", [&](const std::string& file) {
      // A handler can refuse a value itself. Its message must come out of read unchanged, and
      // throwing before the append keeps "bad" out of taken.
      if (file == "bad") throw UsageError("--out: not that one");
      taken += "--out=" + file + " ";
    });
    reader.flag("--quiet", [&] { taken += "--quiet "; });
    // One positional word is required and no more: an empty line expects "missing IN", and "in
    // more" is refused at "more".
    reader.argument("IN", [&](const std::string& word) { taken += "IN=" + word + " "; });
    std::string error;
    // Stays false when read throws, because the assignment is then never reached.
    bool help = false;
    try {
      help = reader.read(c.args) == CommandLineReader::Read::help;
    } catch (const UsageError& fault) {
      error = fault.what();
    }
    // Also catches a missing refusal: if nothing was thrown, error is still empty and differs from
    // the expected text.
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(help, c.help);
    // What was handed on is compared only for rows that expect no error. Help rows are among them:
    // "--out o --help --out p" expects only "--out=o ", so nothing after the help word is handed
    // on.
    if (c.error.empty()) {
      EXPECT_EQ(taken, c.taken);
    }
  }
}

// A command line of the wrong shape is said with the usage, to show what the game takes; a rule
// broken by options the game knows is one line.
TEST(GameCommandLine, AFaultOfShapeShowsTheUsage) {
  const struct {
    std::vector<std::string_view> args;
    bool shows_usage;
  } cases[] = {
      {{"--bogus"}, true},
      {{"lv1"}, true},
      {{"--levels"}, true},
      {{"--records=x"}, true},
      {{"--windowed", "--fullscreen"}, false},
  };
  for (const auto& c : cases) {
    // front() needs at least one argument, which every row here has.
    SCOPED_TRACE(c.args.front());
    const CommandLine line = parse_command_line(c.args);
    // Ends the whole test at the first row without an error, as the flag checked next describes an
    // error.
    ASSERT_TRUE(line.error.has_value());
    EXPECT_EQ(line.error_shows_usage, c.shows_usage);
  }
}

}  // namespace
}  // namespace nearsight
