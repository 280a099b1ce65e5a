// What the records keep besides the runs' splits (each run's pads, each level's practice), files
// of the first kind read as they are and kept, and what the records view and `--records` make
// of them: level times, bests, the sum of best, a finished run and a practice attempt against
// the bests.

#include "app/records_summary.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/disk_writer.hpp"
#include "app/run_records.hpp"
#include "support/scratch_dir.hpp"

namespace nearsight {
namespace {

namespace fs = std::filesystem;
using testing::contents_of;
using testing::ScratchDir;

// Builds run records from a few room and millisecond pairs and checks three layers against them.
// Text goes through format_records and parse_records in memory, both for round trips and for files
// damaged on purpose. RunRecords is then driven on a scratch directory, with its writes carried
// out through a DiskWriter, so a test calls wait before it looks at what is on disk. Last,
// pack_records, records_report, run_result and practice_result are given plain vectors and their
// figures compared with sums worked out by hand. Splits count from the start of the run, so a
// level's own time is its split less the one before.
Split split_at(const char* room, std::int64_t ms) {
  char text[32];
  // Whole seconds, rounded down: 12345 ms gives 00:12, and the exact figure stays beside it in ms.
  std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(ms / 60000),
                static_cast<long long>(ms / 1000 % 60));
  return {room, text, ms};
}

// A run of `levels` whose splits are at the given milliseconds.
RunRecord run_through(std::vector<std::pair<const char*, std::int64_t>> splits,
                      std::string finished = "2026-12-24T10:00:00Z", std::string levels = "game") {
  RunRecord run{std::move(finished), std::move(levels), {}, {}};
  for (const auto& [room, ms] : splits) run.splits.push_back(split_at(room, ms));
  // The total repeats the last split, since splits are cumulative; a run without splits totals 0
  // ms, shown as 00:00. Its room is emptied on the next line because a total belongs to no level.
  run.total = split_at("", run.splits.empty() ? 0 : run.splits.back().ms);
  run.total.room.clear();
  return run;
}

// --- the times as shown

TEST(RecordTimes, ClockAndGainTextsRoundDownToTheHundredthShown) {
  // Edges of the clock: 59999 must not round up into the next minute, minutes grow to three digits
  // at 100, and a time below zero shows as zero.
  const struct {
    std::int64_t ms;
    const char* text;
  } clocks[] = {{0, "00:00.00"},        {9, "00:00.00"},     {12345, "00:12.34"},
                {59999, "00:59.99"},    {60000, "01:00.00"}, {605999, "10:05.99"},
                {6000000, "100:00.00"}, {-5, "00:00.00"}};
  for (const auto& c : clocks) EXPECT_EQ(clock_text(c.ms), c.text) << c.ms;
  // Each time is cut to hundredths before the subtraction, so the gain agrees with the two clocks
  // on screen. 10009 and 10001 both read 10.00 and give +0.00 although 8 ms apart, while 10011
  // against 10009 gives +0.01 for a gap of 2 ms. Minutes appear only once the gap reaches one:
  // 1000 against 62350 is 61350 ms, shown as -1:01.35.
  const struct {
    std::int64_t ms, against;
    const char* text;
  } gains[] = {
      {11250, 10500, "+0.75"},     {38100, 40000, "-1.90"},   {10009, 10001, "+0.00"},
      {10011, 10009, "+0.01"},  // as the two times read: 10.01 against 10.00
      {130000, 60000, "+1:10.00"}, {1000, 62350, "-1:01.35"},
  };
  for (const auto& c : gains) {
    EXPECT_EQ(gain_text(c.ms, c.against), c.text) << c.ms << " against " << c.against;
  }
}

// --- the file

TEST(RecordsFileKinds, PadsAndPracticeReadBackTheSame) {
  RunRecord with_pads = run_through({{"lv1", 12345}, {"lv2", 31002}});
  with_pads.pads = "runs/20261224T100000Z.txt";
  // The second run has no pads, and its directory holds a space, a backslash, a newline and a
  // trailing space, the characters that would break a format of lines and words if written raw.
  const std::vector<RunRecord> runs = {
      with_pads, run_through({{"lv1", 9000}}, "2026-12-25T00:00:00Z", "/packs/a b\\c\n ")};
  // After the set of levels and the room come the best time, the attempts begun and those that
  // reached the flag. A best time is present exactly when the last count is above zero, hence the
  // empty one for 3 attempts and 0 finished.
  const std::vector<PracticeRecord> practice = {
      {"game", "lv3", 9876, 14, 5},
      {"game", "lv7b", std::nullopt, 3, 0},
      {"/packs/a b\\c\n ", "lv1", 61010, 1, 1},
  };
  const std::string text = format_records(runs, {}, practice);
  SCOPED_TRACE(text);
  const ParsedRecords parsed = parse_records(text);
  ASSERT_EQ(parsed.damage, std::nullopt);
  EXPECT_EQ(parsed.runs, runs);
  EXPECT_EQ(parsed.practice, practice);
  // The pads line stands between the run line and its first split, the one place where the parser
  // takes it.
  EXPECT_NE(text.find("\npads runs/20261224T100000Z.txt\nsplit lv1"), std::string::npos);
  // The readable time loses the last digit, 9876 showing as 00:09.87, so the milliseconds follow
  // it and are what reads back. The set of levels ends the line because a pack's directory may
  // contain spaces.
  EXPECT_NE(text.find("\npractice lv3 00:09.87 9876 14 5 game\n"), std::string::npos);
  EXPECT_NE(text.find("\npractice lv7b - - 3 0 game\n"), std::string::npos);
  // In a directory a backslash is doubled, a newline becomes \n and a space at the end becomes \s,
  // while the space inside stays as it is.
  EXPECT_NE(text.find("\npractice lv1 01:01.01 61010 1 1 pack /packs/a b\\\\c\\n\\s\n"),
            std::string::npos);
}

// A file of the first kind, as games before pads and practice wrote it, is read as it is.
TEST(RecordsFileKinds, AFileOfTheFirstKindIsReadAsItIs) {
  // This kind has no end line counting the runs, and a line starting with # is passed over. The
  // second run has no splits at all and still counts as a sound run.
  const std::string first =
      "nearsight-records 1\n"
      "# Nearsight's finished runs.\n"
      "run 2026-12-24T10:00:00Z game\n"
      "split lv1 00:12 12345\n"
      "total 00:12 12345\n"
      "run 2026-12-24T11:00:00Z pack /home/p/my levels\n"
      "total 00:05 5000\n";
  const ParsedRecords parsed = parse_records(first);
  ASSERT_EQ(parsed.damage, std::nullopt);
  ASSERT_EQ(parsed.runs.size(), 2u);
  EXPECT_EQ(parsed.runs[0].splits, (std::vector<Split>{{"lv1", "00:12", 12345}}));
  EXPECT_EQ(parsed.runs[0].pads, "");
  EXPECT_EQ(parsed.runs[1].levels, "/home/p/my levels");
  EXPECT_TRUE(parsed.practice.empty());
  // The new kinds of line belong to the second kind only.
  EXPECT_TRUE(parse_records("nearsight-records 1\npractice lv3 - - 1 0 game\n").damage);
}

// The expected texts are matched as part of the message, so the wording after them may change, but
// the line number and the start of the reason may not.
TEST(RecordsFileKinds, ADamagedPadsOrPracticeLineIsNamed) {
  const std::string head = "nearsight-records 2\n";
  const std::string run = "run 2026-12-24T10:00:00Z game\n";
  const std::string total = "total 00:01 1000\n";
  const struct {
    std::string text;
    std::string damage;
  } cases[] = {
      {head + "pads runs/a.txt\n", "line 2: pads outside a run"},
      {head + run + "pads runs/a.txt\npads runs/b.txt\n" + total, "line 4: a run's pads named"},
      {head + run + "split lv1 00:01 1000\npads runs/a.txt\n" + total,
       "line 4: a run's pads after"},
      {head + run + "pads ../../.ssh/id\n" + total, "line 3: expected pads runs/FILE"},
      {head + run + "pads /etc/passwd\n" + total, "line 3: expected pads runs/FILE"},
      {head + run + "pads runs/../x\n" + total, "line 3: expected pads runs/FILE"},
      {head + run + "pads runs/\n" + total, "line 3: expected pads runs/FILE"},
      {head + run + "pads runs/a.txt b\n" + total, "line 3: expected pads runs/FILE"},
      {head + run + "practice lv1 - - 1 0 game\n", "line 3: practice inside a run"},
      {head + "practice lv1 - - 1 0\n", "line 2: expected practice ROOM"},
      {head + "practice l/1 - - 1 0 game\n", "line 2: a room name"},
      {head + "practice lv1 - - x 0 game\n", "line 2: counts that are not whole numbers"},
      {head + "practice lv1 - - 1 -1 game\n", "line 2: counts that are not whole numbers"},
      {head + "practice lv1 00:01.00 1000 1 2 game\n", "line 2: more attempts finished"},
      {head + "practice lv1 - - 2 1 game\n", "line 2: finished attempts without a best"},
      {head + "practice lv1 00:01.00 1000 2 0 game\n", "line 2: a best time without a finished"},
      {head + "practice lv1 00:01.00 100 1 1 game\n",
       "line 2: the time 00:01.00 is not the 00:00.10"},
      {head + "practice lv1 00:01.00 10x 1 1 game\n", "line 2: milliseconds"},
      {head + "practice lv1 - - 1 0 elsewhere\n", "line 2: expected game or pack DIR"},
      {head + "practice lv1 - - 1 0 game\npractice lv1 - - 1 0 game\n",
       "line 3: a level's practice given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedRecords parsed = parse_records(c.text);
    ASSERT_TRUE(parsed.damage.has_value());
    EXPECT_NE(parsed.damage->find(c.damage), std::string::npos) << *parsed.damage;
    // One bad line voids the whole result: in the last case the first practice line is sound, yet
    // no practice is returned.
    EXPECT_TRUE(parsed.runs.empty());
    EXPECT_TRUE(parsed.practice.empty());
  }
  // The same level practised on two sets of levels is two levels.
  EXPECT_FALSE(
      parse_records(head + "practice lv1 - - 1 0 game\npractice lv1 - - 1 0 pack /p\nend 0\n")
          .damage);
  // The practice comes after every run, before the end line that counts the runs.
  EXPECT_NE(parse_records(head + "practice lv1 - - 1 0 game\n" + run + total + "end 1\n")
                .damage.value_or("")
                .find("line 3: a run after the practice"),
            std::string::npos);
}

// An old file is kept: its runs are all in the file the game writes after it, with the new run.
TEST(RecordsFileKinds, AFileOfTheFirstKindIsKeptWhenTheGameWritesAgain) {
  ScratchDir scratch("records_first_kind");
  const std::string first =
      "nearsight-records 1\n"
      "run 2026-12-24T10:00:00Z game\nsplit lv1 00:12 12345\ntotal 00:12 12345\n"
      "run 2026-12-24T11:00:00Z game\nsplit lv1 00:10 10002\ntotal 00:10 10002\n";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before load reads it.
  std::ofstream(scratch.path() / "records.txt") << first;
  std::ostringstream log;
  std::ostringstream out;
  const RunRecord run = run_through({{"lv1", 11000}}, "2026-12-26T10:00:00Z");
  {
    // The writer is declared before the records that refer to it, so it is destroyed after them.
    // The block ends both before the directory is examined.
    DiskWriter writer;
    RunRecords records(scratch.path(), "", log, writer);
    records.load();
    ASSERT_EQ(records.runs().size(), 2u);
    // This attempt causes no write by itself; it goes to disk with the write that keep asks for,
    // and shows up below as 1 begun and 0 finished.
    records.practice_begun("game", "lv1");
    records.keep(run, out, "1 0 1 0\n# 660 frames\n");
    EXPECT_TRUE(records.wait());
  }
  EXPECT_EQ(log.str(), "");
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{"records.txt", "runs"}))
      << "nothing set aside";
  const ParsedRecords now = parse_records(contents_of(scratch.path() / "records.txt"));
  ASSERT_EQ(now.damage, std::nullopt);
  ASSERT_EQ(now.runs.size(), 3u);
  EXPECT_EQ(now.runs[0], parse_records(first).runs[0]);
  EXPECT_EQ(now.runs[1], parse_records(first).runs[1]);
  // The file name is the time of finishing without its dashes and colons, and the path is relative
  // to the data directory.
  EXPECT_EQ(now.runs[2].pads, "runs/20261226T100000Z.txt");
  EXPECT_EQ(contents_of(scratch.path() / now.runs[2].pads), "1 0 1 0\n# 660 frames\n");
  EXPECT_EQ(now.practice, (std::vector<PracticeRecord>{{"game", "lv1", std::nullopt, 1, 0}}));
}

