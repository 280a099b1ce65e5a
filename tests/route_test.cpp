// The route language, and the route tool: its steps read from good and bad lines, what a frame
// of a walk moves, and routes worked out on the core into stick samples that replay to the flag,
// the least wait that times a dash past a patroller, and the faults it reports.

#include "route/route.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string_view>

#include "flow/player.hpp"
#include "pad_script/pad_script.hpp"
#include "support/test_rooms.hpp"
#include "text/number.hpp"

namespace nearsight::testing {
namespace {

using route::FollowError;
using route::RouteError;
using route::RouteStep;
using route::StickSample;
using Kind = RouteStep::Kind;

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

TEST(RouteScript, GoodLinesAndTheStepsTheyGive) {
  const struct {
    const char* line;
    Kind kind;
    int x, y, speed, frames;
  } cases[] = {
      {"to 10 20", Kind::to, 10, 20, 11, 0},
      {"to -100000 100000", Kind::to, -100000, 100000, 11, 0},
      {"  to\t1   2 \r", Kind::to, 1, 2, 11, 0},
      {"to 1 2# a comment straight after", Kind::to, 1, 2, 11, 0},
      {"steer 872 420 5", Kind::steer, 872, 420, 5, 0},
      {"steer 872 420 1", Kind::steer, 872, 420, 1, 0},
      {"steer 872 420", Kind::steer, 872, 420, 11, 0},
      // The level tool centres a 24 px player in its 32 px cell.
      {"cell 2 3  # the middle of a cell", Kind::to, 2 * 32 + 4, 3 * 32 + 4, 11, 0},
      {"cell 0 3125", Kind::to, 4, 3125 * 32 + 4, 11, 0},
      {"go 4 5", Kind::go, 4, 5, 11, 0},
      {"wait 7", Kind::wait, 0, 0, 11, 7},
      {"wait 0", Kind::wait, 0, 0, 11, 0},
      {"wait 100000", Kind::wait, 0, 0, 11, 100000},
      {"safe", Kind::safe, 0, 0, 11, 240},
      {"safe 30", Kind::safe, 0, 0, 11, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Blank and comment lines count: the step is on line 3.
    const auto steps = parse(std::string("# a route\n\n") + c.line + "\n# the end\n");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].kind, c.kind);
    EXPECT_EQ(steps[0].x, c.x);
    EXPECT_EQ(steps[0].y, c.y);
    EXPECT_EQ(steps[0].speed, c.speed);
    EXPECT_EQ(steps[0].frames, c.frames);
    EXPECT_EQ(steps[0].line, 3);
  }
  EXPECT_TRUE(parse("# nothing but comments\n\n   \n").empty());
}

TEST(RouteScript, BadLinesAndTheirErrors) {
  const struct {
    const char* text;
    const char* message;
  } faults[] = {
      {"to 1\n", "test.route: line 1: expected \"to X Y\""},
      // The demo's old waypoints with a speed are steered now: a speed on `to` is an error.
      {"to 1 2 3\n", "test.route: line 1: expected \"to X Y\""},
      {"steer 1\n", "test.route: line 1: expected \"steer X Y [SPEED]\""},
      {"steer 1 2 3 4\n", "test.route: line 1: expected \"steer X Y [SPEED]\""},
      {"cell 1\n", "test.route: line 1: expected \"cell COLUMN ROW\""},
      {"go 1 2 3\n", "test.route: line 1: expected \"go COLUMN ROW\""},
      {"wait\n", "test.route: line 1: expected \"wait FRAMES\""},
      {"safe 1 2\n", "test.route: line 1: expected \"safe [LONGEST_WAIT]\""},
      {"\nwalk 1 2\n",
       "test.route: line 2: unknown step \"walk\" (to, steer, cell, go, wait, safe)"},
      {"To 1 2\n", "test.route: line 1: unknown step \"To\" (to, steer, cell, go, wait, safe)"},
      {"to 1 2\n\n# fine so far\nwait -1\n",
       "test.route: line 4: wait FRAMES: expected a whole number from 0 to 100000, not \"-1\""},
      {"wait 100001\n",
       "test.route: line 1: wait FRAMES: expected a whole number from 0 to 100000, not "
       "\"100001\""},
      {"cell 1 x\n",
       "test.route: line 1: cell ROW: expected a whole number from 0 to 3125, not \"x\""},
      {"cell 3126 0\n",
       "test.route: line 1: cell COLUMN: expected a whole number from 0 to 3125, not \"3126\""},
      {"go -1 0\n",
       "test.route: line 1: go COLUMN: expected a whole number from 0 to 3125, not \"-1\""},
      {"to 1.5 2\n",
       "test.route: line 1: to X: expected a whole number from -100000 to 100000, not \"1.5\""},
      {"to +1 2\n",
       "test.route: line 1: to X: expected a whole number from -100000 to 100000, not \"+1\""},
      {"to 0x10 2\n",
       "test.route: line 1: to X: expected a whole number from -100000 to 100000, not \"0x10\""},
      {"to 1 2px\n",
       "test.route: line 1: to Y: expected a whole number from -100000 to 100000, not \"2px\""},
      {"to 1 100001\n",
       "test.route: line 1: to Y: expected a whole number from -100000 to 100000, not "
       "\"100001\""},
      {"to 99999999999999999999 0\n",
       "test.route: line 1: to X: expected a whole number from -100000 to 100000, not "
       "\"99999999999999999999\""},
      {"steer 1 2 0\n",
       "test.route: line 1: steer SPEED: expected a whole number from 1 to 11, not \"0\""},
      {"steer 1 2 12\n",
       "test.route: line 1: steer SPEED: expected a whole number from 1 to 11, not \"12\""},
      {"steer 1 2 fast\n",
       "test.route: line 1: steer SPEED: expected a whole number from 1 to 11, not \"fast\""},
      {"safe soon\n",
       "test.route: line 1: safe LONGEST_WAIT: expected a whole number from 0 to 100000, not "
       "\"soon\""},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.text);
    try {
      parse(fault.text);
      ADD_FAILURE() << "no error";
    } catch (const RouteError& error) {
      EXPECT_EQ(std::string(error.what()), fault.message);
    }
  }
  try {
    route::read_route("no/such.route");
    ADD_FAILURE() << "no error";
  } catch (const RouteError& error) {
    EXPECT_EQ(std::string(error.what()), "no/such.route: cannot be read");
  }
}

