#pragma once
// Room layouts as the level data gives them: the room sequence, each room's size, and its
// instances in layout order with their per-instance parameters.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nearsight {

struct ObjectType;

struct Parameter {
  std::string field;
  double value = 0.0;
};

struct PlacedInstance {
  const ObjectType* type = nullptr;
  int x = 0;
  int y = 0;
  std::vector<Parameter> parameters;  // applied in this order after the creation defaults
  std::optional<int> instance_number;
};

// What a title room's demo runner plays: the game's own record (made for the game's own title
// maze), the rows a level pack carries for a maze of its own, or, for a maze that is not the
// game's and has no rows of its own, nothing: the title shows without its demo.
enum class TitleDemo : std::uint8_t { game, own, none };

// One frame's left stick of a demo, positive right and down.
struct DemoRow {
  double lh = 0.0;
  double ly = 0.0;
};

struct RoomLayout {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<PlacedInstance> instances;
  TitleDemo demo = TitleDemo::game;
  std::vector<DemoRow> demo_rows{};  // TitleDemo::own: frame 1 first
  // What its map's reading warns of (objects off the pixel grid, a reused instance number); the
  // first room's also what the level directory's does (a map no room lists).
  std::vector<std::string> warnings{};
};

// The fixed room sequence, first (`rom`) to last (the completion room).
using RoomSequence = std::vector<RoomLayout>;

// Where the room named `name` is in the sequence; none when no room has that name.
inline std::optional<int> find_room(const RoomSequence& rooms, std::string_view name) {
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    if (rooms[i].name == name) return static_cast<int>(i);
  }
  return std::nullopt;
}

}  // namespace nearsight