// --- practice counted and kept

// Attempts begun are counted and written with the next write; one that reaches the flag is
// written at once, and another game's practice of the same level meanwhile adds up with it.
TEST(PracticeKept, AttemptsAddUpWithAnotherGamesAndTheBestIsTheLeast) {
  ScratchDir scratch("records_practice");
  std::ostringstream log;
  DiskWriter writer;
  RunRecords records(scratch.path(), "", log, writer);
  records.load();
  records.practice_begun("game", "lv3");
  records.practice_begun("game", "lv3");
  EXPECT_TRUE(records.wait());
  EXPECT_FALSE(fs::exists(scratch.path() / "records.txt")) << "a begun attempt waits";
  // Finishing does not count as another attempt: two begun and one finished are written as 2 and
  // 1.
  records.practice_finished("game", "lv3", 12345);
  EXPECT_TRUE(records.wait());
  EXPECT_EQ(parse_records(contents_of(scratch.path() / "records.txt")).practice,
            (std::vector<PracticeRecord>{{"game", "lv3", 12345, 2, 1}}));
  // Another game wrote its own practice of lv3 and of lv4.
  std::ofstream(scratch.path() / "records.txt")
      << format_records({}, {}, {{"game", "lv3", 9000, 10, 4}, {"game", "lv4", 3000, 1, 1}});
  // Only what is new since this game's last write may be added to the file. The other game's 10
  // and 4 become 11 and 5; adding this game's whole count of 3 and 2 would count the earlier
  // attempts twice. The best stays 9000, the lesser of 9000 and 11000.
  records.practice_begun("game", "lv3");
  records.practice_finished("game", "lv3", 11000);
  EXPECT_TRUE(records.wait());
  EXPECT_EQ(
      parse_records(contents_of(scratch.path() / "records.txt")).practice,
      (std::vector<PracticeRecord>{{"game", "lv3", 9000, 11, 5}, {"game", "lv4", 3000, 1, 1}}));
  // What this game knows: its own, all of them.
  EXPECT_EQ(records.practice(), (std::vector<PracticeRecord>{{"game", "lv3", 11000, 3, 2}}));
  EXPECT_EQ(log.str(), "");
}

