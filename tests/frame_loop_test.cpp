// The game's loop turn by turn: window events as SDL delivers them (pushed into its real queue on
// the dummy video driver), real time as a clock the test moves by hand.

#include "app/frame_loop.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "adapters/sdl/sdl_session.hpp"
#include "support/event_pumps.hpp"

namespace nearsight {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;
using Do = FrameLoop::Turn::Do;

constexpr nanoseconds kFrame(16'666'667);

class LoopEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    session_ = std::make_unique<SdlSession>(SDL_INIT_VIDEO);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override { session_.reset(); }

  static void push_window_event(SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = static_cast<Uint8>(id);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }
  // One turn's events, as the game takes them; returns the window events among them.
  static std::vector<Uint8> take(FrameLoop& loop) {
    std::vector<Uint8> seen;
    EXPECT_TRUE(loop.take_events([&](const SDL_Event& event) {
      if (event.type == SDL_WINDOWEVENT) seen.push_back(event.window.event);
      return true;
    }));
    return seen;
  }
  // The frames the loop runs over `span` of real time from `now`, a turn every `every`.
  static int frames_over(FrameLoop& loop, FrameLoop::Clock::time_point& now, nanoseconds span,
                         nanoseconds every) {
    int frames = 0;
    for (const auto end = now + span; now < end;) {
      now += every;
      const FrameLoop::Turn turn = loop.next(now);
      EXPECT_NE(turn.what, Do::wait_for_events);
      EXPECT_FALSE(turn.resumed);
      frames += turn.frames;
    }
    return frames;
  }

 private:
  std::unique_ptr<SdlSession> session_;
};

TEST_F(LoopEvents, TheFirstFrameIsDueAtOnceAndTheRestOneASixtiethOfASecondApart) {
  FrameLoop loop;
  auto now = FrameLoop::Clock::time_point{} + seconds(100);
  const FrameLoop::Turn first = loop.next(now);
  EXPECT_EQ(first.what, Do::run);
  EXPECT_EQ(first.frames, 1);
  EXPECT_FALSE(first.resumed) << "the first frame follows no pause";
  // Early for the next frame: a sleep of what is left of it, rounded up, never a spin.
  now += milliseconds(5);
  const FrameLoop::Turn early = loop.next(now);
  EXPECT_EQ(early.what, Do::sleep);
  EXPECT_EQ(early.nap, milliseconds(12));
  EXPECT_EQ(frames_over(loop, now, milliseconds(495), milliseconds(5)), 30);
}

// After a stall (a window dragged, a slow disk) the loop catches up four frames at most, in one
// turn, and drops the rest of the backlog rather than paying it later: the second after runs
// its 60 frames and no more. A stall of up to four frames is caught up whole.
TEST_F(LoopEvents, AfterAStallAtMostFourFramesAreCaughtUpAndTheRestDropped) {
  struct Case {
    nanoseconds stall;
    int caught_up;
  };
  for (const Case c : {Case{kFrame * 2, 2}, Case{kFrame * 4, 4}, Case{kFrame * 5, 4},
                       Case{kFrame * 9, 4}, Case{seconds(2), 4}, Case{seconds(60), 4}}) {
    SCOPED_TRACE(c.stall.count());
    FrameLoop loop;
    auto now = FrameLoop::Clock::time_point{} + seconds(100);
    ASSERT_EQ(loop.next(now).frames, 1);
    ASSERT_EQ(frames_over(loop, now, seconds(1), milliseconds(4)), 60);
    now += c.stall;
    const FrameLoop::Turn turn = loop.next(now);
    EXPECT_EQ(turn.what, Do::run);
    EXPECT_EQ(turn.frames, c.caught_up);
    EXPECT_EQ(frames_over(loop, now, seconds(1), milliseconds(4)), 60);
  }
}

// Minimised or hidden, the game runs no frames however long it is away, and the loop only waits
// for events; shown again, it goes on at once with one frame, and from then on at real time,
// with nothing of the time away caught up. Whatever else comes meanwhile (a pad plugged in)
// does not wake the game.
TEST_F(LoopEvents, AwayTheGamePausesAndShownAgainItGoesOnWithoutCatchingUp) {
  struct Case {
    const char* what;
    SDL_WindowEventID away, back;
  };
  for (const Case c :
       {Case{"minimised, restored", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
        Case{"minimised, maximised", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_MAXIMIZED},
        Case{"hidden, shown", SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN},
        Case{"minimised, exposed", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_EXPOSED}}) {
    SCOPED_TRACE(c.what);
    FrameLoop loop;
    auto now = FrameLoop::Clock::time_point{} + seconds(100);
    ASSERT_EQ(loop.next(now).frames, 1);
    ASSERT_EQ(frames_over(loop, now, seconds(1), milliseconds(4)), 60);

    // Half a frame owed when it goes: that is dropped with the rest.
    now += kFrame / 2;
    push_window_event(c.away);
    EXPECT_EQ(take(loop), std::vector<Uint8>{static_cast<Uint8>(c.away)});
    EXPECT_TRUE(loop.paused());
    for (const auto later : {milliseconds(1), milliseconds(500), milliseconds(60'000)}) {
      const FrameLoop::Turn turn = loop.next(now + later);
      EXPECT_EQ(turn.what, Do::wait_for_events);
      EXPECT_EQ(turn.frames, 0);
    }
    SDL_Event plugged{};
    plugged.type = SDL_CONTROLLERDEVICEADDED;
    ASSERT_EQ(SDL_PushEvent(&plugged), 1);
    EXPECT_TRUE(take(loop).empty());
    EXPECT_EQ(loop.next(now + seconds(90)).what, Do::wait_for_events);

    now += seconds(120);
    push_window_event(c.back);
    take(loop);
    EXPECT_FALSE(loop.paused());
    const FrameLoop::Turn back = loop.next(now);
    EXPECT_EQ(back.what, Do::run);
    EXPECT_EQ(back.frames, 1) << "two minutes away are not caught up";
    EXPECT_TRUE(back.resumed);
    EXPECT_EQ(loop.next(now + kFrame / 2).frames, 0);
    now += kFrame / 2;
    EXPECT_EQ(frames_over(loop, now, seconds(2), milliseconds(3)), 120);
  }
}

// While the game is paused, taking events sleeps in SDL until one comes, rather than returning
// empty-handed at once for the loop to turn again; a quit that comes then ends the wait and the
// run. The quit comes in SDL's third look for events: a take that did not wait would have
// looked once, found nothing and gone on.
TEST_F(LoopEvents, PausedTakingEventsWaitsForOne) {
  FrameLoop loop;
  push_window_event(SDL_WINDOWEVENT_MINIMIZED);
  take(loop);
  ASSERT_TRUE(loop.paused());
  testing::EventPumps pumps;
  ASSERT_TRUE(pumps.ready()) << SDL_GetError();
  pumps.in(3, [] {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  int events = 0;
  const bool go_on = loop.take_events([&](const SDL_Event& event) {
    ++events;
    return event.type != SDL_QUIT;
  });
  EXPECT_FALSE(go_on);
  EXPECT_EQ(events, 1);
  EXPECT_GE(pumps.pumps(), 3);
}

}  // namespace
}  // namespace nearsight
