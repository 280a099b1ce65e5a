// nearsight-make-demo: makes the title demo's record from the title room and a route through it.
//
// The record is the left stick of one run through the title room's maze, a row a frame, and it
// steers the runner through that maze and no other. So the record is made from the room and the
// route, and made again whenever either changes:
//
//   build/nearsight-make-demo assets/levels/routes/title.route src/screens/demo_record.cpp
//   build/nearsight-make-demo --check assets/levels/routes/title.route src/screens/demo_record.cpp
//
// The first writes the record as a C++ source holding a constant table (then rebuild the game);
// the second writes nothing and exits 1 when the file is not what the room and the route give (a
// test runs it). `--levels DIR` takes the title room from another level directory (default: the
// game's own). Exit status 2: a bad route, a route the runner cannot follow through the room, or
// bad level data, with one message saying what and where.
//
// How the record is made, every frame through the game's own core on the recording platform:
//  1. Rows 1 to 91 and 1208 to 1226 are the same in every record: the stick rests for 17 frames,
//     is pushed right and runs right for 74 frames (about 800 pixels), bending down at the end;
//     after the route it rests for the last 19 frames, the first 18 of them just on the edge of
//     the dead zone.
//  2. Rows 92 to 1207 walk the runner along the route, written in the route tool's language
//     (tools/route/route_script.hpp says how each step walks), and the room's walls stop it as
//     they stop the player. The positions it takes are the path. Every row of the route moves
//     the runner and the runner never restarts the room, so the route has no `wait` and no
//     `safe`.
//  3. Where the runner stands flush against a wall on an axis, pushing into the wall moves
//     nothing; where a move ends flush at a wall, a harder push ends there too. Within those
//     freedoms, and never changing the path, the samples are chosen to give the record its shape:
//     36 rows move on neither axis (the resting rows of step 1), 1005 horizontally, 1009
//     vertically, 824 on both; 36 samples are exactly 0.1 or -0.1; full deflection 1 comes in 167
//     horizontal and 2 vertical samples, -1 in 7 horizontal and 260 vertical ones. Stick values
//     from 0.95 to 1 all move 11 pixels, so a full deflection costs the path nothing.
//  4. The record is played from a freshly entered title room for three loops: the runner must
//     take the path in every loop, and no frame may restart the room or leave it.
//
// Nothing is random: the same room and route always give the same file, byte for byte.

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/recording/recording.hpp"
#include "app/game_data.hpp"
#include "command_line/command_line_reader.hpp"
#include "flow/blocked_move.hpp"
#include "flow/game.hpp"
#include "flow/layout.hpp"
#include "flow/player.hpp"
#include "route/route_script.hpp"
#include "screens/demo_runner.hpp"

namespace {

using namespace nearsight;
using route::RouteStep;

constexpr int kFirstFree = 92;  // the rows the route steers
constexpr int kLastFree = 1207;
constexpr int kLoops = 3;
constexpr int kMaxPixels = route::kStride;  // the largest displacement a sample gives on an axis

class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Sample {
  int h = 0;  // hundredths of full deflection
  int v = 0;
};
using Record = std::array<Sample, kDemoRows + 1>;  // rows 1 to kDemoRows; row 0 is unused

using Pos = route::Point;
using Path = std::array<Pos, kDemoRows + 1>;  // [0]: the start; [r]: where row r's update ends

std::string at(Pos p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }
std::string row_name(int row) { return "row " + std::to_string(row); }

double stick(int hundredths) { return demo_stick(static_cast<std::int8_t>(hundredths)); }
int pixels(int hundredths) { return stick_displacement(stick(hundredths), Player::kSpeed); }
bool is_free(int row) { return row >= kFirstFree && row <= kLastFree; }

// A fixed sequence of small wobbles, -1, 0 or 1, for the thumb's unsteadiness.
class Wobble {
 public:
  explicit Wobble(std::uint32_t seed) : state_(seed) {}
  int next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<int>(state_ % 3) - 1;
  }

 private:
  std::uint32_t state_;
};

// --- the fixed rows

// The stick at rest before the run: a little right of the centre and up, as pads drift.
constexpr std::array<int, 17> kRestBeforeHorizontal = {1, 2, 2, 3, 3, 4, 5, 5, 6,
                                                       6, 7, 8, 8, 7, 6, 5, 4};
constexpr std::array<int, 17> kRestBeforeVertical = {-5, -5, -4, -4, -4, -3, -3, -3, -2,
                                                     -2, -2, -3, -3, -3, -4, -4, -4};
