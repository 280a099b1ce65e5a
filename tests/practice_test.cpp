// A level practised alone, on the core: lv3 played by its solution from its start, its time
// against the runner's frames; restarts begin new attempts; the flag ends the attempt in its
// own room, kept apart from the runs; Again and Next level; no run is ever started or kept.

#include "app/practice.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "adapters/recording/recording.hpp"
#include "app/disk_writer.hpp"
#include "app/game_data.hpp"
#include "app/run_watch.hpp"
#include "flow/game.hpp"
#include "flow/player.hpp"
#include "pad_script/pad_script.hpp"
#include "support/scratch_dir.hpp"

namespace nearsight {
namespace {

namespace fs = std::filesystem;
using testing::contents_of;
using testing::ScratchDir;

std::vector<InputLine> solution_of(const std::string& room, int pad, std::int64_t from = 0) {
  auto lines = read_input_file(fs::path(NEARSIGHT_TEST_SOLUTIONS) / (room + ".txt"));
  EXPECT_TRUE(lines) << room;
  std::vector<InputLine> moved = lines.value_or(std::vector<InputLine>{});
  for (InputLine& line : moved) {
    line.pad = pad;
    line.frame += from;
  }
  return moved;
}

// The frame a solution's last comment says its flag is reached in.
std::int64_t flag_frame_of(const std::string& room) {
  const std::string text = contents_of(fs::path(NEARSIGHT_TEST_SOLUTIONS) / (room + ".txt"));
  const std::string said = "# the flag is reached in frame ";
  const auto at = text.find(said);
  EXPECT_NE(at, std::string::npos) << room;
  return std::stoll(text.substr(at + said.size()));
}

std::string timer_shown(const Game& game) {
  for (const auto& inst : game.room().instances()) {
    if (inst->alive() && inst->obj() == "pl") {
      return static_cast<const Player&>(*inst).timer().time_str;
    }
  }
  return "";
}

class PracticeTest : public ::testing::Test {
 protected:
  PracticeTest()
      : data(load_game_data()),
        game(data.rooms, data.sprites, platform.platform(), DateTime{std::chrono::hours{1}}),
        records(scratch.path(), "", log, writer),
        watch("game", [this](const RunRecord& run, const std::string&) { runs.push_back(run); }),
        practice(game, records, watch, "game") {
    game.start();
  }

  // Runs frames as the app runs them in practice: the practice's clock, then the stepper with
  // the run watch and the practice watching, until the attempt ends or `frames` have run.
  // Returns the frames run.
  std::int64_t play(InputPlayer& pads, std::int64_t frames) {
    std::int64_t ran = 0;
    while (ran < frames && !practice.result()) {
      ++ran;
      ++frame;
      input.release_buttons();
      pads.apply(frame, input);
      input.clock = practice.next_clock();
      platform.step(game, input, [&](const Game& drawn) {
        watch.frame_drawn(drawn);
        practice.frame_drawn(drawn);
        last_timer = timer_shown(drawn);
      });
    }
    return ran;
  }

