#pragma once
// Every object the level data may place.

#include "flow/object_type.hpp"

namespace nearsight {

const ObjectRegistry& game_objects();

}  // namespace nearsight
