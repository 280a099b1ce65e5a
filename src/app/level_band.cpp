/*
 * Draws the texts of the band from times handed in each frame, set against bests stored when the
 * run or practice began. run_begins comes before draw_run, and practice_begins before
 * draw_practice; a best that is absent only leaves its line out or its comparison undone. The
 * drawing methods share the TimeText buffers, so each time written is drawn before its buffer is
 * written again.
 */
#include "app/level_band.hpp"

#include <algorithm>

namespace nearsight {

namespace {

namespace colours = overlay_colours;

// Added to the room's width, so the texts start 14 pixels into the band.
constexpr float kInset = 14;  // from the room's right edge
// The band's lowest time stands at the usual timer text's height, 0.9 of the room's.
constexpr float kTimerHeight = 0.9F;

}  // namespace

// Copies the names and times out of `pack`, so the band does not depend on it during the run. The
// old list is cleared first, or best_of would go on finding the earlier run's entries.
void LevelBand::run_begins(const PackRecords& pack) {
  bests_.clear();
  for (const PackRecords::Level& level : pack.level_list) {
    bests_.push_back({level.room, level.best_ms, level.best_run_split});
  }
}

// The pointer leads into `bests_` and holds until the next run_begins. A level that no kept run or
// practice has gives null, which draw_run takes as nothing to compare with.
const LevelBand::Best* LevelBand::best_of(std::string_view room) const {
  for (const Best& best : bests_) {
    if (best.room == room) return &best;
  }
  return nullptr;
}

// The time starts 6 pixels after the label's measured width, so labels of different lengths need
// no columns of their own.
float LevelBand::labelled(OverlayPainter& painter, std::string_view label, std::string_view time,
                          float x, float y, Colour colour) {
  painter.text(label, x, y, Font::font0, colours::kDim);
  return painter.figures(time, x + painter.width(label, Font::font0) + 6, y, Font::font0, colour);
}

void LevelBand::draw_run(OverlayPainter& painter, int room_width, int room_height,
                         const RunNow& now) {
  const float x = static_cast<float>(room_width) + kInset;
  const float line = painter.height(Font::font0) + 2;
  const float timer_y = kTimerHeight * static_cast<float>(room_height);
  const Best* here = best_of(now.room);

  // The level: its name, its time, and its best or what it has lost so far.
  float y = timer_y - 4.6F * line;
  painter.text(now.room, x, y, Font::font0, colours::kDim);
  painter.figures(write_clock(first_, now.level_ms), x, y + line, Font::font0, colours::kText);
  if (here != nullptr && here->level_ms) {
    // Strictly past the best: at exactly the best time the label "best" still stands, and the loss
    // replaces it from the next millisecond on.
    if (now.level_ms > *here->level_ms) {
      painter.figures(write_gain(second_, now.level_ms, *here->level_ms), x, y + 2 * line,
                      Font::font0, colours::kLoss);
    } else {
      labelled(painter, "best", write_clock(second_, *here->level_ms), x, y + 2 * line,
               colours::kDim);
    }
  }

  // The run: its time, against the best run's at the last flag, or at this level's flag once
  // past it.
  y = timer_y - 1.2F * line;
  painter.text("run", x, y, Font::font0, colours::kDim);
  painter.figures(write_clock(first_, now.run_ms), x, y + line, Font::font0, colours::kText);
  // The running loss at this level goes before the result at the last flag. With a split of 20000
  // ms here, a run at 19000 still shows how it stood at the last flag; at 20500 it shows +0.50,
  // and grows from there.
  if (here != nullptr && here->split_ms && now.run_ms > *here->split_ms) {
    painter.figures(write_gain(second_, now.run_ms, *here->split_ms), x, y + 2 * line, Font::font0,
                    colours::kLoss);
  } else if (const Best* last = now.last_room.empty() ? nullptr : best_of(now.last_room);
             last != nullptr && last->split_ms) {
    // Both times are fixed once the flag is touched, so this figure stands still until the next
    // flag or until the run falls behind here. A tie takes the loss colour.
    painter.figures(write_gain(second_, now.last_split_ms, *last->split_ms), x, y + 2 * line,
                    Font::font0,
                    now.last_split_ms < *last->split_ms ? colours::kGain : colours::kLoss);
  }
}

void LevelBand::draw_replay_title(OverlayPainter& painter, int room_width, std::int64_t total_ms) {
  const float x = static_cast<float>(room_width) + kInset;
  const float line = painter.height(Font::font0) + 2;
  painter.text("Replay", x, 24, Font::font0, colours::kGain);
  painter.text("the best run,", x, 24 + line, Font::font0, colours::kDim);
  painter.figures(write_clock(total_, total_ms), x, 24 + 2 * line, Font::font0, colours::kText);
  painter.text("Pause: leave", x, 24 + 3.5F * line, Font::font0, colours::kDim);
}

// Replaces all three values together, so no best of the level practised before can stay on under
// the new name.
void LevelBand::practice_begins(std::string_view room, std::optional<std::int64_t> best_practice_ms,
                                std::optional<std::int64_t> best_run_ms) {
  practice_room_ = std::string(room);
  practice_best_ = best_practice_ms;
  practice_run_best_ = best_run_ms;
}

// The lines keep fixed places around timer_y, from three lines above it to one below, so a missing
// best leaves a gap and moves nothing else.
void LevelBand::draw_practice(OverlayPainter& painter, int room_width, int room_height,
                              std::int64_t attempt_ms) {
  const float x = static_cast<float>(room_width) + kInset;
  const float line = painter.height(Font::font0) + 2;
  const float timer_y = kTimerHeight * static_cast<float>(room_height);
  painter.text("Practice", x, timer_y - 3 * line, Font::font0, colours::kDim);
  painter.text(practice_room_, x, timer_y - 2 * line, Font::font0, colours::kText);
  if (practice_best_) {
    labelled(painter, "best", write_clock(second_, *practice_best_), x, timer_y - line,
             colours::kDim);
  }
  // Beside the level's usual timer text, at its height: the attempt's time to the hundredth.
  const bool past = practice_best_ && attempt_ms > *practice_best_;
  // Only a time past the best practice changes the colour; without one, or at a tie, it keeps the
  // plain text colour.
  painter.figures(write_clock(first_, attempt_ms), x, timer_y, Font::font0,
                  past ? colours::kLoss : colours::kText);
  if (practice_run_best_) {
    labelled(painter, "run", write_clock(second_, *practice_run_best_), x, timer_y + line,
             colours::kDim);
  }
}

}  // namespace nearsight
