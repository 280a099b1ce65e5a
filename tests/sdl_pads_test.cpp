// The keyboard's ease, and gamepads plugged and pulled in bursts: virtual joysticks through SDL's
// GameController path, with no display.

#include "adapters/sdl/sdl_pads.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "adapters/sdl/keyboard_stick.hpp"
#include "adapters/sdl/sdl_session.hpp"
#include "flow/player.hpp"

namespace nearsight {
namespace {

const bool kHeadless = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return true;
}();

// --- the keyboard's ease

KeyboardKeys keys(const std::string& held) {
  KeyboardKeys k;
  for (const char c : held) {
    if (c == 'L') k.left = true;
    if (c == 'R') k.right = true;
    if (c == 'U') k.up = true;
    if (c == 'D') k.down = true;
    if (c == 'w') k.walk = true;
  }
  return k;
}

// One frame: the keys held in it and the last frame's stick give this frame's stick.
TEST(KeyboardEase, EachFrameFollowsFromTheKeysAndTheLastFrame) {
  const KeyboardStick rest{};
  const KeyboardStick full_right{7, 1.0, 0.0};
  struct Case {
    const char* what;
    const char* held;
    KeyboardStick last;
    KeyboardStick next;
  };
  const Case cases[] = {
      {"nothing held rests", "", rest, rest},
      {"letting go stops at once", "", full_right, rest},
      {"a key from rest starts low", "R", rest, {1, 0.27, 0.0}},
      {"second frame", "R", {1, 0.27, 0.0}, {2, 0.27, 0.0}},
      {"third frame", "R", {2, 0.27, 0.0}, {3, 0.54, 0.0}},
      {"fourth frame", "R", {3, 0.54, 0.0}, {4, 0.54, 0.0}},
      {"fifth frame", "R", {4, 0.54, 0.0}, {5, 0.81, 0.0}},
      {"sixth frame", "R", {5, 0.81, 0.0}, {6, 0.81, 0.0}},
      {"seventh frame is full", "R", {6, 0.81, 0.0}, full_right},
      {"full stays full", "R", full_right, full_right},
      {"up is negative", "U", rest, {1, 0.0, -0.27}},
      {"left is negative", "L", rest, {1, -0.27, 0.0}},
      {"opposite keys cancel", "LR", full_right, rest},
      {"opposite keys cancel on one axis only", "LRD", full_right, {7, 0.0, 1.0}},
      {"reversing starts over", "L", full_right, {1, -0.27, 0.0}},
      {"reversing one axis of a diagonal starts over", "LD", {5, -0.54, -0.54}, {1, -0.18, 0.18}},
      {"turning keeps the pace", "U", full_right, {7, 0.0, -1.0}},
      {"a diagonal from rest", "RD", rest, {1, 0.18, 0.18}},
      {"a diagonal eases too", "UL", {2, 0.0, -0.27}, {3, -0.36, -0.36}},
      {"a full diagonal", "RD", full_right, {7, 0.63, 0.63}},
      {"leaving the diagonal", "R", {7, 0.63, 0.63}, full_right},
      {"walking from rest", "Rw", rest, {1, 0.27, 0.0}},
      {"walking holds the pace", "Rw", {2, 0.27, 0.0}, {2, 0.27, 0.0}},
      {"walking slows at once", "Rw", full_right, {2, 0.27, 0.0}},
      {"walking a diagonal", "DLw", {2, -0.18, 0.18}, {2, -0.18, 0.18}},
      {"letting go of walk eases on", "R", {2, 0.27, 0.0}, {3, 0.54, 0.0}},
      {"walk alone moves nothing", "w", full_right, rest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const KeyboardStick next = ease_keyboard(keys(c.held), c.last);
    EXPECT_EQ(next.ease, c.next.ease);
    EXPECT_DOUBLE_EQ(next.lh, c.next.lh);
    EXPECT_DOUBLE_EQ(next.ly, c.next.ly);
  }
}

// What the player sees: pixels a frame for keys held from rest, through the game's own rule.
TEST(KeyboardEase, HeldKeysMoveTheseManyPixelsAFrame) {
  struct Case {
    const char* held;
    std::vector<int> x_sp;  // frame by frame from rest
    std::vector<int> y_sp;
  };
  const Case cases[] = {
      {"R", {3, 3, 6, 6, 9, 9, 11, 11, 11}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"RD", {2, 2, 4, 4, 6, 6, 7, 7, 7}, {2, 2, 4, 4, 6, 6, 7, 7, 7}},
      {"Lw", {-3, -3, -3, -3, -3, -3, -3, -3, -3}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"ULw", {-2, -2, -2, -2, -2, -2, -2, -2, -2}, {-2, -2, -2, -2, -2, -2, -2, -2, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    KeyboardStick stick;
    std::vector<int> x_sp, y_sp;
    for (std::size_t frame = 0; frame < c.x_sp.size(); ++frame) {
      stick = ease_keyboard(keys(c.held), stick);
      x_sp.push_back(stick_displacement(stick.lh, Player::kSpeed));
      y_sp.push_back(stick_displacement(stick.ly, Player::kSpeed));
    }
    EXPECT_EQ(x_sp, c.x_sp);
    EXPECT_EQ(y_sp, c.y_sp);
  }
}

// At every point of the ease, walking or not, a diagonal covers no more ground than a straight
// move, and every value is clear of a half pixel so that no rounding can tip it.
TEST(KeyboardEase, ADiagonalIsNoFasterThanAStraightMove) {
  for (const bool walking : {false, true}) {
    KeyboardStick straight, diagonal;
    for (int frame = 1; frame <= 10; ++frame) {
      SCOPED_TRACE(std::to_string(frame) + (walking ? " walking" : ""));
      straight = ease_keyboard(keys(walking ? "Rw" : "R"), straight);
      diagonal = ease_keyboard(keys(walking ? "RDw" : "RD"), diagonal);
      ASSERT_EQ(straight.ease, diagonal.ease);
      const int along = stick_displacement(straight.lh, Player::kSpeed);
      const int x = stick_displacement(diagonal.lh, Player::kSpeed);
      const int y = stick_displacement(diagonal.ly, Player::kSpeed);
      EXPECT_GT(x, 0);
      EXPECT_EQ(x, y);
      EXPECT_LE(std::hypot(x, y), along);
      for (const double value : {straight.lh, diagonal.lh}) {
        const double pixels = value * Player::kSpeed;
        EXPECT_LT(std::abs(pixels - std::round(pixels)), 0.1) << value;
      }
    }
  }
}

// --- keys and buttons as events, between two latches

SDL_Event key_event(SDL_Scancode code, bool down, bool repeat = false) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = code;
  return event;
}

// A key pressed and let go between two latches is held for the next frame, as a key still down
// then is; nothing of it is left for the frame after. A key held across latches is as before.
TEST(PadKeys, AKeyTappedBetweenTwoFramesCountsForOneFrame) {
  const SdlSession session(SDL_INIT_GAMECONTROLLER);
  SdlPads pads;
  ASSERT_EQ(pads.slot_of_keyboard(), 0);
  struct Case {
    const char* what;
    std::vector<std::vector<std::pair<SDL_Scancode, bool>>> between;  // events before each latch
    std::vector<double> lh;                                           // each latch's stick
  };
  const Case cases[] = {
      {"a tap", {{{SDL_SCANCODE_RIGHT, true}, {SDL_SCANCODE_RIGHT, false}}, {}}, {0.27, 0.0}},
      {"two taps of one key between the same two frames",
       {{{SDL_SCANCODE_D, true},
         {SDL_SCANCODE_D, false},
         {SDL_SCANCODE_D, true},
         {SDL_SCANCODE_D, false}},
        {}},
       {0.27, 0.0}},
      {"held over two frames, let go",
       {{{SDL_SCANCODE_LEFT, true}}, {}, {{SDL_SCANCODE_LEFT, false}}},
       {-0.27, -0.27, 0.0}},
      {"a tap of the other way while one is held",
       {{{SDL_SCANCODE_RIGHT, true}}, {{SDL_SCANCODE_LEFT, true}, {SDL_SCANCODE_LEFT, false}}, {}},
       {0.27, 0.0, 0.27}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> lh;
    for (const auto& events : c.between) {
      for (const auto& [code, down] : events) pads.handle(key_event(code, down));
      pads.latch();
      lh.push_back(pads.pad(0).lh);
    }
    EXPECT_EQ(lh, c.lh);
    for (const SDL_Scancode code : {SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT, SDL_SCANCODE_D}) {
      pads.handle(key_event(code, false));
    }
    pads.latch();
  }
  // A tap as the game pauses is forgotten with the other presses.
  pads.handle(key_event(SDL_SCANCODE_RIGHT, true));
  pads.handle(key_event(SDL_SCANCODE_RIGHT, false));
  pads.drop_presses();
  pads.latch();
  EXPECT_EQ(pads.pad(0).lh, 0.0);
}

// The keys are the bindings': a key bound to an action does it, the key it replaced no longer.
TEST(PadKeys, TheKeysAreTheBindings) {
  const SdlSession session(SDL_INIT_GAMECONTROLLER);
  SdlPads pads;
  KeyBindings keys = KeyBindings::defaults();
  const auto press = [&](SDL_Scancode code) {
    pads.handle(key_event(code, true));
    pads.latch();
    const PadState state = pads.pad(0);
    pads.handle(key_event(code, false));
    pads.latch();
    return state;
  };
  EXPECT_TRUE(press(SDL_SCANCODE_R).rb_pressed);
  EXPECT_TRUE(press(SDL_SCANCODE_KP_ENTER).a_pressed) << "the keypad's Enter is Enter's twin";
  keys.of(KeyAction::restart) = {SDL_SCANCODE_T, SDL_SCANCODE_UNKNOWN};
  keys.of(KeyAction::left) = {SDL_SCANCODE_J, SDL_SCANCODE_A};
  pads.set_bindings(keys, PadBindings::defaults());
  EXPECT_TRUE(press(SDL_SCANCODE_T).rb_pressed);
  EXPECT_FALSE(press(SDL_SCANCODE_R).rb_pressed);
  EXPECT_EQ(press(SDL_SCANCODE_J).lh, -0.27);
  EXPECT_EQ(press(SDL_SCANCODE_LEFT).lh, 0.0);
  EXPECT_EQ(pads.steered_by_keys(0), std::nullopt) << "at rest, no keys steer";
  pads.handle(key_event(SDL_SCANCODE_J, true));
  pads.latch();
  ASSERT_TRUE(pads.steered_by_keys(0).has_value());
  EXPECT_TRUE(pads.steered_by_keys(0)->left);
}

// The D-pad steers as the arrow keys do, with their ease, while held; the stick otherwise. A
// pad's buttons are the bindings'.
TEST(PadKeys, TheDpadSteersWithTheArrowsEase) {
  const SdlSession session(SDL_INIT_GAMECONTROLLER);
  const int index = SDL_JoystickAttachVirtual(
      SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* joystick = SDL_JoystickOpen(index);
  ASSERT_NE(joystick, nullptr);
  SdlPads pads;
  const auto frame = [&] {
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) pads.handle(event);
    pads.latch();
    return pads.pad(0);
  };
  frame();
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -16384);
  EXPECT_NEAR(frame().lh, -0.5, 1e-4) << "the stick";
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
  std::vector<int> pixels;
  for (int i = 0; i < 8; ++i) pixels.push_back(stick_displacement(frame().lh, Player::kSpeed));
  EXPECT_EQ(pixels, (std::vector<int>{3, 3, 6, 6, 9, 9, 11, 11})) << "the D-pad over the stick";
  ASSERT_TRUE(pads.steered_by_keys(0).has_value());
  EXPECT_TRUE(pads.steered_by_keys(0)->right);
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0);
  EXPECT_NEAR(frame().lh, -0.5, 1e-4) << "let go: the stick again";
  EXPECT_EQ(pads.steered_by_keys(0), std::nullopt);

  // Restart bound to the west button: it restarts, the right shoulder no longer does.
  PadBindings buttons = PadBindings::defaults();
  buttons.of(PadAction::restart) = SDL_CONTROLLER_BUTTON_X;
  pads.set_bindings(KeyBindings::defaults(), buttons);
  const auto press = [&](SDL_GameControllerButton button) {
    SDL_JoystickSetVirtualButton(joystick, button, 1);
    const PadState state = frame();
    SDL_JoystickSetVirtualButton(joystick, button, 0);
    frame();
    return state;
  };
  EXPECT_TRUE(press(SDL_CONTROLLER_BUTTON_X).rb_pressed);
  EXPECT_FALSE(press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER).rb_pressed);
  EXPECT_TRUE(press(SDL_CONTROLLER_BUTTON_A).a_pressed);
  SDL_JoystickClose(joystick);
  SDL_JoystickDetachVirtual(index);
}

// --- gamepads plugged and pulled between frames

// The virtual gamepads plugged in now, in the order they were plugged. Needs a session with
// SDL_INIT_GAMECONTROLLER; pulls its pads out when it goes.
class VirtualRack {
 public:
  VirtualRack() = default;
  VirtualRack(const VirtualRack&) = delete;
  VirtualRack& operator=(const VirtualRack&) = delete;
  ~VirtualRack() {
    while (!plugged_.empty()) unplug(plugged_.back());
    // Their events would only pile up for the next rack.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  SDL_JoystickID plug() {
    const int index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    EXPECT_GE(index, 0) << SDL_GetError();
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    plugged_.push_back(id);
    return id;
  }
  void unplug(SDL_JoystickID id) {
    if (const auto open = handles_.find(id); open != handles_.end()) {
      SDL_JoystickClose(open->second);
      handles_.erase(open);
    }
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
      if (SDL_JoystickGetDeviceInstanceID(index) == id) SDL_JoystickDetachVirtual(index);
    }
    std::erase(plugged_, id);
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
      EXPECT_NE(SDL_JoystickGetDeviceInstanceID(index), id) << "still listed";
    }
  }
  // Holds the pad's left stick to the right by `value`, through a handle of the test's own.
  void push_stick(SDL_JoystickID id, double value) {
    SDL_Joystick*& handle = handles_[id];
    if (handle == nullptr) {
      for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        if (SDL_JoystickGetDeviceInstanceID(index) == id) handle = SDL_JoystickOpen(index);
      }
    }
    ASSERT_NE(handle, nullptr) << SDL_GetError();
    SDL_JoystickSetVirtualAxis(handle, SDL_CONTROLLER_AXIS_LEFTX,
                               static_cast<Sint16>(std::lround(value * 32767)));
  }
  [[nodiscard]] const std::vector<SDL_JoystickID>& plugged() const { return plugged_; }

 private:
  std::vector<SDL_JoystickID> plugged_;
  std::map<SDL_JoystickID, SDL_Joystick*> handles_;
};