// After the route the stick is let go and rests on the dead zone's edge, then just inside it.
constexpr std::array<int, 18> kRestAfterVertical = {-4, -4, -5, -4, -5, -5, -4, -4, -5,
                                                    -4, -4, -5, -5, -4, -5, -4, -4, -5};
constexpr int kRestAfterHorizontal = 10;
constexpr Sample kLastRow{9, -5};

void fill_fixed_rows(Record& record) {
  for (int row = 1; row <= 17; ++row) {
    const auto i = static_cast<std::size_t>(row - 1);
    record[row] = {kRestBeforeHorizontal[i], kRestBeforeVertical[i]};
  }
  record[18] = {26, -4};
  record[19] = {81, -3};
  for (int row = 20; row <= 89; ++row) record[row] = {100, -2};
  record[90] = {100, 1};
  record[91] = {100, 22};
  for (int row = kLastFree + 1; row < kDemoRows; ++row) {
    record[row] = {kRestAfterHorizontal,
                   kRestAfterVertical[static_cast<std::size_t>(row - kLastFree - 1)]};
  }
  record[kDemoRows] = kLastRow;
}

// --- the route

// The route, in the route tool's language, but for the steps that the demo cannot take.
std::vector<RouteStep> read_demo_route(const std::filesystem::path& file) {
  std::vector<RouteStep> route = route::read_route(file);
  for (const RouteStep& step : route) {
    const std::string where = file.string() + ": line " + std::to_string(step.line) + ": ";
    if (step.kind == RouteStep::Kind::wait) {
      throw ToolError(where + "the demo's route cannot wait: the record rests before and after " +
                      "it, and every row of the route moves the runner");
    }
    if (step.kind == RouteStep::Kind::safe) {
      throw ToolError(where + "the demo's route cannot be timed with safe: its runner must " +
                      "never restart the title room");
    }
  }
  if (route.empty()) throw ToolError(file.string() + ": the route has no step");
  return route;
}

// The stick values giving each displacement, found by the player's own rule.
class Displacements {
 public:
  Displacements() {
    ranges_.fill({1, 0});  // empty until a value is found
    for (int k = -100; k <= 100; ++k) {
      auto& range = ranges_[static_cast<std::size_t>(pixels(k) + kMaxPixels)];
      if (range.first > range.second) range.first = k;
      range.second = k;
    }
  }
  // The least and the greatest value giving `d`; the values between give it too.
  [[nodiscard]] std::pair<int, int> giving(int d) const {
    return ranges_.at(static_cast<std::size_t>(d + kMaxPixels));
  }
  [[nodiscard]] int middle(int d) const {
    const auto [low, high] = giving(d);
    return (low + high) / 2;
  }

 private:
  std::array<std::pair<int, int>, 2 * kMaxPixels + 1> ranges_;
};

// Turns the route into displacements, a frame at a time, from where the runner stands, each step
// walking as the route language has it; a `go` step's way is found when the step begins.
class Steering {
 public:
  Steering(const std::vector<RouteStep>& route, Room& room, const Instance& runner)
      : route_(&route), room_(&room), runner_(&runner) {}

  // The displacement for `row`, the runner standing at `here`; `moved` is the last one.
  Pos next(Pos here, Pos moved, int row) {
    skip_done(here);
    if (done()) {
      throw ToolError("the route ends on " + row_name(row - 1) + " at " + at(here) +
                      ": it must take the runner on to " + row_name(kLastFree));
    }
    const RouteStep& step = current();
    const int longer = std::max(std::abs(step.x - here.x), std::abs(step.y - here.y));
    if (best_ < 0 || longer < best_) {
      best_ = longer;
      stalled_ = 0;
    } else if (++stalled_ > 8) {
      throw ToolError("route line " + std::to_string(step.line) + ": the runner is stuck at " +
                      at(here) + " on " + row_name(row) + ", short of " + at({step.x, step.y}));
    }
    return route::next_move(step, here, moved);
  }

  [[nodiscard]] bool finished(Pos here) const {
    Steering rest = *this;
    rest.skip_done(here);
    return rest.done();
  }
  [[nodiscard]] int line() const { return done() ? route_->back().line : current().line; }

