#pragma once
// Reading the level directory: `rooms.txt` (the room sequence) and one Tiled JSON map per room,
// into room layouts; and the sprite directory into the sprite catalogue. Every fault in the data
// is a LevelError whose message is one line naming the file and the place.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "flow/layout.hpp"
#include "flow/object_type.hpp"
#include "flow/sprites.hpp"
#include "level/level_error.hpp"

namespace nearsight {

// How the maps' JSON is parsed: by simdjson wherever its document reads as the precise
// reader's would, every fault and every doubt left to the precise reader, whose messages give
// the line and column (the game's way; see fast_json.hpp); or by the precise reader alone, to set
// the two side by side.
enum class JsonParsing { fast_where_sure, precise };

struct LoadOptions {
  // The game's own level directory, for a pack: a screen that the pack lists but has no map
  // for (the boot room `rom`, the title `title`, the completion room `end`) is the game's own.
  // Empty: every room needs its map in the directory.
  std::filesystem::path game_levels;
  JsonParsing parsing = JsonParsing::fast_where_sure;
};

// The rooms of `rooms.txt` in `dir`, first to last, each laid out from `dir/NAME.tmj`. Throws
// LevelError at the first fault. What loads but is worth a word (an object off the pixel grid,
// which is placed on its nearest whole pixel; an instance number given twice; a map no room
// lists) is in the rooms' `warnings`.
RoomSequence load_levels(const std::filesystem::path& dir, const ObjectRegistry& objects,
                         const LoadOptions& options = {});

// A level directory read a room at a time, in load_levels' order and with its faults, so that a
// start can have its first room and read the others later: made, it reads rooms.txt and lists
// the directory (their faults first); each read_next reads the next room's map. Its sequence
// holds every room from the start, by name, and never moves; a room not yet read has its name
// alone. Throws LevelError.
class LevelReading {
 public:
  LevelReading(const std::filesystem::path& dir, const ObjectRegistry& objects,
               const LoadOptions& options = {});
  ~LevelReading();
  LevelReading(const LevelReading&) = delete;
  LevelReading& operator=(const LevelReading&) = delete;

  void read_next();
  void read_rest();
  [[nodiscard]] bool done() const;
  [[nodiscard]] std::size_t rooms_read() const;
  [[nodiscard]] RoomSequence& rooms();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A level directory looked at whole, for an author: every fault, not only the first.
struct LevelCheck {
  // Every room, first to last, when `problems` is empty; else the rooms that loaded.
  RoomSequence rooms;
  // One message a fault, as LevelError gives it: every fault of each map (the first 20 of a
  // map, then a line saying how many more), and every room without a map. A fault in rooms.txt
  // or in listing the directory stops the check, since nothing else can be read without them.
  std::vector<std::string> problems;
  // Every warning of the loading, the rooms that did not load included.
  std::vector<std::string> warnings;
};
LevelCheck check_levels(const std::filesystem::path& dir, const ObjectRegistry& objects,
                        const LoadOptions& options = {});

// One map on its own, as room `name`. Throws LevelError.
RoomLayout load_room(const std::filesystem::path& map, std::string_view name,
                     const ObjectRegistry& objects);

// A map's faults shown at most by a check; past these it says how many more there are.
inline constexpr std::size_t kMostFaultsShown = 20;

// Every `NAME.png` in `dir`, by name, with its size read from the file. Every object in
// `objects` that has a sprite must have it there. Throws LevelError.
SpriteCatalog load_sprites(const std::filesystem::path& dir, const ObjectRegistry& objects);

}  // namespace nearsight
