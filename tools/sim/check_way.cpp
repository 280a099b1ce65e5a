#include "sim/check_way.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <list>
#include <map>
#include <sstream>
#include <unordered_map>
#include <utility>

#include "adapters/recording/recording.hpp"
#include "flow/game.hpp"
#include "flow/player.hpp"
#include "sim/options.hpp"
#include "sim/simulation.hpp"

namespace nearsight::sim {

int stick_for(int pixels) {
  if (pixels == 0) return 0;
  if (pixels >= 11) return 100;
  if (pixels <= -11) return -100;
  const int sign = pixels > 0 ? 1 : -1;
  for (int hundredths = 11; hundredths <= 100; ++hundredths) {
    if (stick_displacement(sign * hundredths / 100.0, Player::kSpeed) == pixels) {
      return sign * hundredths;
    }
  }
  return sign * 100;
}

namespace {

// The search plays nothing and draws nothing: it runs the frames' updates and touches only,
// which is all that decides where anything goes.
class SilentAudio final : public Audio {
 public:
  void play(Sound /*sound*/, bool /*loop*/) override {}
  void stop_all() override {}
};
class BlankCanvas final : public Canvas {
 public:
  void draw_frame() override { frame().clear(); }
};

constexpr std::int64_t kFar = std::numeric_limits<std::int64_t>::max() / 4;
// Larger than any number of pixel steps in a room the check looks over.
constexpr std::int64_t kPerKey = std::int64_t{1} << 32;

std::uint64_t state_hash(const RoomState& state) {
  std::uint64_t hash = 1469598103934665603ull;
  const auto mix = [&](std::uint64_t word) {
    hash ^= word;
    hash *= 1099511628211ull;
    hash ^= hash >> 29;
  };
  for (const double value : state.values) mix(std::bit_cast<std::uint64_t>(value));
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < state.alive.size(); ++i) {
    bits = (bits << 1) | (state.alive[i] ? 1u : 0u);
    if (i % 64 == 63) {
      mix(bits);
      bits = 0;
    }
  }
  mix(bits);
  return hash;
}

// Pixel steps to the goal from every place, for each set of keys still in the room: with keys to
// take first, the shortest round through the keys left, in the best order, and on to the flag.
class Distances {
 public:
  Distances(const StillRoom& still, const SearchGoal& goal)
      : still_(still),
        places_(still),
        // Without a key in the room the locks open in the first frame: they stand in no way.
        closed_(still, still.keys.empty()),
        open_(still, true) {
    if (goal.kind == SearchGoal::Kind::place) {
      target_ = steps_to(open_, places_, {place_box(goal.place)});
      return;
    }
    std::vector<Box> flags;
    for (const Pickup& flag : still.flags) {
      flags.insert(flags.end(), flag.boxes.begin(), flag.boxes.end());
    }
    // A flag the player reaches with every lock standing needs no key.
    const std::vector<std::int32_t> closed_flag = steps_to(closed_, places_, flags);
    keys_needed_ =
        still.locked && !still.keys.empty() &&
        (!places_.inside(still.spawn) || closed_flag[places_.index(still.spawn)] == kNoWay);
    target_ = keys_needed_ ? steps_to(open_, places_, flags) : closed_flag;
    if (keys_needed_ && still.keys.size() <= kPlannedKeys) plan();
  }

  // The box a player standing on `place` overlaps there and only there, near its middle.
  [[nodiscard]] Box place_box(Point place) const {
    return {place.x + still_.player_w / 2, place.y + still_.player_h / 2, 1, 1};
  }

  // The keys are told by their instances in the room that the search steps, found by their ids.
  void bind(const Room& room) {
    keys_.assign(still_.keys.size(), nullptr);
    for (const auto& inst : room.instances()) {
      for (std::size_t i = 0; i < still_.keys.size(); ++i) {
        if (still_.keys[i].inst->id() == inst->id()) keys_[i] = inst.get();
      }
    }
  }

