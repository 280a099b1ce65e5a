#pragma once
// A band beside the room, on its right, for what the app shows while a level is played: a run's
// splits, when the player has them on, and a practice's timer. The window shows the room and the
// band together (the logical size takes in the band), so it hides nothing of the maze, whatever
// a level holds in its corners; its lowest lines stand beside the level's usual timer text.
//
// A run's splits: the level and its time so far against its best time in a run, then the run's
// time against the best run's at the last flag passed. A time still short of the best shows the
// best beside it; one past it shows what it has lost so far, as it grows.
//
// Everything it draws each frame is written into buffers of its own and drawn a character at a
// time, so that a frame of it allocates nothing and makes no new texture.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/overlay_painter.hpp"
#include "app/records_summary.hpp"

namespace nearsight {

class LevelBand {
 public:
  static constexpr int kWidth = 200;

  // A run begins on `pack`'s levels: the bests it is set against, kept for the run.
  void run_begins(const PackRecords& pack);
  struct RunNow {
    std::string_view room;           // the level played
    std::int64_t level_ms = 0;       // since it was entered
    std::int64_t run_ms = 0;         // since the run's start
    std::string_view last_room;      // the level whose flag was touched last; empty: none
    std::int64_t last_split_ms = 0;  // the run's time at that flag
  };
  void draw_run(OverlayPainter& painter, int room_width, int room_height, const RunNow& now);

  // A practice of a level begins: its best practice and its best time in a run.
  void practice_begins(std::string_view room, std::optional<std::int64_t> best_practice_ms,
                       std::optional<std::int64_t> best_run_ms);
  void draw_practice(OverlayPainter& painter, int room_width, int room_height,
                     std::int64_t attempt_ms);
  // While the best run is watched: what it is, and how to leave it, at the band's top.
  void draw_replay_title(OverlayPainter& painter, int room_width, std::int64_t total_ms);

 private:
  struct Best {
    std::string room;
    std::optional<std::int64_t> level_ms;  // its best time in a run
    std::optional<std::int64_t> split_ms;  // the best run's split at its flag
  };
  [[nodiscard]] const Best* best_of(std::string_view room) const;
  // A label and a time after it on one line; returns the line's end.
  float labelled(OverlayPainter& painter, std::string_view label, std::string_view time, float x,
                 float y, Colour colour);

  std::vector<Best> bests_;
  std::string practice_room_;
  std::optional<std::int64_t> practice_best_;
  std::optional<std::int64_t> practice_run_best_;
  TimeText total_{};
  TimeText first_{};
  TimeText second_{};
};

}  // namespace nearsight
