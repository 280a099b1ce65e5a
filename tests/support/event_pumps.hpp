#pragma once
// Counts SDL's event pumps, the times anyone looks for events (SDL_PollEvent, each round of
// SDL_WaitEvent's wait, SDL_PumpEvents), and acts in a chosen one. It is a virtual joystick of
// no axes or buttons: SDL updates every open joystick in each pump. A test that needs something
// to come later, while the code under test waits in SDL for events (a desktop restoring a window,
// a quit), has it come after that code has looked a given number of times, with no clock and no
// thread.

#include <SDL.h>

#include <functional>
#include <utility>

namespace nearsight::testing {

class EventPumps {
 public:
  // SDL must be initialised; its joystick part is started here if it is not yet.
  EventPumps() {
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.name = "event pumps";
    desc.userdata = this;
    desc.Update = &EventPumps::pumped;
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    joystick_ = index_ < 0 ? nullptr : SDL_JoystickOpen(index_);
    // Its arrival is the test's, not news for the code under test.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_JOYDEVICEADDED);
  }
  ~EventPumps() {
    if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  EventPumps(const EventPumps&) = delete;
  EventPumps& operator=(const EventPumps&) = delete;

  // False when SDL could not make the joystick (SDL_GetError says why).
  [[nodiscard]] bool ready() const { return joystick_ != nullptr; }
  // How many pumps there have been since it was made.
  [[nodiscard]] int pumps() const { return pumps_; }
  // Calls `act` once, inside the pump that comes `later` pumps from now (1: the next).
  void in(int later, std::function<void()> act) {
    due_ = pumps_ + later;
    act_ = std::move(act);
  }

 private:
  static void SDLCALL pumped(void* self) {
    auto& pumps = *static_cast<EventPumps*>(self);
    if (++pumps.pumps_ == pumps.due_ && pumps.act_) std::exchange(pumps.act_, nullptr)();
  }

  int index_ = -1;
  SDL_Joystick* joystick_ = nullptr;
  int pumps_ = 0;
  int due_ = 0;
  std::function<void()> act_;
};

}  // namespace nearsight::testing