 private:
  [[nodiscard]] bool done() const { return next_ == route_->size(); }
  [[nodiscard]] const RouteStep& current() const {
    return way_next_ < way_.size() ? way_[way_next_] : (*route_)[next_];
  }
  // Moves past the steps the runner has done, standing at `here`.
  void skip_done(Pos here) {
    while (!done()) {
      const RouteStep& step = (*route_)[next_];
      if (step.kind == RouteStep::Kind::go && way_.empty()) {
        way_ = route::way_to(*room_, *runner_, step.x, step.y, step.line);
        if (way_.empty()) {
          throw ToolError("route line " + std::to_string(step.line) +
                          ": no way free of solids from " + at(here) + " to cell " +
                          at({step.x, step.y}));
        }
        way_next_ = 0;
      }
      const RouteStep& target = current();
      if (!(Pos{target.x, target.y} == here)) return;
      best_ = -1;
      if (way_next_ < way_.size() && ++way_next_ < way_.size()) continue;
      way_.clear();
      way_next_ = 0;
      ++next_;
    }
  }

  const std::vector<RouteStep>* route_;
  Room* room_;
  const Instance* runner_;
  std::size_t next_ = 0;        // the step the runner is on
  std::vector<RouteStep> way_;  // a `go` step's way, once the step has begun
  std::size_t way_next_ = 0;    // the waypoint of the way that the runner is on
  int best_ = -1;
  int stalled_ = 0;
};

// --- running the title room

class TitleRun {
 public:
  TitleRun(const RoomSequence& rooms, const SpriteCatalog& sprites, int title)
      : game_(rooms, sprites, platform_.platform(), kStart) {
    game_.start(title);
    for (const auto& inst : game_.room().instances()) {
      if (inst->obj() == DemoRunner::info.name) {
        runner_ = static_cast<DemoRunner*>(inst.get());
        break;
      }
    }
    if (runner_ == nullptr) throw ToolError("the title room holds no screen_pl");
  }

  DemoRunner& runner() { return *runner_; }
  Room& room() { return game_.room(); }
  [[nodiscard]] Pos where() const { return {runner_->x, runner_->y}; }

  void set_row(int row, Sample sample) {
    runner_->record[static_cast<std::size_t>(row)] = {stick(sample.h), stick(sample.v)};
  }
  // One frame. A room change request ends the run: the room would be made anew.
  void frame(int frame_number) {
    input_.clock = frame_clock(kStart, frame_number);
    // Where the runner stood is read before the room change: a restart makes it anew.
    RoomRequest request;
    Pos stood{};
    platform_.step(game_, input_, [&](const Game& game) {
      request = game.pending_request();
      stood = where();
    });
    if (request.type != RoomRequest::Type::none) {
      throw ToolError("frame " + std::to_string(frame_number) + ": the runner at " + at(stood) +
                      (request.type == RoomRequest::Type::restart ? " restarts" : " leaves") +
                      " the title room (crushed, or on a hazard or a flag)");
    }
  }

 private:
  static constexpr DateTime kStart{};
  RecordingPlatform platform_;
  FrameInput input_;
  Game game_;
  DemoRunner* runner_ = nullptr;
};

// --- what each row may be without changing the path

// The displacements, -11 to 11, that give one axis of one row the same result.
using Options = std::bitset<2 * kMaxPixels + 1>;
bool allows(const Options& options, int d) {
  return options.test(static_cast<std::size_t>(d + kMaxPixels));
}

struct RowOptions {
  Options h, v;
};

// For each row the route steers, the displacements on each axis that the game's own blocked
// axis move takes to the same place, probed from where the row starts. The title room's solids
// stand still, so a probe after the run is the same as one in its frame; the final run checks.
std::vector<RowOptions> probe(TitleRun& run, const Path& path) {
  std::vector<RowOptions> options(kDemoRows + 1);
  DemoRunner& runner = run.runner();
  const Pos kept = run.where();
  for (int row = kFirstFree; row <= kLastFree; ++row) {
    const Pos from = path[static_cast<std::size_t>(row - 1)];
    const Pos to = path[static_cast<std::size_t>(row)];
    RowOptions& o = options[static_cast<std::size_t>(row)];
    for (int d = -kMaxPixels; d <= kMaxPixels; ++d) {
      const auto bit = static_cast<std::size_t>(d + kMaxPixels);
      runner.x = from.x;
      runner.y = from.y;
      int component = d;
      blocked_pass(run.room(), runner, component, Axis::horizontal, false);
      if (runner.x + component == to.x) o.h.set(bit);
      runner.x = to.x;
      runner.y = from.y;
      component = d;
      blocked_pass(run.room(), runner, component, Axis::vertical, false);
      if (runner.y + component == to.y) o.v.set(bit);
    }
  }
  runner.x = kept.x;
  runner.y = kept.y;
  return options;
}

