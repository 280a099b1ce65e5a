// The menus in the whole game's loop, on SDL's dummy video driver: key events pushed into SDL's
// queue and a virtual gamepad's buttons (SDL_JoystickAttachVirtual) going through the real
// loop, for every menu action by keyboard and by pad; taps shorter than a frame; the D-pad;
// the options kept across two starts; the volume heard on SDL's disk audio driver.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/run_game.hpp"
#include "app/run_records.hpp"
#include "flow/game.hpp"
#include "flow/player.hpp"
#include "menu/front_of_house.hpp"
#include "support/sample_peak.hpp"
#include "support/scratch_dir.hpp"
#include "support/virtual_pad.hpp"

namespace nearsight {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Showing = FrontOfHouse::Showing;

constexpr int kBoot = 0;
constexpr int kTitle = 1;
constexpr int kLv1 = 2;

// What each frame the game ran showed of the run: its room and the player's place and stick.
struct FrameSeen {
  int room = -1;
  int x = 0;
  int y = 0;
  double lh = 0;
  double ly = 0;
  std::int64_t seconds = 0;  // the run timer the player shows
};

class FramesSeen : public FrameObserver {
 public:
  void frame_drawn(const Game& game) override {
    FrameSeen seen;
    seen.room = game.room().index();
    for (const auto& inst : game.room().instances()) {
      if (inst->alive() && inst->obj() == "pl") {
        const auto& player = static_cast<const Player&>(*inst);
        seen = {seen.room, player.x,  player.y,
                player.lh, player.ly, player.timer().mins * 60 + player.timer().secs};
        break;
      }
    }
    frames.push_back(seen);
  }
  std::vector<FrameSeen> frames;
};

void push_key(SDL_Scancode code, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = code;
  event.key.keysym.sym = SDL_GetKeyFromScancode(code);
  SDL_PushEvent(&event);
}

// The whole game, its loop turned by the test as run_game turns it, at the wall clock's pace.
class Driver {
 public:
  explicit Driver(GameSetup setup = {}) {
    hooks_.observer = &seen;
    hooks_.after_present = [this](std::int64_t count) {
      presented_ = count;
      return true;
    };
    GameStart started = RunningGame::start(log, hooks_, std::move(setup));
    if (started.fault) ADD_FAILURE() << "the game did not start: " << started.fault->message;
    game_ = std::move(started.game);
  }

  // Turns the loop until `done` holds; false if the game ended or 30 s went by first.
  bool until(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + 30s;
    while (!done()) {
      if (ended_ || Clock::now() > deadline) return false;
      turn();
    }
    return true;
  }
  // Turns the loop until `count` more pictures have been presented: every event pushed before
  // has been taken, and a frame of the room (or of the menu over it) drawn after it.
  bool presents(int count = 1) {
    const std::int64_t target = presented_ + count;
    return until([&] { return presented_ >= target; });
  }
  // Until `count` more room frames have run.
  bool frames(int count) {
    const std::size_t target = seen.frames.size() + static_cast<std::size_t>(count);
    return until([&] { return seen.frames.size() >= target; });
  }
  void turn() {
    const RunningGame::Turn turn = game_->turn(Clock::now());
    if (!turn.go_on) {
      ended_ = true;
      return;
    }
    if (turn.nap.count() > 0) std::this_thread::sleep_for(turn.nap);
  }

  // A key pressed and let go between two frames.
  bool key(SDL_Scancode code) {
    push_key(code, true);
    push_key(code, false);
    return presents();
  }

  [[nodiscard]] bool ended() const { return ended_; }
  [[nodiscard]] int room() const { return game_->game().room().index(); }
  [[nodiscard]] Showing showing() const { return game_->front_of_house().showing(); }
  [[nodiscard]] const FrontOfHouse& front() const { return game_->front_of_house(); }
  [[nodiscard]] const MenuPage& page() const { return *game_->front_of_house().page(); }
  [[nodiscard]] const std::string& message() const { return page().message(); }

  std::ostringstream log;
  FramesSeen seen;

