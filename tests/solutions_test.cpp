// Every level played from its entry to its flag by its solution (tests/solutions, made from the
// routes in assets/levels/routes), and a whole run played by them: boot, title, a press on pad 2,
// every level in order, the completion screen with the run's time, a press, and the boot screen
// again.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "adapters/recording/recording.hpp"
#include "app/asset_paths.hpp"
#include "app/game_data.hpp"
#include "flow/game.hpp"
#include "level/level_loader.hpp"
#include "pad_script/pad_script.hpp"
#include "registry/registry.hpp"
#include "support/test_rooms.hpp"

namespace nearsight::testing {
namespace {

constexpr DateTime kStart{std::chrono::seconds{1'900'000'000}};
// A solution that has not reached its flag this long after its last line never will.
constexpr std::int64_t kGraceFrames = 600;

std::vector<InputLine> solution_of(const std::string& room) {
  const std::filesystem::path file =
      std::filesystem::path(NEARSIGHT_TEST_SOLUTIONS) / (room + ".txt");
  auto lines = read_input_file(file);
  EXPECT_TRUE(lines) << "no solution " << file;
  return lines.value_or(std::vector<InputLine>{});
}

using Shipped = GameData;

TEST(Solutions, EveryLevelReachesItsFlagWithoutARestart) {
  const Shipped shipped = load_game_data();
  ASSERT_GE(last_level(shipped.rooms), kFirstLevel);
  for (int level = kFirstLevel; level <= last_level(shipped.rooms); ++level) {
    const std::string& name = shipped.rooms[static_cast<std::size_t>(level)].name;
    SCOPED_TRACE(name);
    const std::vector<InputLine> lines = solution_of(name);
    ASSERT_FALSE(lines.empty());
    RecordingPlatform platform;
    Game game(shipped.rooms, shipped.sprites, platform.platform(), kStart);
    QueryAudit audit{.check = true};
    game.room().set_audit(&audit);
    game.start(level);
    InputPlayer input(lines);
    FrameInput frame_input;
    std::int64_t flag_frame = 0;
    for (std::int64_t frame = 1; frame <= lines.back().frame + kGraceFrames; ++frame) {
      frame_input.clock = frame_clock(kStart, frame);
      input.apply(frame, frame_input);
      RoomRequest::Type request = RoomRequest::Type::none;
      platform.step(game, frame_input,
                    [&](const Game& drawn) { request = drawn.pending_request().type; });
      ASSERT_NE(request, RoomRequest::Type::restart) << "the room restarts in frame " << frame;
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
    EXPECT_EQ(audit.mismatches, 0u);
  }
}

std::string minutes_and_seconds(std::int64_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return text;
}

TEST(Solutions, AWholeRunFromBootToBootAgain) {
  const Shipped shipped = load_game_data();
  constexpr int kPad = 2;
  constexpr std::int64_t kPressFrame = 200;  // on the title screen, which comes at frame 152
  constexpr std::int64_t kAtTheEnd = 90;     // frames the completion screen stands before a press
  RecordingPlatform platform;
  Game game(shipped.rooms, shipped.sprites, platform.platform(), kStart);
  QueryAudit audit{.check = true};
  game.room().set_audit(&audit);
  game.start();
  FrameInput frame_input;

  // Each level's solution is played on pad 2 from the level's first frame.
  std::vector<InputLine> script{{.frame = kPressFrame, .pad = kPad, .a = true}};
  InputPlayer input(script);
  int room = 0;
  std::int64_t completion_frame = 0;
  std::vector<std::string> rooms_seen{shipped.rooms.front().name};
  std::int64_t frame = 1;
  for (; frame <= 200000 && completion_frame == 0; ++frame) {
    frame_input.clock = frame_clock(kStart, frame);
    input.apply(frame, frame_input);
    RoomRequest::Type request = RoomRequest::Type::none;
    platform.step(game, frame_input,
                  [&](const Game& drawn) { request = drawn.pending_request().type; });
    ASSERT_NE(request, RoomRequest::Type::restart)
        << "restart in " << game.room().layout().name << " in frame " << frame;
    if (game.room().index() == room) continue;
    room = game.room().index();
    rooms_seen.push_back(game.room().layout().name);
    if (room >= kFirstLevel && room <= last_level(shipped.rooms)) {
      std::vector<InputLine> lines = solution_of(game.room().layout().name);
      for (InputLine& line : lines) {
        line.frame += frame;
        line.pad = kPad;
      }
      input = InputPlayer(lines);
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
  const auto run_time = frame_clock(kStart, completion_frame) - frame_clock(kStart, kPressFrame);
  const std::string shown =
      minutes_and_seconds(std::chrono::duration_cast<std::chrono::seconds>(run_time).count());
  input = InputPlayer({{.frame = frame + kAtTheEnd, .pad = 4, .a = true}});
  bool shown_each_frame = true;
  for (; game.room().index() != 0; ++frame) {
    ASSERT_LT(frame, completion_frame + kAtTheEnd + 2) << "the press does not leave";
    frame_input.clock = frame_clock(kStart, frame);
    input.apply(frame, frame_input);
    platform.step(game, frame_input);
    bool shown_now = false;
    for (const RecordedText& text : platform.canvas.texts()) shown_now |= text.text == shown;
    shown_each_frame &= shown_now;
  }
  EXPECT_TRUE(shown_each_frame) << "the completion screen does not show " << shown;
  EXPECT_EQ(game.room().layout().name, "rom");
  EXPECT_EQ(audit.mismatches, 0u);
}

}  // namespace
}  // namespace nearsight::testing