// --- the record's shape

struct Shape {
  int still = 0, horizontal = 0, vertical = 0, both = 0, on_edge = 0;
  int right_full = 0, left_full = 0, down_full = 0, up_full = 0;
  long sum_h = 0, sum_v = 0;
};

Shape shape_of(const Record& record) {
  Shape s;
  for (int row = 1; row <= kDemoRows; ++row) {
    const Sample sample = record[static_cast<std::size_t>(row)];
    const bool h = pixels(sample.h) != 0, v = pixels(sample.v) != 0;
    s.still += !h && !v;
    s.horizontal += h;
    s.vertical += v;
    s.both += h && v;
    s.on_edge += (std::abs(sample.h) == 10) + (std::abs(sample.v) == 10);
    s.right_full += sample.h == 100;
    s.left_full += sample.h == -100;
    s.down_full += sample.v == 100;
    s.up_full += sample.v == -100;
    s.sum_h += sample.h;
    s.sum_v += sample.v;
  }
  return s;
}

constexpr Shape kWanted{36, 1005, 1009, 824, 36, 167, 7, 2, 260, 0, 0};

void check_shape(const Record& record) {
  const Shape s = shape_of(record);
  std::ostringstream faults;
  const auto expect = [&](const char* what, long got, long wanted) {
    if (got != wanted) faults << "\n  " << what << ": " << got << ", not " << wanted;
  };
  expect("rows moving on neither axis", s.still, kWanted.still);
  expect("rows moving horizontally", s.horizontal, kWanted.horizontal);
  expect("rows moving vertically", s.vertical, kWanted.vertical);
  expect("rows moving on both axes", s.both, kWanted.both);
  expect("samples of exactly 0.1 or -0.1", s.on_edge, kWanted.on_edge);
  expect("horizontal samples of 1", s.right_full, kWanted.right_full);
  expect("horizontal samples of -1", s.left_full, kWanted.left_full);
  expect("vertical samples of 1", s.down_full, kWanted.down_full);
  expect("vertical samples of -1", s.up_full, kWanted.up_full);
  // Mostly upward, and somewhat to the right: upward by more than twice as much.
  if (!(s.sum_v < 0 && s.sum_h > 0 && -s.sum_v > 2 * s.sum_h)) {
    faults << "\n  the samples add up to " << s.sum_h / 100.0 << " horizontally and "
           << s.sum_v / 100.0 << " vertically, not mostly up and somewhat right";
  }
  if (!faults.str().empty()) throw ToolError("the record does not have its shape:" + faults.str());
}

// --- where to push

// How much an axis of a row leaves open.
enum class Freedom {
  moves,     // it moved: only displacements of its direction get there
  may_push,  // it stood flush against a wall: standing still, or pushing into the wall
  stands,    // it stood in the open: nothing else than standing still
};

Freedom freedom(const Options& options) {
  if (!allows(options, 0)) return Freedom::moves;
  return options.count() > 1 ? Freedom::may_push : Freedom::stands;
}

// The push into the wall that an axis stands flush against: up or right where it could be either.
int push(const Options& options, bool vertical) {
  const bool positive = allows(options, 1), negative = allows(options, -1);
  const int sign = positive && negative ? (vertical ? -1 : 1) : (positive ? 1 : -1);
  return sign * kMaxPixels;
}

// The displacement that gets there: none where standing still does, else the one there is, or
// the least that ends flush at a wall.
int least_move(const Options& options) {
  for (int m = 0; m <= kMaxPixels; ++m) {
    if (allows(options, m)) return m;
    if (allows(options, -m)) return -m;
  }
  return 0;
}

struct Chosen {
  int dh = 0, dv = 0;
};
using Choices = std::vector<Chosen>;  // by row

// Stretches of consecutive rows among sorted `rows`: (index of the first, length).
std::vector<std::pair<int, int>> stretches_of(const std::vector<int>& rows) {
  std::vector<std::pair<int, int>> out;
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t j = i + 1;
    while (j < rows.size() && rows[j] == rows[j - 1] + 1) ++j;
    out.emplace_back(static_cast<int>(i), static_cast<int>(j - i));
    i = j;
  }
  return out;
}