// Hands the pads the events waiting, at most `limit` of them.
void take_events(SdlPads& pads, int limit = 1 << 30) {
  SDL_Event event;
  for (int taken = 0; taken < limit && SDL_PollEvent(&event) == 1; ++taken) pads.handle(event);
}

// What the game's loop does between two frames: every event to the pads, then the latch. (The
// loop always takes every event there is: SDL hands out only those that came before the poll's
// start, and any left behind would come after the newer ones of the next poll.)
void next_frame(SdlPads& pads) {
  take_events(pads);
  pads.latch();
}

// Every pad plugged in has a slot while one is free, and no slot holds a pad pulled out.
::testing::AssertionResult slots_follow_the_rack(const SdlPads& pads, const VirtualRack& rack) {
  int slotted = 0;
  std::set<int> slots;
  for (const SDL_JoystickID id : rack.plugged()) {
    if (const auto slot = pads.slot_of_pad(id)) {
      ++slotted;
      slots.insert(*slot);
      if (!pads.slots()[static_cast<std::size_t>(*slot)].connected) {
        return ::testing::AssertionFailure()
               << "pad " << id << " in slot " << *slot << " unlatched";
      }
    }
  }
  if (const auto keyboard = pads.slot_of_keyboard()) {
    ++slotted;
    slots.insert(*keyboard);
  }
  const auto connected = std::count_if(pads.slots().begin(), pads.slots().end(),
                                       [](const PadSlot& slot) { return slot.connected; });
  if (static_cast<int>(slots.size()) != slotted) {
    return ::testing::AssertionFailure() << "two devices share a slot";
  }
  if (connected != slotted) {
    return ::testing::AssertionFailure()
           << connected << " slots connected, " << slotted << " held by devices plugged in";
  }
  const int devices = static_cast<int>(rack.plugged().size()) + (pads.slot_of_keyboard() ? 1 : 0);
  if (slotted != std::min(devices, kPadCount)) {
    return ::testing::AssertionFailure()
           << devices << " devices plugged in, " << slotted << " of them in a slot";
  }
  return ::testing::AssertionSuccess();
}

