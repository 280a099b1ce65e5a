// The game's command line: what each form asks for.

#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace nearsight {
namespace {

TEST(GameCommandLine, EachFormAsksForWhatItSays) {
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
    SCOPED_TRACE(joined);
    const CommandLine line = parse_command_line(c.args);
    EXPECT_EQ(line.print.value_or(""), c.print);
    EXPECT_EQ(line.error.value_or(""), c.error);
    EXPECT_EQ(line.setup.levels.value_or("").string(), c.levels);
    const auto mode = line.setup.window_mode;
    EXPECT_EQ(!mode ? "" : *mode == WindowMode::fullscreen ? "fullscreen" : "windowed", c.mode);
    EXPECT_EQ(line.setup.record.value_or("").string(), c.record);
    EXPECT_EQ(line.records, c.records);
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
    SCOPED_TRACE(c.args.front());
    const CommandLine line = parse_command_line(c.args);
    ASSERT_TRUE(line.error.has_value());
    EXPECT_EQ(line.error_shows_usage, c.shows_usage);
  }
}

}  // namespace
}  // namespace nearsight