// A disk that refuses every write from the n-th on.
class DiskThatFillsAt : public FileCalls {
 public:
  // Writes still allowed, practically without limit until a test lowers it.
  int writes_left = 1 << 30;
  ssize_t write(int fd, const void* data, std::size_t size) override {
    // With 1 left, the first write passes and leaves 0, and the next is refused. Refusals go on
    // until the test sets the counter again, like a disk that stays full.
    if (writes_left-- <= 0) {
      errno = ENOSPC;
      return -1;
    }
    return FileCalls::write(fd, data, size);
  }
};

// The pads reach the disk before the run that names them: a disk that fills after the pads are
// written leaves no run naming a missing file, and the next write keeps both.
TEST(PadsKept, ThePadsAreOnTheDiskBeforeTheRunThatNamesThem) {
  ScratchDir scratch("records_pads_first");
  // Declared before the writer and the records so that it outlives both.
  DiskThatFillsAt disk;
  std::ostringstream log;
  std::ostringstream out;
  DiskWriter writer;
  RunRecords records(scratch.path(), "", log, writer, disk);
  const RunRecord first = run_through({{"lv1", 5000}}, "2026-12-24T10:00:00Z");
  disk.writes_left = 1;  // the pads' one write, then a full disk
  records.keep(first, out, "1 0 1 0\n");
  EXPECT_FALSE(records.wait());
  // The run must not be on disk yet, as the write after the pads was refused.
  EXPECT_FALSE(fs::exists(scratch.path() / "records.txt"));
  const fs::path pads = scratch.path() / "runs" / "20261224T100000Z.txt";
  EXPECT_EQ(contents_of(pads), "1 0 1 0\n");
  ASSERT_EQ(records.pads_of(records.runs()[0]), "1 0 1 0\n") << "known from memory meanwhile";
  disk.writes_left = 1 << 30;
  // Finished in the same second as the first run, so both would claim the same pads file; the
  // later one gets -2 added to its name.
  const RunRecord second = run_through({{"lv1", 4000}}, "2026-12-24T10:00:00Z");
  records.keep(second, out, "1 0 0 1\n");
  EXPECT_TRUE(records.wait()) << log.str();
  const ParsedRecords now = parse_records(contents_of(scratch.path() / "records.txt"));
  // The run whose write failed was held in memory and goes out together with the second.
  ASSERT_EQ(now.runs.size(), 2u);
  EXPECT_EQ(now.runs[0].pads, "runs/20261224T100000Z.txt");
  EXPECT_EQ(now.runs[1].pads, "runs/20261224T100000Z-2.txt") << "the same second, another name";
  EXPECT_EQ(records.pads_of(records.runs()[1]), "1 0 0 1\n");
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{"records.txt", "runs"}));
  // Counts every entry, so a leftover partial file or a second copy of the first run's pads would
  // show.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch.path() / "runs")) {
    ++files;
  }
  EXPECT_EQ(files, 2) << "the pads written once each";
}

