/*
 * Turns a room, as it stands, into pixel maps and measures where the player's box can go in it.
 * still_room sorts the living instances into walls, locks, hazards and pickups; solids and hazards
 * that move are left out of the maps and only noted in flags. A PixelMap must get its cover calls
 * first, then finish, and only then answer any. steps_to and steps_from flood outward pixel by
 * pixel over Places, one place for each spot of the player's top-left corner, and nearest_to and
 * touches read the tables such a flood fills.
 */
#include "sim/check_map.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "flow/player.hpp"
#include "objects/creeper.hpp"
#include "objects/moving_block.hpp"
#include "objects/orbiters.hpp"
#include "objects/spike.hpp"
#include "objects/wall.hpp"

namespace nearsight::sim {

// ---- PixelMap ------------------------------------------------------------------------------

PixelMap::PixelMap(const Box& area, bool outside)
    : area_(area),
      outside_(outside),
      pixels_(static_cast<std::size_t>(area.w) * static_cast<std::size_t>(area.h), 0) {}

// Cuts the box to the map's area, so a box partly or wholly outside is fine. It may not be called
// after finish, which gives up the pixels written here.
void PixelMap::cover(const Box& box) {
  const int x0 = std::max(box.x, area_.x);
  const int y0 = std::max(box.y, area_.y);
  // Summed in 64 bits, since a far box's edge could overflow an int; the smaller of the two ends
  // is then cut to the area.
  const int x1 =
      std::min<std::int64_t>(std::int64_t{box.x} + box.w, std::int64_t{area_.x} + area_.w);
  const int y1 =
      std::min<std::int64_t>(std::int64_t{box.y} + box.h, std::int64_t{area_.y} + area_.h);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      std::uint8_t& pixel =
          pixels_[static_cast<std::size_t>(y - area_.y) * area_.w + (x - area_.x)];
      // Counts a pixel only the first time, so overlapping boxes do not raise the total twice.
      covered_ += pixel == 0 ? 1 : 0;
      pixel = 1;
    }
  }
}

// Builds a table in which each entry counts the covered pixels above and to the left of it. The
// extra first row and column stay zero, so any needs no special case at the edges.
void PixelMap::finish() {
  const auto w = static_cast<std::size_t>(area_.w);
  const auto h = static_cast<std::size_t>(area_.h);
  sums_.assign((w + 1) * (h + 1), 0);
  for (std::size_t y = 0; y < h; ++y) {
    std::int32_t row = 0;
    for (std::size_t x = 0; x < w; ++x) {
      row += pixels_[y * w + x];
      // The entry above already holds the earlier rows, and `row` adds this row up to x.
      sums_[(y + 1) * (w + 1) + x + 1] = sums_[y * (w + 1) + x + 1] + row;
    }
  }
  // From here on the sums answer everything, so the pixels' memory is given back.
  pixels_.clear();
  pixels_.shrink_to_fit();
}

bool PixelMap::any(const Box& box) const {
  // An empty box touches nothing, not even outside the area, so this comes before the outside
  // test.
  if (box.w <= 0 || box.h <= 0) return false;
  const std::int64_t x0 = box.x;
  const std::int64_t y0 = box.y;
  const std::int64_t x1 = x0 + box.w;
  const std::int64_t y1 = y0 + box.h;
  const std::int64_t ax1 = std::int64_t{area_.x} + area_.w;
  const std::int64_t ay1 = std::int64_t{area_.y} + area_.h;
  // A box that sticks out by one pixel already counts as covered when the outside does. Otherwise
  // only its part within the area is looked at.
  if (x0 < area_.x || y0 < area_.y || x1 > ax1 || y1 > ay1) {
    if (outside_) return true;
  }
  const auto cx0 = static_cast<std::size_t>(std::clamp<std::int64_t>(x0 - area_.x, 0, area_.w));
  const auto cy0 = static_cast<std::size_t>(std::clamp<std::int64_t>(y0 - area_.y, 0, area_.h));
  const auto cx1 = static_cast<std::size_t>(std::clamp<std::int64_t>(x1 - area_.x, 0, area_.w));
  const auto cy1 = static_cast<std::size_t>(std::clamp<std::int64_t>(y1 - area_.y, 0, area_.h));
  // With nothing covered the answer is known without reading the sums, and a box wholly outside
  // has been clamped to nothing.
  if (covered_ == 0 || cx0 >= cx1 || cy0 >= cy1) return false;
  const auto w = static_cast<std::size_t>(area_.w) + 1;
  // The count in the box from four corners: all up to its far corner, less what lies above and
  // what lies to the left, plus the part taken off twice. For the single pixel (2, 1) that is
  // S(3,2) - S(3,1) - S(2,2) + S(2,1), writing S(x, y).
  return sums_[cy1 * w + cx1] - sums_[cy0 * w + cx1] - sums_[cy1 * w + cx0] + sums_[cy0 * w + cx0] >
         0;
}

