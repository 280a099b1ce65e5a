#pragma once
// What the menus ask of the times the app keeps: the levels to practise and the attempt at its
// flag, the records of each set of levels, and the best run watched again. The app keeps the
// records, the practice and the replay (src/app/timekeeping.hpp) and answers here; the menus
// show what it says and pass on what the player chooses.

#include <optional>
#include <string>
#include <vector>

#include "text/sheet.hpp"

namespace nearsight {

class TimesDesk {
 public:
  virtual ~TimesDesk() = default;

  // --- practice
  struct Level {
    int room = 0;           // its place in the room sequence
    std::string name;       // the room's
    std::string practised;  // its best practice, or "-"
    std::string in_a_run;   // its best time in a run, or "-"
  };
  // Every level of the levels played, in their order: any of them may be practised.
  [[nodiscard]] virtual std::vector<Level> practice_levels() const = 0;
  // Level `room` played alone from its start, steered by the pad in slot `pad`; a run under way
  // is given up.
  virtual void practise(int room, int pad) = 0;
  [[nodiscard]] virtual bool practising() const = 0;
  // The attempt that reached its flag, until the player chooses what next.
  struct Attempt {
    std::string room;
    std::vector<std::string> lines;  // its time, against the best practice and the best in a run
    bool new_best = false;
    bool has_next = false;  // a level comes after it
  };
  [[nodiscard]] virtual std::optional<Attempt> attempt() const = 0;
  // The level from its start again, as a new attempt (the attempt's Again, and the pause menu's
  // Restart room while practising).
  virtual void again() = 0;
  virtual void next_level() = 0;

  // --- records
  // The sets of levels with records, each a sheet; the one being played first.
  [[nodiscard]] virtual std::vector<text::Sheet> records() const = 0;
  // The best run of the levels played: none when it has none; else whether it can be watched,
  // and why not ("lv5 went another way: its flag was not reached").
  struct BestRun {
    bool watchable = false;
    std::string why_not;
  };
  [[nodiscard]] virtual std::optional<BestRun> best_run() const = 0;
  // Plays the best run back from its first level; returns whether it does.
  virtual bool watch_best_run() = 0;
  [[nodiscard]] virtual bool replaying() const = 0;

  // A practice or a replay ends: the game goes to the title.
  virtual void leave() = 0;
  // The pause menu restarted the room between two frames.
  virtual void room_restarted() = 0;
};

}  // namespace nearsight