// Three pads and the keyboard, then a burst of plugs and pulls between two frames, in every order
// they can come in. Handed over all at once, as the game's loop does, every pad still plugged
// keeps its slot and the new ones take the lowest free slots in the order they were plugged, a
// sixth device waiting; handed over one by one as they come, the slots differ with the order,
// but none is lost or kept from a pad gone.
TEST(PadBurst, EveryOrderOfPlugsAndPullsBetweenTwoFramesEndsWithTheRack) {
  struct Burst {
    const char* what;
    std::vector<std::string> steps;  // "-A": pull pad A; "+N": plug a new pad N
  };
  const Burst bursts[] = {
      {"two out, two in", {"-A", "-C", "+N", "+M"}},
      {"one in and out again", {"+P", "-P", "-A", "+N"}},
      {"the lowest out and in again", {"-A", "+A2", "+N", "-B"}},
      {"more than the slots", {"+N", "+M", "-B", "+Q"}},
  };
  const SdlSession session(SDL_INIT_GAMECONTROLLER);
  for (const Burst& burst : bursts) {
    std::vector<std::size_t> order(burst.steps.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    int orders = 0;
    do {
      // A pad must be plugged before it is pulled.
      const auto at = [&](const std::string& step) {
        const auto found = std::find(burst.steps.begin(), burst.steps.end(), step);
        if (found == burst.steps.end()) return -1;
        const auto index = static_cast<std::size_t>(found - burst.steps.begin());
        return static_cast<int>(std::find(order.begin(), order.end(), index) - order.begin());
      };
      if (at("-P") >= 0 && at("+P") > at("-P")) continue;
      ++orders;
      for (const bool one_by_one : {false, true}) {
        std::string sequence;
        for (const std::size_t i : order) sequence += burst.steps[i] + " ";
        SCOPED_TRACE(std::string(burst.what) + ": " + sequence +
                     (one_by_one ? "handed over one by one" : "handed over at once"));
        VirtualRack rack;
        std::map<std::string, SDL_JoystickID> pad = {
            {"A", rack.plug()}, {"B", rack.plug()}, {"C", rack.plug()}};
        SdlPads pads;
        next_frame(pads);
        ASSERT_EQ(pads.slot_of_keyboard(), 3);
        std::map<SDL_JoystickID, int> before;
        for (const auto& [name, id] : pad) before[id] = *pads.slot_of_pad(id);
        std::vector<SDL_JoystickID> new_pads;  // in the order plugged
        for (const std::size_t i : order) {
          const std::string& step = burst.steps[i];
          const std::string name = step.substr(1);
          if (step[0] == '+') {
            pad[name] = rack.plug();
            new_pads.push_back(pad[name]);
          } else {
            rack.unplug(pad.at(name));
            std::erase(new_pads, pad.at(name));
          }
          if (one_by_one) take_events(pads);
        }
        next_frame(pads);
        EXPECT_TRUE(slots_follow_the_rack(pads, rack));
        EXPECT_EQ(pads.slot_of_keyboard(), 3);
        std::set<int> taken = {3};
        for (const auto& [id, slot] : before) {
          if (std::find(rack.plugged().begin(), rack.plugged().end(), id) == rack.plugged().end()) {
            EXPECT_EQ(pads.slot_of_pad(id), std::nullopt);
          } else {
            EXPECT_EQ(pads.slot_of_pad(id), slot) << "a pad that stays keeps its slot";
            taken.insert(slot);
          }
        }
        if (one_by_one) continue;
        for (const SDL_JoystickID id : new_pads) {
          std::optional<int> lowest;
          for (int slot = 0; slot < kPadCount && !lowest; ++slot) {
            if (!taken.contains(slot)) lowest = slot;
          }
          EXPECT_EQ(pads.slot_of_pad(id), lowest) << "pad " << id;
          if (lowest) taken.insert(*lowest);
        }
      }
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_GT(orders, 1) << burst.what;
  }
}

// Hundreds of plugs and pulls a second for three seconds of frames, a few between each two frames,
// with the events now and then taken in the middle of a burst, as the loop does when it waits for
// the next frame: at every frame no plugged pad is missing, and the steering pad keeps its slot,
// and steers from it, for as long as it stays in.
TEST(PadBurst, AStormOfPlugsAndPullsLosesNoPadAndMovesNotTheSteeringPad) {
  const SdlSession session(SDL_INIT_GAMECONTROLLER);
  VirtualRack rack;
  SDL_JoystickID steering = rack.plug();
  rack.push_stick(steering, 0.5);
  SdlPads pads;
  next_frame(pads);
  ASSERT_EQ(pads.slot_of_pad(steering), 0);
  ASSERT_EQ(pads.slot_of_keyboard(), 1);
  int steering_slot = 0;

  std::mt19937 random(20261224);
  const auto chance = [&](int in) {
    return std::uniform_int_distribution<int>(1, in)(random) == 1;
  };
  const auto pick = [&](int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(random);
  };
  constexpr int kFrames = 3 * kFrameRate;
  constexpr int kMostPads = 7;  // with the keyboard, three more than the slots
  int changes = 0;
  int frames_missing_a_pad = 0;
  int steering_moves = 0;
  int steering_replugs = 0;
  for (int frame = 1; frame <= kFrames; ++frame) {
    const int burst = pick(10);
    for (int change = 0; change < burst; ++change, ++changes) {
      const auto& plugged = rack.plugged();
      const int count = static_cast<int>(plugged.size());
      if (count > 1 && chance(60)) {
        // The steering pad pulled out and plugged in again: a new device, wherever it lands.
        rack.unplug(steering);
        steering = rack.plug();
        rack.push_stick(steering, 0.5);
        steering_slot = -1;
        ++steering_replugs;
      } else if (count < 2 || (count < kMostPads && chance(2))) {
        rack.plug();
      } else {
        std::vector<SDL_JoystickID> others;
        std::copy_if(plugged.begin(), plugged.end(), std::back_inserter(others),
                     [&](SDL_JoystickID id) { return id != steering; });
        rack.unplug(others[static_cast<std::size_t>(pick(static_cast<int>(others.size())))]);
      }
      if (chance(4)) take_events(pads);
    }
    next_frame(pads);
    if (const auto follows = slots_follow_the_rack(pads, rack); !follows) {
      ++frames_missing_a_pad;
      ADD_FAILURE() << "frame " << frame << ": " << follows.message();
    }
    EXPECT_EQ(pads.slot_of_keyboard(), 1) << "frame " << frame;
    // Plugged in again it may wait for a slot, when the others fill them; from then on it stays.
    const std::optional<int> slot = pads.slot_of_pad(steering);
    if (steering_slot < 0) {
      if (slot) steering_slot = *slot;
    } else if (slot != steering_slot) {
      ++steering_moves;
    }
    if (slot) {
      EXPECT_NEAR(pads.pad(*slot).lh, 0.5, 1e-4) << "frame " << frame;
    }
  }
  EXPECT_GT(changes, kFrames * 4) << "hundreds a second";
  EXPECT_GT(steering_replugs, 5);
  EXPECT_EQ(frames_missing_a_pad, 0) << "of " << kFrames << " frames";
  EXPECT_EQ(steering_moves, 0) << "frames with the steering pad out of its slot";
}

}  // namespace
}  // namespace nearsight