// Decides where the runner pushes into the wall it slides along, so that exactly
// `horizontal_only` rows move only horizontally and `vertical_only` only vertically: a short
// slide along a wall is where a player least bothers to push, so the shortest slides go without,
// the rest push from their start, and one slide may push from partway along.
Choices choose_pushes(const std::vector<RowOptions>& options, const Path& path, int horizontal_only,
                      int vertical_only) {
  Choices chosen(kDemoRows + 1);
  std::vector<int> along_horizontal, along_vertical;  // moving along a wall on the other axis
  int only_h = 0, only_v = 0;
  for (int row = kFirstFree; row <= kLastFree; ++row) {
    const RowOptions& o = options[static_cast<std::size_t>(row)];
    const Freedom fh = freedom(o.h), fv = freedom(o.v);
    Chosen& c = chosen[static_cast<std::size_t>(row)];
    c.dh = least_move(o.h);
    c.dv = least_move(o.v);
    if (fh == Freedom::moves && fv == Freedom::may_push) {
      along_horizontal.push_back(row);
    } else if (fv == Freedom::moves && fh == Freedom::may_push) {
      along_vertical.push_back(row);
    } else if (fh != Freedom::moves && fv != Freedom::moves) {
      // Standing still would make a resting row, and the route's rows all move.
      throw ToolError(row_name(row) + ": the runner stands still at " +
                      at(path[static_cast<std::size_t>(row)]) +
                      "; every row of the route must move the runner");
    } else {
      only_h += fv != Freedom::moves;
      only_v += fh != Freedom::moves;
    }
  }
  const int unpushed_h = horizontal_only - only_h;  // slides along a horizontal wall, no push
  const int unpushed_v = vertical_only - only_v;
  if (unpushed_h < 0 || unpushed_v < 0 || unpushed_h > static_cast<int>(along_horizontal.size()) ||
      unpushed_v > static_cast<int>(along_vertical.size())) {
    std::ostringstream why;
    why << "the route's rows cannot be split into " << horizontal_only
        << " moving only horizontally and " << vertical_only << " only vertically: " << only_h
        << " and " << only_v << " move so in the open, " << along_horizontal.size()
        << " move horizontally along a wall, " << along_vertical.size() << " vertically";
    throw ToolError(why.str());
  }
  const auto decide = [&](const std::vector<int>& rows, int unpushed, bool vertical_push) {
    std::vector<std::pair<int, int>> stretches = stretches_of(rows);
    std::stable_sort(stretches.begin(), stretches.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<bool> pushes(rows.size(), true);
    for (const auto& [first, length] : stretches) {
      const int without = std::min(unpushed, length);
      for (int i = 0; i < without; ++i) pushes[static_cast<std::size_t>(first + i)] = false;
      unpushed -= without;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (!pushes[i]) continue;
      const RowOptions& o = options[static_cast<std::size_t>(rows[i])];
      Chosen& c = chosen[static_cast<std::size_t>(rows[i])];
      (vertical_push ? c.dv : c.dh) = push(vertical_push ? o.v : o.h, vertical_push);
    }
  };
  decide(along_horizontal, unpushed_h, true);
  decide(along_vertical, unpushed_v, false);
  return chosen;
}

// --- the stick values

int& axis_of(Choices& chosen, int row, bool vertical) {
  Chosen& c = chosen[static_cast<std::size_t>(row)];
  return vertical ? c.dv : c.dh;
}

// Rows that go 11 pixels one way; where there are too few, moves that end flush at a wall are
// pushed harder (they end there all the same). Returns which of them are exactly at full
// deflection, `wanted` of them, shared out over every stretch held at 11 in proportion to its
// length, in the stretch's middle: a thumb pushed hard sits on the gate most of the way.
std::vector<bool> full_rows(Choices& chosen, const std::vector<RowOptions>& options, bool vertical,
                            int sign, int wanted) {
  const int full = sign * kMaxPixels;
  std::vector<int> rows;
  for (int row = kFirstFree; row <= kLastFree; ++row) {
    if (axis_of(chosen, row, vertical) == full) rows.push_back(row);
  }
  for (int row = kFirstFree; row <= kLastFree && static_cast<int>(rows.size()) < wanted; ++row) {
    int& d = axis_of(chosen, row, vertical);
    const RowOptions& o = options[static_cast<std::size_t>(row)];
    if (d != 0 && d != full && (d > 0) == (sign > 0) && allows(vertical ? o.v : o.h, full)) {
      d = full;
      rows.insert(std::upper_bound(rows.begin(), rows.end(), row), row);
    }
  }
  if (static_cast<int>(rows.size()) < wanted) {
    throw ToolError(
        "the route moves or pushes at full speed " +
        std::string(vertical ? (sign > 0 ? "down" : "up") : (sign > 0 ? "right" : "left")) +
        " in only " + std::to_string(rows.size()) + " rows, and the record needs " +
        std::to_string(wanted));
  }
  const std::vector<std::pair<int, int>> stretches = stretches_of(rows);
  std::vector<int> share(stretches.size());
  std::vector<std::pair<long, std::size_t>> remainders;  // for the rows left over
  int given = 0;
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    const long scaled = static_cast<long>(wanted) * stretches[i].second;
    share[i] = static_cast<int>(scaled / static_cast<long>(rows.size()));
    given += share[i];
    remainders.emplace_back(-(scaled % static_cast<long>(rows.size())), i);
  }
  std::stable_sort(remainders.begin(), remainders.end());
  for (std::size_t i = 0; given < wanted; ++i) {
    const std::size_t stretch = remainders[i % remainders.size()].second;
    if (share[stretch] < stretches[stretch].second) {
      ++share[stretch];
      ++given;
    }
  }
  std::vector<bool> at_gate(kDemoRows + 1, false);
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    const auto [first, length] = stretches[i];
    const int from = first + (length - share[i]) / 2;
    for (int j = from; j < from + share[i]; ++j) {
      at_gate[static_cast<std::size_t>(rows[static_cast<std::size_t>(j)])] = true;
    }
  }
  return at_gate;
}

