/*
 * Turns the kept runs and practices into what is shown of them: times as text, bests for each
 * level, printable sheets, and the result of a run or practice just finished. pack_records gathers
 * one set of levels, and the sheets and results are built on it. No state is kept between calls,
 * but a PackRecords points into the vectors it was made from, so they must outlive it unchanged.
 * Bests are compared in milliseconds; only the texts are cut to hundredths.
 */
#include "app/records_summary.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace nearsight {

// Cuts to hundredths without rounding: 83456 ms gives 01:23.45. Minutes are not wrapped into
// hours, so 100 minutes gives 100:00.00. The view returned points into `out` and changes when that
// is written again.
std::string_view write_clock(TimeText& out, std::int64_t ms) {
  ms = std::max<std::int64_t>(ms, 0);
  const int length = std::snprintf(
      out.data(), out.size(), "%02lld:%02lld.%02lld", static_cast<long long>(ms / 60000),
      static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms / 10 % 100));
  // snprintf returns the length it wanted, which can exceed the buffer, or a negative number on
  // failure; the clamp keeps the view within what was written.
  return {out.data(), static_cast<std::size_t>(std::clamp<int>(length, 0, out.size() - 1))};
}

std::string_view write_gain(TimeText& out, std::int64_t ms, std::int64_t against) {
  // In hundredths as shown, so that the difference is the one a player reads off the two times.
  const std::int64_t shown = std::max<std::int64_t>(ms, 0) / 10;
  // Each time is cut before subtracting: 10009 against 10010 ms reads 10.00 and 10.01, so the text
  // is -0.01, where cutting the 1 ms between them would give 0.00.
  const std::int64_t other = std::max<std::int64_t>(against, 0) / 10;
  const std::int64_t difference = std::llabs(shown - other);
  // Equal times as shown get a plus: +0.00.
  const char sign = shown < other ? '-' : '+';
  // The difference is in hundredths, so 6000 is a minute: 6123 becomes 1:01.23, and anything
  // shorter leaves the minutes out.
  const int length = difference >= 6000
                         ? std::snprintf(out.data(), out.size(), "%c%lld:%02lld.%02lld", sign,
                                         static_cast<long long>(difference / 6000),
                                         static_cast<long long>(difference / 100 % 60),
                                         static_cast<long long>(difference % 100))
                         : std::snprintf(out.data(), out.size(), "%c%lld.%02lld", sign,
                                         static_cast<long long>(difference / 100),
                                         static_cast<long long>(difference % 100));
  return {out.data(), static_cast<std::size_t>(std::clamp<int>(length, 0, out.size() - 1))};
}

// The minutes appear only when there are some: 59999 ms gives 59.99, and 60000 gives 1:00.00.
std::string short_clock_text(std::int64_t ms) {
  ms = std::max<std::int64_t>(ms, 0);
  char text[40];
  if (ms < 60000) {
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms / 10 % 100));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", static_cast<long long>(ms / 60000),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms / 10 % 100));
  }
  return text;
}

std::string clock_text(std::int64_t ms) {
  TimeText text;
  return std::string(write_clock(text, ms));
}

std::string gain_text(std::int64_t ms, std::int64_t against) {
  TimeText text;
  return std::string(write_gain(text, ms, against));
}

// Splits count from the run's start, so a level's time is its split less the one before: splits of
// 12000 and 30500 ms give times of 12000 and 18500. A split lower than the one before gives 0, not
// a negative time.
std::vector<LevelTime> level_times(const RunRecord& run) {
  std::vector<LevelTime> times;
  std::int64_t before = 0;
  for (const Split& split : run.splits) {
    times.push_back({split.room, std::max<std::int64_t>(split.ms - before, 0), split.ms});
    before = split.ms;
  }
  return times;
}

// The pointer leads into `level_list`, so it holds only while this PackRecords lives and its list
// is unchanged.
const PackRecords::Level* PackRecords::level(std::string_view room) const {
  const auto found = std::find_if(level_list.begin(), level_list.end(),
                                  [&](const Level& level) { return level.room == room; });
  return found == level_list.end() ? nullptr : &*found;
}

