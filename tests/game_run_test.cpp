// The game's whole start and loop, in this process on SDL's dummy video and audio drivers, ended
// by its hook after a few presented frames.

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

#include "app/run_game.hpp"

namespace nearsight {
namespace {

class GameRun : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
};

TEST_F(GameRun, StartsFromTheGamesOwnAssetsAndEndsWhenTheHookSaysSo) {
  std::ostringstream log;
  std::vector<std::int64_t> presented;
  const int status = run_game(log, {[&](std::int64_t count) {
                                presented.push_back(count);
                                return count < 3;
                              }});
  EXPECT_EQ(status, 0) << log.str();
  EXPECT_EQ(presented, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(log.str(), "");
}

// Minimised after its first frame, the game presents nothing more until the window is restored,
// and then goes on.
TEST_F(GameRun, MinimisedItPresentsNothingUntilRestored) {
  std::ostringstream log;
  std::atomic<bool> restored = false;
  std::thread desktop;
  std::vector<bool> restored_at_present;
  const auto window_event = [](SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = static_cast<Uint8>(id);
    SDL_PushEvent(&event);
  };
  const int status = run_game(log, {[&](std::int64_t count) {
                                restored_at_present.push_back(restored);
                                if (count == 1) {
                                  window_event(SDL_WINDOWEVENT_MINIMIZED);
                                  desktop = std::thread([&] {
                                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                    restored = true;
                                    window_event(SDL_WINDOWEVENT_RESTORED);
                                  });
                                }
                                return count < 3;
                              }});
  if (desktop.joinable()) desktop.join();
  EXPECT_EQ(status, 0) << log.str();
  EXPECT_EQ(restored_at_present, (std::vector<bool>{false, true, true}));
}

}  // namespace
}  // namespace nearsight