  ScratchDir scratch{"practice"};
  std::ostringstream log;
  DiskWriter writer;
  GameData data;
  RecordingPlatform platform;
  Game game;
  RunRecords records;
  std::vector<RunRecord> runs;
  RunWatch watch;
  Practice practice;
  FrameInput input;
  std::int64_t frame = 0;
  std::string last_timer;
};

TEST_F(PracticeTest, AnAttemptAtLv3TakesItsSolutionsFramesAndIsKeptApart) {
  const int lv3 = *find_room(data.rooms, "lv3");
  ASSERT_TRUE(practice.can_practise(lv3));
  practice.start(lv3, 2);
  EXPECT_EQ(game.room().layout().name, "lv3");
  EXPECT_EQ(game.shared().padnumber, 2);
  InputPlayer pads(solution_of("lv3", 2, frame));
  const std::int64_t flag = flag_frame_of("lv3");
  EXPECT_EQ(play(pads, 5000), flag);
  ASSERT_TRUE(practice.result());
  EXPECT_EQ(practice.result()->room, "lv3");
  EXPECT_EQ(practice.result()->ms, flag * 1000 / 60) << "the runner's frames, 1/60 s each";
  EXPECT_EQ(clock_text(practice.result()->ms), "00:10.20");
  EXPECT_EQ(last_timer, "00:10") << "the level's usual timer, from the attempt's start";
  EXPECT_TRUE(practice.result()->new_best);
  EXPECT_EQ(practice.result()->best_practice_ms, std::nullopt);
  // The attempt ends in its own room: the flag's next room is not taken.
  EXPECT_EQ(game.room().layout().name, "lv3");
  EXPECT_EQ(play(pads, 10), 0) << "no frame runs while the attempt's result waits";
  EXPECT_TRUE(records.wait());
  EXPECT_FALSE(watch.running());
  EXPECT_TRUE(runs.empty());
  const ParsedRecords kept = parse_records(contents_of(scratch.path() / "records.txt"));
  EXPECT_TRUE(kept.runs.empty());
  EXPECT_EQ(kept.practice, (std::vector<PracticeRecord>{{"game", "lv3", flag * 1000 / 60, 1, 1}}));
  EXPECT_EQ(log.str(), "");
}

// The restart button, a hazard or a crush restarts the level as it does in a run, and begins a
// new attempt: its time counts from the restart.
TEST_F(PracticeTest, ARestartBeginsANewAttemptAndAgainAndNextLevelToo) {
  const int lv3 = *find_room(data.rooms, "lv3");
  practice.start(lv3, 0);
  InputPlayer restart({{40, 0, 1.0, 0.0, false, true}});
  play(restart, 45);
  EXPECT_EQ(game.room().layout().name, "lv3");
  InputPlayer pads(solution_of("lv3", 0, 40));
  const std::int64_t ran = play(pads, 5000);
  ASSERT_TRUE(practice.result());
  EXPECT_EQ(practice.result()->ms, flag_frame_of("lv3") * 1000 / 60);
  EXPECT_EQ(ran + 5, flag_frame_of("lv3")) << "five frames ran before in the new attempt";
  EXPECT_EQ(records.practice(),
            (std::vector<PracticeRecord>{{"game", "lv3", flag_frame_of("lv3") * 1000 / 60, 2, 1}}));

  practice.again();
  EXPECT_FALSE(practice.result());
  EXPECT_EQ(game.room().layout().name, "lv3");
  EXPECT_EQ(records.practice().front().attempts, 3);
  // The same again is no new best: the best is one less.
  InputPlayer same(solution_of("lv3", 0, frame));
  play(same, 5000);
  ASSERT_TRUE(practice.result());
  EXPECT_EQ(practice.result()->ms, flag_frame_of("lv3") * 1000 / 60);
  EXPECT_FALSE(practice.result()->new_best);
  EXPECT_EQ(practice.result()->best_practice_ms, flag_frame_of("lv3") * 1000 / 60);

  ASSERT_TRUE(practice.has_next_level());
  practice.next_level();
  EXPECT_EQ(game.room().layout().name, "lv4");
  EXPECT_FALSE(practice.result());
  EXPECT_TRUE(runs.empty());
}

TEST_F(PracticeTest, OnlyTheLevelsMayBePractisedAndTheLastHasNoNext) {
  const int completion = static_cast<int>(data.rooms.size()) - 1;
  EXPECT_FALSE(practice.can_practise(0));
  EXPECT_FALSE(practice.can_practise(1));
  EXPECT_FALSE(practice.can_practise(completion));
  EXPECT_TRUE(practice.can_practise(completion - 1));
  practice.start(1, 0);
  EXPECT_FALSE(practice.active()) << "the title is no level";
  practice.start(completion - 1, 0);
  EXPECT_EQ(game.room().layout().name, "lv11");
  EXPECT_FALSE(practice.has_next_level());
}

// A run under way when a practice begins is given up: its flags are not split, nor is it kept.
TEST_F(PracticeTest, ARunUnderWayIsGivenUp) {
  InputPlayer press({{200, 1, 0, 0, true, false}});
  for (std::int64_t f = 1; f <= 260; ++f) {
    input.release_buttons();
    press.apply(f, input);
    input.clock = frame_clock(DateTime{std::chrono::hours{1}}, f);
    platform.step(game, input, [&](const Game& drawn) { watch.frame_drawn(drawn); });
  }
  ASSERT_TRUE(watch.running());
  practice.start(*find_room(data.rooms, "lv1"), 1);
  EXPECT_FALSE(watch.running());
  InputPlayer pads(solution_of("lv1", 1, frame));
  play(pads, 5000);
  ASSERT_TRUE(practice.result());
  EXPECT_TRUE(watch.splits().empty());
  EXPECT_TRUE(runs.empty());
}

}  // namespace
}  // namespace nearsight
