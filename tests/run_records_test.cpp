// Every finished run kept: what a run's splits are, as the frames of a real run give them; the
// records file read, written and compared against; a damaged file set aside and a full disk
// survived.

#include "app/run_records.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adapters/recording/recording.hpp"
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

std::string minutes_and_seconds(long seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld", seconds / 60, seconds % 60);
  return text;
}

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
  constexpr int kPress = 160;
  constexpr int kContinue = 400;
  constexpr int kSecondPress = kContinue + 151 + 20;
  InputPlayer player({{kPress, 2, 0, 0, true, false},
                      {231, 2, 1, 0, false, false},
                      {kContinue, 3, 0, 0, true, false},
                      {kSecondPress, 0, 1, 0, true, false}});

  std::vector<RunRecord> finished;
  RunWatch watch("game", [&](const RunRecord& run) { finished.push_back(run); });
  struct Flag {
    std::string room;
    int frame;
  };
  std::vector<Flag> flags;
  std::vector<std::string> completion_texts;
  FrameInput input;
  for (int frame = 1; frame <= kSecondPress + 300; ++frame) {
    player.apply(frame, input);
    input.clock = start + std::chrono::seconds(frame);
    platform.step(game, input, [&](const Game& drawn) {
      watch.frame_drawn(drawn);
      const std::string& room = drawn.room().layout().name;
      if (room.starts_with("lv") && drawn.pending_request().type == RoomRequest::Type::next) {
        flags.push_back({room, frame});
      }
      if (room == "end" && completion_texts.empty()) {
        for (const auto& text : platform.canvas.texts()) completion_texts.push_back(text.text);
      }
    });
  }
  ASSERT_EQ(flags.size(), 4u) << "two levels, twice";
  ASSERT_EQ(finished.size(), 2u);
  for (std::size_t run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const int press = run == 0 ? kPress : kSecondPress;
    const RunRecord& record = finished[run];
    EXPECT_EQ(record.levels, "game");
    ASSERT_EQ(record.splits.size(), 2u);
    for (std::size_t level = 0; level < 2; ++level) {
      const Flag& flag = flags[run * 2 + level];
      const long seconds = flag.frame - press;
      EXPECT_EQ(record.splits[level],
                (Split{flag.room, minutes_and_seconds(seconds), seconds * 1000}));
    }
    EXPECT_EQ(record.total.text, record.splits.back().text);
    EXPECT_EQ(record.total.ms, record.splits.back().ms);
  }
  ASSERT_GT(finished[0].total.ms, 60000) << "both fields of the time at work";
  EXPECT_NE(std::find(completion_texts.begin(), completion_texts.end(), finished[0].total.text),
            completion_texts.end())
      << "the completion screen shows the total";
}

// --- the file's text

TEST(RunRecordsText, WhatIsWrittenReadsBackTheSame) {
  const std::vector<RunRecord> runs = {
      run_of("game", {{"lv1", "00:12", 12345}, {"lv2", "01:05", 65002}}, {"", "01:05", 65002}),
      run_of("/home/a b/my\\levels\nnext", {}, {"", "00:00", 12}, "2026-12-25T00:00:01Z"),
      run_of("game", {{"lv1", "100:00", 6000000}}, {"", "100:00", 6000000}),
  };
  const std::string text = format_records(runs);
  const ParsedRecords parsed = parse_records(text);
  ASSERT_EQ(parsed.damage, std::nullopt) << text;
  EXPECT_EQ(parsed.runs, runs);
  EXPECT_TRUE(text.starts_with("nearsight-records 1\n")) << text;
  EXPECT_NE(text.find("split lv1 00:12 12345\n"), std::string::npos) << text;
  EXPECT_EQ(parse_records("nearsight-records 1\n").runs.size(), 0u);
  EXPECT_EQ(parse_records("nearsight-records 1\n").damage, std::nullopt);
}