// ---- the still room ------------------------------------------------------------------------

namespace {

// The boxes an orbiter takes in one turn of its loop, from where it stands.
std::vector<Box> loop_boxes(const Instance& inst, Orbit orbit) {
  std::vector<Box> boxes;
  Box at = inst.box();
  boxes.push_back(at);
  // The loop closes after a full turn of the heading; a speed that is no whole fraction of a
  // turn is followed for as long, which is all the turns it makes in a room's visit.
  const double speed = std::abs(orbit.orbit_speed);
  // Speed 7 gives 360 / 7 rounded up, 52 steps and so 53 boxes with the first. Speed 0 leaves only
  // the standing box, and the cap of 3600 takes hold below a speed of 0.1.
  const int steps = speed > 0.0 ? static_cast<int>(std::min(3600.0, std::ceil(360.0 / speed))) : 0;
  for (int i = 0; i < steps; ++i) {
    // `orbit` is a copy, so turning it here does not disturb the instance in the room.
    orbit.turn();
    at = at.shifted(orbit.x_sp, orbit.y_sp);
    boxes.push_back(at);
  }
  return boxes;
}

// Only the value 1 on an axis counts as moving; other values are taken as standing still.
bool still_patrol(const Patrol& patrol) { return patrol.hz != 1 && patrol.vz != 1; }

}  // namespace

