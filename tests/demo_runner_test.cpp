// The title demo: the recorded table and its shape, the runner's creation, its reading of one row
// a frame and its jump back, the player's rules it steers by, the restart button, the walls'
// distance factor, the runner as the player, and the shipped title room played for three loops.

#include "screens/demo_runner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/asset_paths.hpp"
#include "app/game_data.hpp"
#include "flow/player.hpp"
#include "level/level_loader.hpp"
#include "objects/wall.hpp"
#include "screens/demo_record.hpp"
#include "screens/title.hpp"
#include "support/test_rooms.hpp"
#include "visibility/colour_ramp.hpp"
#include "visibility/visibility.hpp"

namespace nearsight::testing {
namespace {

using Type = RoomRequest::Type;

constexpr int kRunnerX = 200;
constexpr int kRunnerY = 300;

SpriteCatalog sprites_with_runner() {
  SpriteCatalog sprites = test_sprites();
  sprites.add("screen_pl", kPlayerSize, kPlayerSize);
  return sprites;
}

// A title room of the shipped size: the title's controller, then the runner, then `more`.
RoomBuilder title_fixture() {
  RoomBuilder room("title", 1280, 800);
  room.place("startobj", 0, 0).place("screen_pl", kRunnerX, kRunnerY);
  return room;
}

RoomLayout still_level() { return RoomBuilder("lv1", 1280, 800).place("pl", 100, 100).build(); }

DemoRunner& runner_of(TestGame& game) {
  auto* runner = game.find<DemoRunner>("screen_pl");
  if (runner == nullptr) throw std::logic_error("no runner in the room");
  return *runner;
}

// Every row of the runner's record at (h, v).
void hold_record(DemoRunner& runner, double h, double v) {
  for (int row = 1; row <= kDemoRows; ++row) runner.record[static_cast<std::size_t>(row)] = {h, v};
}

Point at(const Instance& inst) { return {inst.x, inst.y}; }

int count(const std::vector<Sound>& sounds, Sound sound) {
  return static_cast<int>(std::count(sounds.begin(), sounds.end(), sound));
}

const DemoSample& row(int r) { return kDemoRecord[static_cast<std::size_t>(r - 1)]; }
int pixels(int hundredths) { return stick_displacement(hundredths / 100.0, Player::kSpeed); }

// --- the record

TEST(DemoRecord, HoldsItsTellingRows) {
  struct Rows {
    int first, last;
    int h_low, h_high;  // hundredths, both ends included
    int v_low, v_high;
  };
  const Rows cases[] = {
      {1, 1, 1, 1, -5, -5},       {1, 17, 1, 8, -5, -2},        {18, 18, 26, 26, -4, -4},
      {19, 19, 81, 81, -3, -3},   {20, 89, 100, 100, -2, -2},   {90, 90, 100, 100, 1, 1},
      {91, 91, 100, 100, 22, 22}, {1208, 1225, 10, 10, -5, -4}, {1226, 1226, 9, 9, -5, -5},
  };
  for (const Rows& c : cases) {
    for (int r = c.first; r <= c.last; ++r) {
      EXPECT_GE(row(r).h, c.h_low) << "row " << r;
      EXPECT_LE(row(r).h, c.h_high) << "row " << r;
      EXPECT_GE(row(r).v, c.v_low) << "row " << r;
      EXPECT_LE(row(r).v, c.v_high) << "row " << r;
    }
  }
  // What those rows do: standing, 3 then 9 pixels right, 11 right, and the bend down.
  EXPECT_EQ(pixels(row(18).h), 3);
  EXPECT_EQ(pixels(row(19).h), 9);
  EXPECT_EQ(pixels(row(91).h), 11);
  EXPECT_EQ(pixels(row(91).v), 2);
  EXPECT_EQ(pixels(row(90).v), 0);
}

TEST(DemoRecord, HasItsShape) {
  int neither = 0, horizontal = 0, vertical = 0, both = 0, on_edge = 0;
  int right = 0, left = 0, down = 0, up = 0;
  long sum_h = 0, sum_v = 0;
  std::vector<int> still_rows;
  for (int r = 1; r <= kDemoRows; ++r) {
    const DemoSample s = row(r);
    ASSERT_GE(s.h, -100) << "row " << r;
    ASSERT_LE(s.h, 100) << "row " << r;
    ASSERT_GE(s.v, -100) << "row " << r;
    ASSERT_LE(s.v, 100) << "row " << r;
    const bool h = pixels(s.h) != 0, v = pixels(s.v) != 0;
    if (!h && !v) still_rows.push_back(r);
    neither += !h && !v;
    horizontal += h;
    vertical += v;
    both += h && v;
    on_edge += (std::abs(s.h) == 10) + (std::abs(s.v) == 10);
    right += s.h == 100;
    left += s.h == -100;
    down += s.v == 100;
    up += s.v == -100;
    sum_h += s.h;
    sum_v += s.v;
  }
  const struct {
    const char* what;
    long got, wanted;
  } counts[] = {
      {"rows moving on neither axis", neither, 36},
      {"rows moving horizontally", horizontal, 1005},
      {"rows moving vertically", vertical, 1009},
      {"rows moving on both axes", both, 824},
      {"samples of exactly 0.1 or -0.1", on_edge, 36},
      {"horizontal samples of 1", right, 167},
      {"vertical samples of 1", down, 2},
      {"horizontal samples of -1", left, 7},
      {"vertical samples of -1", up, 260},
  };
  for (const auto& c : counts) EXPECT_EQ(c.got, c.wanted) << c.what;
  // The still rows are the 17 before the run and the 19 at the end.
  std::vector<int> wanted_still;
  for (int r = 1; r <= 17; ++r) wanted_still.push_back(r);
  for (int r = 1208; r <= 1226; ++r) wanted_still.push_back(r);
  EXPECT_EQ(still_rows, wanted_still);
  // Taken together the samples steer mostly upward and somewhat to the right.
  EXPECT_GT(sum_h, 0);
  EXPECT_LT(sum_v, 0);
  EXPECT_GT(-sum_v, 2 * sum_h);
}

TEST(DemoRecord, RoundingHalvesUpOrToEvenGivesTheSamePath) {
  ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  const auto check = [](int hundredths, const std::string& where) {
    const double exact = hundredths / 100.0 * Player::kSpeed;
    const long half_up = static_cast<long>(std::floor(exact + 0.5));
    const long half_even = std::lrint(exact);  // to the even neighbour on a tie
    const long half_away = std::lround(exact);
    EXPECT_EQ(half_up, half_even) << where;
    EXPECT_EQ(half_up, half_away) << where;
    // Nowhere near a tie, so no rounding of the product can tip it either.
    EXPECT_GT(std::abs(std::abs(exact - std::trunc(exact)) - 0.5), 0.0009) << where;
  };
  for (int r = 1; r <= kDemoRows; ++r) {
    check(row(r).h, "row " + std::to_string(r) + " horizontal");
    check(row(r).v, "row " + std::to_string(r) + " vertical");
  }
}

// --- creation

TEST(DemoRunner, CreationTakesItsStartTheFirstRowAndThePadNumberTheTitleSet) {
  TestGame game({title_fixture().build(), still_level()}, sprites_with_runner());
  game.game().shared().padnumber = 3;  // as a finished run would leave it
  game.start();
  DemoRunner& runner = runner_of(game);
  EXPECT_EQ(runner.startx, kRunnerX);
  EXPECT_EQ(runner.starty, kRunnerY);
  EXPECT_EQ(runner.step, 1);
  EXPECT_EQ(runner.active_gamepad, 0);  // the title's creation, first in the room, set it to 0
  EXPECT_TRUE(runner.is(kPlayer));
  EXPECT_FALSE(runner.is(kSolid));
  for (int r = 1; r <= kDemoRows; ++r) {
    EXPECT_EQ(runner.record[static_cast<std::size_t>(r)][0], row(r).h / 100.0) << r;
    EXPECT_EQ(runner.record[static_cast<std::size_t>(r)][1], row(r).v / 100.0) << r;
  }
}

TEST(DemoRunner, ReadsThePadNumberAsItStandsAtItsCreation) {
  // Without the title's controller before it, nothing sets the pad number back.
  TestGame game({RoomBuilder("title", 1280, 800).place("screen_pl", 100, 100).build()},
                sprites_with_runner());
  game.game().shared().padnumber = 2;
  game.start();
  EXPECT_EQ(runner_of(game).active_gamepad, 2);
  hold_record(runner_of(game), 0.0, 0.0);
  game.frame({0.0, 0.0, false, true}, /*pad=*/0);
  EXPECT_EQ(game.last_request().type, Type::none);
  game.frame({0.0, 0.0, false, true}, /*pad=*/2);
  EXPECT_EQ(game.last_request().type, Type::restart);
}

TEST(DemoRunner, EveryCreationFillsTheRecordAgain) {
  TestGame game({title_fixture().build()}, sprites_with_runner());
  game.start();
  hold_record(runner_of(game), 0.5, 0.5);
  runner_of(game).step = 40;
  game.frame({0.0, 0.0, false, true});  // the restart button
  ASSERT_EQ(game.last_request().type, Type::restart);
  DemoRunner& again = runner_of(game);
  EXPECT_EQ(again.step, 1);
  EXPECT_EQ(at(again), (Point{kRunnerX, kRunnerY}));
  EXPECT_EQ(again.record[1][0], row(1).h / 100.0);
  EXPECT_EQ(again.record[kDemoRows][1], row(kDemoRows).v / 100.0);
}

TEST(DemoRunner, ItsFieldsGoByTheGamesNames) {
  struct Names final : FieldVisitor {
    std::vector<std::string> names;
    void field(std::string_view name, int&) override { names.emplace_back(name); }
    void field(std::string_view name, std::int64_t&) override { names.emplace_back(name); }
    void field(std::string_view name, double&) override { names.emplace_back(name); }
  } visitor;
  DemoRunner runner;
  runner.visit_fields(visitor);
  EXPECT_EQ(visitor.names, (std::vector<std::string>{"startx", "starty", "step", "active_gamepad",
                                                     "SP", "lh", "ly", "x_sp", "y_sp"}));
  // Level data can set them like any object's.
  EXPECT_TRUE(apply_parameter(runner, {"step", 1226}));
  EXPECT_EQ(runner.step, 1226);
}

// --- one row a frame, and back to the start

TEST(DemoRunner, ReadsRowOneFirstEveryRowOncePerLoopAndNeverRowZero) {
  TestGame game({title_fixture().build()}, sprites_with_runner());
  game.start();
  DemoRunner& runner = runner_of(game);
  // Each row marked by its own stick value, all inside the dead zone so nothing moves.
  for (int r = 0; r <= kDemoRows; ++r) {
    runner.record[static_cast<std::size_t>(r)] = {r / 20000.0, -r / 20000.0};
  }
  runner.record[0] = {0.099, 0.099};
  for (int update = 1; update <= 2 * kDemoRows + 5; ++update) {
    game.frame();
    const int wanted = (update - 1) % kDemoRows + 1;
    ASSERT_EQ(runner.lh, wanted / 20000.0) << "update " << update;
    ASSERT_EQ(runner.ly, -wanted / 20000.0) << "update " << update;
    ASSERT_EQ(runner.step, wanted % kDemoRows + 1) << "update " << update;
    ASSERT_EQ(game.last_request().type, Type::none) << "update " << update;
  }
}

TEST(DemoRunner, JumpsBackAfterTheLastRowEvenOntoASolidAndIsCrushedThereNext) {
  TestGame game({title_fixture().place("wall_obj", 600, 600).build()}, sprites_with_runner());
  game.start();
  DemoRunner& runner = runner_of(game);
  hold_record(runner, 0.0, 0.0);
  for (int r = 1; r <= 5; ++r) runner.record[static_cast<std::size_t>(r)] = {1.0, 1.0};
  for (int update = 1; update <= 5; ++update) game.frame();
  const Point away{kRunnerX + 55, kRunnerY + 55};  // 11 pixels each way, five times
  ASSERT_EQ(at(runner), away);
  // Something comes to stand on the start while the runner is away.
  Instance* wall = game.find("wall_obj");
  wall->x = kRunnerX - 4;
  wall->y = kRunnerY - 4;
  for (int update = 6; update < kDemoRows; ++update) {
    game.frame();
    ASSERT_EQ(game.last_request().type, Type::none) << update;
  }
  EXPECT_EQ(at(runner), away);
  game.frame();  // row 1226: back to the start, into the wall, without a test
  EXPECT_EQ(at(runner), (Point{kRunnerX, kRunnerY}));
  EXPECT_EQ(runner.step, 1);
  EXPECT_EQ(game.last_request().type, Type::none);
  EXPECT_TRUE(game.platform().audio.played().empty());
  game.frame();  // crushed: the title room starts again
  EXPECT_EQ(game.last_request().type, Type::restart);
  EXPECT_EQ(sounds_of(game.platform().audio), std::vector<Sound>{Sound::blip});
  EXPECT_EQ(runner_of(game).step, 1);
}

// --- the player's rules, with the record's values

TEST(DemoRunner, MovesByThePlayersDeadZoneAndRounding) {
  const struct {
    double sample;
    int pixels;
  } cases[] = {{0.1, 0},  {-0.1, 0}, {0.09, 0},  {0.11, 1},  {-0.11, -1}, {0.14, 2},
               {0.26, 3}, {0.81, 9}, {0.94, 10}, {0.95, 11}, {1.0, 11},   {-1.0, -11}};
  for (const auto& c : cases) {
    TestGame game({title_fixture().build()}, sprites_with_runner());
    game.start();
    DemoRunner& runner = runner_of(game);
    hold_record(runner, c.sample, -c.sample);
    game.frame();
    EXPECT_EQ(at(runner), (Point{kRunnerX + c.pixels, kRunnerY - c.pixels})) << c.sample;
    EXPECT_EQ(runner.x_sp, c.pixels) << c.sample;
    EXPECT_EQ(runner.y_sp, -c.pixels) << c.sample;
    EXPECT_EQ(runner.SP, Player::kSpeed);
  }
}

TEST(DemoRunner, StopsFlushAtWallsLikeThePlayer) {
  // A wall 5 pixels to the right: the full push right stops flush, the vertical move goes on.
  TestGame game(
      {title_fixture().place("wall_obj", kRunnerX + kPlayerSize + 5, kRunnerY - 4).build()},
      sprites_with_runner());
  game.start();
  DemoRunner& runner = runner_of(game);
  hold_record(runner, 1.0, 0.5);
  game.frame();
  EXPECT_EQ(at(runner), (Point{kRunnerX + 5, kRunnerY + 6}));
  game.frame();
  EXPECT_EQ(at(runner), (Point{kRunnerX + 5, kRunnerY + 12}));
  EXPECT_EQ(game.last_request().type, Type::none);
}

TEST(DemoRunner, OnlyPadZerosShoulderButtonRestartsTheTitle) {
  for (int pad = 0; pad < kPadCount; ++pad) {
    TestGame game({title_fixture().build(), still_level()}, sprites_with_runner());
    game.start();
    game.frame({0.0, 0.0, false, true}, pad);
    const std::vector<Sound> sounds = sounds_of(game.platform().audio);
    if (pad == 0) {
      EXPECT_EQ(game.last_request().type, Type::restart);
      EXPECT_EQ(count(sounds, Sound::blip), 1);
      EXPECT_EQ(game.room().index(), 0);
    } else {
      EXPECT_EQ(game.last_request().type, Type::none) << pad;
      EXPECT_EQ(count(sounds, Sound::blip), 0) << pad;
      EXPECT_EQ(runner_of(game).step, 2) << pad;  // the same visit goes on
    }
  }
}

// --- the walls' distance factor

TEST(DemoRunner, WallsDrawnBeforeItsFirstDrawUseElevenThenFive) {
  // One wall before the runner in the layout and one after, 60 pixels to its right and left.
  constexpr int kGap = 60;
  RoomBuilder room("title", 1280, 800);
  room.place("wall_obj", kRunnerX + kPlayerSize + kGap, kRunnerY - 10).place("startobj", 0, 0);
  room.place("screen_pl", kRunnerX, kRunnerY);
  room.place("wall_obj", kRunnerX - kGap - kWallSize, kRunnerY - 10);
  TestGame game({room.build()}, sprites_with_runner());
  game.start();
  hold_record(runner_of(game), 0.0, 0.0);
  const auto& instances = game.room().instances();
  const Wall& before = static_cast<const Wall&>(*instances[0]);
  const Wall& after = static_cast<const Wall&>(*instances[3]);
  EXPECT_EQ(before.D, kLevelWallFactor);
  EXPECT_EQ(after.D, kLevelWallFactor);
  const auto colour = [](double factor) {
    return wall_ramp().row(shade_index(kGap, factor, 1280));
  };
  ASSERT_NE(colour(kLevelWallFactor), colour(kDemoWallFactor));
  for (int frame = 1; frame <= 3; ++frame) {
    game.frame();
    SCOPED_TRACE(frame);
    EXPECT_EQ(draw_of(game.platform(), 0)->blend,
              colour(frame == 1 ? kLevelWallFactor : kDemoWallFactor));
    EXPECT_EQ(draw_of(game.platform(), 3)->blend, colour(kDemoWallFactor));
    EXPECT_EQ(before.D, kDemoWallFactor);
    EXPECT_EQ(after.D, kDemoWallFactor);
  }
}

TEST(DemoRunner, ARestartStartsTheWallsAgainFromEleven) {
  RoomBuilder room("title", 1280, 800);
  room.place("wall_obj", 600, 100).place("startobj", 0, 0).place("screen_pl", kRunnerX, kRunnerY);
  TestGame game({room.build()}, sprites_with_runner());
  game.start();
  game.frame();
  ASSERT_EQ(static_cast<const Wall&>(*game.room().instances()[0]).D, kDemoWallFactor);
  game.frame({0.0, 0.0, false, true});
  ASSERT_EQ(game.last_request().type, Type::restart);
  EXPECT_EQ(static_cast<const Wall&>(*game.room().instances()[0]).D, kLevelWallFactor);
}

// The runner is the player to everything that looks for one: the flag it reaches leads on to the
// first level, whose walls keep their own factor; a hazard restarts the title; a key is taken.
TEST(DemoRunner, IsThePlayerToFlagsHazardsAndKeys) {
  const struct {
    const char* object;
    Type request;
    Sound sound;
  } cases[] = {{"flag_obj", Type::next, Sound::flagsound},
               {"spike_obj", Type::restart, Sound::blip},
               {"keyObj", Type::none, Sound::keysound}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object);
    RoomLayout level = RoomBuilder("lv1", 1280, 800)
                           .place("pl", 100, 100)
                           .place("wall_obj", 300, 300)
                           .place("wall_obj", 120, 140)
                           .build();
    TestGame game({title_fixture().place(c.object, kRunnerX + 40, kRunnerY).build(), level},
                  sprites_with_runner());
    game.start();
    DemoRunner& runner = runner_of(game);
    hold_record(runner, 0.0, 0.0);
    // Right at full speed: onto the object, or after a spike that patrols away from it.
    for (int r = 1; r <= 6; ++r) runner.record[static_cast<std::size_t>(r)] = {1.0, 0.0};
    std::vector<Sound> sounds;
    Type request = Type::none;
    for (int frame = 0; frame < 8 && request == Type::none; ++frame) {
      game.frame();
      request = game.last_request().type;
      for (Sound s : sounds_of(game.platform().audio)) sounds.push_back(s);
    }
    EXPECT_EQ(request, c.request);
    EXPECT_EQ(count(sounds, c.sound), 1);
    if (c.request == Type::next) {
      ASSERT_EQ(game.room().index(), 1);
      for (int frame = 0; frame < 3; ++frame) game.frame();
      for (const auto& inst : game.room().instances()) {
        if (inst->is(kWall)) {
          EXPECT_EQ(static_cast<const Wall&>(*inst).D, kLevelWallFactor);
        }
      }
    }
    if (c.request == Type::none) {
      EXPECT_EQ(game.find(c.object), nullptr);  // taken
    }
  }
}

// --- the shipped title room

struct Shipped {
  RoomSequence rooms;
  SpriteCatalog sprites;
  int title = -1;
};

const Shipped& shipped() {
  static const Shipped loaded = [] {
    GameData data = load_game_data();
    Shipped s{std::move(data.rooms), std::move(data.sprites)};
    s.title = find_room(s.rooms, "title").value_or(-1);
    return s;
  }();
  return loaded;
}

TEST(ShippedTitle, IsTheGamesSizeWithTheControllerFirstAndTheMazeAboveTheTexts) {
  ASSERT_GE(shipped().title, 0);
  const RoomLayout& title = shipped().rooms[static_cast<std::size_t>(shipped().title)];
  EXPECT_EQ(title.width, 1280);
  EXPECT_EQ(title.height, 800);
  ASSERT_GE(title.instances.size(), 2u);
  EXPECT_EQ(title.instances[0].type->name, "startobj");
  EXPECT_EQ(title.instances[1].type->name, "screen_pl");
  int walls = 0;
  for (const PlacedInstance& placed : title.instances) {
    EXPECT_NE(placed.type->name, "pl");
    if (placed.type->name == "wall_obj") ++walls;
    // Nothing is drawn over the prompt and the credit line.
    if (placed.type->name != "startobj") {
      EXPECT_LE(placed.y + 32, 0.8 * title.height);
    }
  }
  EXPECT_GT(walls, 100);
}

TEST(ShippedTitle, PlaysThreeLoopsOfTheRecordWithoutARequest) {
  ASSERT_GE(shipped().title, 0);
  TestGame game(shipped().rooms, shipped().sprites);
  game.start(shipped().title);
  const DemoRunner& runner = runner_of(game);
  const Point start = at(runner);
  const int runner_id = runner.id();
  Point low = start, high = start;
  std::vector<Point> first_loop;
  for (int frame = 1; frame <= 3 * kDemoRows + 1; ++frame) {
    game.frame();
    ASSERT_EQ(game.last_request().type, Type::none) << "frame " << frame;
    ASSERT_EQ(&runner_of(game), &runner) << "frame " << frame;
    const Point here = at(runner);
    const int r = (frame - 1) % kDemoRows + 1;
    if (frame <= kDemoRows) {
      first_loop.push_back(here);
    } else {
      // Every loop takes the same path.
      ASSERT_EQ(here, first_loop[static_cast<std::size_t>(r - 1)]) << "frame " << frame;
    }
    if (r == kDemoRows) {
      ASSERT_EQ(here, start) << "frame " << frame;
    }
    // Still for the first 17 rows and the last 19 before the jump back.
    if (r <= 17 || (r >= 1208 && r < kDemoRows)) {
      const Point before = r == 1 ? start : first_loop[static_cast<std::size_t>(r - 2)];
      ASSERT_EQ(here, before) << "frame " << frame;
    }
    low = {std::min(low.x, here.x), std::min(low.y, here.y)};
    high = {std::max(high.x, here.x), std::max(high.y, here.y)};
    // Drawn untinted and opaque, and no timer text: the title's two texts only.
    const SpriteDraw* draw = draw_of(game.platform(), runner_id);
    ASSERT_NE(draw, nullptr);
    ASSERT_EQ(draw->blend, kWhite);
    ASSERT_EQ(draw->alpha, 1.0);
    const auto texts = game.platform().canvas.texts();
    ASSERT_EQ(texts.size(), 2u) << "frame " << frame;
    ASSERT_EQ(texts[0].text, kStartPrompt);
    ASSERT_EQ(texts[1].text, kCreditLine);
  }
  // The run right along the start corridor.
  EXPECT_EQ(first_loop[90].x - start.x, 804);
  EXPECT_EQ(first_loop[90].y - start.y, 2);
  // It goes about the whole maze, and keeps out of the texts' band.
  EXPECT_GT(high.x - low.x, 1000);
  EXPECT_GT(high.y - low.y, 450);
  EXPECT_LT(high.y + runner.box().h, 0.8 * 800);
}

}  // namespace
}  // namespace nearsight::testing
