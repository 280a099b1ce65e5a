// Box queries look only near the box: the index under them must find everything a walk over the
// whole room finds, wherever the instances are and however they move.

#include "flow/spatial_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "support/synthetic_room.hpp"
#include "support/test_rooms.hpp"

namespace nearsight::testing {
namespace {

// Random boxes in and around a room, some far outside it, some larger than a cell, some empty;
// moved and forgotten at random. Every query must visit each id whose box overlaps it, and no id
// twice. In a room of ordinary size, and in one so wide that its cells are wider than 32 pixels.
class SpatialIndexInARoomOfWidth : public ::testing::TestWithParam<int> {};

TEST_P(SpatialIndexInARoomOfWidth, VisitsEveryOverlappingBoxOnceAsTheyMove) {
  const int room_width = GetParam();
  constexpr int kWidth = 400;  // the boxes lie around a room of this size
  constexpr int kHeight = 300;
  constexpr int kIds = 300;
  std::mt19937 random(7);
  const auto coordinate = [&](int extent) {
    return std::uniform_int_distribution<int>(-2 * extent, 3 * extent)(random);
  };
  const auto size = [&] {
    const int pick = std::uniform_int_distribution<int>(0, 9)(random);
    if (pick == 0) return 0;  // empty
    if (pick == 1)
      return std::uniform_int_distribution<int>(33, 500)(random);  // larger than a cell
    return std::uniform_int_distribution<int>(1, 32)(random);
  };
  std::vector<Box> boxes(kIds);
  std::vector<bool> filed(kIds, false);
  SpatialIndex index;
  index.reset(room_width, kHeight, kIds);
  int checked = 0;
  for (int round = 0; round < 4000; ++round) {
    const int id = std::uniform_int_distribution<int>(0, kIds - 1)(random);
    if (std::uniform_int_distribution<int>(0, 9)(random) == 0) {
      index.forget(id);
      filed[static_cast<std::size_t>(id)] = false;
    } else {
      Box& box = boxes[static_cast<std::size_t>(id)];
      // Mostly small steps, as movers make; now and then a jump anywhere.
      if (filed[static_cast<std::size_t>(id)] &&
          std::uniform_int_distribution<int>(0, 3)(random) != 0) {
        box = box.shifted(std::uniform_int_distribution<int>(-12, 12)(random),
                          std::uniform_int_distribution<int>(-12, 12)(random));
      } else {
        box = {coordinate(kWidth), coordinate(kHeight), size(), size()};
      }
      index.place(id, box);
      filed[static_cast<std::size_t>(id)] = true;
    }
    const Box query{coordinate(kWidth), coordinate(kHeight),
                    std::uniform_int_distribution<int>(1, 60)(random),
                    std::uniform_int_distribution<int>(1, 60)(random)};
    std::multiset<int> visited;
    index.visit(query, [&](int visited_id) { visited.insert(visited_id); });
    for (int other = 0; other < kIds; ++other) {
      ASSERT_LE(visited.count(other), 1u) << "id " << other << " visited twice";
      if (filed[static_cast<std::size_t>(other)] &&
          boxes[static_cast<std::size_t>(other)].overlaps(query)) {
        ASSERT_EQ(visited.count(other), 1u) << "round " << round << ": id " << other << " missed";
        ++checked;
      }
    }
  }
  // The random rooms were crowded enough for the check to mean something.
  EXPECT_GT(checked, 1000);
}

INSTANTIATE_TEST_SUITE_P(Rooms, SpatialIndexInARoomOfWidth, ::testing::Values(400, 1'000'000));

// Positions that lie outside the room, and a box larger than a cell, are still found, and a
// removed instance is not found even before the sweep.
TEST(RoomQueries, FindWhatLiesOutsideTheRoomAndWhatIsLarge) {
  RoomBuilder room("lv1", 640, 480);
  room.place("pl", 300, 300);
  room.place("wall_obj", -100, -90).place("wall_obj", 5000, 4000).place("wall_obj", 630, 470);
  room.place("romobj", 100, 100);  // larger than any cell; the boot image sets itself at (0, 0)
  TestGame game({room.build()});
  game.start();
  Room& r = game.game().room();
  struct Case {
    Box query;
    int found_id;  // -1: nothing
  };
  const Case cases[] = {
      {{-95, -80, 4, 4}, 1},
      {{5010, 4010, 1, 1}, 2},
      {{660, 490, 4, 4}, 3},
      {{-300, -300, 10, 10}, -1},
      {{639, 479, 1, 1}, 3},
      {{50, 50, 2, 2}, 4},
      {{kBootImageWidth, 10, 5, 5}, -1},
  };
  for (const Case& c : cases) {
    const Instance* found = r.first_overlap(c.query, ~KindMask{0});
    EXPECT_EQ(found == nullptr ? -1 : found->id(), c.found_id)
        << "query at (" << c.query.x << ", " << c.query.y << ")";
  }
  Instance* wall = r.first_overlap({-95, -80, 4, 4}, kWall);
  ASSERT_NE(wall, nullptr);
  wall->remove();
  EXPECT_EQ(r.first_overlap({-95, -80, 4, 4}, kWall), nullptr);
}

// A made-up room crowded with every kind of mover, the player walking: every query of 720
// frames, two orbits, answers as a walk over the whole room does. Creepers are more than the few
// that are walked in their list, so they too are looked up in the index.
TEST(RoomQueries, AnswerAsAWalkOverTheRoomDoesInACrowdedRoom) {
  const SyntheticRoom synthetic = synthetic_room(game_objects(), 1000);
  TestGame game({synthetic.layout});
  QueryAudit audit{.check = true};
  game.game().room().set_audit(&audit);
  game.start();
  std::size_t creepers = 0;
  for (const auto& inst : game.game().room().instances()) creepers += inst->is(kCreeper) ? 1 : 0;
  ASSERT_GT(creepers, 8u);
  for (std::int64_t frame = 1; frame <= 720; ++frame) {
    game.frame(synthetic_stick(frame));
    ASSERT_EQ(game.last_request().type, RoomRequest::Type::none) << "frame " << frame;
  }
  EXPECT_GT(audit.overlap_tests, 10000u);
  EXPECT_EQ(audit.mismatches, 0u);
}

// Movers stacked on one cell, blocks, spikes and creepers among them, the player beside them: the
// yes-or-no questions that stop at their first overlap answer as the walk does, and a frame asks
// a few of them a mover, however large the stack.
TEST(RoomQueries, AStackOnOneCellAnswersAsTheWalkDoes) {
  RoomBuilder room("stack", 640, 480);
  for (int c = 0; c < 20; ++c) room.place("wall_obj", 32 * c, 0).place("wall_obj", 32 * c, 448);
  room.place("pl", 300, 200);
  constexpr int kEach = 1500;
  for (int i = 0; i < kEach; ++i) {
    room.place("movingblock", 320, 224).place("spike_obj", 320, 224).place("creeper", 326, 230);
  }
  TestGame game({room.build()});
  QueryAudit audit{.check = true};
  game.game().room().set_audit(&audit);
  game.start();
  for (std::int64_t frame = 1; frame <= 30; ++frame) game.frame(synthetic_stick(frame));
  EXPECT_EQ(audit.mismatches, 0u);
  EXPECT_LT(audit.overlap_tests, 30u * 3 * kEach * 6);
}

}  // namespace
}  // namespace nearsight::testing