TEST(RunRecordsText, ADamagedFileIsNamedWithTheLine) {
  const std::string head = "nearsight-records 1\n";
  const std::string run = "run 2026-12-24T10:00:00Z game\n";
  const struct {
    std::string text;
    std::string damage;
  } cases[] = {
      {"", "line 1: no \"nearsight-records 1\" line: empty"},
      {"\n# only a comment\n", "line 2: no \"nearsight-records 1\" line"},
      {"nearsight-records 2\n", "line 1: expected"},
      {"\x01\x02garbage\n", "line 1: expected"},
      {head + run, "the last run has no total"},
      {head + run + "split lv1 00:12 12345\n", "the last run has no total"},  // cut short
      {head + run + "split lv1 00:12 1234", "the last run has no total"},     // torn line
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
    EXPECT_NE(parsed.damage->find(c.damage), std::string::npos) << *parsed.damage;
    EXPECT_TRUE(parsed.runs.empty());
  }
}

// --- against the best

TEST(RunRecordsText, SplitsAreShownAgainstTheBestOfTheSameLevelsOnly) {
  const std::vector<RunRecord> earlier = {
      run_of("game", {{"lv1", "00:12", 12000}, {"lv2", "00:40", 40000}}, {"", "00:40", 40000}),
      run_of("game", {{"lv1", "00:10", 10500}, {"lv2", "00:45", 45000}}, {"", "00:45", 45000}),
      run_of("/packs/mine", {{"lv1", "00:01", 1000}}, {"", "00:01", 1000}),
  };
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
  EXPECT_NE(shown.find("total  00:50 (50.000 s)      best 00:40 (40.000 s)      +10.000 s\n"),
            std::string::npos);

  const std::string first = splits_against_best(run, {});
  EXPECT_NE(first.find(", the first run kept there"), std::string::npos) << first;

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
  bool full = false;
  ssize_t write(int fd, const void* data, std::size_t size) override {
    if (full) {
      errno = ENOSPC;
      return -1;
    }
    return FileCalls::write(fd, data, size);
  }
};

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
    RunRecords records(dir, "", log, disk);
    records.load();
    EXPECT_TRUE(records.keep(first, out));
  }
  EXPECT_EQ(contents_of(dir / "records.txt"), format_records({first}));
  EXPECT_EQ(log.str(), "");
  {
    RunRecords records(dir, "", log, disk);
    records.load();
    ASSERT_EQ(records.runs().size(), 1u);
    disk.full = true;
    EXPECT_FALSE(records.keep(second, out));
    EXPECT_NE(log.str().find("No space left on device"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("kept in memory"), std::string::npos) << log.str();
    EXPECT_EQ(contents_of(dir / "records.txt"), format_records({first})) << "the earlier run";
    EXPECT_NE(out.str().find("-3.000 s  new best"), std::string::npos) << out.str();
    disk.full = false;
    EXPECT_TRUE(records.keep(third, out)) << log.str();
  }
  EXPECT_EQ(contents_of(dir / "records.txt"), format_records({first, second, third}));
  EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(RunRecordsFile, ARunWaitingForAFullDiskIsWrittenWhenTheGameEnds) {
  ScratchDir scratch("records_end");
  DiskThatFills disk;
  std::ostringstream log;
  std::ostringstream out;
  const RunRecord run = run_of("game", {}, {"", "00:05", 5000});
  {
    RunRecords records(scratch.path(), "", log, disk);
    disk.full = true;
    EXPECT_FALSE(records.keep(run, out));
    EXPECT_FALSE(fs::exists(scratch.path() / "records.txt"));
    disk.full = false;
  }
  EXPECT_EQ(contents_of(scratch.path() / "records.txt"), format_records({run}));
}

// Another game kept a run while this one ran: both are kept.
TEST(RunRecordsFile, TheFileIsReadAgainBeforeARunIsAdded) {
  ScratchDir scratch("records_two_games");
  std::ostringstream log;
  std::ostringstream out;
  const RunRecord mine = run_of("game", {}, {"", "00:05", 5000});
  const RunRecord theirs = run_of("game", {}, {"", "00:06", 6000});
  RunRecords records(scratch.path(), "", log);
  records.load();
  std::ofstream(scratch.path() / "records.txt") << format_records({theirs});
  EXPECT_TRUE(records.keep(mine, out));
  EXPECT_EQ(contents_of(scratch.path() / "records.txt"), format_records({theirs, mine}));
}

// Another game keeping its run at the same moment: it holds the data directory's lock while it
// writes, and this game's run waits for it, reads what it wrote and adds to it.
TEST(RunRecordsFile, TwoGamesKeepingRunsAtOnceLoseNeitherRun) {
  ScratchDir scratch("records_at_once");
  const RunRecord mine = run_of("game", {}, {"", "00:05", 5000});
  const RunRecord theirs = run_of("game", {}, {"", "00:06", 6000});
  int locked[2];
  ASSERT_EQ(pipe(locked), 0);
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    const int dir = open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY);
    flock(dir, LOCK_EX);
    const char go = 1;
    (void)!write(locked[1], &go, 1);
    usleep(200'000);  // read, think, write: a slow game
    const bool ok =
        !write_file_durably(scratch.path() / "records.txt", format_records({theirs})).has_value();
    _exit(ok ? 0 : 1);
  }
  char go = 0;
  ASSERT_EQ(read(locked[0], &go, 1), 1);
  std::ostringstream log;
  std::ostringstream out;
  RunRecords records(scratch.path(), "", log);
  EXPECT_TRUE(records.keep(mine, out)) << log.str();
  int status = 0;
  waitpid(other, &status, 0);
  EXPECT_EQ(status, 0);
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
    RunRecords records(scratch.path(), "", log);
    records.load();
    EXPECT_TRUE(records.runs().empty());
    EXPECT_TRUE(records.keep(run, out));
  }
  EXPECT_NE(log.str().find(file.string() + ": damaged (line 3: "), std::string::npos) << log.str();
  EXPECT_NE(log.str().find("set aside as " + file.string() + ".damaged-"), std::string::npos)
      << log.str();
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
  fs::create_directories(scratch.path() / "records.txt");
  std::ostringstream log;
  std::ostringstream out;
  RunRecords records(scratch.path(), "", log);
  records.load();
  EXPECT_FALSE(records.keep(run_of("game", {}, {"", "00:05", 5000}), out));
  EXPECT_NE(log.str().find("records.txt: cannot be read"), std::string::npos) << log.str();
  EXPECT_TRUE(fs::is_directory(scratch.path() / "records.txt"));
}

