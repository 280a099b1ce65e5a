/*
 * Goes through the rooms in sequence order and gathers one list of warnings: for each room, first
 * those its loading left, then what it lacks to move the run on, then its orbiters that later
 * walls cover. Both checks judge an instance by the kinds of its object type, which one Kinds
 * shared by all the rooms looks up. Nothing here refuses or changes a room.
 */
#include "level/room_warnings.hpp"

#include <map>
#include <string_view>

#include "flow/kinds.hpp"
#include "flow/object_type.hpp"
#include "level/shown_text.hpp"

namespace nearsight {

namespace {

constexpr KindMask kMovesOnBySelf =
    kind_bit(Kind::romobj) | kind_bit(Kind::startobj) | kind_bit(Kind::timerObj);
constexpr KindMask kOrbitingPickup = kind_bit(Kind::keyRot) | kind_bit(Kind::flag_obj_rot);

class Kinds {
 public:
  KindMask of(const PlacedInstance& placed) {
    // An instance without a type counts as having no kinds, so it is neither a player, a flag, a
    // wall nor an orbiter.
    if (placed.type == nullptr) return 0;
    const auto [it, added] = kinds_.emplace(placed.type, 0);
    // The kinds are read from a made object, so the first instance of a type makes one and the
    // rest read the map: 600 walls of one type cost a single make().
    if (added) it->second = placed.type->make()->kinds();
    return it->second;
  }

 private:
  std::map<const ObjectType*, KindMask> kinds_;
};

std::string room_label(const RoomLayout& room) { return "room " + quoted_name(room.name) + ": "; }

void lacking(const RoomLayout& room, std::size_t index, std::size_t count, Kinds& kinds,
             std::vector<std::string>& warnings) {
  KindMask held = 0;
  bool avatar = false;  // a player steered by a pad, not the title's demo runner
  for (const PlacedInstance& placed : room.instances) {
    const KindMask mask = kinds.of(placed);
    held |= mask;
    // Judged instance by instance, since `held` mixes the kinds of the whole room and could not
    // tell a demo runner beside a real player from a demo runner alone.
    avatar = avatar || ((mask & kPlayer) != 0 && (mask & kind_bit(Kind::screen_pl)) == 0);
  }
  const bool player = (held & kPlayer) != 0;
  const bool flag = (held & kFlag) != 0;
  if ((held & kMovesOnBySelf) != 0 || (player && flag)) return;
  const std::string label = room_label(room);
  // In a sequence of 5, rooms 2 and 3 are levels by their place; rooms 0, 1 and 4 only if they
  // hold an avatar or a flag.
  const bool level = avatar || flag || (index > 1 && index + 1 < count);
  if (level) {
    if (!player) {
      warnings.push_back(label + "a level without a player (pl): nothing can reach a flag, and " +
                         "the run stays in it");
    }
    if (!flag) {
      warnings.push_back(label + "a level without a flag (flag_obj or flag_obj_rot): its " +
                         "player can never leave it");
    }
  } else if (index == 0) {
    warnings.push_back(label + "the boot room without its boot screen (romobj), which ends it: " +
                       "the game stays in it");
  } else if (index + 1 == count) {
    // Index 0 is tested first, so a sole room is told as the boot room. The second of two rooms is
    // told as the completion room, not the title.
    warnings.push_back(label + "the completion room without its controller (timerObj), whose " +
                       "pad scan leads back to the boot room: the run stays in it");
  } else {
    warnings.push_back(label + "the title room without its controller (startobj), whose pad " +
                       "scan starts the run: the game stays in it");
  }
}

std::string walls_text(std::size_t count) {
  return count == 1 ? "a wall" : std::to_string(count) + " walls";
}

void covered_orbiters(const RoomLayout& room, Kinds& kinds, std::vector<std::string>& warnings) {
  // Walls after each place in the layout, counted from the end.
  std::vector<std::size_t> walls_after(room.instances.size() + 1, 0);
  for (std::size_t i = room.instances.size(); i-- > 0;) {
    // With walls at 1 and 3 among four instances the counts are 2, 2, 1, 1, 0, so an orbiter at 2
    // has one wall after it.
    walls_after[i] = walls_after[i + 1] + ((kinds.of(room.instances[i]) & kSolid) != 0 ? 1 : 0);
  }
  for (std::size_t i = 0; i < room.instances.size(); ++i) {
    const PlacedInstance& placed = room.instances[i];
    // The null type has no kinds and is skipped here, which is what lets the message read
    // placed.type->name.
    if ((kinds.of(placed) & kOrbitingPickup) == 0 || walls_after[i + 1] == 0) continue;
    warnings.push_back(room_label(room) + std::string(placed.type->name) + " at (" +
                       std::to_string(placed.x) + ", " + std::to_string(placed.y) +
                       ") comes before " + walls_text(walls_after[i + 1]) +
                       " in the layout, drawn after it, which cover it as it passes: put it in " +
                       "an object layer above the walls");
  }
}

}  // namespace

std::vector<std::string> room_warnings(const RoomSequence& rooms) {
  std::vector<std::string> warnings;
  Kinds kinds;
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    warnings.insert(warnings.end(), rooms[i].warnings.begin(), rooms[i].warnings.end());
    lacking(rooms[i], i, rooms.size(), kinds, warnings);
    covered_orbiters(rooms[i], kinds, warnings);
  }
  return warnings;
}

}  // namespace nearsight
