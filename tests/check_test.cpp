// The level check's parts: its model of the still walls against the game's own move, the room's
// saved states against the frames played on, the search against the runner's replay, and the
// title's demo as a pack gives it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "app/title_demo.hpp"
#include "flow/blocked_move.hpp"
#include "flow/player.hpp"
#include "level/level_error.hpp"
#include "level/level_loader.hpp"
#include "pad_script/pad_script.hpp"
#include "screens/demo_runner.hpp"
#include "sim/check_map.hpp"
#include "sim/check_way.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_rooms.hpp"

namespace nearsight::testing {
namespace {

// A walled room of 640 x 480 with walls strewn over a quarter of its cells, the player at `at`.
RoomBuilder strewn_room(std::uint32_t seed, Point at) {
  RoomBuilder room("strewn");
  std::mt19937 random(seed);
  for (int c = 0; c < 20; ++c) {
    for (int r = 0; r < 15; ++r) {
      const bool border = c == 0 || r == 0 || c == 19 || r == 14;
      if (border || (random() % 4 == 0 && (c > 2 || r > 2))) room.place("wall_obj", 32 * c, 32 * r);
    }
  }
  return room.place("pl", at.x, at.y);
}

// The check's pixel maps answer for any box as the boxes they cover do, inside the area and out.
TEST(PixelMap, AnswersAsItsBoxesDo) {
  std::mt19937 random(7);
  const Box area{-20, -10, 200, 150};
  std::vector<Box> boxes;
  sim::PixelMap map(area, false);
  sim::PixelMap walled(area, true);
  for (int i = 0; i < 30; ++i) {
    const Box box{static_cast<int>(random() % 260) - 50, static_cast<int>(random() % 200) - 40,
                  static_cast<int>(random() % 40) + 1, static_cast<int>(random() % 40) + 1};
    boxes.push_back(box);
    map.cover(box);
    walled.cover(box);
  }
  map.finish();
  walled.finish();
  for (int i = 0; i < 5000; ++i) {
    const Box query{static_cast<int>(random() % 300) - 70, static_cast<int>(random() % 240) - 60,
                    static_cast<int>(random() % 30), static_cast<int>(random() % 30)};
    // Only the area's pixels are kept: a box's pixels outside it count as uncovered, or as
    // covered where the area's outside is a wall.
    const Box inside{std::max(query.x, area.x), std::max(query.y, area.y),
                     std::min(query.x + query.w, area.x + area.w) - std::max(query.x, area.x),
                     std::min(query.y + query.h, area.y + area.h) - std::max(query.y, area.y)};
    bool expected = false;
    for (const Box& box : boxes) expected = expected || box.overlaps(inside);
    const bool outside =
        query.w > 0 && query.h > 0 &&
        (query.x < area.x || query.y < area.y || query.x + query.w > area.x + area.w ||
         query.y + query.h > area.y + area.h);
    ASSERT_EQ(map.any(query), expected)
        << query.x << ", " << query.y << " " << query.w << "x" << query.h;
    ASSERT_EQ(walled.any(query), expected || outside);
  }
}

// The model the check reasons with moves the player exactly as the game's blocked axis move
// does, for every stick, from every sort of place: in the open, flush with a wall, in a corner.
TEST(StillMoves, MoveAsTheGamesBlockedAxisMoveDoes) {
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    TestGame game({strewn_room(seed, {40, 40}).build()});
    game.start();
    Room& room = game.room();
    Instance& player = *game.find("pl");
    const auto still = sim::still_room(room);
    ASSERT_TRUE(still);
    const sim::StillMoves moves(*still, false);
    const sim::Places places(*still);
    const std::vector<std::int32_t> reached = sim::steps_from(moves, places, still->spawn);
    std::mt19937 random(seed);
    int tried = 0;
    for (std::size_t i = 0; i < reached.size() && tried < 4000; i += 1 + random() % 97) {
      if (reached[i] == sim::kNoWay) continue;
      const sim::Point from = places.at(i);
      for (int n = 0; n < 8; ++n, ++tried) {
        const int dx = static_cast<int>(random() % 23) - 11;
        const int dy = static_cast<int>(random() % 23) - 11;
        player.x = from.x;
        player.y = from.y;
        int x_sp = dx;
        int y_sp = dy;
        blocked_axis_move(room, player, x_sp, y_sp, false);
        const sim::Point modelled = moves.move(from, dx, dy);
        ASSERT_EQ(modelled, (sim::Point{player.x, player.y}))
            << "from (" << from.x << ", " << from.y << ") by (" << dx << ", " << dy << ")";
      }
    }
    EXPECT_GT(tried, 1000);
  }
}

// A room of every kind of mover, a key taken and a lock opening on the way: stepped on from a
// saved state, and again after going back to it, it gives the same frames, removed instances
// back and all.
TEST(RoomState, GoingBackToASavedStateGivesTheSameFrames) {
  RoomBuilder level("movers");
  for (int c = 0; c < 20; ++c) level.place("wall_obj", 32 * c, 0).place("wall_obj", 32 * c, 448);
  level.place("pl", 40, 200)
      .place("keyObj", 230, 200)
      .place("wall_obj", 320, 32, {{"lockedd", 1}})
      .place("spike_obj", 200, 100)
      .place("movingblock", 100, 300, {{"vz", 1}, {"hz", 0}})
      .place("wall_obj_orb", 400, 40)
      .place("creeper", 260, 220)
      .place("keyRot", 500, 40)
      .place("flag_obj", 600, 420);
  TestGame game({level.build(), RoomBuilder("next").build()});
  game.start();
  Room& room = game.room();
  const auto step = [&](int frame) {
    FrameInput input;
    input.set_pad(0, PadState{.lh = (frame / 20) % 2 == 0 ? 1.0 : -0.5, .ly = 0.0});
    room.services().take(input);
    room.clear_request();
    room.run_updates();
    room.run_touches();
    room.clear_request();
  };
  const auto snapshot = [&] {
    std::vector<std::vector<std::pair<std::string, double>>> all;
    for (const auto& inst : room.instances()) {
      FieldValues fields;
      inst->visit_fields(fields);
      fields.values.emplace_back("x", inst->x);
      fields.values.emplace_back("y", inst->y);
      fields.values.emplace_back("alive", inst->alive() ? 1 : 0);
      all.push_back(fields.values);
    }
    return all;
  };
  for (int frame = 1; frame <= 10; ++frame) step(frame);
  RoomState saved;
  room.save(saved);
  const auto at_save = snapshot();
  std::vector<decltype(snapshot())> first;
  for (int frame = 11; frame <= 90; ++frame) {
    step(frame);
    first.push_back(snapshot());
  }
  // On the way the still key was taken; going back brings it back.
  EXPECT_EQ(game.find("keyObj"), nullptr);
  room.restore(saved);
  EXPECT_NE(game.find("keyObj"), nullptr);
  EXPECT_EQ(snapshot(), at_save);
  for (int frame = 11; frame <= 90; ++frame) {
    step(frame);
    ASSERT_EQ(snapshot(), first[static_cast<std::size_t>(frame - 11)]) << "frame " << frame;
  }
}

// Every whole-pixel step of an axis has its stick, the smallest that gives it.
TEST(SearchWay, EveryStepHasItsStick) {
  for (int pixels = -11; pixels <= 11; ++pixels) {
    const int stick = sim::stick_for(pixels);
    EXPECT_EQ(stick_displacement(stick / 100.0, Player::kSpeed), pixels) << pixels;
    if (pixels != 0 && std::abs(pixels) < 11) {
      EXPECT_NE(stick_displacement((stick - (stick > 0 ? 1 : -1)) / 100.0, Player::kSpeed), pixels);
    }
  }
}

// A corridor with a spike patrolling across it and a moving block in the way: the search finds
// a way on the game's own stepper, and the runner's replay of it reaches the flag in its last
// frame, never restarting; with a budget too small, it gives up and says how far it came.
TEST(SearchWay, FindsAWayThatTheReplayTakesToTheFlag) {
  RoomBuilder level("corridor", 640, 160);
  for (int c = 0; c < 20; ++c) level.place("wall_obj", 32 * c, 0).place("wall_obj", 32 * c, 128);
  for (int r = 1; r < 4; ++r) level.place("wall_obj", 0, 32 * r).place("wall_obj", 608, 32 * r);
  level.place("pl", 40, 60)
      .place("spike_obj", 300, 32, {{"hz", 0}, {"vz", 1}, {"dir_y", 1}})
      .place("movingblock", 420, 32, {{"hz", 0}, {"vz", 1}})
      .place("flag_obj", 560, 64);
  const RoomSequence rooms = {level.build(), RoomBuilder("next").build()};
  const SpriteCatalog sprites = test_sprites();
  TestGame entered(rooms);
  entered.start();
  const auto still = sim::still_room(entered.room());
  ASSERT_TRUE(still);
  EXPECT_TRUE(still->moving);
  const sim::Search found = sim::search_way(rooms, sprites, 0, *still, {}, {});
  ASSERT_EQ(found.outcome, sim::Search::Outcome::found);
  const auto frames = static_cast<std::int64_t>(found.way.size());
  const sim::Replay replayed =
      sim::replay(rooms, sprites, 0, sim::way_lines(found.way), frames + 10);
  EXPECT_EQ(replayed.next_at, frames);
  EXPECT_EQ(replayed.restart_at, 0);
  // The pad script reads back as the same sticks.
  const std::vector<InputLine> read =
      parse_input_script(sim::way_script(found.way, "a way"), "way.txt");
  EXPECT_EQ(read, sim::way_lines(found.way));

  const sim::Search short_of = sim::search_way(rooms, sprites, 0, *still, {}, {.frames = 50});
  EXPECT_EQ(short_of.outcome, sim::Search::Outcome::gave_up);
  EXPECT_LE(short_of.frames_tried, 50);
  EXPECT_TRUE(short_of.way.empty());
}

// A title's demo: the game's record in the game's own maze, the pack's rows beside a maze of its
// own, none for a maze of its own without rows, when its runner removes itself.
TEST(TitleDemo, IsTheOneThatFitsTheMaze) {
  ScratchDir dir("nearsight-title-demo");
  const RoomLayout game_title = RoomBuilder("title", 1280, 800)
                                    .place("startobj", 0, 0)
                                    .place("wall_obj", 64, 64)
                                    .place("screen_pl", 100, 100)
                                    .build();
  RoomLayout moved = game_title;
  moved.instances[1].x = 96;

  RoomSequence same = {game_title};
  auto choices = choose_title_demos(same, dir.path(), game_title);
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0].demo, TitleDemo::game);

  RoomSequence other = {moved};
  choices = choose_title_demos(other, dir.path(), game_title);
  EXPECT_EQ(choices[0].demo, TitleDemo::none);
  EXPECT_EQ(other[0].demo, TitleDemo::none);
  SpriteCatalog sprites = test_sprites();
  sprites.add("screen_pl", kPlayerSize, kPlayerSize);
  {
    TestGame game(other, sprites);
    game.start();
    game.frame();
    EXPECT_EQ(game.find("screen_pl"), nullptr);
  }

  std::ofstream(dir.path() / "title.demo") << "# the corridor\n1 0 0.5 0\n4 0 -1 0.25\n6 0 0 0\n";
  choices = choose_title_demos(other, dir.path(), game_title);
  EXPECT_EQ(choices[0].demo, TitleDemo::own);
  EXPECT_EQ(choices[0].rows, 6u);
  ASSERT_EQ(other[0].demo_rows.size(), 6u);
  const std::vector<std::pair<double, double>> expected = {{0.5, 0},   {0.5, 0},   {0.5, 0},
                                                           {-1, 0.25}, {-1, 0.25}, {0, 0}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(other[0].demo_rows[i].lh, expected[i].first) << i;
    EXPECT_EQ(other[0].demo_rows[i].ly, expected[i].second) << i;
  }
  TestGame game(other, sprites);
  game.start();
  auto* runner = game.find<DemoRunner>("screen_pl");
  ASSERT_NE(runner, nullptr);
  EXPECT_EQ(runner->rows(), 6);
  // Three frames right at 6 pixels, two left at 11 and down at 3, one still: then back to the
  // start, the rows again.
  const std::vector<Point> path = {{106, 100}, {112, 100}, {118, 100}, {107, 103},
                                   {96, 106},  {100, 100}, {106, 100}};
  for (const Point& p : path) {
    game.frame();
    EXPECT_EQ((Point{runner->x, runner->y}), p);
  }

  std::ofstream(dir.path() / "title.demo") << "1 0 0.5\n";
  try {
    choose_title_demos(other, dir.path(), game_title);
    ADD_FAILURE() << "a demo that is no pad script was taken";
  } catch (const LevelError& error) {
    EXPECT_NE(std::string(error.what()).find("title.demo: line 1"), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace nearsight::testing
