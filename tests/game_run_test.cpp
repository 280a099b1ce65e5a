// The game's whole start and loop, in this process on SDL's dummy video and audio drivers, ended
// by its hook after a few presented frames.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_game.hpp"
#include "support/event_pumps.hpp"
#include "support/scratch_dir.hpp"

namespace nearsight {
namespace {

class GameRun : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
};

TEST_F(GameRun, StartsFromTheGamesOwnAssetsAndEndsWhenTheHookSaysSo) {
  std::ostringstream log;
  std::vector<std::int64_t> presented;
  const int status = run_game(log, {[&](std::int64_t count) {
                                presented.push_back(count);
                                return count < 3;
                              }});
  EXPECT_EQ(status, 0) << log.str();
  EXPECT_EQ(presented, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(log.str(), "");
}

// A level pack with rooms that cannot move a run on still plays, and each such room is named on
// the log, one line each.
TEST_F(GameRun, PlaysAPackWithWarningsAndNamesEachRoom) {
  std::ostringstream log;
  const int status =
      run_game(log, {[](std::int64_t) { return false; }},
               {std::filesystem::path(NEARSIGHT_TEST_FIXTURES) / "levels" / "warnings"});
  EXPECT_EQ(status, 0) << log.str();
  const std::string said = log.str();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 5) << said;
  for (const char* room : {"\"rom\"", "\"title\"", "\"lv1\"", "\"lv2\"", "\"end\""}) {
    EXPECT_NE(said.find(std::string("nearsight: warning: room ") + room), std::string::npos)
        << room << " in " << said;
  }
}

// The boot screen is shown before the rooms after it are read; a fault in one still stops the game
// before any run, with the loader's message and exit status 2, even when the run ends at once.
TEST_F(GameRun, AFaultInALaterRoomIsSaidAfterTheFirstFrameAndStopsTheGame) {
  testing::ScratchDir levels("game_run_broken_pack");
  std::filesystem::copy(std::filesystem::path(NEARSIGHT_SOURCE_ASSETS) / "levels", levels.path(),
                        std::filesystem::copy_options::recursive);
  std::ofstream(levels.path() / "end.tmj") << "{\"width\": 40,\n \"height\": }\n";
  for (const bool quit_at_once : {true, false}) {
    SCOPED_TRACE(quit_at_once ? "the run ends at its first frame" : "the run goes on");
    std::ostringstream log;
    std::vector<std::int64_t> presented;
    const int status = run_game(log, {[&](std::int64_t count) {
                                  presented.push_back(count);
                                  return !quit_at_once && count < 10;
                                }},
                                {levels.path()});
    EXPECT_EQ(status, 2);
    EXPECT_EQ(presented, std::vector<std::int64_t>{1});
    EXPECT_EQ(log.str(), "nearsight: " + (levels.path() / "end.tmj").string() +
                             ": line 2, column 12: bad JSON: syntax error while parsing value - "
                             "unexpected '}'; expected '[', '{', or a literal\n");
  }
}

// Minimised after its first frame, the game presents nothing more until the window is restored,
// and then goes on. The desktop restores it once the game has looked for events twenty times
// since: a game that went on running frames would have presented several by then (it looks once
// or twice a frame); one that waits in SDL, as it should, presents none.
TEST_F(GameRun, MinimisedItPresentsNothingUntilRestored) {
  std::ostringstream log;
  std::optional<testing::EventPumps> pumps;
  bool restored = false;
  std::vector<bool> restored_at_present;
  const auto window_event = [](SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = static_cast<Uint8>(id);
    SDL_PushEvent(&event);
  };
  const int status = run_game(log, {[&](std::int64_t count) {
                                restored_at_present.push_back(restored);
                                if (count == 1) {
                                  window_event(SDL_WINDOWEVENT_MINIMIZED);
                                  pumps.emplace();
                                  pumps->in(20, [&] {
                                    restored = true;
                                    window_event(SDL_WINDOWEVENT_RESTORED);
                                  });
                                }
                                // Gone before the game's end takes SDL down.
                                if (count == 3) pumps.reset();
                                return count < 3;
                              }});
  EXPECT_EQ(status, 0) << log.str();
  EXPECT_EQ(restored_at_present, (std::vector<bool>{false, true, true}));
}

}  // namespace
}  // namespace nearsight
