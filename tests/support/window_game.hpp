#pragma once
// The whole game in this process, in a real window, steered by a virtual gamepad
// (SDL_JoystickAttachVirtual) that goes through SDL's GameController path as a player's pad
// does: the test sets the pad's stick and buttons before each frame from a pad script. The loop
// is turned one frame at a time, each turn 1/60 s after the last on the loop's own clock, so a
// long run takes what the machine needs for its frames, not its minutes; the game's clock is the
// wall clock, as a player's is.
//
// With a real X server (the tests run it under xvfb-run), `picture()` reads the window as the
// server shows it.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_syswm.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "adapters/sdl/sdl_handles.hpp"
#include "app/run_game.hpp"
#include "flow/game.hpp"
#include "pad_script/pad_script.hpp"
#include "support/virtual_pad.hpp"

// Last: Xlib's macros would rename words in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace nearsight::testing {

// The game's own window, found by its title.
inline SDL_Window* game_window() {
  for (Uint32 id = 1; id < 64; ++id) {
    SDL_Window* window = SDL_GetWindowFromID(id);
    if (window != nullptr && std::string(SDL_GetWindowTitle(window)) == "Nearsight") return window;
  }
  return nullptr;
}

// The window's picture as the X server has it.
inline SdlPtr<SDL_Surface> window_picture() {
  SDL_Window* window = game_window();
  if (window == nullptr) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  Display* display = info.info.x11.display;
  XSync(display, False);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, info.info.x11.window, &attributes);
  XImage* image =
      XGetImage(display, info.info.x11.window, 0, 0, static_cast<unsigned>(attributes.width),
                static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return nullptr;
  SdlPtr<SDL_Surface> surface(SDL_CreateRGBSurfaceWithFormat(0, attributes.width, attributes.height,
                                                             32, SDL_PIXELFORMAT_RGB888));
  for (int y = 0; y < attributes.height; ++y) {
    auto* row =
        reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < attributes.width; ++x) {
      row[x] = static_cast<Uint32>(XGetPixel(image, x, y) & 0xFFFFFF);
    }
  }
  XDestroyImage(image);
  return surface;
}

class WindowGame {
 public:
  // Sets the virtual pad for frame `frame` (1 is the first) in `state`, which holds the last
  // frame's stick (its buttons up again).
  using Steer = std::function<void(std::int64_t frame, PadState& state)>;

  WindowGame(GameSetup setup, Steer steer) : steer_(std::move(steer)) {
    hooks_.before_frame = [this](std::int64_t frame) {
      state_.a_pressed = state_.rb_pressed = false;
      if (steer_) steer_(frame, state_);
      if (pad_) pad_->set(state_);
    };
    hooks_.observer = observer_;
    hooks_.splits = &splits_;
    // The pad comes before the game, so that it takes slot 0 and the keyboard slot 1.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0) {
      pad_ = std::make_unique<VirtualPad>();
    }
    started_ = RunningGame::start(log, hooks_, std::move(setup));
  }
  ~WindowGame() {
    started_.game.reset();
    pad_.reset();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
  }
  WindowGame(const WindowGame&) = delete;
  WindowGame& operator=(const WindowGame&) = delete;

  // Whatever watches the frames besides the game's own (set before the first turn).
  void watch(FrameObserver* observer) { hooks_observer_ = observer; }

  [[nodiscard]] RunningGame* game() { return started_.game.get(); }
  [[nodiscard]] bool pad_attached() const { return pad_ && pad_->attached(); }
  [[nodiscard]] VirtualPad& pad() { return *pad_; }

  // One turn of the loop, 1/60 s of the loop's clock after the last: usually one frame.
  bool turn() {
    now_ += std::chrono::microseconds(16'667);
    const RunningGame::Turn turn = started_.game->turn(now_);
    ended_ = !turn.go_on;
    return turn.go_on;
  }
  // Turns until `done`, or `most` turns; whether `done` came.
  bool until(const std::function<bool()>& done, int most) {
    for (int i = 0; i < most; ++i) {
      if (done()) return true;
      if (!turn()) return false;
    }
    return done();
  }

  std::ostringstream log;
  std::ostringstream splits_;

 private:
  // Passes the frames to the test's watcher, when it has one.
  class Forward : public FrameObserver {
   public:
    explicit Forward(FrameObserver*& to) : to_(to) {}
    void frame_drawn(const Game& game) override {
      if (to_ != nullptr) to_->frame_drawn(game);
    }

   private:
    FrameObserver*& to_;
  };

  Steer steer_;
  PadState state_;
  std::unique_ptr<VirtualPad> pad_;
  FrameObserver* hooks_observer_ = nullptr;
  std::unique_ptr<Forward> forward_ = std::make_unique<Forward>(hooks_observer_);
  FrameObserver* observer_ = forward_.get();
  GameRunHooks hooks_;
  GameStart started_;
  RunningGame::Clock::time_point now_ = RunningGame::Clock::now();
  bool ended_ = false;
};

// A pad script's lines as a steer: each frame's lines set the stick and press the buttons.
inline WindowGame::Steer steer_by(std::vector<InputLine> lines, int pad = 0) {
  auto player = std::make_shared<InputPlayer>(std::move(lines));
  auto input = std::make_shared<FrameInput>();
  return [player, input, pad](std::int64_t frame, PadState& state) {
    input->release_buttons();
    player->apply(frame, *input);
    const PadSlot& slot = input->pads[static_cast<std::size_t>(pad)];
    if (slot.connected) state = slot.state;
  };
}

inline bool save_png(SDL_Surface* surface, const std::filesystem::path& file) {
  return surface != nullptr && IMG_SavePNG(surface, file.c_str()) == 0;
}

}  // namespace nearsight::testing
