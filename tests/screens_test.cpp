// The boot, title and completion screens: the boot screen's count and stretch, the pulse, the pad
// scan, the run's start time and its frozen result, the texts, and the sounds across the cycle.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "flow/player.hpp"
#include "platform/fonts.hpp"
#include "screens/boot.hpp"
#include "screens/completion.hpp"
#include "screens/pulse.hpp"
#include "screens/title.hpp"
#include "support/test_rooms.hpp"

namespace nearsight::testing {
namespace {

using namespace std::chrono_literals;
using Type = RoomRequest::Type;

RoomLayout boot_room(int width = 640, int height = 480) {
  // Placed away from the corner: its creation moves it there.
  return RoomBuilder("rom", width, height).place("romobj", 40, 30).build();
}
RoomLayout title_room(int width = 1280, int height = 704) {
  return RoomBuilder("title", width, height).place("startobj", 0, 0).build();
}
// A level the player leaves at once: it stands on the flag.
RoomLayout flag_level(std::string name = "lv1") {
  return RoomBuilder(std::move(name)).place("pl", 100, 100).place("flag_obj", 105, 105).build();
}
// A level nobody leaves by itself.
RoomLayout still_level(std::string name = "lv1") {
  return RoomBuilder(std::move(name)).place("pl", 100, 100).build();
}
RoomLayout end_room(int width = 1280, int height = 704) {
  return RoomBuilder("end", width, height).place("timerObj", 0, 0).build();
}

// Presses (or not) the given buttons of every pad, then runs a frame.
void frame_with_every_pad(TestGame& game, PadState state) {
  for (int pad = 0; pad < kPadCount; ++pad) game.input().set_pad(pad, state);
  game.frame_without_input();
}

// --- boot screen

TEST(BootScreen, RequestsTheTitleOnThe151stUpdateWhateverThePadsDo) {
  struct Case {
    const char* name;
    PadState pads;
  };
  const std::vector<Case> cases = {
      {"no button", {}},
      {"every pad's face button every frame", {0.0, 0.0, true, false}},
      {"every pad's shoulder button every frame", {0.0, 0.0, false, true}},
      {"both buttons and the sticks", {1.0, -1.0, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGame game({boot_room(), title_room(), end_room()});
    game.start();
    for (int update = 1; update <= BootScreen::kShownUpdates; ++update) {
      frame_with_every_pad(game, c.pads);
      ASSERT_EQ(game.last_request().type, Type::none) << "update " << update;
      ASSERT_EQ(game.room().index(), 0);
    }
    EXPECT_EQ(game.find<BootScreen>("romobj")->c, 150);
    frame_with_every_pad(game, c.pads);
    EXPECT_EQ(game.last_request().type, Type::next);
    EXPECT_EQ(game.room().layout().name, "title");
  }
}

TEST(BootScreen, ChimesOnceAndStretchesItsImageOverTheRoomOnEachAxis) {
  struct Case {
    int width;
    int height;
  };
  // None of them is 16:9, the image's shape.
  for (const Case& c : std::vector<Case>{{1280, 704}, {640, 480}, {100, 300}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    TestGame game({boot_room(c.width, c.height), title_room()});
    game.start();
    // The creation's chime is heard with the room's first frame.
    game.frame();
    const std::vector<PlayedSound> chime = {{Sound::amiga, false}};
    EXPECT_EQ(game.platform().audio.played(), chime);
    const double xscale = static_cast<double>(c.width) / kBootImageWidth;
    const double yscale = static_cast<double>(c.height) / kBootImageHeight;
    ASSERT_NE(xscale, yscale);
    for (int frame = 1; frame <= 3; ++frame) {
      game.frame();
      if (frame > 1) {
        EXPECT_TRUE(game.platform().audio.played().empty());
      }
      ASSERT_EQ(game.platform().canvas.sprite_draws().size(), 1u);
      const SpriteDraw draw = game.platform().canvas.sprite_draws()[0];
      EXPECT_EQ(draw.sprite, *game.room().services().sprite_id("romobj"));
      EXPECT_EQ(draw.x, 0);
      EXPECT_EQ(draw.y, 0);
      EXPECT_DOUBLE_EQ(draw.xscale, xscale);
      EXPECT_DOUBLE_EQ(draw.yscale, yscale);
      // The image's far corner lands on the room's.
      EXPECT_DOUBLE_EQ(kBootImageWidth * draw.xscale, c.width);
      EXPECT_DOUBLE_EQ(kBootImageHeight * draw.yscale, c.height);
      EXPECT_EQ(draw.blend, kWhite);
      EXPECT_EQ(draw.alpha, 1.0);
      EXPECT_TRUE(game.platform().canvas.texts().empty());
    }
  }
}

// --- the pulse

TEST(Pulse, BouncesBetweenRowsOneAnd255InA102UpdateCycle) {
  struct Row {
    int update;
    int step;
    int dir;
  };
  const std::vector<Row> rows = {
      {1, 6, 1},    {2, 11, 1},    {50, 251, 1},  {51, 255, 0},  // clamped at the dark end
      {52, 250, 0}, {53, 245, 0},  {101, 5, 0},   {102, 1, 1},   // clamped at the light end
      {103, 6, 1},  {152, 251, 1}, {153, 255, 0}, {154, 250, 0}, {204, 1, 1}, {205, 6, 1},
  };
  int step = 1;
  int dir = 1;
  std::vector<int> seen;
  for (int update = 1; update <= 3 * kPulseCycle; ++update) {
    advance_pulse(step, dir);
    seen.push_back(step);
    ASSERT_GE(step, 1) << "update " << update;
    ASSERT_LE(step, 255) << "update " << update;
    for (const Row& row : rows) {
      if (row.update != update) continue;
      EXPECT_EQ(step, row.step) << "update " << update;
      EXPECT_EQ(dir, row.dir) << "update " << update;
    }
  }
  for (std::size_t i = kPulseCycle; i < seen.size(); ++i) {
    ASSERT_EQ(seen[i], seen[i - kPulseCycle]) << "update " << i + 1;
  }
  const auto first_cycle = std::vector<int>(seen.begin(), seen.begin() + kPulseCycle);
  EXPECT_EQ(std::count(first_cycle.begin(), first_cycle.end(), 255), 1);
  EXPECT_EQ(std::count(first_cycle.begin(), first_cycle.end(), 1), 1);
}

// Both screens colour one text by the pulse: the title its prompt, the completion screen the run
// time. The first frame already shows row 6.
TEST(Pulse, ColoursTheTitlePromptAndTheRunTime) {
  for (const bool title : {true, false}) {
    SCOPED_TRACE(title ? "title" : "completion");
    TestGame game({title ? title_room() : end_room(), still_level()});
    game.start();
    int step = 1;
    int dir = 1;
    for (int frame = 1; frame <= 2 * kPulseCycle + 3; ++frame) {
      game.frame();
      advance_pulse(step, dir);
      const auto texts = game.platform().canvas.texts();
      ASSERT_FALSE(texts.empty());
      ASSERT_EQ(texts[0].colour, wall_ramp().row(step)) << "frame " << frame;
      if (frame == 1) {
        EXPECT_EQ(texts[0].colour, wall_ramp().row(6));
      }
    }
  }
}

// --- the pad scan, on both screens

struct ScreenCase {
  const char* name;
  RoomSequence rooms;
  int screen;            // the screen's room index
  Type request;          // what a press asks for
  std::string leads_to;  // the room it leads to
};

std::vector<ScreenCase> screen_cases() {
  return {
      {"title",
       {boot_room(), title_room(), still_level("lv1"), still_level("lv2"), end_room()},
       1,
       Type::next,
       "lv1"},
      {"completion",
       {boot_room(), title_room(), still_level("lv1"), end_room()},
       3,
       Type::named,
       "rom"},
  };
}

TEST(PadScan, TheLowestPressingPadWinsWithOneRequest) {
  struct Presses {
    std::vector<int> pads;
    int expected;
  };
  const std::vector<Presses> presses = {
      {{3, 1}, 1}, {{4}, 4}, {{2, 4}, 2}, {{0, 1, 2, 3, 4}, 0}, {{4, 3}, 3}};
  for (const ScreenCase& screen : screen_cases()) {
    for (const Presses& press : presses) {
      SCOPED_TRACE(std::string(screen.name) + ", expecting pad " + std::to_string(press.expected));
      TestGame game(screen.rooms);
      game.start(screen.screen);
      game.frame();
      game.frame();
      ASSERT_EQ(game.room().index(), screen.screen);
      game.game().shared().padnumber = -1;  // no pad's number: the press must write it
      for (const int pad : press.pads) game.input().set_pad(pad, {0.0, 0.0, true, false});
      game.frame_without_input();
      EXPECT_EQ(game.game().shared().padnumber, press.expected);
      EXPECT_EQ(game.last_request().type, screen.request);
      // One request: the game moved on by one room, not two.
      EXPECT_EQ(game.room().layout().name, screen.leads_to);
    }
  }
}

// Only pads 0 to 4 exist: an index outside them reads at rest even while every pad presses, so
// the scan can find no press there; among those pressing in one frame, the lowest wins.
TEST(PadScan, OnlyPadsZeroToFourAndTheLowestPressWins) {
  for (const ScreenCase& screen : screen_cases()) {
    SCOPED_TRACE(screen.name);
    TestGame game(screen.rooms);
    game.start(screen.screen);
    for (const int pad : {-1, 5, 6, 1000}) {
      EXPECT_FALSE(game.room().services().pad(pad).a_pressed) << pad;
    }
    game.frame();
    EXPECT_EQ(game.room().index(), screen.screen);
    for (const int pad : {4, 2, 3}) game.input().set_pad(pad, {0.0, 0.0, true, false});
    EXPECT_FALSE(game.room().services().pad(5).a_pressed);
    game.frame_without_input();
    EXPECT_EQ(game.game().shared().padnumber, 2);
    EXPECT_EQ(game.room().layout().name, screen.leads_to);
  }
}

// The press that ends the boot screen, or the last level, is not taken over by the screen that
// follows: the button must go down again there.
TEST(PadScan, AButtonHeldIntoTheScreenDoesNotCount) {
  struct Case {
    const char* name;
    RoomSequence rooms;
    int frames_before;  // frames before the one that enters the screen
  };
  const std::vector<Case> cases = {
      {"title after the boot screen", {boot_room(), title_room(), still_level()}, 150},
      {"completion after the last level", {flag_level(), end_room(), boot_room()}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGame game(c.rooms);
    game.start();
    for (int frame = 0; frame < c.frames_before; ++frame) game.frame();
    game.frame({0.0, 0.0, true, false}, 1);  // pressed in the frame that enters the screen
    ASSERT_EQ(game.room().index(), 1);
    for (int frame = 0; frame < 120; ++frame) {
      game.frame({}, 1);  // held: no new press
      ASSERT_EQ(game.last_request().type, Type::none) << "frame " << frame;
    }
    game.frame({0.0, 0.0, true, false}, 1);
    EXPECT_NE(game.last_request().type, Type::none);
  }
}

// --- title screen

TEST(TitleScreen, CreationStartsTheMusicLoopedAndTakesPadnumberBackToZero) {
  TestGame game({title_room(), still_level()});
  game.game().shared().padnumber = 4;
  game.start();
  EXPECT_EQ(game.game().shared().padnumber, 0);
  // The creation's music is heard with the room's first frame.
  game.frame();
  const std::vector<PlayedSound> music = {{Sound::music, true}};
  EXPECT_EQ(game.platform().audio.played(), music);
}

// T is the time of the title screen's latest update, the pressing one included, and stands still
// from then on: the level's player times the run from it.
TEST(TitleScreen, TFollowsTheClockUntilThePressingUpdate) {
  for (const int press_frame : {1, 2, 40}) {
    SCOPED_TRACE("press in frame " + std::to_string(press_frame));
    TestGame game({title_room(), still_level(), end_room()});
    game.start();
    for (int frame = 1; frame < press_frame; ++frame) {
      game.advance_clock(700ms);
      game.frame();
      ASSERT_EQ(game.game().shared().T, game.now()) << "frame " << frame;
    }
    game.advance_clock(700ms);
    const DateTime pressed_at = game.now();
    game.frame({0.0, 0.0, true, false}, 3);
    EXPECT_EQ(game.game().shared().T, pressed_at);
    ASSERT_EQ(game.room().layout().name, "lv1");
    EXPECT_EQ(game.find<Player>("pl")->active_gamepad, 3);
    for (int second = 13; second <= 130; second += 13) {
      game.advance_clock(13s);
      game.frame({}, 3);
      EXPECT_EQ(game.game().shared().T, pressed_at);
      const RunTimer& timer = game.find<Player>("pl")->timer();
      EXPECT_EQ(timer.mins, second / 60);
      EXPECT_EQ(timer.secs, second % 60);
    }
  }
}

TEST(TitleScreen, DrawsThePromptAndTheCreditLineAndLeavesFont0Selected) {
  struct Case {
    int width;
    int height;
  };
  for (const Case& c : std::vector<Case>{{1280, 704}, {640, 480}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    TestGame game({title_room(c.width, c.height), still_level()});
    game.start();
    game.game().shared().selected_font = Font::font1;  // as if the last screen had left it so
    game.frame();
    EXPECT_TRUE(game.platform().canvas.sprite_draws().empty());
    EXPECT_EQ(game.find("startobj")->box(), (Box{0, 0, 0, 0}));
    const auto texts = game.platform().canvas.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Press [O] to Start");
    EXPECT_DOUBLE_EQ(texts[0].x, c.width / 2.0 - 11.0 * kFont0PointSize);
    EXPECT_DOUBLE_EQ(texts[0].y, 0.8 * c.height);
    EXPECT_EQ(texts[0].font, Font::font0);
    EXPECT_EQ(texts[0].colour, wall_ramp().row(6));
    EXPECT_EQ(texts[1].text, "By Ivo Marten, Music - \"Varuruzu\" by Lise Oakley ");
    EXPECT_EQ(texts[1].text.back(), ' ');
    EXPECT_DOUBLE_EQ(texts[1].x, 200.0);
    EXPECT_DOUBLE_EQ(texts[1].y, 0.9 * c.height);
    EXPECT_EQ(texts[1].font, Font::font0);
    EXPECT_EQ(texts[1].colour, std::nullopt);
    EXPECT_EQ(game.game().shared().selected_font, Font::font0);
  }
}

// A sprite file that happens to bear a controller's name does not give it a box or a draw.
TEST(TitleScreen, TheControllersDrawNoSpriteEvenWithOneByTheirName) {
  SpriteCatalog sprites = test_sprites();
  sprites.add("startobj", 50, 50);
  sprites.add("timerObj", 50, 50);
  for (const RoomLayout& room : {title_room(), end_room()}) {
    SCOPED_TRACE(room.name);
    TestGame game({room, still_level()}, sprites);
    game.start();
    game.frame();
    EXPECT_EQ(game.room().instances().front()->box(), (Box{0, 0, 0, 0}));
    EXPECT_TRUE(game.platform().canvas.sprite_draws().empty());
  }
}

// --- completion screen

TEST(CompletionScreen, DrawsTheRunTimeBetweenItsLabelsAndLeavesFont0Selected) {
  TestGame game({still_level(), end_room()});
  game.game().shared().T = game.now() - 75s - 500ms;
  game.start(1);
  game.frame();
  EXPECT_TRUE(game.platform().canvas.sprite_draws().empty());
  const auto texts = game.platform().canvas.texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, "01:15");
  EXPECT_DOUBLE_EQ(texts[0].x, 0.4 * 1280);
  EXPECT_DOUBLE_EQ(texts[0].y, 0.5 * 704);
  EXPECT_EQ(texts[0].font, Font::font1);
  EXPECT_EQ(texts[0].colour, wall_ramp().row(6));
  EXPECT_EQ(texts[1].text, "Game Complete");
  EXPECT_DOUBLE_EQ(texts[1].x, 0.392 * 1280);
  EXPECT_DOUBLE_EQ(texts[1].y, 0.4 * 704);
  EXPECT_EQ(texts[1].font, Font::font0);
  EXPECT_EQ(texts[1].colour, std::nullopt);
  EXPECT_EQ(texts[2].text, "Press [O] to Continue");
  EXPECT_DOUBLE_EQ(texts[2].x, 0.335 * 1280);
  EXPECT_DOUBLE_EQ(texts[2].y, 0.65 * 704);
  EXPECT_EQ(texts[2].font, Font::font0);
  EXPECT_EQ(texts[2].colour, std::nullopt);
  EXPECT_EQ(game.game().shared().selected_font, Font::font0);
}

TEST(CompletionScreen, TheRunTimeStandsStillAndAPressLeavesTAlone) {
  // The screen is entered 59.7 s after the run's start.
  const DateTime T{std::chrono::seconds{1'900'000'000}};
  TestGame game({boot_room(), still_level(), end_room()}, test_sprites(), T + 59s + 700ms);
  game.game().shared().T = T;
  game.start(2);
  for (int frame = 0; frame < 5000; ++frame) {
    game.advance_clock(1s);
    game.frame();
    ASSERT_EQ(game.platform().canvas.texts()[0].text, "00:59") << "frame " << frame;
  }
  const auto& timer = game.find<CompletionScreen>("timerObj")->timer();
  EXPECT_EQ(timer.mins, 0);
  EXPECT_EQ(timer.secs, 59);
  game.frame({0.0, 0.0, true, false}, 2);
  EXPECT_EQ(game.game().shared().padnumber, 2);
  EXPECT_EQ(game.game().shared().T, T);
  EXPECT_EQ(game.room().layout().name, "rom");
}

// Every sound call in the order made, across frames.
class SoundLog final : public Audio {
 public:
  void play(Sound sound, bool loop) override {
    calls.push_back(std::string(loop ? "loop " : "play ") + std::string(sound_name(sound)));
  }
  void stop_all() override { calls.emplace_back("stop all"); }
  std::vector<std::string> calls;
};

// A game whose sound calls are logged in order.
class SoundLogGame {
 public:
  explicit SoundLogGame(RoomSequence rooms)
      : rooms_(std::move(rooms)), game_(rooms_, sprites_, {log, canvas}, DateTime{}) {}
  void frame(PadState state = {}) {
    input_.set_pad(0, state);
    game_.step(input_);
    input_.release_buttons();
  }
  Game& game() { return game_; }

 private:
  RoomSequence rooms_;
  SpriteCatalog sprites_ = test_sprites();

 public:
  SoundLog log;
  RecordingCanvas canvas;

 private:
  FrameInput input_;
  Game game_;
};

TEST(CompletionScreen, CutsOffTheSoundsOfTheLastLevelsFinalFrame) {
  SoundLogGame game({title_room(), flag_level(), end_room()});
  game.game().start();
  game.frame({0.0, 0.0, true, false});  // the run starts
  game.frame();                         // the player stands on the last level's flag
  const std::vector<std::string> calls = {"loop music", "play flagsound", "stop all"};
  EXPECT_EQ(game.log.calls, calls);
  EXPECT_EQ(game.game().room().layout().name, "end");
  EXPECT_FALSE(game.game().room().services().looping(Sound::music));
}

// The music is started by the title's creation; a restart of the title room creates it again, and
// must not start a second copy over the one that plays. After the completion screen has stopped
// every sound, the next title starts it again.
TEST(RunCycle, RestartingTheTitleKeepsOneMusicAndTheNextRunStartsItAgain) {
  // A player in the title room stands in for the demo runner: its restart button restarts it.
  SoundLogGame game(
      {boot_room(),
       RoomBuilder("title", 640, 480).place("startobj", 0, 0).place("pl", 300, 300).build(),
       flag_level(), end_room()});
  game.game().start(1);
  for (int restart = 0; restart < 3; ++restart) {
    game.frame({0.0, 0.0, false, true});
    ASSERT_EQ(game.game().room().layout().name, "title");
  }
  EXPECT_TRUE(game.game().room().services().looping(Sound::music));
  const std::vector<std::string> restarts = {"loop music", "play blip", "play blip", "play blip"};
  EXPECT_EQ(game.log.calls, restarts);

  game.frame({0.0, 0.0, true, false});  // into the level
  game.frame();                         // its flag, and the completion screen
  game.frame({0.0, 0.0, true, false});  // back to the boot screen
  ASSERT_EQ(game.game().room().layout().name, "rom");
  for (int frame = 0; frame < 151; ++frame) game.frame();
  ASSERT_EQ(game.game().room().layout().name, "title");
  const std::vector<std::string> cycle = {"loop music", "play blip",      "play blip",
                                          "play blip",  "play flagsound", "stop all",
                                          "play amiga", "loop music"};
  EXPECT_EQ(game.log.calls, cycle);
}

}  // namespace
}  // namespace nearsight::testing
