// The game's command line: what each form asks for.

#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace nearsight {
namespace {

// Runs a table of argument lists through parse_command_line and compares every part of the result
// with the row's expected values. Parts already read survive a later stop: "--levels a --help"
// yields the usage text and still holds "a", while "--help --bogus" reports no error because help
// came first. Two opposite window options give an error, and the mode stays the one given first.
TEST(GameCommandLine, EachFormAsksForWhatItSays) {
  const struct {
    // The views point at string literals, which outlive the table, so no row owns its argument
    // text.
    std::vector<std::string_view> args;
    std::string print;        // empty: none
    std::string error;        // empty: none
    std::string levels;       // empty: the game's own
    std::string mode;         // empty: none asked for
    // The defaults here and below let a row end after its mode when it expects neither a recording
    // nor the records.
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
      {{"lv1"}, "", "unknown option \"lv1\"", "", ""},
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
      {{"--fullscreen=yes"}, "", "unknown option \"--fullscreen=yes\"", "", ""},
      {{"--record", "run.txt"}, "", "", "", "", "run.txt"},
      {{"--record=runs/a.txt", "--levels", "p"}, "", "", "p", "", "runs/a.txt"},
      {{"--record"}, "", "--record needs a file", "", ""},
      {{"--record="}, "", "--record needs a file", "", ""},
      {{"--records"}, "", "", "", "", "", true},
      {{"--levels", "p", "--records", "--windowed"}, "", "", "p", "windowed", "", true},
      {{"--records=x"}, "", "unknown option \"--records=x\"", "", ""},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto arg : c.args) joined += std::string(arg) + " ";
    // The trace lasts until the end of the iteration, so a failure below also shows the row's
    // arguments.
    SCOPED_TRACE(joined);
    const CommandLine line = parse_command_line(c.args);
    // An absent optional reads as empty text, which is how an empty field in a row matches "none".
    EXPECT_EQ(line.print.value_or(""), c.print);
    EXPECT_EQ(line.error.value_or(""), c.error);
    EXPECT_EQ(line.setup.levels.value_or("").string(), c.levels);
    const auto mode = line.setup.window_mode;
    // The unset case is tested first, so the optional is dereferenced only when it holds a mode.
    EXPECT_EQ(!mode ? "" : *mode == WindowMode::fullscreen ? "fullscreen" : "windowed", c.mode);
    EXPECT_EQ(line.setup.record.value_or("").string(), c.record);
    EXPECT_EQ(line.records, c.records);
  }
}

}  // namespace
}  // namespace nearsight