  // The keys left, one bit each by their place in the still room's list; beyond 64 keys, those
  // past the 63rd count as one.
  [[nodiscard]] std::uint64_t keys_left() const {
    if (!keys_needed_) return 0;
    std::uint64_t left = 0;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i] != nullptr && keys_[i]->alive())
        left |= std::uint64_t{1} << std::min<std::size_t>(i, 63);
    }
    return left;
  }

  // Whether the round through the keys is planned (where there are few enough), or the nearest
  // key is taken next: an orbiting key's loop can make the plan misjudge, so both are tried.
  void set_planned(bool planned) {
    if (planned_ != planned) moves_.clear();
    planned_ = planned;
  }
  [[nodiscard]] bool plans() const { return !key_fields_.empty(); }

  [[nodiscard]] std::int64_t estimate(Point p, std::uint64_t left) {
    if (!places_.inside(p)) return kFar;
    const std::size_t at = places_.index(p);
    if (left == 0) return target_[at] == kNoWay ? kFar : target_[at];
    if (planned_ && !key_fields_.empty()) {
      std::int64_t best = kFar;
      for (std::size_t i = 0; i < key_fields_.size(); ++i) {
        if (((left >> i) & 1u) == 0 || key_fields_[i][at] == kNoWay) continue;
        best = std::min(best, key_fields_[i][at] + plan_[left * key_fields_.size() + i]);
      }
      return best;
    }
    const std::int32_t steps = nearest_key(left)[at];
    if (steps == kNoWay) return kFar;
    return static_cast<std::int64_t>(std::popcount(left)) * kPerKey + steps;
  }

  // The move among the still walls, at most `reach` pixels an axis, that leaves the least to go.
  [[nodiscard]] Point best_move(Point p, std::uint64_t left, int reach) {
    const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x)) << 32) ^
                              (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.y)) << 8) ^
                              (left * 0x9E3779B97F4A7C15ull) ^ static_cast<std::uint64_t>(reach);
    if (const auto found = moves_.find(key); found != moves_.end()) return found->second;
    const StillMoves& moves = left == 0 && keys_needed_ ? open_ : closed_;
    Point best{0, 0};
    std::int64_t least = kFar;
    // The longest strides first, so that of equal moves the faster is taken.
    for (int ax = reach; ax >= 0; --ax) {
      for (int ay = reach; ay >= 0; --ay) {
        for (const int sx : {1, -1}) {
          for (const int sy : {1, -1}) {
            if ((ax == 0 && sx < 0) || (ay == 0 && sy < 0)) continue;
            const Point to = moves.move(p, sx * ax, sy * ay);
            if (moves.deadly(to)) continue;
            const std::int64_t left_to_go = estimate(to, left);
            if (left_to_go < least) {
              least = left_to_go;
              best = {sx * ax, sy * ay};
            }
          }
        }
      }
    }
    if (moves_.size() > 4'000'000) moves_.clear();
    moves_.emplace(key, best);
    return best;
  }

 private:
  // Up to this many keys the round through them is planned; past it the nearest is taken next.
  static constexpr std::size_t kPlannedKeys = 12;

  // The least of `field` over the places from which the player takes key `key`.
  [[nodiscard]] std::int64_t least_at_key(const std::vector<std::int32_t>& field,
                                          std::size_t key) const {
    std::int64_t least = kFar;
    for (const Box& box : still_.keys[key].boxes) {
      for (int y = box.y - still_.player_h + 1; y < box.y + box.h; ++y) {
        for (int x = box.x - still_.player_w + 1; x < box.x + box.w; ++x) {
          const Point p{x, y};
          if (!places_.inside(p)) continue;
          const std::int32_t steps = field[places_.index(p)];
          if (steps != kNoWay) least = std::min<std::int64_t>(least, steps);
        }
      }
    }
    return least;
  }

  // plan_[S * n + i]: the fewest steps from key i, taken, through every other key of S to the flag.
  void plan() {
    const std::size_t n = still_.keys.size();
    for (std::size_t i = 0; i < n; ++i) {
      key_fields_.push_back(steps_to(closed_, places_, still_.keys[i].boxes));
    }
    std::vector<std::int64_t> between(n * n, kFar);
    std::vector<std::int64_t> to_flag(n, kFar);
    for (std::size_t i = 0; i < n; ++i) {
      to_flag[i] = least_at_key(target_, i);
      for (std::size_t j = 0; j < n; ++j) {
        if (i != j) between[i * n + j] = least_at_key(key_fields_[j], i);
      }
    }
    const std::size_t sets = std::size_t{1} << n;
    plan_.assign(sets * n, kFar);
    for (std::size_t set = 1; set < sets; ++set) {
      for (std::size_t i = 0; i < n; ++i) {
        if (((set >> i) & 1u) == 0) continue;
        const std::size_t rest = set & ~(std::size_t{1} << i);
        std::int64_t& best = plan_[set * n + i];
        if (rest == 0) {
          best = to_flag[i];
          continue;
        }
        for (std::size_t j = 0; j < n; ++j) {
          if (((rest >> j) & 1u) == 0) continue;
          const std::int64_t via = between[i * n + j];
          const std::int64_t after = plan_[rest * n + j];
          if (via < kFar && after < kFar) best = std::min(best, via + after);
        }
      }
    }
  }

  // Past kPlannedKeys keys: the steps to the nearest of those left, with the locks standing.
  const std::vector<std::int32_t>& nearest_key(std::uint64_t left) {
    const auto found = by_keys_.find(left);
    if (found != by_keys_.end()) {
      order_.splice(order_.begin(), order_, found->second.second);
      return found->second.first;
    }
    constexpr std::size_t kFieldsKept = 12;
    if (by_keys_.size() == kFieldsKept) {
      by_keys_.erase(order_.back());
      order_.pop_back();
    }
    std::vector<Box> goals;
    for (std::size_t i = 0; i < still_.keys.size(); ++i) {
      if (((left >> std::min<std::size_t>(i, 63)) & 1u) != 0) {
        goals.insert(goals.end(), still_.keys[i].boxes.begin(), still_.keys[i].boxes.end());
      }
    }
    order_.push_front(left);
    auto& entry = by_keys_[left];
    entry = {steps_to(closed_, places_, goals), order_.begin()};
    return entry.first;
  }

  const StillRoom& still_;
  Places places_;
  StillMoves closed_;
  StillMoves open_;
  bool keys_needed_ = false;
  bool planned_ = true;
  std::vector<std::int32_t> target_;
  std::vector<const Instance*> keys_;
  std::vector<std::vector<std::int32_t>> key_fields_;
  std::vector<std::int64_t> plan_;
  std::list<std::uint64_t> order_;  // the fields for keys, most recently used first
  std::map<std::uint64_t, std::pair<std::vector<std::int32_t>, std::list<std::uint64_t>::iterator>>
      by_keys_;
  std::unordered_map<std::uint64_t, Point> moves_;
};

