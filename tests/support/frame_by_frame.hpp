#pragma once
// The whole game as run_game runs it, but with the loop's real time a clock of the test's own that
// moves on one frame (1/60 s) each turn: every turn runs exactly one frame and nothing sleeps. A
// test that plays a few hundred frames takes as long as the frames take to compute rather than
// six seconds of wall clock, and its frame N is frame N under any load. The run timer still reads
// the wall clock, as the game's does.

#include <chrono>
#include <ostream>

#include "app/run_game.hpp"

namespace nearsight::testing {

inline int run_game_frame_by_frame(std::ostream& log, const GameRunHooks& hooks,
                                   const GameSetup& setup) {
  // A frame's time rounded up to the nanosecond, so that each turn owes one whole frame.
  constexpr std::chrono::nanoseconds kFrame(16'666'667);
  GameStart started = RunningGame::start(log, hooks, setup);
  if (!started.game) return report_start_fault(log, *started.fault);
  for (auto now = RunningGame::Clock::now();; now += kFrame) {
    if (!started.game->turn(now).go_on) return 0;
  }
}

}  // namespace nearsight::testing
