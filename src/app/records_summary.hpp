#pragma once
// What the records say of each set of levels, as the records view shows it and `nearsight
// --records` prints it, and what a finished run or a practice attempt comes to against them.
//
// A run's splits are the run timer at each level's flag, counted from the run's start; a level's
// own time is its split less the one before it, the time from its entry to its flag. The best
// time of a level is the least of its own times over the runs of the same levels, and the sum
// of best is those bests added up over the levels of the latest run: the run that would be made
// by playing every level as well as it has ever been played in a run. Practice is kept apart:
// its times are shown beside the runs' but never counted in them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_records.hpp"
#include "text/sheet.hpp"

namespace nearsight {

// A time as the game's new texts show it: the run timer's minutes and seconds, and the
// hundredths, rounded down as the run timer rounds: "MM:SS.hh".
std::string clock_text(std::int64_t ms);
// What `ms` gains or loses against `against`, as the two texts clock_text gives differ:
// "-1.90" (gained), "+0.75" (lost), "+0.00"; whole minutes as "+1:02.30".
std::string gain_text(std::int64_t ms, std::int64_t against);
// A time in the fewest fields it needs, for a table's narrow columns: "12.34", "2:13.45",
// "61:30.00".
std::string short_clock_text(std::int64_t ms);
// The same, written into a buffer of the caller's: for what is drawn in every frame, which must
// not allocate.
using TimeText = std::array<char, 32>;
std::string_view write_clock(TimeText& out, std::int64_t ms);
std::string_view write_gain(TimeText& out, std::int64_t ms, std::int64_t against);

struct LevelTime {
  std::string room;
  std::int64_t ms = 0;        // from the level's entry to its flag
  std::int64_t split_ms = 0;  // the run's time at its flag
};
// The time each level of `run` took, in the order played.
std::vector<LevelTime> level_times(const RunRecord& run);

// Everything kept of one set of levels.
struct PackRecords {
  std::string levels;  // "game", or the level pack's directory
  int runs = 0;
  std::int64_t attempts = 0;  // practice attempts begun, over every level
  std::int64_t finished_attempts = 0;
  const RunRecord* best_run = nullptr;  // the least total; the earlier of equal ones
  struct Level {
    std::string room;
    std::optional<std::int64_t> best_ms{};         // its best time in a run
    std::optional<std::int64_t> best_run_ms{};     // its time in the best run
    std::optional<std::int64_t> best_run_split{};  // the best run's split at its flag
    const PracticeRecord* practice = nullptr;
  };
  // The levels of the latest run in their order, then any other level of an earlier run, then
  // the levels only practised.
  std::vector<Level> level_list;
  std::optional<std::int64_t> sum_of_best{};  // none without a run
  std::vector<const RunRecord*> last_runs;    // the latest first, at most kLastRuns
  static constexpr std::size_t kLastRuns = 5;

  [[nodiscard]] const Level* level(std::string_view room) const;
};

// The records of `levels` (the pointers point into `runs` and `practice`).
PackRecords pack_records(std::string_view levels, const std::vector<RunRecord>& runs,
                         const std::vector<PracticeRecord>& practice);
// The records of each set of levels played or practised: the game's own first, then the packs
// in the order first kept.
std::vector<PackRecords> every_pack_records(const std::vector<RunRecord>& runs,
                                            const std::vector<PracticeRecord>& practice);

// The records as lines of text and tables, the same for the terminal and the window: for each
// set of levels a title, the best run with each level's split, time and best time, and its best
// practice, the sum of best and the last runs.
using text::SheetLine;
std::vector<SheetLine> records_sheet(const std::vector<RunRecord>& runs,
                                     const std::vector<PracticeRecord>& practice);
// The sheet of one set of levels.
std::vector<SheetLine> pack_sheet(const PackRecords& pack);
// What `nearsight --records` prints.
std::string records_report(const std::vector<RunRecord>& runs,
                           const std::vector<PracticeRecord>& practice);

// A finished run against the runs of the same levels before it.
struct RunResult {
  struct Level {
    std::string room;
    std::int64_t ms = 0;
    std::int64_t split_ms = 0;
    std::optional<std::int64_t> best_ms{};  // the best before this run
    bool new_best = false;                  // better than every run before, or the first
  };
  std::vector<Level> levels;
  std::int64_t total_ms = 0;
  std::optional<std::int64_t> best_total_ms{};  // before this run
  bool new_best_total = false;
  std::int64_t sum_of_best = 0;  // over this run's levels, this run counted
  std::optional<std::int64_t> sum_of_best_before{};
  int runs_before = 0;
};
RunResult run_result(const RunRecord& run, const std::vector<RunRecord>& earlier);

// A practice attempt that reached the flag, against the level's practice before it and its best
// time in runs.
struct PracticeResult {
  std::string room;
  std::int64_t ms = 0;
  std::optional<std::int64_t> best_practice_ms{};  // before this attempt
  std::optional<std::int64_t> best_run_ms{};       // the level's best time in a run
  bool new_best = false;
};
PracticeResult practice_result(std::string_view levels, std::string_view room, std::int64_t ms,
                               const std::vector<RunRecord>& runs,
                               const std::vector<PracticeRecord>& practice_before);

}  // namespace nearsight