// Rows where the stick comes back from a move on an axis and stops on the dead zone's edge,
// exactly 0.1 or -0.1: `wanted` of them, spread over the run.
std::vector<bool> edge_rows(Choices& chosen, bool vertical, int wanted) {
  std::vector<int> candidates;
  for (int row = kFirstFree + 1; row <= kLastFree; ++row) {
    if (axis_of(chosen, row, vertical) == 0 && axis_of(chosen, row - 1, vertical) != 0) {
      candidates.push_back(row);
    }
  }
  if (static_cast<int>(candidates.size()) < wanted) {
    throw ToolError("the stick comes back to rest " + std::to_string(candidates.size()) +
                    " times on the " + (vertical ? "vertical" : "horizontal") +
                    " axis in the route, and the record needs " + std::to_string(wanted));
  }
  std::vector<bool> edge(kDemoRows + 1, false);
  for (int i = 0; i < wanted; ++i) {
    const std::size_t pick = (static_cast<std::size_t>(2 * i + 1) * candidates.size()) /
                             static_cast<std::size_t>(2 * wanted);
    edge[static_cast<std::size_t>(candidates[pick])] = true;
  }
  return edge;
}

// Gives one axis of every row the route steers its stick value: within the values that give the
// row's displacement, as near the last value as they allow and wobbling by a hundredth; at rest,
// springing back toward the pad's own drift (a little right, and up).
void write_axis(Record& record, Choices& chosen, const Displacements& displacements, bool vertical,
                const std::vector<bool>& plus_full, const std::vector<bool>& minus_full,
                const std::vector<bool>& edge) {
  Wobble wobble(vertical ? 0x9e3779b9U : 0x7f4a7c15U);
  const int drift = vertical ? -3 : 3;
  int previous = vertical ? record[kFirstFree - 1].v : record[kFirstFree - 1].h;
  for (int row = kFirstFree; row <= kLastFree; ++row) {
    const auto i = static_cast<std::size_t>(row);
    const int d = axis_of(chosen, row, vertical);
    const int shake = wobble.next();
    int k = 0;
    if (d == kMaxPixels || d == -kMaxPixels) {
      const int sign = d > 0 ? 1 : -1;
      const bool at_gate = sign > 0 ? plus_full[i] : minus_full[i];
      // Just short of the gate, 0.95 to 0.99.
      const int near = previous * sign >= 95 && previous * sign <= 99 ? previous * sign : 98;
      k = at_gate ? sign * 100 : sign * std::clamp(near + shake, 95, 99);
    } else if (d != 0) {
      const auto [low, high] = displacements.giving(d);
      const bool same_sense = (previous > 10 && d > 0) || (previous < -10 && d < 0);
      k = same_sense ? std::clamp(previous, low, high) : displacements.middle(d);
      if (k == previous) k = std::clamp(k + shake, low, high);
    } else if (edge[i]) {
      k = previous > 0 ? 10 : -10;
    } else {
      k = std::clamp(drift + (previous - drift) / 3 + shake, -9, 9);
    }
    (vertical ? record[i].v : record[i].h) = k;
    previous = k;
  }
}