 private:
  GameRunHooks hooks_;
  std::unique_ptr<RunningGame> game_;
  std::int64_t presented_ = 0;
  bool ended_ = false;
};

// The support's virtual gamepad, which must plug in, pressed a turn of the loop at a time.
class VirtualPad : public testing::VirtualPad {
 public:
  explicit VirtualPad(Uint16 vendor = 0, Uint16 product = 0)
      : testing::VirtualPad(vendor, product) {
    EXPECT_TRUE(attached()) << SDL_GetError();
  }
  // Down in one turn of the loop, up in a later one: SDL reads a virtual pad once a turn.
  bool press(Driver& driver, SDL_GameControllerButton button) {
    hold(button, true);
    if (!driver.presents()) return false;
    hold(button, false);
    return driver.presents();
  }
};

// The game on the dummy video and audio drivers, with settings and records in a scratch
// directory of the test's own.
class MenuLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The dummy video's window never has the focus, and SDL drops a pad's input without it.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    setenv("XDG_CONFIG_HOME", (scratch_.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch_.path() / "data").c_str(), 1);
  }
  [[nodiscard]] fs::path settings_file() const {
    return scratch_.path() / "config" / "nearsight" / "settings.txt";
  }
  [[nodiscard]] fs::path records_file() const {
    return scratch_.path() / "data" / "nearsight" / "records.txt";
  }
  [[nodiscard]] std::string settings() const { return testing::contents_of(settings_file()); }

  testing::ScratchDir scratch_{"menu_loop"};
};

// How the menu is worked: by keys or by the pad's buttons and D-pad.
enum class By { keys, pad };