// The room stepped without its draws, from states saved along the way.
class Stepper {
 public:
  Stepper(const RoomSequence& rooms, const SpriteCatalog& sprites, int room_index)
      : game_(rooms, sprites, Platform{audio_, canvas_}, kDefaultClockStart) {
    game_.start(room_index);
    for (const auto& inst : game_.room().instances()) {
      if (inst->alive() && inst->is(kPlayer)) {
        player_ = inst.get();
        break;
      }
    }
  }

  [[nodiscard]] Room& room() { return game_.room(); }
  [[nodiscard]] const Instance* player() const { return player_; }

  RoomRequest::Type step(Stick stick, std::int64_t frame) {
    input_.clock = frame_clock(kDefaultClockStart, frame);
    input_.set_pad(0, PadState{.lh = stick.lh / 100.0, .ly = stick.ly / 100.0});
    Room& room = game_.room();
    room.services().take(input_);
    room.clear_request();
    room.run_updates();
    room.run_touches();
    const RoomRequest::Type request = room.pending_request().type;
    room.clear_request();
    return request;
  }

 private:
  SilentAudio audio_;
  BlankCanvas canvas_;
  Game game_;
  FrameInput input_;
  const Instance* player_ = nullptr;
};

struct Node {
  RoomState state;
  Stick stick;  // the stick of the frame that made it
  std::int64_t estimate = 0;
  std::int32_t record = -1;  // its way's last frame in the records; -1: the room's entry
  Point at;
  std::uint64_t keys = 0;
};

