#pragma once
// Watches the frames go by, from outside the core, for the runs a player finishes: a run starts
// in the frame in which the title room asks for the next room (a pad pressed start, or the demo
// runner reached its flag), each level's split is taken in the frame in which the level asks for
// the next room (its flag was touched, and no hazard overrode it), and the run is finished when
// that request leads into the completion room. The split's text is the run timer's, built from
// the frame's `T` and clock as the player builds the one it shows in that frame; the completion
// screen builds its time from the same two, so the total is the last split.
//
// It keeps the run's pads meanwhile (run_pads.hpp), from the frame after the start to the last
// flag, and hands them over with the finished run.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/run_pads.hpp"
#include "app/run_records.hpp"
#include "flow/game.hpp"

namespace nearsight {

class RunWatch : public FrameObserver {
 public:
  // The run, and its pads as a pad script.
  using Finished = std::function<void(const RunRecord&, std::string pads)>;

  // `levels`: what the records call the levels played ("game", or the pack's directory).
  RunWatch(std::string levels, Finished finished)
      : levels_(std::move(levels)), finished_(std::move(finished)) {}

  // The input of each frame, before it is stepped.
  void frame_input(const FrameInput& input) { pads_.frame(input); }
  void frame_drawn(const Game& game) override;
  // The run under way, if any, is given up: the game plays something else (a level practised
  // alone, a run watched again).
  void abandon();
  // Between two frames the room was restarted from outside them (the pause menu's Restart room):
  // the run's pads say so, for a replay to do the same.
  void restarted_between_frames() { pads_.restarted(); }

  // Whether a run is under way.
  [[nodiscard]] bool running() const { return running_; }
  // The splits of the run under way so far.
  [[nodiscard]] const std::vector<Split>& splits() const { return splits_; }

 private:
  std::string levels_;
  Finished finished_;
  bool running_ = false;
  std::vector<Split> splits_;
  RunPads pads_;
};

}  // namespace nearsight