// --- what the records come to

TEST(RecordsSheet, BestsSumOfBestPracticeAndTheLastRuns) {
  // The pack's lv1 takes 1000 ms, far less than the others, so any mixing of level sets would
  // spoil the bests below.
  const std::vector<RunRecord> runs = {
      run_through({{"lv1", 12000}, {"lv2", 40000}}, "2026-12-24T10:00:00Z"),
      run_through({{"lv1", 10500}, {"lv2", 45000}}, "2026-12-24T11:00:00Z"),
      run_through({{"lv1", 1000}}, "2026-12-24T12:00:00Z", "/packs/mine"),
      run_through({{"lv1", 11000}, {"lv2", 39000}}, "2026-12-24T13:00:00Z"),
  };
  const std::vector<PracticeRecord> practice = {{"game", "lv2", 20000, 7, 2},
                                                {"game", "lv9", std::nullopt, 2, 0}};
  const PackRecords game = pack_records("game", runs, practice);
  EXPECT_EQ(game.runs, 3);
  // Compared by address: the result points into the runs passed in, so that vector must outlive
  // it. The least total wins, 39000 against 40000 and 45000.
  ASSERT_EQ(game.best_run, &runs[3]);
  EXPECT_EQ(game.attempts, 9);
  EXPECT_EQ(game.finished_attempts, 2);
  // Levels come from runs and practice together; lv9 was only practised and still gets a row.
  ASSERT_EQ(game.level_list.size(), 3u);
  EXPECT_EQ(game.level_list[0].best_ms, 10500);  // the second run's
  EXPECT_EQ(game.level_list[1].best_ms, 28000);  // the first's: 40 - 12
  // The best run's own time for lv2 is 39000 - 11000, which ties with the first run's, while the
  // split below is counted from the start of the run.
  EXPECT_EQ(game.level_list[1].best_run_ms, 28000);
  EXPECT_EQ(game.level_list[1].best_run_split, 39000);
  EXPECT_EQ(game.level_list[2].room, "lv9");
  // Only times from runs are summed: the 20000 practised on lv2 is quicker but left out, and lv9,
  // with no time, adds nothing.
  EXPECT_EQ(game.sum_of_best, 10500 + 28000);
  ASSERT_EQ(game.last_runs.size(), 3u);
  // Newest first, with the pack's run left out.
  EXPECT_EQ(game.last_runs[0], &runs[3]);

  const std::string report = records_report(runs, practice);
  SCOPED_TRACE(report);
  // Compares the first section only, up to and including the blank line that closes it. The gain
  // shown is 38500 against 39000, which is -0.50.
  EXPECT_EQ(report.substr(0, report.find("\n\n") + 2),
            "The game's own levels: 3 runs finished, 9 practice attempts (2 at the flag)\n"
            "  Best run 00:39.00, finished 2026-12-24T13:00:00Z\n"
            "  Level  Split     Time      Best time  Best practice\n"
            "  lv1    00:11.00  00:11.00  00:10.50   -\n"
            "  lv2    00:39.00  00:28.00  00:28.00   00:20.00\n"
            "  lv9    -         -         -          -\n"
            "  Sum of best 00:38.50, -0.50 against the best run\n"
            "  Last runs\n"
            "    2026-12-24T13:00:00Z  00:39.00\n"
            "    2026-12-24T11:00:00Z  00:45.00\n"
            "    2026-12-24T10:00:00Z  00:40.00\n"
            "\n");
  // With no attempt at the flag the bracketed count is dropped, and a single run is written in the
  // singular.
  EXPECT_NE(report.find("The level pack /packs/mine: 1 run finished, 0 practice attempts\n"),
            std::string::npos);
  EXPECT_EQ(records_report({}, {}), "No finished runs kept yet.\n");
  // Practice alone, before any run.
  const std::string only = records_report({}, {{"game", "lv3", 9000, 1, 1}});
  EXPECT_NE(only.find("No finished run yet.\n"), std::string::npos) << only;
  // Columns are as wide as their widest entry, so without run times they shrink to their headings.
  EXPECT_NE(only.find("  lv3    -      -     -          00:09.00\n"), std::string::npos) << only;
}