TEST(RouteScript, AFrameOfAWalkMovesAsTheStepSays) {
  const auto to = [](int x, int y) { return RouteStep{.kind = Kind::to, .x = x, .y = y}; };
  const auto steer = [](int x, int y, int speed) {
    return RouteStep{.kind = Kind::steer, .x = x, .y = y, .speed = speed};
  };
  const struct {
    const char* what;
    RouteStep step;
    route::Point here, last, move;
  } cases[] = {
      {"to: each axis its full stride", to(100, -50), {0, 0}, {0, 0}, {11, -11}},
      {"to: one axis near", to(30, -5), {0, 0}, {11, 0}, {11, -5}},
      {"to: arriving", to(3, 4), {0, 0}, {0, 0}, {3, 4}},
      {"to: from where it stands", to(100, 100), {95, 120}, {0, 0}, {5, -11}},
      {"steer: from a standstill", steer(100, 0, 11), {0, 0}, {0, 0}, {3, 0}},
      {"steer: speeding up", steer(100, 0, 11), {0, 0}, {3, 0}, {6, 0}},
      {"steer: at full speed", steer(100, 0, 11), {0, 0}, {11, 0}, {11, 0}},
      {"steer: at its own speed", steer(100, 0, 5), {0, 0}, {11, 0}, {5, 0}},
      {"steer: the other axis in proportion", steer(100, 50, 11), {0, 0}, {9, 0}, {11, 6}},
      {"steer: a turn starts slow", steer(-100, 0, 11), {0, 0}, {11, 0}, {-3, 0}},
      {"steer: up leads", steer(10, -40, 11), {0, 0}, {0, -6}, {2, -9}},
      {"steer: arriving exactly", steer(2, 1, 11), {0, 0}, {11, 0}, {2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const route::Point move = route::next_move(c.step, c.here, c.last);
    EXPECT_EQ(move.x, c.move.x);
    EXPECT_EQ(move.y, c.move.y);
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
  } catch (const FollowError& error) {
    const std::string what = error.what();
    const std::string at = "with the player at (";
    ASSERT_NE(what.find("dash: line 1: the room restarts in frame"), std::string::npos) << what;
    ASSERT_NE(what.find(at), std::string::npos) << what;
    const std::size_t from = what.find(at) + at.size();
    const std::optional<int> x =
        text::parse_number<int>(std::string_view(what).substr(from, what.find(',', from) - from));
    ASSERT_TRUE(x) << what;
    EXPECT_GT(*x, 264 - kPlayerSize - 11) << what;  // within a stride of the spike
    EXPECT_LT(*x, 264 + kSpikeSize) << what;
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
  const auto lines = parse_input_script(script, "timed");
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

TEST(Route, ASteeredWalkSpeedsUpToItsSpeedAndArrivesExactly) {
  const RoomSequence rooms = corridor(/*with_spike=*/false);
  const route::Solution solution = route::follow_route(
      rooms, test_sprites(), 0, parse("steer 200 38 5\nto 328 38\n"), "steered");
  EXPECT_EQ(replay(rooms, solution.samples).second, RoomRequest::Type::next);
  // The player's moves along x until it stands at 200: 3 from rest, then 5 a frame, then the
  // rest of the way, exactly.
  TestGame game(rooms);
  game.start();
  std::vector<int> moves;
  int x = game.room().first(kPlayer)->x;
  for (const StickSample& sample : solution.samples) {
    game.frame({.lh = sample.lh / 100.0, .ly = sample.ly / 100.0});
    const Instance* player = game.room().first(kPlayer);
    if (player == nullptr || x == 200) break;
    moves.push_back(player->x - x);
    x = player->x;
  }
  // From x 36 to 200 is 164 pixels: 3 + 32 x 5 + 1.
  std::vector<int> expected{3};
  expected.insert(expected.end(), 32, 5);
  expected.push_back(1);
  EXPECT_EQ(moves, expected);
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
    } catch (const FollowError& error) {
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
