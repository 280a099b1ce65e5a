// Per-frame paths allocate nothing once a room runs: the blocked axis move, the player's update
// with its timer text, the queries, the shading and fading, the screens' pulse and texts, and the
// recorded draws.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "app/disk_writer.hpp"
#include "app/input_recording.hpp"
#include "flow/blocked_move.hpp"
#include "support/allocation_count.hpp"
#include "support/scratch_dir.hpp"
#include "support/synthetic_room.hpp"
#include "support/test_rooms.hpp"

namespace nearsight::testing {
namespace {

// Where the test's own allocation is put, so that no compiler can leave it out: a new and delete
// whose memory nobody sees may be left out altogether.
void* volatile escaped = nullptr;

TEST(Allocation, TheCounterSeesAllocations) {
  const long long before = allocations_so_far();
  auto box = std::make_unique<int>(3);
  escaped = box.get();
  EXPECT_EQ(allocations_so_far() - before, 1);
  EXPECT_EQ(*box, 3);
}

TEST(Allocation, RunningFramesAllocatesNothing) {
  RoomBuilder room("lv1", 1280, 704);
  room.place("pl", 100, 100);
  for (int i = 0; i < 20; ++i) room.place("wall_obj", 32 * i, 0).place("wall_obj", 32 * i, 300);
  room.place("wall_obj", 300, 100).place("spike_obj", 600, 200).place("flag_obj", 900, 250);
  room.place("keyObj", 1200, 600).place("wall_obj", 1200, 500, {{"lockedd", 1}});
  // The movers, on loops and paths clear of the player's: orbiters, patrollers (one vertical),
  // and a creeper that chases the player along the far side of the lower wall.
  room.place("wall_obj_orb", 400, 350).place("wall_obj_ant", 1000, 700).place("keyRot", 1000, 100);
  room.place("flag_obj_rot", 500, 400).place("movingblock", 200, 500);
  room.place("spike_obj", 700, 400, {{"vz", 1}, {"hz", 0}}).place("creeper", 100, 340);
  TestGame game({room.build(), RoomBuilder("end").build()});
  game.start();
  // Warm-up: the recording's two records (the frame drawn, the next) reach their size.
  game.frame({1.0, 0.5});
  game.frame({1.0, 0.5});
  const long long before = allocations_so_far();
  for (int i = 0; i < 300; ++i) {
    // Back and forth against the walls, with the clock running on so the timer text changes.
    const double lh = (i / 40) % 2 == 0 ? 1.0 : -1.0;
    game.advance_clock(std::chrono::milliseconds{250});
    game.frame({lh, i % 3 == 0 ? -0.7 : 0.4});
  }
  EXPECT_EQ(allocations_so_far() - before, 0);
  EXPECT_EQ(game.room().index(), 0);  // still running the same room
}

TEST(Allocation, TheScreensAllocateNothing) {
  TestGame game({RoomBuilder("rom", 1280, 704).place("romobj", 0, 0).build(),
                 RoomBuilder("title", 1280, 704).place("startobj", 0, 0).build(),
                 RoomBuilder("end", 1280, 704).place("timerObj", 0, 0).build()});
  for (int room = 0; room < 3; ++room) {
    SCOPED_TRACE(game.room().rooms()[static_cast<std::size_t>(room)].name);
    game.start(room);
    game.frame();  // warm-up: the recording's two records reach their size
    game.frame();
    const long long before = allocations_so_far();
    // Fewer frames than the boot screen lasts; two pulse cycles on the others.
    for (int i = 0; i < 140; ++i) {
      game.advance_clock(std::chrono::milliseconds{250});
      game.frame();
    }
    EXPECT_EQ(allocations_so_far() - before, 0);
    EXPECT_EQ(game.room().index(), room);
  }
}

TEST(Allocation, TheDemoRunnerAllocatesNothing) {
  SpriteCatalog sprites = test_sprites();
  sprites.add("screen_pl", kPlayerSize, kPlayerSize);
  RoomBuilder title("title", 1280, 800);
  title.place("startobj", 0, 0).place("screen_pl", 640, 400);
  for (int i = 0; i < 40; ++i) title.place("wall_obj", 32 * i, 0).place("wall_obj", 32 * i, 768);
  TestGame game({title.build()}, std::move(sprites));
  game.start();
  game.frame();  // warm-up: the recording's two records reach their size
  game.frame();
  const long long before = allocations_so_far();
  // A whole loop of the record and into the next: every row, and the jump back.
  for (int i = 0; i < 1300; ++i) game.frame();
  EXPECT_EQ(allocations_so_far() - before, 0);
  EXPECT_EQ(game.room().index(), 0);
}

TEST(Allocation, BlockedAxisMoveAllocatesNothing) {
  TestGame game({RoomBuilder("r").place("pl", 100, 100).place("wall_obj", 125, 100).build()});
  game.start();
  Instance& mover = *game.find("pl");
  int blocks = 0;
  const long long before = allocations_so_far();
  for (int i = 0; i < 100; ++i) {
    int x_sp = i % 2 == 0 ? 11 : -11;
    int y_sp = 0;
    blocked_axis_move(game.room(), mover, x_sp, y_sp, false, [&] { ++blocks; });
  }
  EXPECT_EQ(allocations_so_far() - before, 0);
  EXPECT_GT(blocks, 0);
}

// Movers going from cell to cell of the room's index, creepers overrun and swept, in a room
// crowded enough that every query goes through the index.
TEST(Allocation, ACrowdedRoomAllocatesNothing) {
  const SyntheticRoom synthetic = synthetic_room(game_objects(), 2000);
  TestGame game({synthetic.layout});
  game.start();
  game.frame(synthetic_stick(1));
  game.frame(synthetic_stick(2));
  const long long before = allocations_so_far();
  for (std::int64_t frame = 3; frame <= 400; ++frame) game.frame(synthetic_stick(frame));
  EXPECT_EQ(allocations_so_far() - before, 0);
  EXPECT_EQ(game.game().room().index(), 0);
}

// The recording of the pads (--record), after its first second: a line for every pad in every
// frame, the saves at room changes and every five seconds, and the writer writing them, all
// without an allocation in the whole program.
TEST(Allocation, TheRecordingAllocatesNothingAfterItsFirstSecond) {
  const ScratchDir scratch("recording_allocation");
  std::ostringstream log;
  DiskWriter writer;
  writer.start();  // as the game starts it, before its first frame
  InputRecording recording(scratch.path() / "run.txt", log, writer);
  ASSERT_TRUE(recording.start());
  FrameInput input;
  const auto play = [&](std::int64_t frame) {
    for (int pad = 0; pad < kPadCount; ++pad) {
      input.set_pad(pad, {0.001 * static_cast<double>(frame % 997) - 0.5, pad * 0.1,
                          frame % 50 == 0, frame % 77 == 0});
    }
    recording.frame(frame, input);
    recording.frame_done(frame % 100 == 0);
  };
  for (std::int64_t frame = 1; frame <= 60; ++frame) play(frame);
  ASSERT_TRUE(recording.wait());
  const long long before = allocations_so_far();
  for (std::int64_t frame = 61; frame <= 1300; ++frame) play(frame);
  const bool written = recording.wait();
  EXPECT_EQ(allocations_so_far() - before, 0);
  EXPECT_TRUE(written);
  EXPECT_TRUE(recording.close());
  EXPECT_NE(contents_of(scratch.path() / "run.txt").find("\n1300 4 "), std::string::npos);
  EXPECT_EQ(log.str(), "");
}

}  // namespace
}  // namespace nearsight::testing