// --- the whole

struct Made {
  Record record;
  Path path;
};

Made make_record(const RoomSequence& rooms, const SpriteCatalog& sprites, int title,
                 const std::vector<RouteStep>& route) {
  const Displacements displacements;
  Made made;
  fill_fixed_rows(made.record);
  Record only_fixed{};
  fill_fixed_rows(only_fixed);
  const Shape fixed = shape_of(only_fixed);

  // The path: the fixed rows as they are, the route's rows steered along it.
  TitleRun run(rooms, sprites, title);
  made.path[0] = run.where();
  Steering steering(route, run.room(), run.runner());
  Pos moved{pixels(made.record[kFirstFree - 1].h), pixels(made.record[kFirstFree - 1].v)};
  for (int row = 1; row <= kDemoRows; ++row) {
    const auto i = static_cast<std::size_t>(row);
    if (is_free(row)) {
      moved = steering.next(made.path[i - 1], moved, row);
      made.record[i] = {moved.x == 0 ? 0 : displacements.middle(moved.x),
                        moved.y == 0 ? 0 : displacements.middle(moved.y)};
    }
    run.set_row(row, made.record[i]);
    run.frame(row);
    made.path[i] = run.where();
    if (row == kLastFree && !steering.finished(made.path[i])) {
      throw ToolError("route line " + std::to_string(steering.line()) +
                      ": the route is not done by " + row_name(kLastFree) + " (the runner is at " +
                      at(made.path[i]) + ")");
    }
  }
  // The last row's update puts the runner back; the resting rows before it stand still.
  made.path[kDemoRows] = made.path[kDemoRows - 1];

  // The free rows' share of the record's shape, the fixed rows' taken off.
  const std::vector<RowOptions> options = probe(run, made.path);
  Choices chosen = choose_pushes(
      options, made.path, (kWanted.horizontal - kWanted.both) - (fixed.horizontal - fixed.both),
      (kWanted.vertical - kWanted.both) - (fixed.vertical - fixed.both));
  const auto full = [&](bool vertical, int sign, int wanted, int have) {
    return full_rows(chosen, options, vertical, sign, wanted - have);
  };
  const std::vector<bool> right = full(false, 1, kWanted.right_full, fixed.right_full);
  const std::vector<bool> left = full(false, -1, kWanted.left_full, fixed.left_full);
  const std::vector<bool> down = full(true, 1, kWanted.down_full, fixed.down_full);
  const std::vector<bool> up = full(true, -1, kWanted.up_full, fixed.up_full);
  // The edge samples the fixed rows lack, the horizontal axis taking the odd one.
  const int edges = kWanted.on_edge - fixed.on_edge;
  const std::vector<bool> edge_h = edge_rows(chosen, false, edges - edges / 2);
  const std::vector<bool> edge_v = edge_rows(chosen, true, edges / 2);
  write_axis(made.record, chosen, displacements, false, right, left, edge_h);
  write_axis(made.record, chosen, displacements, true, down, up, edge_v);
  check_shape(made.record);
  return made;
}

// Plays the record from a fresh title room: the path in every loop, and no request.
void verify(const RoomSequence& rooms, const SpriteCatalog& sprites, int title, const Made& made) {
  TitleRun run(rooms, sprites, title);
  for (int row = 1; row <= kDemoRows; ++row)
    run.set_row(row, made.record[static_cast<std::size_t>(row)]);
  for (int frame = 1; frame <= kLoops * kDemoRows + 1; ++frame) {
    const int row = (frame - 1) % kDemoRows + 1;
    run.frame(frame);
    const Pos wanted = row == kDemoRows ? made.path[0] : made.path[static_cast<std::size_t>(row)];
    if (!(run.where() == wanted)) {
      throw ToolError("frame " + std::to_string(frame) + " (" + row_name(row) +
                      "): the record takes the runner to " + at(run.where()) + ", the path to " +
                      at(wanted));
    }
  }
}

