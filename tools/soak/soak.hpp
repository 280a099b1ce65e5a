#pragma once
// The soak: a long run of random pad input through every room of the game, on the recording
// platform as the headless runner runs it, to find what only a long run finds: a crash in a rare
// state, undefined behaviour, a leak, memory that keeps growing.
//
// The run is cut into legs. Each leg starts a fresh game directly in a room, the rooms in turn,
// as `nearsight-sim --room` would, so that the last levels get their share and not only what
// random walking reaches from the boot screen. Within a leg the game goes where the pads take
// it: random sticks held for random spans on all five pads, pads that stop and start, presses of
// the face button and the restart button now and then; the title screen is sometimes left alone
// for long enough that its demo starts over; and a level's visit sometimes plays the level's
// solution on the controlling pad, so that the game really goes from room to room, through the
// completion screen and back to the boot screen.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "flow/layout.hpp"
#include "flow/sprites.hpp"
#include "pad_script/pad_script.hpp"
#include "soak/memory.hpp"

namespace nearsight::soak {

struct SoakConfig {
  std::int64_t frames = 1'000'000;
  std::uint64_t seed = 1;
  std::int64_t leg_frames = 4000;
  int first_room = 0;  // the room of the first leg; the next legs take the rooms after it
  // The chance that a level's visit plays the level's solution from its first frame.
  double splice_chance = 0.3;
  // The chance that a visit of the title screen waits, with no press, for one to three loops
  // of the demo before a pad starts the run.
  double title_alone_chance = 0.3;
  // Memory is sampled between legs, with no game alive, at about this many checkpoints spread
  // over the frames after the warm-up.
  int checkpoints = 20;
  std::int64_t warmup_frames = -1;  // below 0: a tenth of the frames
  // How much the heap may grow from the first checkpoint after the warm-up to the last, and the
  // heap just after entering a room from its first entry after the warm-up to its last.
  std::int64_t heap_bound = 64 * 1024;
  // How much the resident size may grow over the checkpoints, where it means something.
  std::int64_t resident_bound = 2 * 1024 * 1024;
  // Every so many frames the runner's trace line is written (and counted in the digest).
  std::int64_t trace_every = 97;
};

// Each room's solution (a pad script on pad 0), by room index; empty for a room without one.
using Solutions = std::vector<std::vector<InputLine>>;

// The solutions `DIR/NAME.txt` of the rooms that have a file there. Throws InputError.
Solutions load_solutions(const std::filesystem::path& dir, const RoomSequence& rooms);

struct RoomCounts {
  std::int64_t frames = 0;
  std::int64_t entries = 0;  // leg starts, room changes into it and restarts
  std::int64_t restarts = 0;
  // The heap just after entering the room, its first and last entry after the warm-up; -1: none.
  std::int64_t heap_first_entry = -1;
  std::int64_t heap_last_entry = -1;
};

struct SoakReport {
  std::int64_t frames = 0;
  std::int64_t legs = 0;
  std::vector<RoomCounts> rooms;  // by room index
  std::int64_t restarts_by_button = 0;
  std::int64_t restarts_by_hazard = 0;  // a hazard touched or a crush: no restart button down
  std::int64_t room_changes = 0;        // every change of room, restarts and leg starts aside
  std::int64_t runs_started = 0;        // title screen to the first level
  std::int64_t flags_by_solution = 0;
  std::int64_t flags_by_random = 0;
  std::int64_t runs_completed = 0;  // completion screen left for the boot screen
  std::int64_t demo_loops = 0;      // the demo started over after its last row
  std::int64_t splices = 0;         // visits that played their level's solution
  std::int64_t warmup_frames = 0;
  std::vector<MemorySample> memory;  // at the checkpoints, the first before the run
  std::int64_t fault_count = 0;
  std::vector<std::string> faults;  // the first few, described
  // Of every frame's room, request, draws, texts and sounds, and of the trace lines written:
  // the same seed gives the same digest.
  std::uint64_t digest = 0;
};

// Runs the soak and checks the memory. `rooms` needs the boot room first, the title screen
// second and the completion screen last, as the game's sequence has them.
SoakReport run_soak(const RoomSequence& rooms, const SpriteCatalog& sprites,
                    const Solutions& solutions, const SoakConfig& config);

void print_report(std::ostream& out, const SoakReport& report, const RoomSequence& rooms,
                  const SoakConfig& config);

}  // namespace nearsight::soak