// Gives nothing when there is no living player, the player's box is empty, or the area is too
// large to map.
std::optional<StillRoom> still_room(Room& room) {
  const Instance* player = nullptr;
  for (const auto& inst : room.instances()) {
    if (inst->alive() && inst->is(kPlayer)) {
      player = inst.get();
      break;
    }
  }
  if (player == nullptr || player->box().w <= 0 || player->box().h <= 0) return std::nullopt;
  StillRoom still;
  still.room = {0, 0, room.width(), room.height()};
  // The margin lies on all four sides, so the origin moves out by one margin and the size grows by
  // two.
  still.area = {-kAreaMargin, -kAreaMargin, room.width() + 2 * kAreaMargin,
                room.height() + 2 * kAreaMargin};
  still.spawn = {player->x, player->y};
  still.player_w = player->box().w;
  still.player_h = player->box().h;
  // Multiplied in 64 bits and checked before the three maps of this size are allocated.
  const std::int64_t places = std::int64_t{still.area.w} * still.area.h;
  if (places > kMostPlaces) return std::nullopt;
  // Beyond the area counts as wall, while nothing outside it counts as a lock or a hazard.
  still.walls = PixelMap(still.area, true);
  still.locks = PixelMap(still.area, false);
  still.hazards = PixelMap(still.area, false);
  for (const auto& owned : room.instances()) {
    Instance& inst = *owned;
    if (!inst.alive()) continue;
    // A block that stands still is not skipped, but goes on to the tests below like other
    // instances.
    if (const auto* block = dynamic_cast<const MovingBlock*>(&inst)) {
      if (!still_patrol(block->patrol)) {
        still.moving = true;
        continue;
      }
    }
    // Tested before the solids, so that an orbiting wall is not drawn into the map at the one spot
    // where it happens to stand. Its lock is still noted.
    if (const auto* orbiting = dynamic_cast<const OrbitingWall*>(&inst)) {
      still.moving = true;
      still.locked = still.locked || orbiting->locked();
      continue;
    }
    if (inst.is(kSolid)) {
      // Locked walls get a map of their own, so that they can be told from walls that stay shut.
      const auto* wall = dynamic_cast<const LockableWall*>(&inst);
      if (wall != nullptr && wall->locked()) {
        still.locks.cover(inst.box());
        still.locked = true;
      } else {
        still.walls.cover(inst.box());
      }
      continue;
    }
    if (const auto* spike = dynamic_cast<const Spike*>(&inst)) {
      if (still_patrol(spike->patrol)) {
        still.hazards.cover(inst.box());
      } else {
        still.moving = true;
      }
      continue;
    }
    if (dynamic_cast<const Creeper*>(&inst) != nullptr) {
      still.moving = true;
      still.creepers = true;
      continue;
    }
    // Reached only by hazards that are neither spikes nor creepers, as those have been dealt with
    // above.
    if (inst.is(kHazard)) {
      still.hazards.cover(inst.box());
      continue;
    }
    // An instance that is both flag and key is filed as a flag.
    const bool flag = inst.is(kFlag);
    const bool key = inst.is(kKey);
    if (!flag && !key) continue;
    // Holds a pointer to the room's instance, so the pickup must not be used once the room has
    // dropped it.
    Pickup pickup{&inst, {inst.x, inst.y}, false, {}};
    if (const auto* orbiting = dynamic_cast<const OrbitingFlag*>(&inst)) {
      pickup.orbiting = true;
      pickup.boxes = loop_boxes(inst, orbiting->orbit);
    } else if (const auto* turning = dynamic_cast<const OrbitingKey*>(&inst)) {
      pickup.orbiting = true;
      pickup.boxes = loop_boxes(inst, turning->orbit);
    } else {
      pickup.boxes.push_back(inst.box());
    }
    still.moving = still.moving || pickup.orbiting;
    (flag ? still.flags : still.keys).push_back(std::move(pickup));
  }
  still.walls.finish();
  still.locks.finish();
  still.hazards.finish();
  return still;
}

// ---- places and moves ----------------------------------------------------------------------

Places::Places(const StillRoom& still)
    : x0_(still.area.x),
      y0_(still.area.y),
      columns_(std::max(0, still.area.w - still.player_w + 1)),
      rows_(std::max(0, still.area.h - still.player_h + 1)) {}

// The player's box is shrunk first, so touching a hazard with only its outer edge is not deadly.
bool StillMoves::deadly(Point p) const {
  return still_.hazards.any(box_at(p).shrunk(Player::kHazardMargin));
}

// Moves x first and then y from the new x, so a diagonal move against a wall slides along it; the
// other order could end elsewhere at a corner.
Point StillMoves::move(Point p, int dx, int dy) const {
  const auto pass = [&](int& coordinate, int component, bool horizontal) {
    const auto shifted = [&](int by) {
      const Box here = box_at(p);
      return horizontal ? here.shifted(by, 0) : here.shifted(0, by);
    };
    // The whole component is tested only where it ends. If that place is blocked, the loop below
    // goes pixel by pixel: 11 asked for with 4 free gives 4.
    if (!blocked(shifted(component))) {
      coordinate += component;
      return;
    }
    const int step = sign(component);
    // A component of 0 gets here when the box already stands in something blocked; without this
    // return the loop would test a step of 0.
    if (step == 0) return;
    while (!blocked(shifted(step))) coordinate += step;
  };
  pass(p.x, dx, true);
  pass(p.y, dy, false);
  return p;
}