std::string source_of(const Record& record) {
  std::ostringstream out;
  out << "// The title demo's record, made by nearsight-make-demo (tools/demo/make_demo.cpp) from "
         "the\n"
         "// title room (assets/levels/title.tmj) and the route through it "
         "(assets/levels/routes/title.route).\n"
         "// Do not edit it by hand: change the room or the route, and make it again with the "
         "tool.\n"
         "//\n"
         "// Row r is element r - 1: the horizontal and the vertical stick, in hundredths.\n"
         "\n"
         "#include \"screens/demo_record.hpp\"\n"
         "\n"
         "namespace nearsight {\n"
         "\n"
         "// clang-format off\n"
         "const std::array<DemoSample, kDemoRows> kDemoRecord = {{\n";
  constexpr int kPerLine = 8;
  for (int row = 1; row <= kDemoRows; row += kPerLine) {
    out << "    /* " << row << " */";
    for (int r = row; r < row + kPerLine && r <= kDemoRows; ++r) {
      const Sample s = record[static_cast<std::size_t>(r)];
      out << " {" << s.h << ", " << s.v << "},";
    }
    out << '\n';
  }
  out << "}};\n"
         "// clang-format on\n"
         "\n"
         "}  // namespace nearsight\n";
  return out.str();
}

void report(const Made& made, std::ostream& out) {
  const Shape s = shape_of(made.record);
  Pos low = made.path[0], high = made.path[0];
  for (const Pos& p : made.path) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
  }
  out << "record: " << s.still << " rows still, " << s.horizontal << " moving horizontally, "
      << s.vertical << " vertically, " << s.both << " on both; " << s.on_edge
      << " samples of 0.1 or -0.1; full deflection " << s.right_full << " right, " << s.left_full
      << " left, " << s.down_full << " down, " << s.up_full << " up; the samples add up to "
      << s.sum_h / 100.0 << " horizontally, " << s.sum_v / 100.0 << " vertically\n"
      << "path: from " << at(made.path[0]) << " to " << at(made.path[kLastFree]) << ", within "
      << at(low) << " to " << at(high) << "; " << kLoops << " loops without a request\n";
}

constexpr std::string_view kUsage =
    "usage: nearsight-make-demo [--check] [--levels DIR] ROUTE OUT.cpp\n"
    "\n"
    "Makes the title demo's record from the title room and a route through it, as a C++ source.\n"
    "\n"
    "  --check       write nothing; exit 1 when OUT.cpp is not the record the room and the\n"
    "                route give\n"
    "  --levels DIR  take the title room from DIR (default: the game's own levels)\n"
    "  --help        show this text\n";

struct Arguments {
  bool check = false;
  std::optional<std::filesystem::path> levels;  // none: the game's own
  std::filesystem::path route;
  std::filesystem::path out;
};

int run(std::span<const std::string_view> command_line) {
  Arguments args;
  CommandLineReader reader;
  reader.flag("--check", [&] { args.check = true; });
  reader.option("--levels", "a directory", [&](const std::string& dir) { args.levels = dir; });
  reader.argument("ROUTE", [&](const std::string& file) { args.route = file; });
  reader.argument("OUT.cpp", [&](const std::string& file) { args.out = file; });
  if (const auto status = read_command_line(reader, command_line, "nearsight-make-demo", kUsage,
                                            std::cout, std::cerr)) {
    return *status;
  }

  GameData data = load_game_data(args.levels);
  // The record made here is the game's own, for this title's maze whatever maze it is.
  for (RoomLayout& room : data.rooms) room.demo = TitleDemo::game;
  const RoomSequence& rooms = data.rooms;
  const SpriteCatalog& sprites = data.sprites;
  const std::optional<int> found = find_room(rooms, "title");
  if (!found) throw ToolError(data.levels_dir.string() + ": no room named title");
  const int title = *found;
  const Made made = make_record(rooms, sprites, title, read_demo_route(args.route));
  verify(rooms, sprites, title, made);
  report(made, std::cerr);
  const std::string source = source_of(made.record);
  if (args.check) {
    std::ifstream in(args.out, std::ios::binary);
    const std::string current((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (current != source) {
      std::cerr << "nearsight-make-demo: " << args.out.string()
                << " is not the record that the title room and the route give: make it again\n";
      return 1;
    }
    return 0;
  }
  std::ofstream out(args.out, std::ios::binary);
  out << source;
  if (!out.flush()) throw ToolError(args.out.string() + ": cannot be written");
  std::cerr << "wrote " << args.out.string() << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    return run(args);
  } catch (const std::exception& error) {
    std::cerr << "nearsight-make-demo: " << error.what() << '\n';
    return 2;
  }
}
