#pragma once
// A level practised alone: any level of the levels being played, entered from its start as a
// run enters it, its `padnumber` the pad that chose it (the app lets any pad steer it). It restarts
// as the level does (the restart button, a hazard, a crush), and each start and restart begins a
// new attempt with a new timer. At the flag the attempt is over: the room changes no further (the
// app holds it there), and its time is kept apart from the runs, per level and per set of levels,
// and set against the level's best practice and its best time in a run.
//
// A practice is never a run: no run timer starts, and whatever run was under way is given up.
// It runs on a clock of its own, 1/60 s a frame, as the headless runner's does, and the level's
// `T` is set from it at each attempt's start: so the level's usual timer text and the attempt's
// time to the hundredth agree, an attempt's time is its frames (the runner's own for the same
// pads), and a pause or a stall of the machine counts for nothing in it.
//
// It watches the frames from outside the core, as the run watch does, and asks only for what a
// player could: the room entered from its start, and the flag's next room not taken.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/records_summary.hpp"
#include "app/run_records.hpp"
#include "app/run_watch.hpp"
#include "flow/game.hpp"

namespace nearsight {

// Whether room `index` of a sequence of `rooms` is a level room: the boot room and the title come
// first, the completion room last.
[[nodiscard]] inline bool is_level_room(int index, std::size_t rooms) {
  return index >= 2 && index + 1 < static_cast<int>(rooms);
}

class Practice : public FrameObserver {
 public:
  // `levels`: what the records call the levels played.
  Practice(Game& game, RunRecords& records, RunWatch& watch, std::string levels)
      : game_(game), records_(records), watch_(watch), levels_(std::move(levels)) {}

  // Whether room `index` of the levels is one a player may practise: a level room, between the
  // title and the completion room.
  [[nodiscard]] bool can_practise(int index) const;
  // Enters level `index` from its start, steered by pad `pad`, as a new attempt.
  void start(int index, int pad);
  // Leaves the practice; the app takes the game elsewhere (the title).
  void stop();
  [[nodiscard]] bool active() const { return active_; }
  [[nodiscard]] int level() const { return level_; }
  // The pad slot the level reads.
  [[nodiscard]] int pad() const { return pad_; }

  // The clock of the next frame: the practice's own, run on by 1/60 s.
  DateTime next_clock();
  // The attempt's time as of the last frame run.
  [[nodiscard]] std::int64_t attempt_ms() const;

  // After each frame's draws: restarts begin new attempts, the flag ends the attempt.
  void frame_drawn(const Game& game) override;

  // The attempt that reached the flag, until the player chooses what next; meanwhile no frame
  // of the room is to run.
  [[nodiscard]] const std::optional<PracticeResult>& result() const { return result_; }
  // The same level again, from its start.
  void again();
  // Whether a level comes after this one, and entering it.
  [[nodiscard]] bool has_next_level() const { return can_practise(level_ + 1); }
  void next_level();

 private:
  void begin_attempt();

  Game& game_;
  RunRecords& records_;
  RunWatch& watch_;
  std::string levels_;
  bool active_ = false;
  int level_ = 0;
  int pad_ = 0;
  DateTime base_{};
  std::int64_t frames_ = 0;  // run in the practice, on its clock
  DateTime clock_{};         // the last frame's
  std::optional<PracticeResult> result_;
};

}  // namespace nearsight
