#pragma once
// What the level loader takes, at most. Each limit is far above any level the game ships (rooms
// of 40 x 25 cells and some 600 instances), low enough that a broken or hostile file is refused
// before it costs seconds or gigabytes, and named once: every message about it is built from it.

#include <cstddef>
#include <cstdint>

namespace nearsight {

// A level file (rooms.txt or a map) larger than this is refused before it is parsed.
inline constexpr std::size_t kMaxLevelFileBytes = std::size_t{16} * 1024 * 1024;

// Arrays and objects nested deeper than this are refused: no map needs them, and a file of
// nothing but brackets would otherwise cost far more memory than its size suggests.
inline constexpr std::size_t kMaxJsonNesting = 256;

// Group layers inside group layers.
inline constexpr int kMaxGroupDepth = 32;

// Positions, room sides and parameter values beyond this are typing accidents, and keeping them
// small means no arithmetic on them can overflow. Parameter values are held to it too: some
// fields are positions (the demo runner's start), and the counters that the game steps each
// frame (the boot screen's, the pulse's row, the demo's row) must not start where one more step
// overflows.
inline constexpr std::int64_t kMaxCoordinate = 1'000'000;

// Cells of a map or of one tile layer (width x height, in tiles).
inline constexpr std::int64_t kMaxMapCells = 1'000'000;

// Instances one room places, from all its layers together. A room's frame costs time with every
// instance in it; a room of this many walls still runs a frame in a few milliseconds, where the
// 7.8 million walls a 16 MiB map could hold would take most of a second.
inline constexpr std::size_t kMaxInstancesPerRoom = 100'000;

// A name quoted from the data in a message is cut short after this many characters.
inline constexpr std::size_t kLongestQuotedName = 80;

}  // namespace nearsight