// Goes over the runs twice: first to find the best and the latest, then, with the order of levels
// settled by the latest, to fill in each level's times. Practices come after, so a level only
// practised stands below those that were run.
PackRecords pack_records(std::string_view levels, const std::vector<RunRecord>& runs,
                         const std::vector<PracticeRecord>& practice) {
  PackRecords pack;
  pack.levels = std::string(levels);
  const RunRecord* latest = nullptr;
  for (const RunRecord& run : runs) {
    if (run.levels != levels) continue;
    ++pack.runs;
    // Strictly less, so of two equal totals the run kept first stays the best.
    if (pack.best_run == nullptr || run.total.ms < pack.best_run->total.ms) pack.best_run = &run;
    // The file keeps runs in the order they were kept, so the last is the latest.
    latest = &run;
    // Put in at the front, so the list is newest first and the one dropped from its end is the
    // oldest.
    pack.last_runs.insert(pack.last_runs.begin(), &run);
    if (pack.last_runs.size() > PackRecords::kLastRuns) pack.last_runs.pop_back();
  }
  // Finds the level's entry or adds an empty one. An addition can move the list's storage, so a
  // reference from here must not be used after the next call for another room.
  const auto level_of = [&](const std::string& room) -> PackRecords::Level& {
    for (auto& level : pack.level_list) {
      if (level.room == room) return level;
    }
    pack.level_list.push_back({room});
    return pack.level_list.back();
  };
  if (latest != nullptr) {
    for (const Split& split : latest->splits) level_of(split.room);
  }
  for (const RunRecord& run : runs) {
    if (run.levels != levels) continue;
    for (const LevelTime& time : level_times(run)) {
      PackRecords::Level& level = level_of(time.room);
      if (!level.best_ms || time.ms < *level.best_ms) level.best_ms = time.ms;
      // Compared by address, not by total, so a run that ties with the best does not overwrite its
      // times.
      if (&run == pack.best_run) {
        level.best_run_ms = time.ms;
        level.best_run_split = time.split_ms;
      }
    }
  }
  for (const PracticeRecord& level : practice) {
    if (level.levels != levels) continue;
    level_of(level.room).practice = &level;
    pack.attempts += level.attempts;
    pack.finished_attempts += level.finished;
  }
  if (latest != nullptr) {
    std::int64_t sum = 0;
    // Each of these levels has a best, since the latest run was itself among those read above.
    // With level times of 10000 and 20000 in one run and 12000 and 17000 in the latest, the sum is
    // 27000, below either total. Levels that only older runs have are not counted.
    for (const Split& split : latest->splits) sum += *level_of(split.room).best_ms;
    pack.sum_of_best = sum;
  }
  return pack;
}

// Sets of levels come in the order they first appear, runs before practices, so a set that was
// only practised gets its summary too.
std::vector<PackRecords> every_pack_records(const std::vector<RunRecord>& runs,
                                            const std::vector<PracticeRecord>& practice) {
  std::vector<std::string> order;
  const auto note = [&](const std::string& levels) {
    if (std::find(order.begin(), order.end(), levels) == order.end()) order.push_back(levels);
  };
  for (const RunRecord& run : runs) note(run.levels);
  for (const PracticeRecord& level : practice) note(level.levels);
  // Brings the game's own levels to the front; the stable form keeps the others in the order
  // found.
  std::stable_partition(order.begin(), order.end(),
                        [](const std::string& levels) { return levels == kGameLevels; });
  std::vector<PackRecords> packs;
  for (const std::string& levels : order) packs.push_back(pack_records(levels, runs, practice));
  return packs;
}

