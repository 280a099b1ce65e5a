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
//   end 1
//
// A run's line names when it finished (UTC) and its levels: `game` for the game's own, or
// `pack DIR` for a level pack (DIR with `\` written `\\` and a line break `\n`). Runs of
// different levels are never compared. A time's text is the one its milliseconds give. `pads`
// names the file, in the data directory, that holds the run's pads as a pad script
// (run_pads.hpp), for watching the run again; runs kept before the game kept pads have none.
//
// A `practice` line is a level practised alone: the room, its best time (to the hundredth, and
// the milliseconds behind it; "- -" before any attempt reached the flag), how many attempts were
// begun and how many of them reached the flag, and the levels as a run's line names them. One
// line for each level of each set of levels, after the runs.
//
// The last line, `end N`, counts the runs above it: a file cut short anywhere (by a disk that
// failed, or a copy that stopped) has no such line or one that counts wrong, and is set aside as
// damaged rather than read as fewer runs or a wrong time. Files of the first kind
// (`nearsight-records 1`, with no end line, no pads and no practice) are still read as they are,
// and written again as the second.
//
// `#` starts a comment line. The player's comments are kept: each with the run after it, written
// above that run's line, and those after the last run before the end line.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/disk_writer.hpp"
#include "files/durable_file.hpp"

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
  // The player's comment lines above the run, or in it, each with its "#".
  std::vector<std::string> notes{};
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

// A records file larger than this is refused without being read: some 60,000 runs of twelve
// levels, more than a lifetime of play.
inline constexpr std::size_t kMaxRecordsBytes = std::size_t{16} * 1024 * 1024;

inline constexpr std::string_view kGameLevels = "game";
// How the messages name a set of levels: "the game's own levels", "the level pack DIR".
std::string levels_name(std::string_view levels);

struct ParsedRecords {
  std::vector<RunRecord> runs;
  std::vector<std::string> notes_after{};  // the player's comment lines after the last run
  std::vector<PracticeRecord> practice{};
  std::optional<std::string> damage{};  // set: the text is not a records file; what is wrong
};
ParsedRecords parse_records(std::string_view text);
std::string format_records(const std::vector<RunRecord>& runs,
                           const std::vector<std::string>& notes_after = {},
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

// The records file of one game. The file is written on the game's writer, off the frame: a frame
// that finishes a run only hands the run over.
class RunRecords {
 public:
  // `dir`: the data directory; none: nothing is kept (`why_none` says why, once).
  RunRecords(std::optional<std::filesystem::path> dir, std::string why_none, std::ostream& log,
             DiskWriter& writer, FileCalls& calls = system_file_calls());
  // Closes, if `close` has not been called.
  ~RunRecords();
  RunRecords(const RunRecords&) = delete;
  RunRecords& operator=(const RunRecords&) = delete;

  // Reads the file at the start: a damaged one is reported and set aside. The runs it holds are
  // the bests a finished run is compared with.
  void load();
  // Keeps a finished run: prints its splits against the best on `out`, and hands the run to the
  // writer, which reads the file again (another game may have kept a run meanwhile), adds the
  // run and writes it durably, its pads (a pad script; empty: none) first, in a file of their
  // own under `runs/`. A run that cannot be written is reported and kept in memory, to be
  // written with the next one or when the game ends.
  void keep(const RunRecord& run, std::ostream& out, std::string pads = {});
  // An attempt at `room` practised alone on `levels` begun: counted, and written with the next
  // write.
  void practice_begun(std::string_view levels, std::string_view room);
  // One that reached the flag in `ms`: counted, and handed to the writer as a run is.
  void practice_finished(std::string_view levels, std::string_view room, std::int64_t ms);
  // Waits for the writer; returns whether every run kept so far is on the disk.
  bool wait();
  // At the end of the game: tries once more to write what is waiting, waits, and names each run
  // that is still not on the disk, with the reason. Returns whether every run is on the disk.
  bool close();

  [[nodiscard]] const std::vector<RunRecord>& runs() const { return runs_; }
  [[nodiscard]] const std::vector<PracticeRecord>& practice() const { return practice_; }
  [[nodiscard]] std::optional<std::filesystem::path> file() const;
  // The pads kept with `run` (one of runs()): a pad script; none when it has none, or when its
  // file is gone or cannot be read. A run of this game's is known from memory.
  [[nodiscard]] std::optional<std::string> pads_of(const RunRecord& run) const;

 private:
  struct WaitingRun {
    RunRecord run;
    std::string pads;  // its pad script, written before the run
  };
  // The file's runs and notes, or none after reporting why it cannot be read (damage is set
  // aside).
  std::optional<ParsedRecords> read_file();
  // On the writer: writes the runs waiting, and the practice counted. Returns whether none is
  // left waiting.
  bool write_waiting();
  // On the writer: the pads of the runs waiting that have none on the disk yet; pads that
  // cannot be written are said to be lost, and the run is kept without them.
  void write_waiting_pads();
  void say(const std::string& line);

  std::optional<std::filesystem::path> dir_;
  std::string why_none_;
  std::ostream& log_;
  DiskWriter& writer_;
  FileCalls& calls_;
  std::vector<RunRecord> runs_;           // known: on the disk and waiting; the frame's
  std::vector<PracticeRecord> practice_;  // the same, the frame's
  // The pads of the runs this game kept, by their place in runs_: the frame's.
  std::vector<std::pair<std::size_t, std::string>> own_pads_;
  // The writer's: finished but not yet on the disk, the practice counted since the last write,
  // and why the last write of them failed.
  std::vector<WaitingRun> waiting_;
  std::vector<PracticeRecord> more_practice_;
  std::string why_waiting_;
  bool said_none_ = false;
  bool closed_ = false;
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