struct Record {
  std::int32_t parent = -1;
  Stick stick;
};

// The states met in a round, by their hashes: open addressing, no allocation per state.
class SeenStates {
 public:
  SeenStates() : slots_(std::size_t{1} << 16, 0) {}
  // Whether `hash` is new; it is then remembered.
  bool insert(std::uint64_t hash) {
    if (hash == 0) hash = 1;  // 0 marks an empty slot
    if ((count_ + 1) * 2 > slots_.size()) grow();
    return put(hash);
  }

 private:
  bool put(std::uint64_t hash) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
      if (slots_[at] == hash) return false;
      if (slots_[at] == 0) {
        slots_[at] = hash;
        ++count_;
        return true;
      }
    }
  }
  void grow() {
    std::vector<std::uint64_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    count_ = 0;
    for (const std::uint64_t hash : old) {
      if (hash != 0) put(hash);
    }
  }
  std::vector<std::uint64_t> slots_;
  std::size_t count_ = 0;
};

std::vector<Stick> way_of(const std::vector<Record>& records, std::int32_t last) {
  std::vector<Stick> way;
  for (std::int32_t at = last; at >= 0; at = records[static_cast<std::size_t>(at)].parent) {
    way.push_back(records[static_cast<std::size_t>(at)].stick);
  }
  std::reverse(way.begin(), way.end());
  return way;
}

Stick stick_of(Point move) { return {stick_for(move.x), stick_for(move.y)}; }

}  // namespace