namespace {

std::string plural(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// Changes an ASCII small letter only, 32 above its capital; other first characters stay as they
// are.
std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

}  // namespace

// Lays out one set of levels: title, best run, a row for each level, the sum of bests, then the
// latest runs. A value that is missing becomes "-", so each level's row keeps its five cells.
std::vector<SheetLine> pack_sheet(const PackRecords& pack) {
  std::vector<SheetLine> sheet;
  std::string title = capitalised(levels_name(pack.levels)) + ": " +
                      plural(pack.runs, "run", "runs") + " finished, " +
                      plural(pack.attempts, "practice attempt", "practice attempts");
  if (pack.attempts > 0) title += " (" + std::to_string(pack.finished_attempts) + " at the flag)";
  sheet.push_back({0, {title}, true});
  if (pack.best_run != nullptr) {
    sheet.push_back({1,
                     {"Best run " + clock_text(pack.best_run->total.ms) + ", finished " +
                      pack.best_run->finished}});
  } else {
    sheet.push_back({1, {"No finished run yet."}});
  }
  sheet.push_back({1, {"Level", "Split", "Time", "Best time", "Best practice"}, true});
  const auto or_none = [](const std::optional<std::int64_t>& ms) {
    return ms ? clock_text(*ms) : std::string("-");
  };
  for (const PackRecords::Level& level : pack.level_list) {
    std::string practised = "-";
    // A level can have attempts and yet no best time, so both are asked.
    if (level.practice != nullptr && level.practice->best_ms) {
      practised = clock_text(*level.practice->best_ms);
    }
    sheet.push_back({1,
                     {level.room, or_none(level.best_run_split), or_none(level.best_run_ms),
                      or_none(level.best_ms), practised}});
  }
  if (pack.sum_of_best) {
    std::string sum = "Sum of best " + clock_text(*pack.sum_of_best);
    if (pack.best_run != nullptr) {
      // The sum stands first, so a minus means the bests together are faster: 27000 against a best
      // run of 29000 gives -2.00.
      sum += ", " + gain_text(*pack.sum_of_best, pack.best_run->total.ms) + " against the best run";
    }
    sheet.push_back({1, {sum}});
  }
  if (!pack.last_runs.empty()) {
    sheet.push_back({1, {"Last runs"}, false, 1});
    for (const RunRecord* run : pack.last_runs) {
      sheet.push_back({2, {run->finished, clock_text(run->total.ms)}, false, 1});
    }
  }
  return sheet;
}

std::vector<SheetLine> records_sheet(const std::vector<RunRecord>& runs,
                                     const std::vector<PracticeRecord>& practice) {
  std::vector<SheetLine> sheet;
  const std::vector<PackRecords> packs = every_pack_records(runs, practice);
  if (packs.empty()) {
    sheet.push_back({0, {"No finished runs kept yet."}});
    return sheet;
  }
  for (const PackRecords& pack : packs) {
    // A blank line between sets, with none above the first.
    if (!sheet.empty()) sheet.push_back({0, {""}});
    const std::vector<SheetLine> lines = pack_sheet(pack);
    sheet.insert(sheet.end(), lines.begin(), lines.end());
  }
  return sheet;
}

std::string records_report(const std::vector<RunRecord>& runs,
                           const std::vector<PracticeRecord>& practice) {
  return text::sheet_text(records_sheet(runs, practice));
}

// `earlier` must not hold `run` itself: the run would then be set against its own times, and none
// of them could count as a new best.
RunResult run_result(const RunRecord& run, const std::vector<RunRecord>& earlier) {
  RunResult result;
  const PackRecords before = pack_records(run.levels, earlier, {});
  result.runs_before = before.runs;
  result.sum_of_best_before = before.sum_of_best;
  result.total_ms = run.total.ms;
  if (before.best_run != nullptr) result.best_total_ms = before.best_run->total.ms;
  // The first run of a set is a new best; a tie with the best is not.
  result.new_best_total = !result.best_total_ms || run.total.ms < *result.best_total_ms;
  for (const LevelTime& time : level_times(run)) {
    RunResult::Level level{time.room, time.ms, time.split_ms};
    if (const PackRecords::Level* known = before.level(time.room)) level.best_ms = known->best_ms;
    level.new_best = !level.best_ms || time.ms < *level.best_ms;
    // The sum as it stands with this run counted, over this run's levels: with bests of 10000 and
    // 20000 and new times of 9500 and 21000, it is 9500 + 20000 = 29500.
    result.sum_of_best += level.new_best ? time.ms : *level.best_ms;
    result.levels.push_back(std::move(level));
  }
  return result;
}

// `practice_before` has to be the records without this attempt, which is why Practice::frame_drawn
// calls this before it hands the time to practice_finished.
PracticeResult practice_result(std::string_view levels, std::string_view room, std::int64_t ms,
                               const std::vector<RunRecord>& runs,
                               const std::vector<PracticeRecord>& practice_before) {
  PracticeResult result;
  result.room = std::string(room);
  result.ms = ms;
  if (const PracticeRecord* known = find_practice(practice_before, levels, room)) {
    // May still be empty when the level was tried but its flag not reached; the first finish then
    // counts as a new best.
    result.best_practice_ms = known->best_ms;
  }
  result.new_best = !result.best_practice_ms || ms < *result.best_practice_ms;
  const PackRecords pack = pack_records(levels, runs, {});
  // The level's fastest time over all the runs, which need not come from the best run.
  if (const PackRecords::Level* level = pack.level(room)) result.best_run_ms = level->best_ms;
  return result;
}

}  // namespace nearsight
