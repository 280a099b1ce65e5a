#pragma once
// Room layouts as the level data gives them: the room sequence, each room's size, and its
// instances in layout order with their per-instance parameters.

#include <cstddef>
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

struct RoomLayout {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<PlacedInstance> instances;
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
