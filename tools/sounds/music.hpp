#pragma once
// The title and run music: a seamless loop of about fifty seconds.

#include "sounds/wav.hpp"

namespace nearsight::sounds {

Clip make_title_music();

}  // namespace nearsight::sounds
