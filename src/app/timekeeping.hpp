#pragma once
// What the app keeps and shows of the times, from outside the core: a level practised alone, a
// run's splits while it runs, its results on the completion screen, and the best run watched
// again. It reads the game's state and asks only for what a player could (a room entered from
// its start); every rule stays the core's. With the splits off and no practice or replay under
// way it draws nothing, and the frames are the core's alone.
//
// The app calls it around each frame: `frame_input` before the frame is stepped (a practice's
// clock, a replay's pads), `observer` sees the frame drawn, `draw` adds its texts to the shown
// frame. While `holding`, no room frame is to run: a practice attempt has reached its flag and
// waits for the player's choice.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "adapters/sdl/sdl_canvas.hpp"
#include "adapters/sdl/text_textures.hpp"
#include "app/level_band.hpp"
#include "app/practice.hpp"
#include "app/results_panel.hpp"
#include "app/run_pads.hpp"
#include "app/run_records.hpp"
#include "app/run_watch.hpp"
#include "flow/game.hpp"
#include "menu/options.hpp"
#include "menu/times_desk.hpp"

namespace nearsight {

struct TimekeepingParts {
  Game& game;
  RunRecords& records;
  RunWatch& watch;
  SdlCanvas& canvas;
  TextTextures& texts;
  const SpriteCatalog& sprites;
  std::string levels;          // what the records call the levels played
  const GameOptions& options;  // the player's, as the menu keeps them: the splits shown or not
};

class Timekeeping : public FrameObserver, public TimesDesk {
 public:
  explicit Timekeeping(TimekeepingParts parts);
  ~Timekeeping() override;
  Timekeeping(const Timekeeping&) = delete;
  Timekeeping& operator=(const Timekeeping&) = delete;

  // --- the splits while running: off unless the player turns them on

  // --- practice
  [[nodiscard]] Practice& practice() { return practice_; }
  [[nodiscard]] const Practice& practice() const { return practice_; }
  // After an attempt reached the flag: the same level again, or the next.
  void practise_again();
  void practise_next();
  // The practice, or the replay, ends; the game goes to the title.
  void leave() override;

  // --- what the menus ask (times_desk.hpp)
  [[nodiscard]] std::vector<Level> practice_levels() const override;
  void practise(int room, int pad) override;
  [[nodiscard]] bool practising() const override { return practice_.active(); }
  [[nodiscard]] std::optional<Attempt> attempt() const override;
  void again() override { practise_again(); }
  void next_level() override { practise_next(); }
  [[nodiscard]] std::vector<text::Sheet> records() const override;
  [[nodiscard]] std::optional<BestRun> best_run() const override;
  bool watch_best_run() override;
  void room_restarted() override { parts_.watch.restarted_between_frames(); }

  // --- the best run watched again
  // Whether `run`'s pads reach its end in the levels played now: none when they do, else why not
  // (the pads gone, or the levels changed since).
  [[nodiscard]] std::optional<std::string> replay_fault(const RunRecord& run) const;
  // Plays `run` back from its first level, when its pads reach its end; returns whether it does.
  bool watch_again(const RunRecord& run);
  [[nodiscard]] bool replaying() const override { return replay_ != nullptr; }
  // Whether the replay has played all its frames (the run's completion screen shows).
  [[nodiscard]] bool replay_over() const;

  // --- around each frame
  // Before the frame is stepped: the practice's clock, or the replay's pads and clock in place of
  // the player's.
  void frame_input(FrameInput& input);
  void frame_drawn(const Game& game) override;
  // No room frame is to run.
  [[nodiscard]] bool holding() const { return practice_.result().has_value(); }
  // Whether the band beside the room is shown: the window's logical size takes it in.
  [[nodiscard]] bool band() const {
    return parts_.options.splits || practice_.active() || replaying();
  }
  [[nodiscard]] int shown_width(int room_width) const {
    return room_width + (band() ? LevelBand::kWidth : 0);
  }
  // Over the frame about to be shown; `scale` is window pixels per room pixel.
  void draw(float scale);

  // A run finished, before it is kept: its results against the runs before it.
  void run_finished(const RunRecord& run);
  [[nodiscard]] const ResultsPanel& results() const { return results_; }

 private:
  // The run's pads, read once and found to reach its end; else none, and why in `why`.
  [[nodiscard]] std::optional<RunPlayback> checked_playback(const RunRecord& run,
                                                            std::string& why) const;
  struct Replay;
  void begin_practice_band();
  // In a practice the level's pad takes the stick and the buttons of every pad.
  void steer_by_any_pad(FrameInput& input) const;
  // The best run of the levels played, if any.
  [[nodiscard]] const RunRecord* best_of_levels() const;

  TimekeepingParts parts_;
  Practice practice_;
  ResultsPanel results_;
  LevelBand band_;
  OverlayPainter painter_;
  bool run_band_ = false;  // the band has the bests of the run under way
  std::unique_ptr<Replay> replay_;
};

}  // namespace nearsight
