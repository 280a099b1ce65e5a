#pragma once
// Counts the heap allocations of a whole program: linking allocation_count.cpp into it replaces
// every form of operator new and delete with ones that count, so a test or a benchmark can see
// that a frame allocates nothing.

namespace nearsight {

// Allocations made through operator new since the program started.
long long allocations_so_far();

}  // namespace nearsight
