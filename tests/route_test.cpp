// The route tool: waypoints and waits worked out on the core into stick samples that replay to
// the flag, the least wait that times a dash past a patroller, and the faults it reports.

#include "route/route.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "flow/player.hpp"
#include "sim/input_script.hpp"
#include "support/test_rooms.hpp"

namespace nearsight::testing {
namespace {

using route::RouteError;
using route::RouteStep;
using route::StickSample;

std::vector<RouteStep> parse(const std::string& text) {
  std::istringstream in(text);
  return route::parse_route(in, "test.route");
}

TEST(Route, EverySampleIsTheLeastThatMovesItsPixels) {
  for (int pixels = -11; pixels <= 11; ++pixels) {
    SCOPED_TRACE(pixels);
    const int sample = route::sample_for(pixels);
    EXPECT_EQ(stick_displacement(sample / 100.0, Player::kSpeed), pixels);
    if (pixels == 0) continue;
    if (pixels == 11 || pixels == -11) {
      EXPECT_EQ(sample, pixels > 0 ? 100 : -100);
    } else {
      const int less = sample > 0 ? sample - 1 : sample + 1;
      EXPECT_NE(stick_displacement(less / 100.0, Player::kSpeed), pixels);
    }
  }
  EXPECT_EQ(route::sample_for(1), 11);  // just outside the dead zone
}

TEST(Route, StepsAndTheirFaults) {
  const auto steps = parse(
      "# a comment\nto 10 20\ncell 2 3  # the middle of a cell\n\ngo 4 5\n"
      "wait 7\nsafe\nsafe 30\n");
  ASSERT_EQ(steps.size(), 6u);
  EXPECT_EQ(steps[0].kind, RouteStep::Kind::to);
  EXPECT_EQ(steps[0].x, 10);
  EXPECT_EQ(steps[0].y, 20);
  EXPECT_EQ(steps[1].x, 2 * 32 + 4);  // the level tool centres a 24 px player in its cell
  EXPECT_EQ(steps[1].y, 3 * 32 + 4);
  EXPECT_EQ(steps[1].line, 3);
  EXPECT_EQ(steps[2].kind, RouteStep::Kind::go);
  EXPECT_EQ(steps[2].x, 4);
  EXPECT_EQ(steps[3].frames, 7);
  EXPECT_EQ(steps[4].frames, 240);
  EXPECT_EQ(steps[5].frames, 30);

  const struct {
    const char* text;
    const char* message;
  } faults[] = {
      {"to 1\n", "test.route: line 1: expected \"to X Y\""},
      {"\nwalk 1 2\n", "test.route: line 2: unknown step \"walk\""},
      {"wait -1\n", "test.route: line 1: a wait cannot be negative"},
      {"cell 1 x\n", "test.route: line 1: \"x\" is not a whole number"},
      {"safe 1 2\n", "test.route: line 1: expected \"safe [LONGEST_WAIT]\""},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.text);
    try {
      parse(fault.text);
      ADD_FAILURE() << "no error";
    } catch (const RouteError& error) {
      EXPECT_NE(std::string(error.what()).find(fault.message), std::string::npos) << error.what();
    }
  }
}

// A corridor three cells high, from the player on the left to the flag on the right, crossed in
// its middle by a spike patrolling up and down.
RoomSequence corridor(bool with_spike, bool bend = false) {
  RoomBuilder room("corridor", 384, 160);
  for (int c = 0; c < 12; ++c) room.place("wall_obj", c * 32, 0).place("wall_obj", c * 32, 128);
  for (int r = 1; r < 4; ++r) room.place("wall_obj", 0, r * 32).place("wall_obj", 352, r * 32);
  if (bend) {
    // A wall across the corridor but for its lowest cell.
    room.place("wall_obj", 160, 32).place("wall_obj", 160, 64);
  }
  room.place("pl", 36, 38).place("flag_obj", 328, 40);
  if (with_spike) {
    room.place("spike_obj", 264, 112, {{"vz", 1}, {"hz", 0}});
  }
  // Not the last room: a flag there would lead nowhere.
  return {room.build(), RoomBuilder("after").build()};
}

// Plays samples from the room's entry: the frame of the first request and what it was.
std::pair<std::size_t, RoomRequest::Type> replay(const RoomSequence& rooms,
                                                 const std::vector<StickSample>& samples) {
  TestGame game(rooms);
  game.start();
  for (std::size_t i = 0; i < samples.size(); ++i) {
    game.frame({.lh = samples[i].lh / 100.0, .ly = samples[i].ly / 100.0});
    if (game.last_request().type != RoomRequest::Type::none) {
      return {i + 1, game.last_request().type};
    }
  }
  return {0, RoomRequest::Type::none};
}

std::size_t still_frames_at_start(const std::vector<StickSample>& samples) {
  std::size_t still = 0;
  while (still < samples.size() && samples[still] == StickSample{}) ++still;
  return still;
}

TEST(Route, ASafeBlockWaitsTheLeastThatGetsPastAPatroller) {
  const RoomSequence rooms = corridor(/*with_spike=*/true);
  const SpriteCatalog sprites = test_sprites();
  // Straight at it, the dash meets the spike, and the error says where: by the spike, not back
  // at the entry where the restart puts the player.
  try {
    route::follow_route(rooms, sprites, 0, parse("to 328 38\n"), "dash");
    ADD_FAILURE() << "the dash passes";
  } catch (const RouteError& error) {
    const std::string what = error.what();
    const std::string at = "with the player at (";
    ASSERT_NE(what.find("dash: line 1: the room restarts in frame"), std::string::npos) << what;
    ASSERT_NE(what.find(at), std::string::npos) << what;
    const int x = std::stoi(what.substr(what.find(at) + at.size()));
    EXPECT_GT(x, 264 - kPlayerSize - 11) << what;  // within a stride of the spike
    EXPECT_LT(x, 264 + kSpikeSize) << what;
  }

  const route::Solution solution =
      route::follow_route(rooms, sprites, 0, parse("safe 100\nto 328 38\n"), "timed");
  const std::size_t wait = still_frames_at_start(solution.samples);
  ASSERT_GT(wait, 0u);
  const auto [frame, request] = replay(rooms, solution.samples);
  EXPECT_EQ(request, RoomRequest::Type::next);
  EXPECT_EQ(frame, solution.samples.size());  // the last sample reaches the flag

  // One frame less of waiting, and the spike is there.
  std::vector<StickSample> early(solution.samples.begin() + 1, solution.samples.end());
  EXPECT_EQ(replay(rooms, early).second, RoomRequest::Type::restart);

  // The pad script replays the same samples.
  std::istringstream script(route::input_script(solution, "timed"));
  const auto lines = sim::parse_input_script(script, "timed");
  std::vector<StickSample> played;
  std::size_t next = 0;
  StickSample held;
  for (std::size_t f = 1; f <= solution.samples.size(); ++f) {
    for (; next < lines.size() && lines[next].frame == static_cast<std::int64_t>(f); ++next) {
      held = {static_cast<int>(std::lround(lines[next].lh * 100)),
              static_cast<int>(std::lround(lines[next].ly * 100))};
    }
    played.push_back(held);
  }
  EXPECT_EQ(played, solution.samples);
}

TEST(Route, GoFindsTheWayAroundWalls) {
  const RoomSequence rooms = corridor(/*with_spike=*/false, /*bend=*/true);
  const route::Solution solution =
      route::follow_route(rooms, test_sprites(), 0, parse("go 10 1\n"), "around");
  const auto [frame, request] = replay(rooms, solution.samples);
  EXPECT_EQ(request, RoomRequest::Type::next);
  EXPECT_EQ(frame, solution.samples.size());
  // The wall is passed below: the way goes down to the third row and back up.
  bool low = false;
  TestGame game(rooms);
  game.start();
  for (const StickSample& sample : solution.samples) {
    game.frame({.lh = sample.lh / 100.0, .ly = sample.ly / 100.0});
    if (const Instance* player = game.room().first(kPlayer)) low |= player->y >= 96;
  }
  EXPECT_TRUE(low);
}

TEST(Route, FaultsNameTheLineAndWhatHappened) {
  const RoomSequence rooms = corridor(/*with_spike=*/false, /*bend=*/true);
  const SpriteCatalog sprites = test_sprites();
  // Each fault keeps its furthest try, which replays to where the message says it ended.
  const struct {
    const char* route;
    const char* message;
    std::size_t frames;
    Point end;
  } faults[] = {
      {"to 100 38\nto 328 38\n", "line 2: stuck at (140, 38) in frame 30", 30, {140, 38}},
      {"to 100 38\n",
       "line 1: the route ends at (100, 38) in frame 7 without reaching a flag",
       7,
       {100, 38}},
      {"to 100 38\ngo 5 2\n", "line 2: no way free of solids", 6, {100, 38}},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.route);
    try {
      route::follow_route(rooms, sprites, 0, parse(fault.route), "test.route");
      ADD_FAILURE() << "no error";
    } catch (const RouteError& error) {
      EXPECT_NE(std::string(error.what()).find(fault.message), std::string::npos) << error.what();
      ASSERT_EQ(error.furthest().samples.size(), fault.frames);
      TestGame game(rooms);
      game.start();
      for (const StickSample& sample : error.furthest().samples) {
        game.frame({.lh = sample.lh / 100.0, .ly = sample.ly / 100.0});
      }
      const Instance* player = game.room().first(kPlayer);
      ASSERT_NE(player, nullptr);
      EXPECT_EQ((Point{player->x, player->y}), fault.end);
    }
  }
}

}  // namespace
}  // namespace nearsight::testing
