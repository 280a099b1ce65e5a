#pragma once
// Every finished run, kept: its total and each level's split (the run timer's text when the
// level's flag was touched, and the milliseconds behind it), in a text file a person can read,
// `records.txt` in the game's data directory:
//
//   nearsight-records 2
//   run 2026-12-24T17:10:27Z game
//   pads runs/20261224T171027Z.txt
//   split lv1 00:12 12345
//   split lv2 00:31 31002
//   ...
//   total 02:13 133456
//
//   practice lv3 00:09.87 9876 14 5 game
//
// A run's line names when it finished (UTC) and its levels: `game` for the game's own, or
// `pack DIR` for a level pack (DIR with `\` written `\\` and a line break `\n`). Runs of
// different levels are never compared. `pads` names the file, in the data directory, that holds
// the run's pads as a pad script (run_pads.hpp), for watching it again; runs kept before the
// game kept pads have none.
//
// A `practice` line is a level practised alone: the room, its best time (to the hundredth, and
// the milliseconds behind it; "- -" before any attempt reached the flag), how many attempts were
// begun and how many of them reached the flag, and the levels as a run's line names them. One
// line for each level of each set of levels, after the runs.
//
// Files of the first kind (`nearsight-records 1`: runs without pads, and no practice) are read
// as they are, and written again as the second. `#` starts a comment line.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/durable_file.hpp"

namespace nearsight {

struct Split {
  std::string room;
  std::string text;  // as the run timer showed it, "MM:SS"
  std::int64_t ms = 0;
  friend bool operator==(const Split&, const Split&) = default;
};

struct RunRecord {
  std::string finished;  // "YYYY-MM-DDTHH:MM:SSZ"
  std::string levels;    // "game", or the level pack's directory
  std::vector<Split> splits;
  Split total;  // its room is empty
  // The file of its pads, relative to the data directory; empty: none kept.
  std::string pads{};
  friend bool operator==(const RunRecord&, const RunRecord&) = default;
};

// A level practised alone, on one set of levels.
struct PracticeRecord {
  std::string levels;  // as a run's: "game", or the level pack's directory
  std::string room;
  std::optional<std::int64_t> best_ms{};  // none: no attempt reached the flag yet
  std::int64_t attempts = 0;              // begun: each entry of the level, restarts included
  std::int64_t finished = 0;              // reached the flag
  friend bool operator==(const PracticeRecord&, const PracticeRecord&) = default;
};

inline constexpr std::string_view kGameLevels = "game";
// How the messages name a set of levels: "the game's own levels", "the level pack DIR".
std::string levels_name(std::string_view levels);

struct ParsedRecords {
  std::vector<RunRecord> runs;
  std::vector<PracticeRecord> practice{};
  std::optional<std::string> damage{};  // set: the text is not a records file; what is wrong
};
ParsedRecords parse_records(std::string_view text);
std::string format_records(const std::vector<RunRecord>& runs,
                           const std::vector<PracticeRecord>& practice = {});

// Adds `more` (attempts and finishes counted since, and a time) into `into`, which holds the
// same level's practice: counts add up, the best is the lesser.
void add_practice(PracticeRecord& into, const PracticeRecord& more);
// The practice of `room` on `levels` in `practice`; none: never practised.
const PracticeRecord* find_practice(const std::vector<PracticeRecord>& practice,
                                    std::string_view levels, std::string_view room);

// The run's splits against the best of `earlier` (runs of the same levels only): each level's
// split against the best split there, and the total against the best total.
std::string splits_against_best(const RunRecord& run, const std::vector<RunRecord>& earlier);
// The best total and the best split of each level, for each set of levels played.
std::string bests_report(const std::vector<RunRecord>& runs);

// The records file of one game.
class RunRecords {
 public:
  // `dir`: the data directory; none: nothing is kept (`why_none` says why, once).
  RunRecords(std::optional<std::filesystem::path> dir, std::string why_none, std::ostream& log,
             FileCalls& calls = system_file_calls());
  ~RunRecords();
  RunRecords(const RunRecords&) = delete;
  RunRecords& operator=(const RunRecords&) = delete;

  // Reads the file at the start: a damaged one is reported and set aside. The runs it holds are
  // the bests a finished run is compared with.
  void load();
  // Keeps a finished run: prints its splits against the best on `out`, then reads the file
  // again (another game may have kept a run meanwhile), adds the run and writes it durably, its
  // pads (a pad script; empty: none) first, in a file of their own under `runs/`. A run that
  // cannot be written is reported and kept in memory, to be written with the next one or when
  // the game ends. Returns whether every run is on the disk.
  bool keep(const RunRecord& run, std::ostream& out, std::string pads = {});
  // An attempt at `room` practised alone on `levels` begun: counted, and written with the next
  // write.
  void practice_begun(std::string_view levels, std::string_view room);
  // One that reached the flag in `ms`: counted and written now, as a run is. Returns whether
  // everything is on the disk.
  bool practice_finished(std::string_view levels, std::string_view room, std::int64_t ms);
  // Writes what is still waiting; the destructor does the same.
  bool flush();

  [[nodiscard]] const std::vector<RunRecord>& runs() const { return runs_; }
  [[nodiscard]] const std::vector<PracticeRecord>& practice() const { return practice_; }
  [[nodiscard]] std::optional<std::filesystem::path> file() const;
  // The pads kept with `run` (one of runs()): a pad script; none when it has none, or when its
  // file is gone or cannot be read.
  [[nodiscard]] std::optional<std::string> pads_of(const RunRecord& run) const;

 private:
  struct WaitingRun {
    RunRecord run;
    std::string pads;       // its pad script, until it is on the disk
    std::size_t known = 0;  // its place in runs_
  };
  // The file's runs and practice, or none after reporting why it cannot be read (damage is set
  // aside).
  std::optional<ParsedRecords> read_file();
  // Writes the pads of the runs waiting that have not been written yet. Returns whether all are.
  bool write_waiting_pads();

  std::optional<std::filesystem::path> dir_;
  std::string why_none_;
  std::ostream& log_;
  FileCalls& calls_;
  std::vector<RunRecord> runs_;                // known: on the disk and waiting
  std::vector<WaitingRun> waiting_;            // finished but not yet on the disk
  std::vector<PracticeRecord> practice_;       // known: on the disk and waiting
  std::vector<PracticeRecord> more_practice_;  // counted but not yet on the disk
  bool said_none_ = false;
};

// What `nearsight --records` does: prints the records in `dir` on `out` (records_summary.hpp),
// problems on `log`; or, asked for the bests only, the best total and split of each set of
// levels (bests_report, which the browser's page shows a line of). Returns the exit status: 0,
// or 1 when the file is damaged or cannot be read.
enum class RecordsShown : bool { all, bests };
int print_records(const std::optional<std::filesystem::path>& dir, std::string_view why_none,
                  std::ostream& out, std::ostream& log, RecordsShown shown = RecordsShown::all);

// The current UTC time as "YYYY-MM-DDTHH:MM:SSZ", and as a file name stamp.
std::string utc_now_text();
std::string utc_now_stamp();

}  // namespace nearsight