class Hands {
 public:
  Hands(Driver& driver, By by, VirtualPad& pad) : driver_(driver), by_(by), pad_(pad) {}
  bool open() {
    return by_ == By::keys ? driver_.key(SDL_SCANCODE_ESCAPE) : button(SDL_CONTROLLER_BUTTON_START);
  }
  bool down(int times = 1) {
    return repeat(times, SDL_SCANCODE_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  }
  bool up(int times = 1) { return repeat(times, SDL_SCANCODE_UP, SDL_CONTROLLER_BUTTON_DPAD_UP); }
  bool left(int times = 1) {
    return repeat(times, SDL_SCANCODE_LEFT, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  }
  bool right(int times = 1) {
    return repeat(times, SDL_SCANCODE_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  }
  bool choose() { return repeat(1, SDL_SCANCODE_RETURN, SDL_CONTROLLER_BUTTON_A); }
  bool back() { return repeat(1, SDL_SCANCODE_ESCAPE, SDL_CONTROLLER_BUTTON_B); }
  // Starts the run from the title: Enter, or the pad's south button.
  bool start() { return choose(); }
  bool button(SDL_GameControllerButton b) { return pad_.press(driver_, b); }
  // Holds the way right, or lets go: the arrow key, or the pad's stick.
  void walk_right(bool on) {
    if (by_ == By::keys) {
      push_key(SDL_SCANCODE_RIGHT, on);
    } else {
      pad_.stick(SDL_CONTROLLER_AXIS_LEFTX, on ? 1.0 : 0.0);
    }
  }

 private:
  bool repeat(int times, SDL_Scancode key, SDL_GameControllerButton b) {
    for (int i = 0; i < times; ++i) {
      if (!(by_ == By::keys ? driver_.key(key) : button(b))) return false;
    }
    return true;
  }
  Driver& driver_;
  By by_;
  VirtualPad& pad_;
};

// From the boot screen to lv1: the title comes, the controls card over it the first time, and a
// start press both closes the card and starts the run.
::testing::AssertionResult into_lv1(Driver& driver, Hands& hands, bool card = true) {
  if (!driver.until([&] { return driver.room() == kTitle; })) {
    return ::testing::AssertionFailure() << "no title";
  }
  if (!driver.frames(2)) return ::testing::AssertionFailure() << "the game ended";
  if ((driver.showing() == Showing::card) != card) {
    return ::testing::AssertionFailure() << (card ? "no controls card" : "a controls card again");
  }
  if (!hands.start()) return ::testing::AssertionFailure() << "the game ended";
  if (!driver.until([&] {
        return driver.room() == kLv1 && !driver.seen.frames.empty() &&
               driver.seen.frames.back().room == kLv1;
      })) {
    return ::testing::AssertionFailure() << "no lv1";
  }
  if (driver.showing() != Showing::nothing) {
    return ::testing::AssertionFailure() << "the press left the card up";
  }
  return ::testing::AssertionSuccess();
}

class EveryPauseAction : public MenuLoop, public ::testing::WithParamInterface<By> {};

// Resume, Restart room, Options and back, Controls and back, Restart run, Quit: each by keys,
// and each by the pad's D-pad and buttons.
TEST_P(EveryPauseAction, DoesWhatItSaysAndNoRoomFrameRunsWhileItIsOpen) {
  VirtualPad pad;
  Driver driver;
  Hands hands(driver, GetParam(), pad);
  ASSERT_TRUE(into_lv1(driver, hands));
  const FrameSeen entered = driver.seen.frames.back();

  // Walk right a while, then stand.
  hands.walk_right(true);
  ASSERT_TRUE(driver.frames(20));
  hands.walk_right(false);
  ASSERT_TRUE(driver.frames(2));
  const FrameSeen walked = driver.seen.frames.back();
  ASSERT_GT(walked.x, entered.x + 100);

  // Pause: no room frame runs while the menu is up, however long, and the menu says the run
  // timer goes on.
  ASSERT_TRUE(hands.open());
  ASSERT_EQ(driver.showing(), Showing::pause);
  const std::size_t frames_at_pause = driver.seen.frames.size();
  const auto paused_at = Clock::now();
  ASSERT_TRUE(driver.until([&] { return Clock::now() - paused_at > 1200ms; }));
  EXPECT_EQ(driver.seen.frames.size(), frames_at_pause) << "no room frame while paused";
  const auto& pause = dynamic_cast<const PausePage&>(driver.page());
  EXPECT_EQ(pause.rows()[PausePage::restart_room].enabled, true) << "lv1 has a player";
  EXPECT_EQ(driver.page().selected(), PausePage::resume);
  EXPECT_TRUE(pause.timer_line().starts_with("The run timer keeps counting: 00:0"))
      << pause.timer_line();

  // Resume: the room goes on from the frame it stopped in, where it stood.
  ASSERT_TRUE(hands.choose());
  EXPECT_EQ(driver.showing(), Showing::nothing);
  ASSERT_TRUE(driver.frames(1));
  EXPECT_EQ(driver.seen.frames[frames_at_pause].room, kLv1);
  EXPECT_EQ(driver.seen.frames[frames_at_pause].x, walked.x);
  EXPECT_EQ(driver.seen.frames[frames_at_pause].y, walked.y);
  EXPECT_GE(driver.seen.frames[frames_at_pause].seconds, walked.seconds + 1)
      << "the second and more of the pause counted";

  // Restart room: the room back to its layout, the player where it came in.
  ASSERT_TRUE(hands.open());
  ASSERT_TRUE(hands.down());
  ASSERT_EQ(driver.page().selected(), PausePage::restart_room);
  const std::size_t before_restart = driver.seen.frames.size();
  ASSERT_TRUE(hands.choose());
  EXPECT_EQ(driver.showing(), Showing::nothing);
  ASSERT_TRUE(driver.frames(1));
  EXPECT_EQ(driver.seen.frames[before_restart].room, kLv1);
  EXPECT_EQ(driver.seen.frames[before_restart].x, entered.x);
  EXPECT_EQ(driver.seen.frames[before_restart].y, entered.y);

  // Options and back; Controls and back; Escape (or the east button) goes back a page at a time.
  ASSERT_TRUE(hands.open());
  ASSERT_TRUE(hands.down(3));
  ASSERT_EQ(driver.page().selected(), PausePage::options);
  ASSERT_TRUE(hands.choose());
  EXPECT_EQ(driver.showing(), Showing::options);
  ASSERT_TRUE(hands.back());
  EXPECT_EQ(driver.showing(), Showing::pause);
  ASSERT_TRUE(hands.down());
  ASSERT_TRUE(hands.choose());
  EXPECT_EQ(driver.showing(), Showing::controls);
  ASSERT_TRUE(hands.back());
  EXPECT_EQ(driver.showing(), Showing::pause);
  ASSERT_TRUE(hands.back());
  EXPECT_EQ(driver.showing(), Showing::nothing);

  // Restart run: back to the boot screen, the run dropped and not kept.
  ASSERT_TRUE(hands.open());
  // Quit, Records, Practice, Controls, Options, Restart run (the top wraps to the end)
  ASSERT_TRUE(hands.up(6));
  ASSERT_EQ(driver.page().selected(), PausePage::restart_run);
  const std::size_t before_run_restart = driver.seen.frames.size();
  ASSERT_TRUE(hands.choose());
  ASSERT_TRUE(driver.frames(1));
  EXPECT_EQ(driver.seen.frames[before_run_restart].room, kBoot);

  // On the boot screen there is no player, and no restart button: Restart room is not offered.
  // Quit ends the game.
  ASSERT_TRUE(hands.open());
  ASSERT_EQ(driver.room(), kBoot);
  EXPECT_FALSE(driver.page().rows()[PausePage::restart_room].enabled);
  ASSERT_TRUE(hands.up());
  ASSERT_EQ(driver.page().selected(), PausePage::quit);
  ASSERT_TRUE(hands.choose() || driver.ended());
  EXPECT_TRUE(driver.ended());
  EXPECT_FALSE(fs::exists(records_file())) << testing::contents_of(records_file());
  EXPECT_EQ(driver.log.str(), "");
}

// The mouse in a room's pixels: where SDL's renderer puts a point of the room in the window, as
// the letterboxed room is shown now.
void push_mouse(Uint32 type, float room_x, float room_y, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 16 && window == nullptr; ++id) window = SDL_GetWindowFromID(id);
  ASSERT_NE(window, nullptr);
  int x = 0;
  int y = 0;
  SDL_RenderLogicalToWindow(SDL_GetRenderer(window), room_x, room_y, &x, &y);
  SDL_Event event{};
  event.type = type;
  if (type == SDL_MOUSEMOTION) {
    event.motion.x = x;
    event.motion.y = y;
  } else {
    event.button.button = button;
    event.button.state = SDL_PRESSED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
  }
  event.motion.windowID = SDL_GetWindowID(window);
  SDL_PushEvent(&event);
}

// Pointing at a row chooses it, a click takes it, the right button goes back.
TEST_F(MenuLoop, TheMouseChoosesWhereItPoints) {
  VirtualPad pad;
  Driver driver;
  Hands hands(driver, By::keys, pad);
  ASSERT_TRUE(into_lv1(driver, hands));
  ASSERT_TRUE(hands.open());
  ASSERT_TRUE(driver.presents(2));
  // The pause page's rows, 44 pixels apart, are centred in the room: Options is the fourth.
  const auto row_y = [&](int row) {
    const float rows = static_cast<float>(driver.page().rows().size());
    const float height = 110 + rows * 44 + 28 + 3 * 36 + 28;
    return (800 - height) / 2 + 110 + static_cast<float>(row) * 44 + 20;
  };
  push_mouse(SDL_MOUSEMOTION, 640, row_y(PausePage::options));
  ASSERT_TRUE(driver.presents());
  EXPECT_EQ(driver.page().selected(), PausePage::options);
  push_mouse(SDL_MOUSEBUTTONDOWN, 640, row_y(PausePage::options));
  ASSERT_TRUE(driver.presents());
  EXPECT_EQ(driver.showing(), Showing::options);
  push_mouse(SDL_MOUSEBUTTONDOWN, 640, 400, SDL_BUTTON_RIGHT);
  ASSERT_TRUE(driver.presents());
  EXPECT_EQ(driver.showing(), Showing::pause);
  ASSERT_TRUE(driver.presents(2));
  push_mouse(SDL_MOUSEBUTTONDOWN, 640, row_y(PausePage::resume));
  ASSERT_TRUE(driver.presents());
  EXPECT_EQ(driver.showing(), Showing::nothing);
  EXPECT_TRUE(driver.frames(2)) << "the room runs on";
}

// A run restarted from the menu is dropped: only the run played after it to the end is kept, its
// splits from its own start.
TEST_F(MenuLoop, RestartRunDropsTheRunAndOnlyTheNextIsKept) {
  VirtualPad pad;
  GameSetup setup;
  setup.levels = fs::path(NEARSIGHT_TEST_FIXTURES) / "levels" / "cycle";  // two short levels
  Driver driver(setup);
  Hands hands(driver, By::pad, pad);
  ASSERT_TRUE(into_lv1(driver, hands));
  pad.stick(SDL_CONTROLLER_AXIS_LEFTX, 1.0);
  ASSERT_TRUE(driver.until([&] { return driver.room() == kLv1 + 1; })) << "the first flag";
  pad.stick(SDL_CONTROLLER_AXIS_LEFTX, 0.0);
  ASSERT_TRUE(hands.open());
  ASSERT_TRUE(hands.down(2));
  ASSERT_EQ(driver.page().selected(), PausePage::restart_run);
  ASSERT_TRUE(hands.choose());
  ASSERT_TRUE(driver.until([&] { return driver.room() == kTitle; }));
  ASSERT_TRUE(hands.start());
  const auto started = Clock::now();
  ASSERT_TRUE(driver.until([&] { return driver.room() == kLv1; }));
  pad.stick(SDL_CONTROLLER_AXIS_LEFTX, 1.0);
  ASSERT_TRUE(driver.until([&] { return driver.room() == kLv1 + 2; })) << "the completion room";
  const auto finished = Clock::now();
  ASSERT_TRUE(driver.frames(2));
  const ParsedRecords kept = parse_records(testing::contents_of(records_file()));
  ASSERT_EQ(kept.damage, std::nullopt);
  ASSERT_EQ(kept.runs.size(), 1u) << "the run restarted is not kept";
  const RunRecord& run = kept.runs[0];
  ASSERT_EQ(run.splits.size(), 2u);
  const auto since_start =
      std::chrono::duration_cast<std::chrono::milliseconds>(finished - started);
  EXPECT_LE(run.total.ms, since_start.count() + 100) << "timed from the second start";
}

class OptionsKept : public MenuLoop, public ::testing::WithParamInterface<By> {};

// Every option changed in the menu (by keys, or by the pad), a key and a button bound and one of
// each refused, saved at once; at the next start they hold, and reset takes them back.
TEST_P(OptionsKept, AcrossTwoStartsAndResetTakesThemBack) {
  const By by = GetParam();
  {
    VirtualPad pad;
    Driver driver;
    Hands hands(driver, by, pad);
    ASSERT_TRUE(into_lv1(driver, hands));
    ASSERT_TRUE(hands.open());
    ASSERT_TRUE(hands.down(3));
    ASSERT_TRUE(hands.choose());
    ASSERT_EQ(driver.showing(), Showing::options);
    ASSERT_TRUE(hands.left(2));  // music 80
    ASSERT_TRUE(hands.down());
    ASSERT_TRUE(hands.left());  // effects 90
    ASSERT_TRUE(hands.down());
    ASSERT_TRUE(hands.choose());  // muted
    ASSERT_TRUE(hands.down());
    ASSERT_TRUE(hands.choose());  // fullscreen
    const auto& rows = driver.page().rows();
    EXPECT_EQ(rows[OptionsPage::music].cells[0], "80 %");
    EXPECT_EQ(rows[OptionsPage::effects].cells[0], "90 %");
    EXPECT_EQ(rows[OptionsPage::sound].cells[0], "muted");
    EXPECT_EQ(rows[OptionsPage::display].cells[0], "fullscreen");

    // The keys: a key another action has is refused, saying which; a free one is taken.
    ASSERT_TRUE(hands.down());
    ASSERT_TRUE(hands.choose());
    ASSERT_EQ(driver.showing(), Showing::keys);
    ASSERT_TRUE(hands.down(static_cast<int>(KeyAction::restart)));
    ASSERT_TRUE(hands.right());
    ASSERT_TRUE(hands.choose());
    EXPECT_EQ(driver.message(), "Press a key for Restart room (Escape: cancel, Delete: none)");
    ASSERT_TRUE(driver.key(SDL_SCANCODE_W));
    EXPECT_EQ(driver.message(), "W is taken by Move up; choose another key");
    ASSERT_TRUE(hands.choose());
    ASSERT_TRUE(driver.key(SDL_SCANCODE_T));
    EXPECT_EQ(driver.message(), "Restart room: R, T");
    ASSERT_TRUE(hands.back());
    ASSERT_EQ(driver.showing(), Showing::options);

    // The pad buttons: the south button is Start / continue's; Back is free.
    ASSERT_TRUE(hands.down());
    ASSERT_TRUE(hands.choose());
    ASSERT_EQ(driver.showing(), Showing::buttons);
    ASSERT_TRUE(hands.down(static_cast<int>(PadAction::pause)));
    ASSERT_TRUE(hands.choose());
    ASSERT_TRUE(pad.press(driver, SDL_CONTROLLER_BUTTON_A));
    EXPECT_EQ(driver.message(), "[O] is taken by Start / continue; choose another button");
    ASSERT_TRUE(hands.choose());
    ASSERT_TRUE(pad.press(driver, SDL_CONTROLLER_BUTTON_BACK));
    EXPECT_EQ(driver.message(), "Pause: Back");
    ASSERT_TRUE(hands.back());

    // Kept at once, each as a line of the settings file.
    const std::string kept = settings();
    for (const char* line : {"mode fullscreen\n", "music 80\n", "effects 90\n", "mute on\n",
                             "key restart R T\n", "button pause back\n", "controls-card seen\n"}) {
      EXPECT_NE(kept.find(line), std::string::npos) << line << " in\n" << kept;
    }
    ASSERT_TRUE(hands.back());
    ASSERT_TRUE(hands.down(4));  // from Options: Controls, Practice, Records, Quit
    ASSERT_TRUE(hands.choose() || driver.ended());
    ASSERT_TRUE(driver.ended());
  }
  {
    VirtualPad pad;
    Driver driver;
    Hands hands(driver, by, pad);
    const GameOptions& options = driver.front().options();
    EXPECT_EQ(options.music_volume, 80);
    EXPECT_EQ(options.effects_volume, 90);
    EXPECT_TRUE(options.mute);
    EXPECT_EQ(options.keys.of(KeyAction::restart)[1], SDL_SCANCODE_T);
    EXPECT_EQ(options.buttons.of(PadAction::pause), SDL_CONTROLLER_BUTTON_BACK);
    ASSERT_TRUE(into_lv1(driver, hands, /*card=*/false));
    const FrameSeen entered = driver.seen.frames.back();
    hands.walk_right(true);
    ASSERT_TRUE(driver.frames(10));
    hands.walk_right(false);
    ASSERT_TRUE(driver.frames(2));
    ASSERT_GT(driver.seen.frames.back().x, entered.x);
    if (by == By::keys) {
      // T restarts the room now.
      const std::size_t before = driver.seen.frames.size();
      ASSERT_TRUE(driver.key(SDL_SCANCODE_T));
      ASSERT_TRUE(driver.frames(2));
      EXPECT_EQ(driver.seen.frames[before + 1].x, entered.x);
    } else {
      // Start no longer pauses; Back does.
      ASSERT_TRUE(pad.press(driver, SDL_CONTROLLER_BUTTON_START));
      EXPECT_EQ(driver.showing(), Showing::nothing);
    }
    ASSERT_TRUE(by == By::keys ? driver.key(SDL_SCANCODE_ESCAPE)
                               : pad.press(driver, SDL_CONTROLLER_BUTTON_BACK));
    ASSERT_EQ(driver.showing(), Showing::pause);
    ASSERT_TRUE(hands.down(3));
    ASSERT_TRUE(hands.choose());
    ASSERT_TRUE(hands.down(OptionsPage::reset));
    ASSERT_TRUE(hands.choose());
    EXPECT_EQ(driver.message(), "Sound, keys and pad buttons are back to their defaults.");
    GameOptions defaults;
    defaults.controls_card_seen = true;
    EXPECT_EQ(driver.front().options(), defaults);
    const std::string kept = settings();
    EXPECT_EQ(kept.find("music"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("key "), std::string::npos) << kept;
    EXPECT_NE(kept.find("controls-card seen\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("mode fullscreen\n"), std::string::npos) << "the window keeps its mode";
  }
}

INSTANTIATE_TEST_SUITE_P(ByKeysAndByPad, OptionsKept, ::testing::Values(By::keys, By::pad),
                         [](const auto& info) {
                           return std::string(info.param == By::keys ? "Keys" : "Pad");
                         });

// Taps of 5 to 15 ms, with 50 to 90 ms between them, made by a second thread in real time while
// the loop runs: each press and release, between two frames or not, moves the avatar for a
// frame. (The sleeps time the taps themselves; the test waits for nothing by them.)
TEST_F(MenuLoop, KeyTapsShorterThanAFrameAreNotLost) {
  VirtualPad pad;
  Driver driver;
  Hands hands(driver, By::keys, pad);
  ASSERT_TRUE(into_lv1(driver, hands));
  const std::size_t first = driver.seen.frames.size();
  constexpr int kTaps = 30;
  std::atomic<bool> done = false;
  std::thread tapper([&] {
    std::mt19937 random(26);
    std::uniform_int_distribution<int> length(5, 15);
    std::uniform_int_distribution<int> between(50, 90);
    for (int tap = 0; tap < kTaps; ++tap) {
      push_key(SDL_SCANCODE_RIGHT, true);
      std::this_thread::sleep_for(std::chrono::milliseconds(length(random)));
      push_key(SDL_SCANCODE_RIGHT, false);
      std::this_thread::sleep_for(std::chrono::milliseconds(between(random)));
    }
    done = true;
  });
  const bool ran = driver.until([&] { return done.load(); });
  tapper.join();
  ASSERT_TRUE(ran);
  ASSERT_TRUE(driver.frames(3));
  int moves = 0;
  bool moving = false;
  for (std::size_t i = first; i < driver.seen.frames.size(); ++i) {
    const bool now = driver.seen.frames[i].lh > 0;
    moves += now && !moving;
    moving = now;
  }
  EXPECT_EQ(moves, kTaps) << "every tap moved the avatar";
  EXPECT_EQ(driver.seen.frames.back().x - driver.seen.frames[first - 1].x >= kTaps * 3, true);
}

// The D-pad steers as the arrow keys do, with their ease; the stick as it always has.
TEST_F(MenuLoop, TheDpadSteersAsTheArrowsDoWithTheirEase) {
  VirtualPad pad;
  Driver driver;
  Hands hands(driver, By::pad, pad);
  ASSERT_TRUE(into_lv1(driver, hands));
  pad.hold(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  ASSERT_TRUE(driver.until([&] {
    return std::count_if(driver.seen.frames.begin(), driver.seen.frames.end(),
                         [](const FrameSeen& f) { return f.lh > 0; }) >= 9;
  }));
  pad.hold(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
  ASSERT_TRUE(driver.frames(3));
  std::vector<int> steps;
  std::vector<double> values;
  for (std::size_t i = 1; i < driver.seen.frames.size(); ++i) {
    if (driver.seen.frames[i].lh <= 0) continue;
    steps.push_back(driver.seen.frames[i].x - driver.seen.frames[i - 1].x);
    values.push_back(driver.seen.frames[i].lh);
  }
  ASSERT_GE(steps.size(), 9u);
  EXPECT_EQ(std::vector<int>(steps.begin(), steps.begin() + 9),
            (std::vector<int>{3, 3, 6, 6, 9, 9, 11, 11, 11}));
  EXPECT_EQ(values.front(), 0.27);
  EXPECT_EQ(driver.seen.frames.back().lh, 0.0) << "let go, it stops";

  // The stick, the D-pad let go: its own value, as before.
  pad.stick(SDL_CONTROLLER_AXIS_LEFTX, 0.5);
  ASSERT_TRUE(driver.frames(3));
  EXPECT_NEAR(driver.seen.frames.back().lh, 0.5, 1e-4);
}

// Pressed against the wall just past the opening of the left shaft, Down takes the avatar into
// it, in the real loop.
TEST_F(MenuLoop, DownPressedJustPastAnOpeningTurnsIntoIt) {
  VirtualPad pad;
  Driver driver;
  Hands hands(driver, By::keys, pad);
  ASSERT_TRUE(into_lv1(driver, hands));
  const FrameSeen entered = driver.seen.frames.back();
  push_key(SDL_SCANCODE_RIGHT, true);
  // The shaft is 32 to 96 wide; the avatar, 24 wide, is past it once its left edge is at 73.
  ASSERT_TRUE(driver.until([&] { return driver.seen.frames.back().x >= entered.x + 10; }));
  push_key(SDL_SCANCODE_RIGHT, false);
  ASSERT_TRUE(driver.frames(2));
  const FrameSeen stopped = driver.seen.frames.back();
  ASSERT_GT(stopped.x + 24, 96) << "past the opening";
  push_key(SDL_SCANCODE_DOWN, true);
  ASSERT_TRUE(driver.frames(30));
  push_key(SDL_SCANCODE_DOWN, false);
  EXPECT_GT(driver.seen.frames.back().y, stopped.y + 64) << "down the shaft";
  EXPECT_LE(driver.seen.frames.back().x + 24, 96);
}

// The card names the buttons as the pad in hand is labelled, where SDL can tell its make.
TEST_F(MenuLoop, TheCardNamesThePadsButtonsAsThePadDoes) {
  struct Case {
    const char* what;
    Uint16 vendor;
    Uint16 product;
    const char* start;
    const char* restart;
    const char* pause;
    const char* practice;
  };
  const Case cases[] = {
      {"a pad of no known make", 0, 0, "[O]", "right shoulder", "Start", "north button"},
      {"an Xbox 360 pad", 0x045e, 0x028e, "A", "RB", "Start", "Y"},
      {"a PlayStation 4 pad", 0x054c, 0x05c4, "Cross", "R1", "Options", "Triangle"},
      {"a Switch Pro pad", 0x057e, 0x2009, "B", "R", "Plus", "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    fs::remove(settings_file(), ignored);  // the card again
    VirtualPad pad(c.vendor, c.product);
    Driver driver;
    ASSERT_TRUE(driver.until([&] { return driver.showing() == Showing::card; }));
    const auto& lines = driver.front().card().lines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2].action, "Start / continue");
    EXPECT_EQ(lines[2].keyboard, "Enter or Space");
    EXPECT_EQ(lines[2].pad, c.start);
    EXPECT_EQ(lines[3].pad, c.restart);
    EXPECT_EQ(lines[4].keyboard, "Escape or P");
    EXPECT_EQ(lines[4].pad, c.pause);
    EXPECT_EQ(lines[5].keyboard, "L on the title, Tab");
    EXPECT_EQ(lines[5].pad, std::string(c.practice) + " on the title");
  }
}

// The card comes up over the first title of the first start for ten seconds, and not again.
TEST_F(MenuLoop, TheControlsCardComesOnceForTenSeconds) {
  {
    Driver driver;
    ASSERT_TRUE(driver.until([&] { return driver.room() == kTitle; }));
    ASSERT_TRUE(driver.frames(1));
    ASSERT_EQ(driver.showing(), Showing::card);
    EXPECT_NE(settings().find("controls-card seen\n"), std::string::npos) << "kept at once";
    const std::size_t shown = driver.seen.frames.size();
    ASSERT_TRUE(driver.until([&] { return driver.showing() != Showing::card; }));
    const auto frames = static_cast<int>(driver.seen.frames.size() - shown);
    EXPECT_NEAR(frames, FrontOfHouse::kCardFrames, 5);
    EXPECT_EQ(driver.room(), kTitle) << "the title waits on under it";
  }
  Driver again;
  ASSERT_TRUE(again.until([&] { return again.room() == kTitle; }));
  ASSERT_TRUE(again.frames(30));
  EXPECT_EQ(again.showing(), Showing::nothing);
}

// What SDL's disk audio driver has written: the mix as it would have been heard, 16-bit stereo
// at the mixer's rate, growing in real time.
class DiskOutput {
 public:
  explicit DiskOutput(fs::path file) : file_(std::move(file)) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
  }
  static constexpr std::uintmax_t kSecond = 44100 * 4;
  [[nodiscard]] std::uintmax_t bytes() const {
    std::error_code error;
    const auto size = fs::file_size(file_, error);
    return error ? 0 : size & ~std::uintmax_t{3};
  }
  // The largest sample magnitude in bytes [from, to).
  [[nodiscard]] int peak(std::uintmax_t from, std::uintmax_t to) const {
    return testing::sample_peak(file_, from, to);
  }

 private:
  fs::path file_;
};

// The volumes set in the menu, heard at once on the disk driver: the effects in the blip each
// change of their volume plays (the blip's loudest sample is 6226), the music as it plays.
TEST_F(MenuLoop, TheVolumesAreHeardAtOnceAt0And50And100PercentAndMuted) {
  DiskOutput output(scratch_.path() / "heard.raw");
  fs::create_directories(settings_file().parent_path());
  std::ofstream(settings_file())
      << "nearsight-settings 1\nmusic 0\neffects 60\ncontrols-card seen\n";
  VirtualPad pad;
  Driver driver;
  Hands hands(driver, By::keys, pad);
  ASSERT_TRUE(driver.until([&] { return driver.room() == kTitle; }));
  const auto wait_for = [&](std::uintmax_t bytes) {
    return driver.until([&] { return output.bytes() >= bytes; });
  };
  // Until the last tenths of a second were silent: the boot chime is over.
  const auto quiet = [&] {
    return driver.until([&] {
      const std::uintmax_t now = output.bytes();
      return now > DiskOutput::kSecond / 3 && output.peak(now - DiskOutput::kSecond / 3, now) == 0;
    });
  };
  // The loudest sample heard in the half second after `press`, from silence.
  const auto heard_after = [&](const std::function<bool()>& press) {
    EXPECT_TRUE(quiet());
    const std::uintmax_t from = output.bytes();
    EXPECT_TRUE(press());
    EXPECT_TRUE(wait_for(from + DiskOutput::kSecond / 2));
    return output.peak(from, output.bytes());
  };
  ASSERT_TRUE(hands.open());
  ASSERT_TRUE(hands.down(3));
  ASSERT_EQ(driver.page().selected(), PausePage::options);
  ASSERT_TRUE(hands.choose());
  ASSERT_TRUE(hands.down());  // effects, at 60 %
  EXPECT_EQ(heard_after([&] { return hands.left(); }), 6226 / 2) << "50 %";
  ASSERT_TRUE(hands.right(4));
  EXPECT_EQ(heard_after([&] { return hands.right(); }), 6226) << "100 %";
  ASSERT_TRUE(hands.left(9));
  EXPECT_EQ(heard_after([&] { return hands.left(); }), 0) << "0 %";
  ASSERT_TRUE(hands.right(10));
  ASSERT_TRUE(hands.down());
  ASSERT_TRUE(hands.choose());  // muted
  ASSERT_TRUE(hands.up());
  EXPECT_EQ(heard_after([&] { return hands.right(); }), 0) << "100 %, muted";
  ASSERT_TRUE(hands.down());
  ASSERT_TRUE(hands.choose());  // sound on
  ASSERT_TRUE(hands.up(2));     // the music, at 0 %, playing on the title
  ASSERT_EQ(driver.page().selected(), OptionsPage::music);

  // The music varies as it goes: its loudest sample over each second is compared with the
  // seconds either side.
  const auto music_second = [&] {
    const std::uintmax_t from = output.bytes() + DiskOutput::kSecond / 10;
    EXPECT_TRUE(wait_for(from + DiskOutput::kSecond));
    return output.peak(from, from + DiskOutput::kSecond);
  };
  ASSERT_TRUE(hands.right(10));
  const int full = music_second();
  ASSERT_TRUE(hands.left(5));
  const int half = music_second();
  ASSERT_TRUE(hands.right(5));
  const int full_again = music_second();
  ASSERT_TRUE(hands.left(10));
  const int none = music_second();
  ASSERT_TRUE(hands.right(10));
  ASSERT_TRUE(hands.down(2));
  ASSERT_TRUE(hands.choose());  // muted
  const int muted = music_second();
  std::printf(
      "music, loudest sample of a second: 100 %% %d, 50 %% %d, 100 %% %d, 0 %% %d, muted %d\n",
      full, half, full_again, none, muted);
  EXPECT_GT(full, 1000);
  EXPECT_GT(full_again, 1000);
  const double share = half / ((full + full_again) / 2.0);
  EXPECT_GT(share, 0.35) << half << " against " << full << " and " << full_again;
  EXPECT_LT(share, 0.65) << half << " against " << full << " and " << full_again;
  EXPECT_EQ(none, 0);
  EXPECT_EQ(muted, 0);
  EXPECT_EQ(driver.log.str(), "");
}

INSTANTIATE_TEST_SUITE_P(ByKeysAndByPad, EveryPauseAction, ::testing::Values(By::keys, By::pad),
                         [](const auto& info) {
                           return std::string(info.param == By::keys ? "Keys" : "Pad");
                         });

}  // namespace
}  // namespace nearsight