TEST(RunResults, EachLevelAgainstItsBestWithNewBestsAndTheSumOfBest) {
  const std::vector<RunRecord> earlier = {
      run_through({{"lv1", 12000}, {"lv2", 40000}}),
      run_through({{"lv1", 10500}, {"lv2", 45000}}),
      run_through({{"lv1", 1000}}, "2026-12-24T12:00:00Z", "/packs/mine"),
  };
  // The level times are 11250, 38100 - 11250 = 26850 and 50000 - 38100 = 11900.
  const RunRecord run = run_through({{"lv1", 11250}, {"lv2", 38100}, {"lv3", 50000}});
  // The earlier runs are passed without the new one; were it among them, it would be measured
  // against itself.
  const RunResult result = run_result(run, earlier);
  ASSERT_EQ(result.levels.size(), 3u);
  EXPECT_EQ(result.levels[0].ms, 11250);
  EXPECT_EQ(result.levels[0].best_ms, 10500) << "not the pack's";
  EXPECT_FALSE(result.levels[0].new_best);
  EXPECT_EQ(result.levels[1].ms, 26850);
  EXPECT_EQ(result.levels[1].best_ms, 28000);
  EXPECT_TRUE(result.levels[1].new_best);
  EXPECT_EQ(result.levels[2].best_ms, std::nullopt);
  EXPECT_TRUE(result.levels[2].new_best) << "the first time counts as the best";
  EXPECT_EQ(result.best_total_ms, 40000);
  EXPECT_FALSE(result.new_best_total);
  // Each level adds the lesser of its old best and this run's time, 49250 in all. The sum before
  // covers just the two levels known then, so it can be smaller even though no level got slower.
  EXPECT_EQ(result.sum_of_best, 10500 + 26850 + 11900);
  EXPECT_EQ(result.sum_of_best_before, 10500 + 28000);
  EXPECT_EQ(result.runs_before, 2);
  // With nothing earlier each level's time is its own best, so the sum equals the run's total.
  const RunResult first = run_result(run, {});
  EXPECT_TRUE(first.new_best_total);
  EXPECT_EQ(first.sum_of_best, 50000);
}

