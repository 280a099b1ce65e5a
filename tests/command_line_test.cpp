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
    std::string print;   // empty: none
    std::string error;   // empty: none
    std::string levels;  // empty: the game's own
    std::string mode;    // empty: none asked for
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
  }
}

}  // namespace
}  // namespace nearsight
