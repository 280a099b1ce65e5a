#pragma once
// Reading the level directory: `rooms.txt` (the room sequence) and one Tiled JSON map per room,
// into room layouts; and the sprite directory into the sprite catalogue. Every fault in the data
// is a LevelError whose message names the file and the place.

#include <filesystem>
#include <stdexcept>
#include <string>

#include "flow/layout.hpp"
#include "flow/object_type.hpp"
#include "flow/sprites.hpp"

namespace nearsight {

class LevelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The rooms of `rooms.txt` in `dir`, first to last, each laid out from `dir/NAME.tmj`.
// Throws LevelError.
RoomSequence load_levels(const std::filesystem::path& dir, const ObjectRegistry& objects);

// How a missing or damaged sprite file is made again, for the end of its error message.
inline constexpr const char* kRemakeSpriteHint =
    "build nearsight-make-sprites and run it on the sprite directory, or restore the file from "
    "the repository";

// Every `NAME.png` in `dir`, by name, with its size read from the file. Every object in
// `objects` that has a sprite must have it there. Throws LevelError.
SpriteCatalog load_sprites(const std::filesystem::path& dir, const ObjectRegistry& objects);

}  // namespace nearsight