TEST(PracticeResults, TheAttemptAgainstThePracticeBeforeItAndTheBestInARun) {
  const std::vector<RunRecord> runs = {run_through({{"lv1", 12000}, {"lv2", 40000}})};
  const std::vector<PracticeRecord> before = {{"game", "lv2", 27000, 5, 2}};
  // 27500 beats the 28000 from the run, which is 40000 - 12000, but not the 27000 practised
  // before. A new best is judged against practice alone.
  const PracticeResult slower = practice_result("game", "lv2", 27500, runs, before);
  EXPECT_EQ(slower.best_practice_ms, 27000);
  EXPECT_EQ(slower.best_run_ms, 28000);
  EXPECT_FALSE(slower.new_best);
  EXPECT_TRUE(practice_result("game", "lv2", 26999, runs, before).new_best);
  // Records are matched by set of levels as well as by room, so the same lv2 in a pack starts with
  // no bests and its first time is a new one.
  const PracticeResult elsewhere = practice_result("/packs/p", "lv2", 1000, runs, before);
  EXPECT_EQ(elsewhere.best_practice_ms, std::nullopt) << "another set of levels";
  EXPECT_EQ(elsewhere.best_run_ms, std::nullopt);
  EXPECT_TRUE(elsewhere.new_best);
}

}  // namespace
}  // namespace nearsight
