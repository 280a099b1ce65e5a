// Every level played from its entry to its flag by its solution (tests/solutions, made from the
// routes in assets/levels/routes), and a whole run played by them: boot, title, a press on pad 2,
// every level in order, the completion screen with the run's time, a press, and the boot screen
// again.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/game.hpp"
#include "level/assets.hpp"
#include "level/level_loader.hpp"
#include "objects/registry.hpp"
#include "platform/recording/recording.hpp"
#include "sim/input_script.hpp"
#include "test_rooms.hpp"

namespace nearsight::testing {
namespace {

constexpr std::chrono::microseconds kFrame{16667};
// A solution that has not reached its flag this long after its last line never will.
constexpr std::int64_t kGraceFrames = 600;

std::vector<sim::InputLine> solution_of(const std::string& room) {
  const std::filesystem::path file =
      std::filesystem::path(NEARSIGHT_TEST_SOLUTIONS) / (room + ".txt");
  auto lines = sim::read_input_file(file);
  EXPECT_TRUE(lines) << "no solution " << file;
  return lines.value_or(std::vector<sim::InputLine>{});
}

struct Shipped {
  RoomSequence rooms = load_levels(assets_dir() / "levels", game_objects());
  SpriteCatalog sprites = load_sprites(assets_dir() / "sprites", game_objects());
};

TEST(Solutions, EveryLevelReachesItsFlagWithoutARestart) {
  const Shipped shipped;
  ASSERT_GE(last_level(shipped.rooms), kFirstLevel);
  for (int level = kFirstLevel; level <= last_level(shipped.rooms); ++level) {
    const std::string& name = shipped.rooms[static_cast<std::size_t>(level)].name;
    SCOPED_TRACE(name);
    const std::vector<sim::InputLine> lines = solution_of(name);
    ASSERT_FALSE(lines.empty());
    RecordingPlatform platform;
    Game game(shipped.rooms, shipped.sprites, platform.platform());
    game.room().check_queries(true);
    game.start(level);
    sim::InputPlayer input(lines);
    std::int64_t flag_frame = 0;
    for (std::int64_t frame = 1; frame <= lines.back().frame + kGraceFrames; ++frame) {
      platform.clock.advance(kFrame);
      input.apply(frame, platform.pads);
      game.run_frame();
      const RoomRequest::Type request = game.pending_request().type;
      ASSERT_NE(request, RoomRequest::Type::restart) << "the room restarts in frame " << frame;
      platform.begin_frame();
      game.end_frame();
      if (request == RoomRequest::Type::next) {
        flag_frame = frame;
        break;
      }
    }
    ASSERT_GT(flag_frame, 0) << "the solution never reaches a flag";
    EXPECT_EQ(game.room().index(), level + 1);
    // Nothing of the solution is left unplayed: it ends with the flag.
    EXPECT_LE(lines.back().frame, flag_frame);
    // Every box query on the way found what a walk over the whole room finds.
    EXPECT_EQ(game.room().query_mismatches(), 0u);
  }
}

std::string minutes_and_seconds(std::int64_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return text;
}

TEST(Solutions, AWholeRunFromBootToBootAgain) {
  const Shipped shipped;
  constexpr int kPad = 2;
  constexpr std::int64_t kPressFrame = 200;  // on the title screen, which comes at frame 152
  constexpr std::int64_t kAtTheEnd = 90;     // frames the completion screen stands before a press
  RecordingPlatform platform;
  Game game(shipped.rooms, shipped.sprites, platform.platform());
  game.room().check_queries(true);
  game.start();

  // Each level's solution is played on pad 2 from the level's first frame.
  std::vector<sim::InputLine> script{{.frame = kPressFrame, .pad = kPad, .a = true}};
  sim::InputPlayer input(script);
  int room = 0;
  std::int64_t completion_frame = 0;
  std::vector<std::string> rooms_seen{shipped.rooms.front().name};
  std::int64_t frame = 1;
  for (; frame <= 200000 && completion_frame == 0; ++frame) {
    platform.clock.advance(kFrame);
    input.apply(frame, platform.pads);
    game.run_frame();
    ASSERT_NE(game.pending_request().type, RoomRequest::Type::restart)
        << "restart in " << game.room().layout().name << " in frame " << frame;
    platform.begin_frame();
    game.end_frame();
    if (game.room().index() == room) continue;
    room = game.room().index();
    rooms_seen.push_back(game.room().layout().name);
    if (room >= kFirstLevel && room <= last_level(shipped.rooms)) {
      std::vector<sim::InputLine> lines = solution_of(game.room().layout().name);
      for (sim::InputLine& line : lines) {
        line.frame += frame;
        line.pad = kPad;
      }
      input = sim::InputPlayer(lines);
    } else if (room == static_cast<int>(shipped.rooms.size()) - 1) {
      completion_frame = frame;
    }
  }
  ASSERT_GT(completion_frame, 0) << "the run never reaches the completion screen";
  std::vector<std::string> expected;
  for (const RoomLayout& layout : shipped.rooms) expected.push_back(layout.name);
  EXPECT_EQ(rooms_seen, expected);
  EXPECT_EQ(game.shared().padnumber, kPad);

  // The run's time: from the press to the frame whose flag ended the last level, on a clock that
  // moves one frame at a time.
  const auto run_time = (completion_frame - kPressFrame) * kFrame;
  const std::string shown =
      minutes_and_seconds(std::chrono::duration_cast<std::chrono::seconds>(run_time).count());
  input = sim::InputPlayer({{.frame = frame + kAtTheEnd, .pad = 4, .a = true}});
  bool shown_each_frame = true;
  for (; game.room().index() != 0; ++frame) {
    ASSERT_LT(frame, completion_frame + kAtTheEnd + 2) << "the press does not leave";
    platform.clock.advance(kFrame);
    input.apply(frame, platform.pads);
    game.run_frame();
    bool shown_now = false;
    for (const RecordedText& text : platform.canvas.texts()) shown_now |= text.text == shown;
    shown_each_frame &= shown_now;
    platform.begin_frame();
    game.end_frame();
  }
  EXPECT_TRUE(shown_each_frame) << "the completion screen does not show " << shown;
  EXPECT_EQ(game.room().layout().name, "rom");
  EXPECT_EQ(game.room().query_mismatches(), 0u);
}

}  // namespace
}  // namespace nearsight::testing