Search search_way(const RoomSequence& rooms, const SpriteCatalog& sprites, int room_index,
                  const StillRoom& still, const SearchGoal& goal, const SearchBudget& budget) {
  const auto began = std::chrono::steady_clock::now();
  Search result;
  Distances distances(still, goal);
  // The search runs in rounds, each from the room's entry, until one finds a way or the budget
  // is spent. A narrow beam first, which is all most rooms need; then wider ones that also spread
  // out, scoring a state worse the more often the beam has stood where it stands (where the
  // nearest way is a trap, creepers waiting on it, the beam goes round by another), and shake
  // the order of states that score alike, each round otherwise, so that a round that fails is
  // no rerun of the last.
  struct Round {
    std::size_t width;
    bool planned;  // the round through the keys planned, or the nearest key next
    int spread;    // pixel steps added to a state's score for each time the beam stood there
    int jitter;    // pixel steps of shaking, at most
    std::int64_t frames;
  };
  constexpr Round kFirst[] = {{16, true, 0, 0, 200'000}, {16, false, 0, 0, 200'000}};
  constexpr Round kAgain[] = {{64, true, 8, 64, 800'000},
                              {64, false, 8, 64, 800'000},
                              {64, true, 0, 64, 800'000},
                              {64, false, 0, 16, 800'000},
                              {256, true, 8, 64, 1'600'000}};
  std::int64_t best_estimate = kFar;
  std::int64_t spent = 0;
  bool out_of_time = false;
  for (std::uint64_t turn = 0;
       spent < budget.frames && !out_of_time && result.outcome != Search::Outcome::found; ++turn) {
    const Round& round = turn < std::size(kFirst)
                             ? kFirst[turn]
                             : kAgain[(turn - std::size(kFirst)) % std::size(kAgain)];
    if (!round.planned && !distances.plans()) continue;
    distances.set_planned(round.planned);
    const std::size_t width = round.width;
    const std::int64_t allowance = std::min(budget.frames, spent + round.frames);
    std::unordered_map<std::uint64_t, int> visits;
    Stepper stepper(rooms, sprites, room_index);
    if (stepper.player() == nullptr) break;
    Room& room = stepper.room();
    distances.bind(room);
    std::vector<Record> records;
    SeenStates seen;
    std::vector<Node> layer(1);
    room.save(layer[0].state);
    layer[0].at = {stepper.player()->x, stepper.player()->y};
    layer[0].keys = distances.keys_left();
    layer[0].estimate = distances.estimate(layer[0].at, layer[0].keys);
    seen.insert(state_hash(layer[0].state));
    // The frame's new states, and the next frame's layer: their buffers are kept from frame to
    // frame, so that a state costs no allocation once the search runs.
    std::vector<Node> children;
    std::size_t made = 0;
    std::vector<Node> next;
    std::int32_t found = -2;
    for (std::int64_t frame = 1; frame <= budget.longest && found == -2; ++frame) {
      made = 0;
      for (const Node& node : layer) {
        std::vector<Point> moves = {distances.best_move(node.at, node.keys, 11),
                                    distances.best_move(node.at, node.keys, 3), Point{0, 0}};
        for (const int dx : {-11, 0, 11}) {
          for (const int dy : {-11, 0, 11}) {
            if (dx != 0 || dy != 0) moves.push_back({dx, dy});
          }
        }
        for (std::size_t m = 0; m < moves.size(); ++m) {
          if (std::find(moves.begin(), moves.begin() + static_cast<std::ptrdiff_t>(m), moves[m]) !=
              moves.begin() + static_cast<std::ptrdiff_t>(m)) {
            continue;
          }
          // The clock is read every few thousand frames, which cost a millisecond or so.
          if (spent % 4096 == 0 &&
              std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() >
                  budget.seconds) {
            out_of_time = true;
          }
          if (spent >= allowance || out_of_time) break;
          room.restore(node.state);
          const Stick stick = stick_of(moves[m]);
          const RoomRequest::Type request = stepper.step(stick, frame);
          ++spent;
          if (request == RoomRequest::Type::next) {
            if (goal.kind != SearchGoal::Kind::flag) continue;
            records.push_back({node.record, stick});
            found = static_cast<std::int32_t>(records.size()) - 1;
            break;
          }
          if (request != RoomRequest::Type::none) continue;
          const Instance* player = stepper.player();
          if (!player->alive()) continue;
          if (made == children.size()) children.emplace_back();
          Node& child = children[made];
          child.at = {player->x, player->y};
          if (goal.kind == SearchGoal::Kind::place && child.at == goal.place) {
            records.push_back({node.record, stick});
            found = static_cast<std::int32_t>(records.size()) - 1;
            break;
          }
          room.save(child.state);
          if (!seen.insert(state_hash(child.state))) continue;
          child.keys = distances.keys_left();
          child.estimate = distances.estimate(child.at, child.keys);
          if (child.estimate >= kFar) continue;
          // Its parent's way and this frame's stick, kept once it is chosen below.
          child.record = node.record;
          child.stick = stick;
          ++made;
        }
        if (found != -2 || spent >= allowance || out_of_time) break;
      }
      if (found != -2 || made == 0 || spent >= allowance || out_of_time) break;
      // The nearest go on, at most two from each square of 8 pixels (with the same keys left)
      // at first, so that the beam does not crowd into one corner.
      const auto square_of = [](const Node& child) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(child.at.x >> 3)) << 40) ^
               (static_cast<std::uint64_t>(static_cast<std::uint32_t>(child.at.y >> 3)) << 16) ^
               (child.keys * 0x9E3779B97F4A7C15ull);
      };
      for (std::size_t i = 0; i < made; ++i) {
        const Node& child = children[i];
        if (child.estimate < best_estimate) {
          best_estimate = child.estimate;
          result.furthest = child.at;
          result.furthest_steps = best_estimate;
        }
      }
      std::vector<std::pair<std::int64_t, std::size_t>> order;
      order.reserve(made);
      for (std::size_t i = 0; i < made; ++i) {
        std::int64_t score = children[i].estimate;
        if (round.spread > 0) {
          const auto seen_here = visits.find(square_of(children[i]));
          if (seen_here != visits.end()) score += std::int64_t{round.spread} * seen_here->second;
        }
        if (round.jitter > 0) {
          std::uint64_t mixed =
              (children[i].state.values.empty()
                   ? 0
                   : std::bit_cast<std::uint64_t>(children[i].state.values[0])) ^
              (static_cast<std::uint64_t>(children[i].at.x) * 0x9E3779B97F4A7C15ull) ^
              (static_cast<std::uint64_t>(children[i].at.y) << 20) ^
              (static_cast<std::uint64_t>(frame) * 0xC2B2AE3D27D4EB4Full) ^
              (turn * 0x165667B19E3779F9ull);
          mixed ^= mixed >> 31;
          mixed *= 0xBF58476D1CE4E5B9ull;
          mixed ^= mixed >> 29;
          score += static_cast<std::int64_t>(mixed % static_cast<std::uint64_t>(round.jitter));
        }
        order.emplace_back(score, i);
      }
      std::sort(order.begin(), order.end());
      std::size_t kept = 0;
      const auto keep = [&](Node& chosen) {
        if (kept == next.size()) next.emplace_back();
        Node& into = next[kept++];
        std::swap(into.state, chosen.state);
        into.at = chosen.at;
        into.keys = chosen.keys;
        into.estimate = chosen.estimate;
        records.push_back({chosen.record, chosen.stick});
        into.record = static_cast<std::int32_t>(records.size()) - 1;
      };
      std::unordered_map<std::uint64_t, int> crowd;
      std::vector<bool> taken(made, false);
      for (std::size_t k = 0; k < order.size() && kept < width; ++k) {
        const std::size_t i = order[k].second;
        const std::uint64_t square = square_of(children[i]);
        if (++crowd[square] > 2) continue;
        taken[i] = true;
        ++visits[square];
        keep(children[i]);
      }
      for (std::size_t k = 0; k < order.size() && kept < width; ++k) {
        const std::size_t i = order[k].second;
        if (taken[i]) continue;
        ++visits[square_of(children[i])];
        keep(children[i]);
      }
      // The layer's buffers go to the next frame's keeping.
      std::swap(layer, next);
      next.resize(std::max(next.size(), kept));
      layer.resize(kept);
    }
    if (found >= 0) {
      result.outcome = Search::Outcome::found;
      result.way = way_of(records, found);
    }
  }
  result.frames_tried = spent;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  return result;
}

std::vector<InputLine> way_lines(const std::vector<Stick>& way) {
  std::vector<InputLine> lines;
  std::optional<Stick> held;
  for (std::size_t i = 0; i < way.size(); ++i) {
    if (held && *held == way[i]) continue;
    lines.push_back({.frame = static_cast<std::int64_t>(i) + 1,
                     .pad = 0,
                     .lh = way[i].lh / 100.0,
                     .ly = way[i].ly / 100.0});
    held = way[i];
  }
  return lines;
}

std::string way_script(const std::vector<Stick>& way, std::string_view heading) {
  std::ostringstream out;
  out << "# " << heading << "\n# FRAME PAD LH LY: pad 0 holds its left stick there from FRAME on\n";
  const auto value = [](int hundredths) {
    std::ostringstream text;
    if (hundredths % 100 == 0) {
      text << hundredths / 100;
    } else {
      text << (hundredths < 0 ? "-" : "") << std::abs(hundredths) / 100 << '.'
           << (std::abs(hundredths) % 100 < 10 ? "0" : "") << std::abs(hundredths) % 100;
    }
    return text.str();
  };
  std::optional<Stick> held;
  for (std::size_t i = 0; i < way.size(); ++i) {
    if (held && *held == way[i]) continue;
    out << i + 1 << " 0 " << value(way[i].lh) << ' ' << value(way[i].ly) << '\n';
    held = way[i];
  }
  return out.str();
}

Replay replay(const RoomSequence& rooms, const SpriteCatalog& sprites, int room_index,
              const std::vector<InputLine>& lines, std::int64_t frames) {
  RecordingPlatform platform;
  Game game(rooms, sprites, platform.platform(), kDefaultClockStart);
  game.start(room_index);
  InputPlayer player(lines);
  FrameInput input;
  Replay result;
  for (std::int64_t frame = 1; frame <= frames; ++frame) {
    input.clock = frame_time(kDefaultClockStart, frame, kGameFrameMs);
    player.apply(frame, input);
    RoomRequest::Type request = RoomRequest::Type::none;
    platform.step(game, input, [&](const Game& drawn) { request = drawn.pending_request().type; });
    if (request == RoomRequest::Type::next) {
      result.next_at = frame;
      return result;
    }
    if (request == RoomRequest::Type::restart) {
      result.restart_at = frame;
      return result;
    }
  }
  return result;
}

}  // namespace nearsight::sim
