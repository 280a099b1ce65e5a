// The player: stick to displacement, the checks and their requests and sounds, and the timer text.

#include "flow/player.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "flow/run_timer.hpp"
#include "support/test_rooms.hpp"

namespace nearsight::testing {
namespace {

using Type = RoomRequest::Type;

TEST(Player, StickDisplacementHasASquareDeadZoneAndRounds) {
  const struct {
    double value;
    int pixels;
  } cases[] = {{0.0, 0},    {0.1, 0}, {-0.1, 0}, {0.0999, 0}, {0.11, 1}, {-0.11, -1}, {0.14, 2},
               {-0.14, -2}, {0.5, 6}, {0.26, 3}, {0.81, 9},   {1.0, 11}, {-1.0, -11}, {0.22, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(stick_displacement(c.value, Player::kSpeed), c.pixels) << c.value;
  }
}

TEST(Player, MovesByTheControllingPadsStickPerAxis) {
  struct Case {
    PadState pad;
    int dx, dy;
  };
  const Case cases[] = {
      {{1.0, 1.0, false, false}, 11, 11},   // full deflection: 11 on each axis, no diagonal scaling
      {{-1.0, 0.1, false, false}, -11, 0},  // exactly 0.1 is inside the dead zone
      {{0.11, -0.14, false, false}, 1, -2},  // just beyond it
      {{2.5, -7.0, false, false}, 11, -11},  // out-of-range values are clamped
      {{std::numeric_limits<double>::quiet_NaN(), 0.5, false, false}, 0, 6},
  };
  for (const Case& c : cases) {
    TestGame game({RoomBuilder("lv").place("pl", 100, 100).build()});
    game.game().shared().padnumber = 2;
    game.start();
    game.frame(c.pad, /*pad=*/0);  // another pad moves nothing
    EXPECT_EQ(game.find("pl")->x, 100);
    game.frame(c.pad, /*pad=*/2);
    EXPECT_EQ(game.find("pl")->x, 100 + c.dx);
    EXPECT_EQ(game.find("pl")->y, 100 + c.dy);
  }
}

struct CheckCase {
  const char* name;
  bool restart_button;
  int wall_x;   // a wall at (wall_x, 100), or none when 0
  int flag_x;   // a flag at (flag_x, 102), or none when 0
  int spike_x;  // a spike at (spike_x, 102), or none when 0
  bool last_room;
  Type request;
  std::vector<Sound> sounds;
};

class PlayerChecks : public ::testing::TestWithParam<CheckCase> {};

// The player stands at (100, 100), 20 x 20, and does not move. Every request of the frame is made
// and every sound played; the last request counts.
TEST_P(PlayerChecks, LastRequestCountsAndEverySoundPlays) {
  const CheckCase& c = GetParam();
  RoomBuilder room("lv1");
  room.place("pl", 100, 100);
  if (c.wall_x != 0) room.place("wall_obj", c.wall_x, 100);
  if (c.flag_x != 0) room.place("flag_obj", c.flag_x, 102);
  if (c.spike_x != 0) room.place("spike_obj", c.spike_x, 102);
  RoomSequence rooms{room.build()};
  if (!c.last_room) rooms.push_back(RoomBuilder("lv2").build());
  TestGame game(std::move(rooms));
  game.start();
  game.frame({0.0, 0.0, false, c.restart_button});
  EXPECT_EQ(game.last_request().type, c.request);
  EXPECT_EQ(sounds_of(game.platform().audio), c.sounds);
  EXPECT_EQ(game.room().index(), c.request == Type::next ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerChecks,
    ::testing::Values(
        CheckCase{"nothing", false, 0, 0, 0, false, Type::none, {}},
        CheckCase{"restart_button", true, 0, 0, 0, false, Type::restart, {Sound::blip}},
        CheckCase{"crushed", false, 110, 0, 0, false, Type::restart, {Sound::blip}},
        CheckCase{"flush_is_not_crushed", false, 120, 0, 0, false, Type::none, {}},
        CheckCase{"flag", false, 0, 110, 0, false, Type::next, {Sound::flagsound}},
        CheckCase{"flag_touching_only", false, 0, 120, 0, false, Type::none, {}},
        CheckCase{"crushed_on_flag_goes_on",
                  false,
                  110,
                  110,
                  0,
                  false,
                  Type::next,
                  {Sound::blip, Sound::flagsound}},
        CheckCase{"button_on_flag_goes_on",
                  true,
                  0,
                  110,
                  0,
                  false,
                  Type::next,
                  {Sound::blip, Sound::flagsound}},
        CheckCase{"flag_and_hazard_restart",
                  false,
                  0,
                  90,
                  110,
                  false,
                  Type::restart,
                  {Sound::flagsound, Sound::blip}},
        CheckCase{"everything",
                  true,
                  110,
                  90,
                  110,
                  false,
                  Type::restart,
                  {Sound::blip, Sound::blip, Sound::flagsound, Sound::blip}},
        // The hazard check shrinks the player's box by 2 pixels on every side.
        CheckCase{"hazard_in_outer_margin", false, 0, 0, 118, false, Type::none, {}},
        CheckCase{"hazard_past_margin", false, 0, 0, 117, false, Type::restart, {Sound::blip}},
        CheckCase{"hazard_margin_left", false, 0, 0, 100 - 16 + 2, false, Type::none, {}},
        CheckCase{"hazard_past_margin_left",
                  false,
                  0,
                  0,
                  100 - 16 + 3,
                  false,
                  Type::restart,
                  {Sound::blip}},
        CheckCase{"flag_in_last_room", false, 0, 110, 0, true, Type::none, {}},
        CheckCase{"crushed_on_flag_in_last_room",
                  false,
                  110,
                  110,
                  0,
                  true,
                  Type::restart,
                  {Sound::blip}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Player, ChecksTestTheBoxBeforeThisFramesMove) {
  // A spike 5 pixels ahead and a flag further on: the move of one frame reaches each, and the
  // next frame's update finds it. The spike is made to stand still.
  TestGame game(
      {RoomBuilder("lv1").place("pl", 100, 100).place("spike_obj", 125, 102, {{"hz", 0}}).build(),
       RoomBuilder("lv2").build()});
  game.start();
  game.frame({1.0, 0.0});
  EXPECT_EQ(game.last_request().type, Type::none);
  EXPECT_EQ(game.find("pl")->x, 111);
  game.frame();
  EXPECT_EQ(game.last_request().type, Type::restart);
  EXPECT_EQ(game.find("pl")->x, 100);  // back at its placed position

  TestGame flag({RoomBuilder("lv1").place("pl", 100, 100).place("flag_obj", 130, 102).build(),
                 RoomBuilder("lv2").build()});
  flag.start();
  flag.frame({1.0, 0.0});
  EXPECT_EQ(flag.last_request().type, Type::none);
  flag.frame();
  EXPECT_EQ(flag.last_request().type, Type::next);
  EXPECT_EQ(flag.room().index(), 1);
}

TEST(Player, RestartKeepsTheSharedStateAndTheSounds) {
  TestGame game({RoomBuilder("lv1").place("pl", 100, 100).build()});
  game.game().shared().padnumber = 1;
  game.start();
  const DateTime T = game.game().shared().T;
  game.frame({1.0, 1.0}, 1);
  game.advance_clock(std::chrono::seconds{75});
  game.frame({0.0, 0.0, false, true}, 1);
  EXPECT_EQ(game.last_request().type, Type::restart);
  EXPECT_FALSE(game.platform().audio.stopped_all());
  EXPECT_EQ(game.game().shared().T, T);
  EXPECT_EQ(game.game().shared().padnumber, 1);
  // The new player reads the same pad and goes on showing the same running time.
  auto* player = game.find<Player>("pl");
  EXPECT_EQ(player->x, 100);
  EXPECT_EQ(player->active_gamepad, 1);
  game.frame({}, 1);
  EXPECT_EQ(player->timer().time_str, "01:15");
  // A button that stays held does not go down again: no second restart.
  game.frame({}, 1);
  EXPECT_EQ(game.last_request().type, Type::none);
}

TEST(Player, DrawsTheTimerTextThenItself) {
  TestGame game({RoomBuilder("lv1", 800, 600).place("pl", 40, 50).build()});
  game.game().shared().selected_font = Font::font1;  // the player selects no font of its own
  game.start();
  game.advance_clock(std::chrono::milliseconds{9'600});
  game.frame();
  const RecordingCanvas& canvas = game.platform().canvas;
  // One text, then one sprite, in this order: the sprite covers the text where they meet.
  ASSERT_EQ(canvas.calls().size(), 2u);
  ASSERT_EQ(canvas.calls()[0].kind, DrawCall::Kind::text);
  ASSERT_EQ(canvas.calls()[1].kind, DrawCall::Kind::sprite);
  const RecordedText& text = canvas.text_of(canvas.calls()[0]);
  EXPECT_EQ(text.text, "00:09");
  EXPECT_DOUBLE_EQ(text.x, 0.85 * 800);
  EXPECT_DOUBLE_EQ(text.y, 0.9 * 600);
  EXPECT_EQ(text.font, Font::font1);
  EXPECT_FALSE(text.colour.has_value());
  const SpriteDraw& sprite = canvas.calls()[1].sprite;
  EXPECT_EQ(sprite.x, 40);
  EXPECT_EQ(sprite.y, 50);
  EXPECT_EQ(sprite.blend, kWhite);
  EXPECT_EQ(sprite.alpha, 1.0);
}

TEST(RunTimer, TextFromElapsedTime) {
  using std::chrono::microseconds;
  const struct {
    std::int64_t micros;
    const char* text;
  } cases[] = {
      {400'000, "00:00"},
      {9'600'000, "00:09"},
      {59'700'000, "00:59"},
      {60'000'000, "01:00"},
      {605'900'000, "10:05"},
      {3'690'000'000, "61:30"},
      {6'000'000'000, "100:00"},
      {599'999'999, "09:59"},
      {0, "00:00"},
      {-5'000'000, "00:00"},  // a clock set back before T counts as no time
      {60'000'000'000'000, "1000000:00"},
  };
  const DateTime T{std::chrono::seconds{1'900'000'000}};
  for (const auto& c : cases) {
    RunTimer timer;
    timer.build(T, T + microseconds{c.micros});
    EXPECT_EQ(timer.time_str, c.text) << c.micros;
    EXPECT_EQ(timer.draw_minutes + ":" + timer.draw_seconds, timer.time_str);
    EXPECT_GE(timer.secs, 0);
    EXPECT_LE(timer.secs, 59);
  }
}

}  // namespace
}  // namespace nearsight::testing
