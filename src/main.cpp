// Nearsight: the core on the SDL platform, stepped at a fixed 60 Hz.

#include "platform/sdl/game_run.hpp"

int main() { return nearsight::run_game(); }
