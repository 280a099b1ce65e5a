// Every finished run kept: what a run's splits are, as the frames of a real run give them; the
// records file read, written and compared against; a damaged file set aside and a full disk
// survived.

#include "app/run_records.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adapters/recording/recording.hpp"
#include "app/records_summary.hpp"
#include "app/run_watch.hpp"
#include "app/user_dirs.hpp"
#include "flow/game.hpp"
#include "level/level_loader.hpp"
#include "pad_script/pad_script.hpp"
#include "registry/registry.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_rooms.hpp"

namespace nearsight {
namespace {

namespace fs = std::filesystem;

using testing::contents_of;
using testing::ScratchDir;

// Works out the expected MM:SS text apart from the code under test. Part minutes are dropped and
// hours are not split off: 71 seconds give "01:11", and 6000 give "100:00", as %02ld sets a least
// width and not a greatest one.
std::string minutes_and_seconds(long seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld", seconds / 60, seconds % 60);
  return text;
}

// The finish time comes last here so that it can be left out, while the braces fill RunRecord in
// its own order with the finish time first. Most tests share the default time, so it cannot tell
// their runs apart; those that need to name a run by its time pass their own.
RunRecord run_of(std::string levels, std::vector<Split> splits, Split total,
                 std::string finished = "2026-12-24T10:00:00Z") {
  return {std::move(finished), std::move(levels), std::move(splits), std::move(total)};
}

// --- what the frames of a run give

// Two runs through the fixture's two levels on the runner's clock, one second a frame: pad 2
// starts the first run, pad 0 the second after the boot screen comes again. Each split is the
// run timer's text in the frame its level's flag was touched, and the total is the completion
// screen's own time.
TEST(RunWatchTest, SplitsAreTheTimerWhenEachFlagIsTouchedAndTheTotalIsTheCompletionTime) {
  const RoomSequence rooms =
      load_levels(fs::path(NEARSIGHT_TEST_FIXTURES) / "levels" / "cycle", game_objects());
  const SpriteCatalog sprites = ::nearsight::testing::test_sprites();
  RecordingPlatform platform;
  const DateTime start{};
  Game game(rooms, sprites, platform.platform(), start);
  game.start();
  // The frames of the script. The second press falls on frame 400 + 151 + 20 = 571, and the loop
  // below runs 300 frames past it, to 871, so that the second run can finish too.
  constexpr int kPress = 160;
  constexpr int kContinue = 400;
  constexpr int kSecondPress = kContinue + 151 + 20;
  InputPlayer player({{kPress, 2, 0, 0, true, false},
                      {231, 2, 1, 0, false, false},
                      {kContinue, 3, 0, 0, true, false},
                      {kSecondPress, 0, 1, 0, true, false}});

  // Declared before the watch, whose callback holds a reference to it and adds each finished run.
  std::vector<RunRecord> finished;
  RunWatch watch("game",
                 [&](const RunRecord& run, const std::string&) { finished.push_back(run); });
  struct Flag {
    std::string room;
    int frame;
  };
  // The test's own record of when flags were touched, gathered without the watch's help so that
  // the splits can be checked against it.
  std::vector<Flag> flags;
  std::vector<std::string> completion_texts;
  FrameInput input;
  for (int frame = 1; frame <= kSecondPress + 300; ++frame) {
    player.apply(frame, input);
    // The clock moves exactly one second a frame, so the time from the press to a flag is simply
    // the difference of their frame numbers.
    input.clock = start + std::chrono::seconds(frame);
    platform.step(game, input, [&](const Game& drawn) {
      watch.frame_drawn(drawn);
      const std::string& room = drawn.room().layout().name;
      // A level whose flag has been touched asks for the next room while it is still the room
      // drawn. Were that request to stay pending for a second frame, the level would be noted
      // twice and the count of four below would fail.
      if (room.starts_with("lv") && drawn.pending_request().type == RoomRequest::Type::next) {
        flags.push_back({room, frame});
      }
      // The texts are taken once, from the first completion screen that draws some, so they belong
      // to the first run. That is why they are compared with finished[0] further down.
      if (room == "end" && completion_texts.empty()) {
        for (const auto& text : platform.canvas.texts()) completion_texts.push_back(text.text);
      }
    });
  }
  // These two are assertions that stop the test, as the loop below indexes both vectors and would
  // read past their ends if a flag or a run were absent.
  ASSERT_EQ(flags.size(), 4u) << "two levels, twice";
  ASSERT_EQ(finished.size(), 2u);
  for (std::size_t run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const int press = run == 0 ? kPress : kSecondPress;
    const RunRecord& record = finished[run];
    EXPECT_EQ(record.levels, "game");
    ASSERT_EQ(record.splits.size(), 2u);
    for (std::size_t level = 0; level < 2; ++level) {
      // Flags lie in the order they were touched, two to a run: the second run's first level is
      // flags[1 * 2 + 0], the third entry.
      const Flag& flag = flags[run * 2 + level];
      const long seconds = flag.frame - press;
      // Both forms of the time must agree with the frames. A flag 71 frames after the press has to
      // give "01:11" and 71000 milliseconds.
      EXPECT_EQ(record.splits[level],
                (Split{flag.room, minutes_and_seconds(seconds), seconds * 1000}));
    }
    // The last flag ends the run, so the total and the last split are the same moment, to the
    // millisecond.
    EXPECT_EQ(record.total.text, record.splits.back().text);
    EXPECT_EQ(record.total.ms, record.splits.back().ms);
  }
  // A total under a minute would leave the minutes at 00 and prove nothing about how they are
  // worked out.
  ASSERT_GT(finished[0].total.ms, 60000) << "both fields of the time at work";
  EXPECT_NE(std::find(completion_texts.begin(), completion_texts.end(), finished[0].total.text),
            completion_texts.end())
      << "the completion screen shows the total";
}

// --- the file's text

TEST(RunRecordsText, WhatIsWrittenReadsBackTheSame) {
  // Each run strains the format in its own way: a usual run, a directory with a space, a backslash
  // and a newline in it although the format gives a run one line, and a time with three digits of
  // minutes. The texts are the milliseconds rounded down, so 65002 ms is 65 whole seconds,
  // "01:05".
  const std::vector<RunRecord> runs = {
      run_of("game", {{"lv1", "00:12", 12345}, {"lv2", "01:05", 65002}}, {"", "01:05", 65002}),
      run_of("/home/a b/my\\levels\nnext", {}, {"", "00:00", 12}, "2026-12-25T00:00:01Z"),
      run_of("game", {{"lv1", "100:00", 6000000}}, {"", "100:00", 6000000}),
  };
  const std::string text = format_records(runs);
  const ParsedRecords parsed = parse_records(text);
  // The damage is looked at first and ends the test, since a damaged text gives no runs to
  // compare.
  ASSERT_EQ(parsed.damage, std::nullopt) << text;
  EXPECT_EQ(parsed.runs, runs);
  EXPECT_TRUE(text.starts_with("nearsight-records 2\n")) << text;
  EXPECT_NE(text.find("split lv1 00:12 12345\n"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("\nend 3\n")) << text;
  // No runs at all is a valid state: a heading and a count of zero read back as an empty list
  // without damage.
  EXPECT_EQ(parse_records("nearsight-records 2\nend 0\n").runs.size(), 0u);
  EXPECT_EQ(parse_records("nearsight-records 2\nend 0\n").damage, std::nullopt);
  EXPECT_EQ(parse_records(format_records({})).damage, std::nullopt);
  // The first kind, without an end line, is still read.
  const ParsedRecords first = parse_records(
      "nearsight-records 1\nrun 2026-12-24T10:00:00Z game\nsplit lv1 00:12 12345\n"
      "total 00:12 12345\n");
  ASSERT_EQ(first.damage, std::nullopt);
  EXPECT_EQ(
      first.runs,
      (std::vector<RunRecord>{run_of("game", {{"lv1", "00:12", 12345}}, {"", "00:12", 12345})}));
  EXPECT_EQ(parse_records("nearsight-records 1\n").damage, std::nullopt);
}

// A file cut short anywhere is found: every cut of a file the game wrote, short of its last
// newline, is damaged, and so is a file of the first kind cut inside its last number.
TEST(RunRecordsText, AFileCutShortAnywhereIsDamaged) {
  const std::string text = format_records(
      {run_of("game", {{"lv1", "00:12", 12345}, {"lv2", "01:33", 93456}}, {"", "01:33", 93456}),
       run_of("game", {{"lv1", "00:10", 10999}}, {"", "00:10", 10999})});
  // The cuts run from nothing at all to the text without its last two bytes, the final digit of
  // "end 2" and the newline. Even that last cut must be caught, as "end " then carries no count.
  for (std::size_t cut = 0; cut + 1 < text.size(); ++cut) {
    EXPECT_TRUE(parse_records(text.substr(0, cut)).damage.has_value())
        << "cut after " << cut << " bytes: " << text.substr(0, cut);
  }
  // With only the newline gone the end line is still whole, so nothing is lost and the text is
  // accepted.
  EXPECT_EQ(parse_records(text.substr(0, text.size() - 1)).damage, std::nullopt);
  // The first kind has no end line to miss, so the cut shows only because the two forms of a time
  // disagree: 93456 ms cut down to 9 makes 00:00, not the 01:33 written beside it.
  const ParsedRecords cut = parse_records(
      "nearsight-records 1\nrun 2026-12-24T10:00:00Z game\nsplit lv1 01:33 93456\n"
      "total 01:33 9");
  ASSERT_TRUE(cut.damage.has_value());
  EXPECT_NE(cut.damage->find("line 4: the time 01:33 is not the 00:00 that 9 milliseconds make"),
            std::string::npos)
      << *cut.damage;
}

// The player's comments are kept where they were: with the run below them, and after the last.
TEST(RunRecordsText, ThePlayersCommentsAreKeptWithTheRunBelowThem) {
  // The text mixes the places a comment may stand: before the heading line, between a run's own
  // lines, indented with a carriage return at its end, and after the last run. The blank line
  // among them must do no harm.
  const std::string text =
      "# my own note at the top\n"
      "nearsight-records 2\n"
      "# Nearsight's finished runs. Each level's split is the run timer as it stood when the\n"
      "run 2026-12-24T10:00:00Z game\n"
      "# inside the first run\n"
      "total 00:12 12345\n"
      "\n"
      "  # the second, with the new pad   \r\n"
      "run 2026-12-24T11:00:00Z game\n"
      "total 00:10 10002\n"
      "# after them all\n"
      "end 2\n";
  const ParsedRecords parsed = parse_records(text);
  ASSERT_EQ(parsed.damage, std::nullopt);
  ASSERT_EQ(parsed.runs.size(), 2u);
  // The comment that opens with "Nearsight's finished runs" is not among the notes, though it
  // stands above the first run. It is not taken for one of the player's, so rewriting the file
  // does not pile up copies of it as notes.
  EXPECT_EQ(parsed.runs[0].notes,
            (std::vector<std::string>{"# my own note at the top", "# inside the first run"}));
  // The indent, the trailing spaces and the carriage return are trimmed from a note.
  EXPECT_EQ(parsed.runs[1].notes, (std::vector<std::string>{"# the second, with the new pad"}));
  EXPECT_EQ(parsed.notes_after, (std::vector<std::string>{"# after them all"}));
  // Written out and read again, the notes must come back with the same runs, so that they do not
  // drift from run to run as the file is rewritten.
  const std::string again = format_records(parsed.runs, parsed.notes_after);
  const ParsedRecords reread = parse_records(again);
  EXPECT_EQ(reread.runs, parsed.runs) << again;
  EXPECT_EQ(reread.notes_after, parsed.notes_after) << again;
  EXPECT_NE(again.find("\n# the second, with the new pad\nrun 2026-12-24T11:00:00Z game\n"),
            std::string::npos)
      << again;
}

TEST(RunRecordsText, ADamagedFileIsNamedWithTheLine) {
  const std::string head = "nearsight-records 2\n";
  const std::string run = "run 2026-12-24T10:00:00Z game\n";
  const struct {
    std::string text;
    std::string damage;
  } cases[] = {
      {"", "line 1: no \"nearsight-records 2\" line: empty"},
      {"\n# only a comment\n", "line 2: no \"nearsight-records 2\" line"},
      {"nearsight-records 3\n", "line 1: expected"},
      {head, "line 1: no end line after the last run: the file is cut short"},
      {head + "end 1\n", "line 2: the end line counts 1 runs, but 0 come before it"},
      {head + "end\n", "line 2: expected end RUNS"},
      {head + "end 0\nend 0\n", "line 3: a line after the end line"},
      {head + run + "end 0\n", "line 3: the last run has no total"},
      {head + run + "total 00:12 1234\nend 1\n", "line 3: the time 00:12 is not the 00:01"},
      {"\x01\x02garbage\n", "line 1: expected"},
      {head + run, "the last run has no total"},
      {head + run + "split lv1 00:12 12345\n", "the last run has no total"},  // cut short
      {head + run + "split lv1 00:12 1234", "line 3: the time 00:12 is not the 00:01"},  // torn
      {head + run + run, "line 3: a run without its total"},
      {head + "split lv1 00:12 1\n", "line 2: split outside a run"},
      {head + "total 00:12 1\n", "line 2: total outside a run"},
      {head + run + "split lv1 00:60 1\ntotal 00:01 1\n", "line 3: a time that is not MM:SS"},
      {head + run + "split lv1 0:10 1\ntotal 00:01 1\n", "line 3: a time that is not MM:SS"},
      {head + run + "split lv1 00:10 -5\ntotal 00:01 1\n", "line 3: milliseconds"},
      {head + run + "split lv1 00:10 1x\ntotal 00:01 1\n", "line 3: milliseconds"},
      {head + run + "split l/v 00:10 1\ntotal 00:01 1\n", "line 3: a room name"},
      {head + run + "split lv1 00:10\ntotal 00:01 1\n", "line 3: expected split ROOM MM:SS MS"},
      {head + "run yesterday game\n", "line 2: expected run YYYY"},
      {head + "run 2026-12-24T10:00:00Z elsewhere\n", "line 2: expected game or pack"},
      {head + "run 2026-12-24T10:00:00Z pack a\\q\n", "line 2: a level pack's directory"},
      {head + "best 00:01\n", "line 2: unknown line \"best\""},
      {head + "\x1b[2J\n", "line 2: unknown line \"\\x1B[2J\""},  // shown, not obeyed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedRecords parsed = parse_records(c.text);
    ASSERT_TRUE(parsed.damage.has_value());
    // Only a part of the message is looked for, so the table can leave out the rest of its
    // wording.
    EXPECT_NE(parsed.damage->find(c.damage), std::string::npos) << *parsed.damage;
    // Damage means no runs are handed out, so a caller cannot take half a file for the whole of
    // it.
    EXPECT_TRUE(parsed.runs.empty());
  }
}

// --- against the best

TEST(RunRecordsText, SplitsAreShownAgainstTheBestOfTheSameLevelsOnly) {
  // The best times are spread over the runs on purpose: lv1's is in the second run and lv2's in
  // the first. The pack's lv1 is faster than both and must not count, although the room has the
  // same name.
  const std::vector<RunRecord> earlier = {
      run_of("game", {{"lv1", "00:12", 12000}, {"lv2", "00:40", 40000}}, {"", "00:40", 40000}),
      run_of("game", {{"lv1", "00:10", 10500}, {"lv2", "00:45", 45000}}, {"", "00:45", 45000}),
      run_of("/packs/mine", {{"lv1", "00:01", 1000}}, {"", "00:01", 1000}),
  };
  // Against those bests lv1 is 11250 - 10500 = 750 ms slower, lv2 is 38100 - 40000 = 1900 ms
  // faster, and lv3 has nothing to be measured against.
  const RunRecord run =
      run_of("game", {{"lv1", "00:11", 11250}, {"lv2", "00:38", 38100}, {"lv3", "00:50", 50000}},
             {"", "00:50", 50000});
  const std::string shown = splits_against_best(run, earlier);
  SCOPED_TRACE(shown);
  EXPECT_NE(shown.find("Run complete in 00:50 (50.000 s) on the game's own levels\n"),
            std::string::npos);
  // lv1 against the second run's 10.5 s, not the pack's 1 s; lv2 a new best; lv3 never reached.
  EXPECT_NE(shown.find("lv1    00:11 (11.250 s)      best 00:10 (10.500 s)      +0.750 s\n"),
            std::string::npos);
  EXPECT_NE(
      shown.find("lv2    00:38 (38.100 s)      best 00:40 (40.000 s)      -1.900 s  new best"),
      std::string::npos);
  EXPECT_NE(shown.find("lv3    00:50 (50.000 s)      first time"), std::string::npos);
  // The total is measured against the best earlier total, 50000 - 40000 = 10000 ms, even though
  // that earlier run had no lv3.
  EXPECT_NE(shown.find("total  00:50 (50.000 s)      best 00:40 (40.000 s)      +10.000 s\n"),
            std::string::npos);

  const std::string first = splits_against_best(run, {});
  EXPECT_NE(first.find(", the first run kept there"), std::string::npos) << first;

  // The bests are grouped by the levels played, each group with its own count of runs, and a
  // level's best need not come from the run with the best total. Here the total is the first run's
  // 40 s while lv1 is the second run's 10.5 s.
  const std::string bests = bests_report(earlier);
  SCOPED_TRACE(bests);
  EXPECT_NE(bests.find("Best on the game's own levels, of 2 runs:\n"
                       "  total  00:40 (40.000 s)      2026-12-24T10:00:00Z\n"
                       "  lv1    00:10 (10.500 s)      2026-12-24T10:00:00Z\n"
                       "  lv2    00:40 (40.000 s)      2026-12-24T10:00:00Z\n"),
            std::string::npos);
  EXPECT_NE(bests.find("Best on the level pack /packs/mine, of 1 run:\n"), std::string::npos);
  EXPECT_EQ(bests_report({}), "No finished runs kept yet.\n");
}

// --- the file on the disk

// The system's calls, except that every write finds the disk full while `full` is set.
class DiskThatFills : public FileCalls {
 public:
  // The tests switch this by hand between steps, once a keep has been waited for or before the
  // next one starts, so that it is settled which writes fail.
  bool full = false;
  ssize_t write(int fd, const void* data, std::size_t size) override {
    if (full) {
      // This is how the system call reports a full disk: -1 with the reason in errno, which the
      // log then turns into words. Only writing fails; the other calls still go through to the
      // system.
      errno = ENOSPC;
      return -1;
    }
    return FileCalls::write(fd, data, size);
  }
};

// Three runs under two openings of the same file: the first is written, the second meets a full
// disk and is held back, and the third takes the second to the disk with it once there is room.
TEST(RunRecordsFile, RunsAreAddedAndAFullDiskKeepsTheEarlierOnesAndTriesAgain) {
  ScratchDir scratch("records_full");
  const fs::path dir = scratch.path() / "data" / "nearsight";  // made when first needed
  DiskThatFills disk;
  std::ostringstream log;
  std::ostringstream out;
  const RunRecord first = run_of("game", {{"lv1", "00:12", 12000}}, {"", "00:12", 12000});
  const RunRecord second = run_of("game", {{"lv1", "00:09", 9000}}, {"", "00:09", 9000});
  const RunRecord third = run_of("game", {{"lv1", "00:30", 30000}}, {"", "00:30", 30000});
  {
    // The writer is declared before the records, so it is destroyed after them and is still there
    // for whatever they write as they end. The same order is kept throughout these tests.
    DiskWriter writer;
    RunRecords records(dir, "", log, writer, disk);
    records.load();
    records.keep(first, out);
    EXPECT_TRUE(records.wait());
  }
  EXPECT_EQ(contents_of(dir / "records.txt"), format_records({first}));
  EXPECT_EQ(log.str(), "");
  {
    DiskWriter writer;
    RunRecords records(dir, "", log, writer, disk);
    records.load();
    // A fresh RunRecords knows the earlier run only from the file, which shows that the first
    // block really left it there.
    ASSERT_EQ(records.runs().size(), 1u);
    disk.full = true;
    records.keep(second, out);
    EXPECT_FALSE(records.wait());
    EXPECT_NE(log.str().find("No space left on device"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("kept in memory"), std::string::npos) << log.str();
    // The failed write must leave the old file whole, so the new text may not be written straight
    // over it.
    EXPECT_EQ(contents_of(dir / "records.txt"), format_records({first})) << "the earlier run";
    // The comparison is shown even though the run could not be written: 9000 - 12000 = -3000 ms
    // against the run loaded from the file.
    EXPECT_NE(out.str().find("-3.000 s  new best"), std::string::npos) << out.str();
    disk.full = false;
    // Keeping another run is what brings the next try. The run held in memory goes out with it,
    // and ahead of it, as the order in the file shows below.
    records.keep(third, out);
    EXPECT_TRUE(records.wait()) << log.str();
    EXPECT_TRUE(records.close());
  }
  EXPECT_EQ(contents_of(dir / "records.txt"), format_records({first, second, third}));
  // The directory did not exist before the first run was kept. It is made with rights for its
  // owner alone, and the mask takes in the group's and others' bits so that none of them can slip
  // by.
  EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(RunRecordsFile, ARunWaitingForAFullDiskIsWrittenWhenTheGameEnds) {
  ScratchDir scratch("records_end");
  DiskThatFills disk;
  std::ostringstream log;
  std::ostringstream out;
  const RunRecord run = run_of("game", {}, {"", "00:05", 5000});
  {
    DiskWriter writer;
    RunRecords records(scratch.path(), "", log, writer, disk);
    disk.full = true;
    records.keep(run, out);
    EXPECT_FALSE(records.wait());
    EXPECT_FALSE(fs::exists(scratch.path() / "records.txt"));
    // Nothing more is kept or waited for after this. The block's end alone, by destroying the
    // records, has to write the waiting run.
    disk.full = false;
  }
  EXPECT_EQ(contents_of(scratch.path() / "records.txt"), format_records({run}));
  // A run saved at the very end must not also be reported as lost.
  EXPECT_EQ(log.str().find("not kept"), std::string::npos) << log.str();
}

// The disk still full when the game ends: each run lost is named, with the reason, and the end
// says that not everything was kept.
TEST(RunRecordsFile, RunsThatCannotBeWrittenByTheEndAreNamedWithTheReason) {
  ScratchDir scratch("records_lost");
  DiskThatFills disk;
  disk.full = true;
  std::ostringstream log;
  std::ostringstream out;
  DiskWriter writer;
  RunRecords records(scratch.path(), "", log, writer, disk);
  records.keep(run_of("game", {}, {"", "00:05", 5000}, "2026-12-24T10:00:00Z"), out);
  records.keep(run_of("/packs/mine", {}, {"", "01:33", 93456}, "2026-12-24T11:00:00Z"), out);
  EXPECT_FALSE(records.close());
  const std::string said = log.str();
  // The reason is built from the same error number the disk gave, so the test does not depend on
  // the system's wording or language.
  const std::string reason = (scratch.path() / "records.txt").string() +
                             ": not written: writing failed (" + std::strerror(ENOSPC) + ")";
  EXPECT_NE(said.find("nearsight: 2 finished runs are not kept (" + reason +
                      "):\n"
                      "  the run finished 2026-12-24T10:00:00Z on the game's own levels, total "
                      "00:05 (5.000 s)\n"
                      "  the run finished 2026-12-24T11:00:00Z on the level pack /packs/mine, "
                      "total 01:33 (93.456 s)\n"),
            std::string::npos)
      << said;
  // No part of a file may be left under the real name, where the next game would find it and call
  // it damaged.
  EXPECT_FALSE(fs::exists(scratch.path() / "records.txt"));
}

// Another game kept a run while this one ran: both are kept.
TEST(RunRecordsFile, TheFileIsReadAgainBeforeARunIsAdded) {
  ScratchDir scratch("records_two_games");
  std::ostringstream log;
  std::ostringstream out;
  const RunRecord mine = run_of("game", {}, {"", "00:05", 5000});
  const RunRecord theirs = run_of("game", {}, {"", "00:06", 6000});
  DiskWriter writer;
  RunRecords records(scratch.path(), "", log, writer);
  records.load();
  // The other game's file appears after load() has found none, so only reading it again can bring
  // that run in. The unnamed stream is closed at the end of this statement, so the text is on its
  // way out before the run is kept.
  std::ofstream(scratch.path() / "records.txt") << format_records({theirs});
  records.keep(mine, out);
  EXPECT_TRUE(records.wait());
  EXPECT_EQ(contents_of(scratch.path() / "records.txt"), format_records({theirs, mine}));
}

// Whether process `pid` is waiting for a file lock: the kernel lists each waiter in /proc/locks
// on a line of its own, marked "->", with the waiter's process id.
bool waits_for_a_lock(pid_t pid) {
  // A waiter's line reads like "1: -> FLOCK ADVISORY WRITE 4321 ...", so the arrow is the second
  // word and the process id the sixth. On a holder's line the second word is the kind of lock, and
  // the test on the arrow fails. If the list cannot be opened the loop is not entered and the
  // answer is false.
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string number, arrow, kind, advisory, access, who;
    words >> number >> arrow >> kind >> advisory >> access >> who;
    if (arrow == "->" && who == std::to_string(pid)) return true;
  }
  return false;
}

// Another game keeping its run at the same moment: it holds the data directory's lock while it
// writes, and this game's run waits for it, reads what it wrote and adds to it. The other game
// writes once this one is waiting for the lock (or, should it never wait, after ten seconds,
// too late for a game that wrote without the lock).
TEST(RunRecordsFile, TwoGamesKeepingRunsAtOnceLoseNeitherRun) {
  ScratchDir scratch("records_at_once");
  const RunRecord mine = run_of("game", {}, {"", "00:05", 5000});
  const RunRecord theirs = run_of("game", {}, {"", "00:06", 6000});
  // The pipe tells the parent that the child has the lock. Without it the parent could keep its
  // run first, and there would be nothing to wait for.
  int locked[2];
  ASSERT_EQ(pipe(locked), 0);
  // The fork comes before the DiskWriter is made, so the child carries no copy of it and works
  // with plain calls alone.
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    const int dir = open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY);
    // The lock is not given back by hand: it goes when the child ends and its descriptor is
    // closed, which is after the file has been written.
    flock(dir, LOCK_EX);
    const char go = 1;
    (void)!write(locked[1], &go, 1);
    // The child looks once a millisecond, up to 10,000 times, for its parent, the process that
    // keeps the run under test.
    for (int look = 0; look < 10'000 && !waits_for_a_lock(getppid()); ++look) usleep(1000);
    // An empty result means the write succeeded, as what it may hold is the error. The outcome
    // reaches the parent as the exit status.
    const bool ok =
        !write_file_durably(scratch.path() / "records.txt", format_records({theirs})).has_value();
    // The child leaves at once, so it does not return into the test runner and carry on as a
    // second copy of it, nor run the exit handlers it inherited.
    _exit(ok ? 0 : 1);
  }
  char go = 0;
  // Blocks until the child has taken the lock and sent its byte.
  ASSERT_EQ(read(locked[0], &go, 1), 1);
  std::ostringstream log;
  std::ostringstream out;
  DiskWriter writer;
  RunRecords records(scratch.path(), "", log, writer);
  records.keep(mine, out);
  EXPECT_TRUE(records.wait()) << log.str();
  int status = 0;
  waitpid(other, &status, 0);
  EXPECT_EQ(status, 0);
  // The other game's run stands first, since this one waited, read the file again and only then
  // added its own.
  EXPECT_EQ(contents_of(scratch.path() / "records.txt"), format_records({theirs, mine}));
  close(locked[0]);
  close(locked[1]);
}

TEST(RunRecordsFile, ADamagedFileIsReportedSetAsideAndANewOneBegun) {
  ScratchDir scratch("records_damaged");
  const fs::path file = scratch.path() / "records.txt";
  const std::string damaged = "nearsight-records 1\nrun 2026-12-24T10:00:00Z game\nsplit lv1 0";
  std::ofstream(file) << damaged;
  std::ostringstream log;
  std::ostringstream out;
  const RunRecord run = run_of("game", {}, {"", "00:05", 5000});
  {
    DiskWriter writer;
    RunRecords records(scratch.path(), "", log, writer);
    records.load();
    EXPECT_TRUE(records.runs().empty());
    records.keep(run, out);
    EXPECT_TRUE(records.wait());
  }
  EXPECT_NE(log.str().find(file.string() + ": damaged (line 3: "), std::string::npos) << log.str();
  EXPECT_NE(log.str().find("set aside as " + file.string() + ".damaged-"), std::string::npos)
      << log.str();
  // The end of the new name is not fixed, so the file is looked for by its beginning. Exactly one
  // must be there: the damaged file is moved aside once, not at each step.
  std::vector<fs::path> aside;
  for (const auto& entry : fs::directory_iterator(scratch.path())) {
    if (entry.path().filename().string().starts_with("records.txt.damaged-")) {
      aside.push_back(entry.path());
    }
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(contents_of(aside[0]), damaged) << "nothing of it lost";
  EXPECT_EQ(contents_of(file), format_records({run}));
}

// A file that is there but cannot be read is neither taken for an empty one nor written over.
TEST(RunRecordsFile, AFileThatCannotBeReadIsNotWrittenOver) {
  ScratchDir scratch("records_unreadable");
  // A directory under the file's name is a sure way to make it unreadable, even for root, whom
  // file permissions would not stop.
  fs::create_directories(scratch.path() / "records.txt");
  std::ostringstream log;
  std::ostringstream out;
  DiskWriter writer;
  RunRecords records(scratch.path(), "", log, writer);
  records.load();
  records.keep(run_of("game", {}, {"", "00:05", 5000}), out);
  EXPECT_FALSE(records.wait());
  EXPECT_NE(log.str().find("records.txt: is a directory, not a regular file"), std::string::npos)
      << log.str();
  EXPECT_TRUE(fs::is_directory(scratch.path() / "records.txt"));
}

// A FIFO or a link to a device where the records should be: the game neither waits on it nor
// reads it for ever; it says what is there, keeps no run, and leaves it as it is.
TEST(RunRecordsFile, WhatIsNotARegularFileIsRefusedAtOnceAndLeftAsItIs) {
  // Each kind would hang a careless reader in its own way: opening a FIFO for reading waits until
  // someone writes to it, and /dev/zero never comes to an end.
  for (const std::string what : {"fifo", "zero"}) {
    SCOPED_TRACE(what);
    ScratchDir scratch("records_special");
    const fs::path file = scratch.path() / "records.txt";
    if (what == "fifo") {
      ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    } else {
      fs::create_symlink("/dev/zero", file);
    }
    std::ostringstream log;
    std::ostringstream out;
    DiskWriter writer;
    RunRecords records(scratch.path(), "", log, writer);
    records.load();
    const std::string says = what == "fifo" ? "is a FIFO (named pipe), not a regular file"
                                            : "is a character device, not a regular file";
    // The whole log is compared, so loading must give this one message and nothing else.
    EXPECT_EQ(log.str(), "nearsight: " + file.string() + ": " + says +
                             "; finished runs are not kept until it can be read, and it is left "
                             "as it is\n");
    records.keep(run_of("game", {}, {"", "00:05", 5000}), out);
    EXPECT_FALSE(records.close());
    EXPECT_NE(log.str().find("a finished run is not kept (" + file.string() + ": " + says + "):"),
              std::string::npos)
        << log.str();
    // symlink_status looks at the link itself. Following it would report the character device
    // behind it and could not show that the link is still in place.
    EXPECT_EQ(fs::symlink_status(file).type(),
              what == "fifo" ? fs::file_type::fifo : fs::file_type::symlink);
    // Nothing else may appear beside it, neither a copy set aside nor a half-written file.
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"records.txt"});
  }
}

// A data directory that others may write to, or that another user owns: nothing is read from it
// or kept in it, and the game says why once.
TEST(RunRecordsFile, ADataDirectoryNotThePlayersOwnKeepsNothingAndSaysWhyOnce) {
  for (const std::string how : {"open to all", "another user's"}) {
    SCOPED_TRACE(how);
    if (how == "another user's" && geteuid() != 0) continue;  // only root can give it away
    ScratchDir scratch("records_not_mine");
    const fs::path dir = scratch.path() / "nearsight";
    fs::create_directory(dir);
    const RunRecord theirs = run_of("game", {}, {"", "00:01", 1000});
    // The file is sound and put there before the directory's rights change. If its run is not
    // loaded, the cause is the state of the directory and not the file.
    std::ofstream(dir / "records.txt") << format_records({theirs});
    if (how == "open to all") {
      fs::permissions(dir, fs::perms::all);
    } else {
      // Root can still read a directory given to another user, so the refusal must come from a
      // check of the owner and not from a failed open.
      ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    }
    std::ostringstream log;
    std::ostringstream out;
    DiskWriter writer;
    RunRecords records(dir, "", log, writer);
    records.load();
    EXPECT_TRUE(records.runs().empty()) << "not read";
    const std::string said = log.str();
    EXPECT_TRUE(said.starts_with("nearsight: finished runs are not kept: " + dir.string() + ": "))
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    records.keep(run_of("game", {}, {"", "00:05", 5000}), out);
    records.keep(run_of("game", {}, {"", "00:04", 4000}), out);
    EXPECT_FALSE(records.wait());
    // Keeping runs adds nothing to what loading already said, however many there are.
    EXPECT_EQ(log.str(), said) << "said once";
    EXPECT_FALSE(records.close());
    EXPECT_EQ(contents_of(dir / "records.txt"), format_records({theirs}));
  }
}

// A run kept goes into the file with the comments the player wrote in it, where they were.
TEST(RunRecordsFile, ThePlayersCommentsAreKeptWhenARunIsAdded) {
  ScratchDir scratch("records_comments");
  const fs::path file = scratch.path() / "records.txt";
  // The file is of the first kind, so adding a run also rewrites it as the second, with the
  // heading changed and an end line added.
  std::ofstream(file) << "nearsight-records 1\n# my first run ever\nrun 2026-12-24T10:00:00Z "
                         "game\ntotal 00:12 12345\n# more to come\n";
  std::ostringstream log;
  std::ostringstream out;
  DiskWriter writer;
  RunRecords records(scratch.path(), "", log, writer);
  records.load();
  records.keep(run_of("game", {}, {"", "00:05", 5000}, "2026-12-24T11:00:00Z"), out);
  EXPECT_TRUE(records.close()) << log.str();
  const std::string text = contents_of(file);
  EXPECT_TRUE(text.starts_with("nearsight-records 2\n")) << text;
  EXPECT_NE(text.find("\n# my first run ever\nrun 2026-12-24T10:00:00Z game\n"), std::string::npos)
      << text;
  // The comment after the last run stays after the last run, so the new run goes in above it, and
  // the end line still closes the file.
  EXPECT_TRUE(text.ends_with("total 00:05 5000\n\n# more to come\nend 2\n")) << text;
}

TEST(RunRecordsFile, WithoutADataDirectoryRunsAreShownButNotKept) {
  std::ostringstream log;
  std::ostringstream out;
  DiskWriter writer;
  // With no directory the reason is passed in ready-made, and the messages below repeat it word
  // for word.
  RunRecords records(std::nullopt, "neither XDG_DATA_HOME nor HOME is an absolute path", log,
                     writer);
  records.load();
  records.keep(run_of("game", {}, {"", "00:05", 5000}), out);
  records.keep(run_of("game", {}, {"", "00:04", 4000}), out);
  EXPECT_FALSE(records.wait());
  // Runs are still shown to the player when nothing can be kept.
  EXPECT_NE(out.str().find("Run complete in 00:04"), std::string::npos) << out.str();
  EXPECT_EQ(log.str(),
            "nearsight: finished runs are not kept: neither XDG_DATA_HOME nor HOME is an "
            "absolute path\n")
      << "said once";
  EXPECT_FALSE(records.close());
  // The end names the runs lost, although the log had already said once that none would be kept.
  EXPECT_NE(log.str().find("nearsight: 2 finished runs are not kept (neither XDG_DATA_HOME nor "
                           "HOME is an absolute path):\n"),
            std::string::npos)
      << log.str();
}

TEST(RunRecordsFile, PrintingTheBestsReadsOnlyAndSaysWhatIsWrong) {
  ScratchDir scratch("records_print");
  std::ostringstream out;
  std::ostringstream log;
  // The result follows the habit of exit statuses: 0 when the bests were printed, which covers
  // having no file yet, and 1 for a damaged file or no directory.
  EXPECT_EQ(print_records(scratch.path(), "", out, log), 0);
  EXPECT_EQ(out.str(), "No finished runs kept yet.\n");
  const RunRecord run = run_of("game", {{"lv1", "00:05", 5000}}, {"", "00:05", 5000});
  std::ofstream(scratch.path() / "records.txt") << format_records({run});
  // Empties the stream so that the next comparison sees only what the next call prints.
  out.str("");
  EXPECT_EQ(print_records(scratch.path(), "", out, log), 0);
  EXPECT_EQ(out.str(), records_report({run}, {}));
  std::ofstream(scratch.path() / "records.txt") << "junk\n";
  EXPECT_EQ(print_records(scratch.path(), "", out, log), 1);
  EXPECT_NE(log.str().find("damaged (line 1: "), std::string::npos) << log.str();
  // Printing changes nothing on the disk. A damaged file is moved aside when a run is kept, as
  // tested above, but not here.
  EXPECT_EQ(contents_of(scratch.path() / "records.txt"), "junk\n") << "left where it is";
  EXPECT_EQ(print_records(std::nullopt, "no HOME", out, log), 1);
}

// --- where the files go

TEST(UserDirsTest, XdgDirectoriesWhenAbsoluteElseUnderHome) {
  // A value that is relative or empty counts as not set and gives way to HOME, which must itself
  // be absolute. The two directories are settled apart from each other: in the last case data has
  // a place and config has none.
  const struct {
    std::optional<std::string> xdg_data, xdg_config, home;
    std::string data, config;  // empty: none
  } cases[] = {
      {"/x/data", "/x/config", "/home/p", "/x/data/nearsight", "/x/config/nearsight"},
      {std::nullopt, std::nullopt, "/home/p", "/home/p/.local/share/nearsight",
       "/home/p/.config/nearsight"},
      {"relative/data", "", "/home/p", "/home/p/.local/share/nearsight",
       "/home/p/.config/nearsight"},
      {std::nullopt, std::nullopt, std::nullopt, "", ""},
      {std::nullopt, std::nullopt, "home/p", "", ""},
      {"/x/data", std::nullopt, std::nullopt, "/x/data/nearsight", ""},
  };
  for (const auto& c : cases) {
    // The lookup answers from the case alone, so the variables of whoever runs the test have no
    // say.
    const Environment env = [&](const char* name) -> std::optional<std::string> {
      const std::string n = name;
      if (n == "XDG_DATA_HOME") return c.xdg_data;
      if (n == "XDG_CONFIG_HOME") return c.xdg_config;
      if (n == "HOME") return c.home;
      return std::nullopt;
    };
    SCOPED_TRACE(c.data + " " + c.config);
    const UserDir data = data_dir(env);
    const UserDir config = config_dir(env);
    EXPECT_EQ(data.path.value_or("").string(), c.data);
    EXPECT_EQ(config.path.value_or("").string(), c.config);
    if (!data.path) {
      // When there is no directory the reason must name the variable that could have given one, as
      // it is what the player gets to read.
      EXPECT_NE(data.why_none.find("XDG_DATA_HOME"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace nearsight
