#pragma once
// The game's five sounds, synthesized from scratch. nearsight-make-sounds writes them as WAV files
// and the tests check that the committed files are still exactly what this code makes.

#include "platform/types.hpp"
#include "sounds/wav.hpp"

namespace nearsight::sounds {

Clip make_sound(Sound sound);

}  // namespace nearsight::sounds
