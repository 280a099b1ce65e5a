#pragma once
// Kinds: every object is a kind of its own, and an object declared under a parent belongs to the
// parent's kind too. An instance carries the mask of every kind it belongs to, built from its
// class chain, and every query filters by a mask.

#include <cstdint>
#include <string_view>

namespace nearsight {

enum class Kind : std::uint8_t {
  sol_obj,
  hurt_obj,
  wall_obj,
  wall_obj_orb,
  wall_obj_ant,
  movingblock,
  spike_obj,
  creeper,
  keyObj,
  keyRot,
  flag_obj,
  flag_obj_rot,
  pl,
  screen_pl,
  romobj,
  startobj,
  timerObj,
};
inline constexpr int kKindCount = static_cast<int>(Kind::timerObj) + 1;

using KindMask = std::uint32_t;

constexpr KindMask kind_bit(Kind kind) { return KindMask{1} << static_cast<unsigned>(kind); }

// What an object class tells the game about itself: its name in level data, its kinds, and
// whether it has a sprite of its own.
struct ObjectInfo {
  std::string_view name;
  KindMask kinds;
  // The screens' controllers draw texts only: they have no sprite file, and their box is empty.
  bool has_sprite = true;
};

// The info of an object declared under `parent` (or under nothing, with a parent mask of 0).
constexpr ObjectInfo declare(std::string_view name, Kind own, KindMask parent = 0) {
  return {name, kind_bit(own) | parent, true};
}
// The same for an object that draws no sprite.
constexpr ObjectInfo declare_without_sprite(std::string_view name, Kind own, KindMask parent = 0) {
  return {name, kind_bit(own) | parent, false};
}

inline constexpr KindMask kSolid = kind_bit(Kind::sol_obj);
inline constexpr KindMask kHazard = kind_bit(Kind::hurt_obj);
inline constexpr KindMask kFlag = kind_bit(Kind::flag_obj);
inline constexpr KindMask kKey = kind_bit(Kind::keyObj);
inline constexpr KindMask kPlayer = kind_bit(Kind::pl);
inline constexpr KindMask kCreeper = kind_bit(Kind::creeper);
inline constexpr KindMask kWall = kind_bit(Kind::wall_obj);

}  // namespace nearsight