TEST(RunRecordsFile, WithoutADataDirectoryRunsAreShownButNotKept) {
  std::ostringstream log;
  std::ostringstream out;
  RunRecords records(std::nullopt, "neither XDG_DATA_HOME nor HOME is an absolute path", log);
  records.load();
  EXPECT_FALSE(records.keep(run_of("game", {}, {"", "00:05", 5000}), out));
  EXPECT_FALSE(records.keep(run_of("game", {}, {"", "00:04", 4000}), out));
  EXPECT_NE(out.str().find("Run complete in 00:04"), std::string::npos) << out.str();
  EXPECT_EQ(log.str(),
            "nearsight: finished runs are not kept: neither XDG_DATA_HOME nor HOME is an "
            "absolute path\n")
      << "said once";
}

TEST(RunRecordsFile, PrintingTheBestsReadsOnlyAndSaysWhatIsWrong) {
  ScratchDir scratch("records_print");
  std::ostringstream out;
  std::ostringstream log;
  EXPECT_EQ(print_records(scratch.path(), "", out, log), 0);
  EXPECT_EQ(out.str(), "No finished runs kept yet.\n");
  const RunRecord run = run_of("game", {{"lv1", "00:05", 5000}}, {"", "00:05", 5000});
  std::ofstream(scratch.path() / "records.txt") << format_records({run});
  out.str("");
  EXPECT_EQ(print_records(scratch.path(), "", out, log), 0);
  EXPECT_EQ(out.str(), bests_report({run}));
  std::ofstream(scratch.path() / "records.txt") << "junk\n";
  EXPECT_EQ(print_records(scratch.path(), "", out, log), 1);
  EXPECT_NE(log.str().find("damaged (line 1: "), std::string::npos) << log.str();
  EXPECT_EQ(contents_of(scratch.path() / "records.txt"), "junk\n") << "left where it is";
  EXPECT_EQ(print_records(std::nullopt, "no HOME", out, log), 1);
}

// --- where the files go

TEST(UserDirsTest, XdgDirectoriesWhenAbsoluteElseUnderHome) {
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
      EXPECT_NE(data.why_none.find("XDG_DATA_HOME"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace nearsight
