// A finished run's pads: kept as the run is played, on a clock that stalls and jitters as a
// real one does, and played back through the same stepper from its first level, frame for frame
// the run that was played with its times as they were; a run whose levels have changed since is
// found not to reach its end.

#include "app/run_pads.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "adapters/recording/recording.hpp"
#include "app/game_data.hpp"
#include "app/run_watch.hpp"
#include "flow/game.hpp"
#include "flow/player.hpp"
#include "level/level_loader.hpp"
#include "registry/registry.hpp"
#include "support/test_rooms.hpp"
#include "support/whole_run.hpp"

namespace nearsight {
namespace {

using testing::whole_run_of_solutions;

// What a level frame showed: its room, the player's place and the run timer's text.
struct Seen {
  std::string room;
  int x = 0;
  int y = 0;
  std::string timer{};
  friend bool operator==(const Seen&, const Seen&) = default;
};

Seen seen_in(const Game& game) {
  Seen seen{game.room().layout().name};
  for (const auto& inst : game.room().instances()) {
    if (inst->alive() && inst->obj() == "pl") {
      const auto& player = static_cast<const Player&>(*inst);
      seen.x = player.x;
      seen.y = player.y;
      seen.timer = player.timer().time_str;
    }
  }
  return seen;
}

// A wall clock as the game's loop reads it: frames a little early or late, two frames now and
// then read in one turn, a stall of seconds (a window minimised) in the fourth level.
DateTime wall_clock(DateTime start, std::int64_t frame, std::int64_t stall_from) {
  std::int64_t micros = (frame_clock(start, frame) - start).count();
  micros += static_cast<std::int64_t>((frame * 7919) % 5000) - 2500;  // +-2.5 ms
  if (frame % 97 == 0) micros -= 16'000;                              // caught up in one turn
  if (frame >= stall_from) micros += 4'321'987;
  return start + std::chrono::microseconds{micros};
}

struct PlayedRun {
  RunRecord record;
  std::string pads;
  std::vector<Seen> frames;  // every frame of the run's levels
};

PlayedRun play_whole_run(const GameData& data, int pad) {
  const testing::WholeRun script = whole_run_of_solutions(data.rooms, data.sprites, pad);
  RecordingPlatform platform;
  const DateTime start{std::chrono::seconds{1'900'000'000}};
  Game game(data.rooms, data.sprites, platform.platform(), start);
  game.start();
  PlayedRun played;
  RunWatch watch("game", [&](const RunRecord& run, std::string pads) {
    played.record = run;
    played.pads = std::move(pads);
  });
  InputPlayer player(script.lines);
  FrameInput input;
  const std::int64_t stall_from = script.flags.at(2) + 30;
  for (std::int64_t frame = 1; frame < script.completion; ++frame) {
    input.clock = wall_clock(start, frame, stall_from);
    player.apply(frame, input);
    watch.frame_input(input);
    platform.step(game, input, [&](const Game& drawn) {
      watch.frame_drawn(drawn);
      if (frame > script.press) played.frames.push_back(seen_in(drawn));
    });
  }
  return played;
}

TEST(RunPadsTest, TheBestRunPlayedBackIsTheRunFrameForFrameWithItsTimes) {
  const GameData data = load_game_data();
  const PlayedRun played = play_whole_run(data, 3);
  ASSERT_FALSE(played.pads.empty());
  ASSERT_EQ(played.record.splits.size(), 12u);
  SCOPED_TRACE(played.pads.substr(0, 600));
  EXPECT_TRUE(played.pads.starts_with("# nearsight-run-pads 1\n"));
  EXPECT_NE(played.pads.find("--room lv1 --input FILE"), std::string::npos);
  EXPECT_TRUE(played.pads.ends_with("# frames " + std::to_string(played.frames.size()) + "\n"));
  EXPECT_EQ(played.pads.find("\n1 3 "), std::string::npos) << "the steering pad is pad 0";

  const auto playback = RunPlayback::read(played.pads);
  ASSERT_TRUE(playback);
  EXPECT_EQ(playback->frames, static_cast<std::int64_t>(played.frames.size()));
  // Small: the clock is written where it does not follow by 1/60 s a frame, and at the flags.
  EXPECT_GE(playback->clocks.size(), 12u);
  EXPECT_LT(playback->clocks.size(), played.frames.size() / 20);
  EXPECT_LT(played.pads.size(), 40'000u);

  // Played back from lv1, as the records view plays it: the same frames, the same times.
  RecordingPlatform platform;
  const DateTime start{std::chrono::seconds{5}};
  Game game(data.rooms, data.sprites, platform.platform(), start);
  game.start(*find_room(data.rooms, "lv1"));
  RunReplayer replayer(*playback, start);
  FrameInput input;
  std::vector<Seen> again;
  std::vector<Split> splits;
  for (std::int64_t frame = 1; frame <= playback->frames; ++frame) {
    replayer.apply(frame, input);
    platform.step(game, input, [&](const Game& drawn) {
      again.push_back(seen_in(drawn));
      if (drawn.pending_request().type == RoomRequest::Type::next) {
        splits.push_back({drawn.room().layout().name, again.back().timer,
                          (drawn.room().services().now() - start).count() / 1000});
      }
    });
  }
  ASSERT_EQ(again.size(), played.frames.size());
  for (std::size_t frame = 0; frame < again.size(); ++frame) {
    ASSERT_EQ(again[frame], played.frames[frame]) << "frame " << frame + 1;
  }
  EXPECT_EQ(splits, played.record.splits);
  EXPECT_EQ(game.room().index(), static_cast<int>(data.rooms.size()) - 1)
      << "into the completion room";
  EXPECT_EQ(replay_fault(data.rooms, data.sprites, played.record, *playback), std::nullopt);
}

// The levels changed since: a level whose flag stands elsewhere, a level gone, a record whose
// times are not its pads'.
TEST(RunPadsTest, ARunWhoseLevelsChangedIsFoundNotToReachItsEnd) {
  const GameData data = load_game_data();
  const PlayedRun played = play_whole_run(data, 0);
  const auto playback = RunPlayback::read(played.pads);
  ASSERT_TRUE(playback);

  RoomSequence moved = data.rooms;
  RoomLayout& lv5 = moved[static_cast<std::size_t>(*find_room(moved, "lv5"))];
  for (PlacedInstance& inst : lv5.instances) {
    if (inst.type->name == "flag_obj") inst.y += 64;
  }
  const auto fault = replay_fault(moved, data.sprites, played.record, *playback);
  ASSERT_TRUE(fault);
  EXPECT_EQ(*fault, "lv5 went another way: its flag was not reached");

  RoomSequence without = data.rooms;
  without.erase(without.begin() + *find_room(without, "lv1"));
  EXPECT_EQ(replay_fault(without, data.sprites, played.record, *playback),
            "the levels no longer hold lv1");

  RunRecord other = played.record;
  other.splits[6].ms += 1;
  EXPECT_EQ(replay_fault(data.rooms, data.sprites, other, *playback),
            "lv7 went another way: its flag came at another time");
}

// The pause menu's Restart room comes between two frames, from no pad: the pads say where, and
// the run played back restarts there too; without that line it goes another way.
TEST(RunPadsTest, ARestartBetweenFramesIsPlayedBackWhereItCame) {
  const RoomSequence rooms = load_levels(
      std::filesystem::path(NEARSIGHT_TEST_FIXTURES) / "levels" / "cycle", game_objects());
  const SpriteCatalog sprites = testing::test_sprites();
  RecordingPlatform platform;
  Game game(rooms, sprites, platform.platform(), DateTime{});
  game.start();
  std::optional<RunRecord> record;
  std::string pads;
  RunWatch watch("game", [&](const RunRecord& run, std::string kept) {
    record = run;
    pads = std::move(kept);
  });
  InputPlayer player({{160, 2, 0, 0, true, false}, {231, 2, 1, 0, false, false}});
  FrameInput input;
  bool restarted = false;  // the run's first frame is the press's next, 161: 234 is its 74th
  for (std::int64_t frame = 1; frame < 3000 && !record; ++frame) {
    if (frame == 234) {
      ASSERT_EQ(game.room().layout().name, "lv1") << "restarted in the first level, on its way";
      game.room().request_restart();
      game.act_on_request();
      watch.restarted_between_frames();
      restarted = true;
    }
    input.clock = frame_clock(DateTime{}, frame);
    player.apply(frame, input);
    watch.frame_input(input);
    platform.step(game, input, [&](const Game& drawn) { watch.frame_drawn(drawn); });
  }
  ASSERT_TRUE(restarted);
  ASSERT_TRUE(record);
  EXPECT_NE(pads.find("\n# restart 74\n"), std::string::npos) << pads;
  const auto playback = RunPlayback::read(pads);
  ASSERT_TRUE(playback);
  EXPECT_EQ(playback->restarts, (std::vector<std::int64_t>{74}));
  EXPECT_EQ(replay_fault(rooms, sprites, *record, *playback), std::nullopt);
  std::string without = pads;
  without.erase(without.find("# restart 74\n"), std::string("# restart 74\n").size());
  const auto other = RunPlayback::read(without);
  ASSERT_TRUE(other);
  EXPECT_TRUE(replay_fault(rooms, sprites, *record, *other)) << "the restart is what made the run";
}

// A file cut short anywhere is not a replay: it has no last line, or lines after it.
TEST(RunPadsTest, PadsCutShortOrOfAnotherKindAreNoReplay) {
  RunPads pads;
  pads.begin(1, DateTime{}, "a test");
  FrameInput input;
  for (std::int64_t frame = 1; frame <= 120; ++frame) {
    input.set_pad(1, {frame < 60 ? 1.0 : 0.0, 0.0, false, frame == 100});
    input.clock = frame_clock(DateTime{}, frame);
    pads.frame(input);
    if (frame == 90) pads.flag_touched();
  }
  const std::string whole = pads.finish();
  EXPECT_FALSE(pads.recording());
  EXPECT_EQ(whole,
            "# nearsight-run-pads 1\n# a test\n1 0 1 0\n60 0 0 0\n# clock 90 1500000\n"
            "100 0 0 0 RB\n# frames 120\n");
  ASSERT_TRUE(RunPlayback::read(whole));
  EXPECT_EQ(RunPlayback::read(whole)->elapsed(95), 1'583'333);
  for (std::size_t cut = 1; cut < whole.size() - 1; ++cut) {
    const std::string part = whole.substr(0, cut);
    EXPECT_FALSE(RunPlayback::read(part)) << part;
  }
  EXPECT_FALSE(RunPlayback::read(whole + "121 0 1 1\n"));
  EXPECT_FALSE(RunPlayback::read("1 0 1 0\n# frames 10\n")) << "a pad script of another kind";
  EXPECT_FALSE(
      RunPlayback::read("# nearsight-run-pads 1\n1 0 1 0\n# clock 5 1\n# clock 5 2\n"
                        "# frames 10\n"));
}

}  // namespace
}  // namespace nearsight