namespace {

// Floods outward from the places already in `queue`, whose steps the caller has set to 0. With
// several starts, each place gets its distance to the nearest. Distances count single pixels along
// the axes, not frames.
void spread(const StillMoves& moves, const Places& places, std::vector<std::int32_t>& steps,
            std::vector<std::size_t>& queue) {
  constexpr int kNeighbours[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (std::size_t next = 0; next < queue.size(); ++next) {
    const Point here = places.at(queue[next]);
    const std::int32_t distance = steps[queue[next]] + 1;
    for (const auto& n : kNeighbours) {
      const Point there{here.x + n[0], here.y + n[1]};
      if (!places.inside(there)) continue;
      const std::size_t at = places.index(there);
      // Skips places that already have a distance before asking the costlier question whether they
      // are open.
      if (steps[at] != kNoWay || !moves.open(there)) continue;
      steps[at] = distance;
      queue.push_back(at);
    }
  }
}

}  // namespace

// Floods from the goals outward: a way between open places is as long in either direction, so one
// flood gives each place its distance to the nearest goal.
std::vector<std::int32_t> steps_to(const StillMoves& moves, const Places& places,
                                   const std::vector<Box>& goals) {
  std::vector<std::int32_t> steps(static_cast<std::size_t>(places.count()), kNoWay);
  std::vector<std::size_t> queue;
  const StillRoom& still = moves.still();
  for (const Box& goal : goals) {
    // Every place whose box overlaps the goal's.
    for (int y = goal.y - still.player_h + 1; y < goal.y + goal.h; ++y) {
      // For a player 24 wide and a goal at x = 100, 32 wide, x runs from 77, where the last player
      // pixel is on 100, to 131.
      for (int x = goal.x - still.player_w + 1; x < goal.x + goal.w; ++x) {
        const Point p{x, y};
        if (!places.inside(p)) continue;
        const std::size_t at = places.index(p);
        // Goals may overlap, and a place already taken for one must not enter the queue again.
        if (steps[at] != kNoWay || !moves.open(p)) continue;
        steps[at] = 0;
        queue.push_back(at);
      }
    }
  }
  spread(moves, places, steps, queue);
  return steps;
}

std::vector<std::int32_t> steps_from(const StillMoves& moves, const Places& places, Point from) {
  std::vector<std::int32_t> steps(static_cast<std::size_t>(places.count()), kNoWay);
  std::vector<std::size_t> queue;
  // When the start is closed or outside, nothing is queued and the whole table stays at kNoWay.
  if (places.inside(from) && moves.open(from)) {
    steps[places.index(from)] = 0;
    queue.push_back(places.index(from));
  }
  spread(moves, places, steps, queue);
  return steps;
}

// The gap stays infinite when no place was reached or there are no goals. Between equal gaps the
// place with the lowest index wins.
Nearest nearest_to(const StillMoves& moves, const Places& places,
                   const std::vector<std::int32_t>& reached, const std::vector<Box>& goals) {
  Nearest best{{}, std::numeric_limits<double>::infinity()};
  // An orbiting goal's loop has hundreds of boxes a few pixels apart: a few dozen of them tell
  // nearly as well how near the player comes, at a tenth of the cost.
  constexpr std::size_t kGoalsLooked = 40;
  // A loop of 361 boxes gives a stride of 9 and 41 boxes looked at; below 80 boxes the stride is 1
  // and none is skipped.
  const std::size_t stride = std::max<std::size_t>(1, goals.size() / kGoalsLooked);
  for (std::size_t i = 0; i < reached.size(); ++i) {
    if (reached[i] == kNoWay) continue;
    const Box here = moves.box_at(places.at(i));
    for (std::size_t g = 0; g < goals.size(); g += stride) {
      const Box& goal = goals[g];
      const double gap = box_distance(here, goal);
      if (gap < best.gap) best = {places.at(i), gap};
    }
  }
  return best;
}

// Unlike nearest_to this looks at every goal box, so a brief touch on an orbit is not missed.
bool touches(const StillMoves& moves, const Places& places,
             const std::vector<std::int32_t>& reached, const std::vector<Box>& goals) {
  const StillRoom& still = moves.still();
  for (const Box& goal : goals) {
    for (int y = goal.y - still.player_h + 1; y < goal.y + goal.h; ++y) {
      for (int x = goal.x - still.player_w + 1; x < goal.x + goal.w; ++x) {
        const Point p{x, y};
        // The inside test has to come first, because the index of a place outside would not fit
        // the table.
        if (places.inside(p) && reached[places.index(p)] != kNoWay) return true;
      }
    }
  }
  return false;
}

}  // namespace nearsight::sim
