#include "route/route.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <utility>

#include "adapters/recording/recording.hpp"
#include "flow/game.hpp"
#include "flow/player.hpp"
#include "pad_script/pad_script.hpp"

namespace nearsight::route {
namespace {

// A walk that has not come nearer for this many frames is stuck against something.
constexpr int kStuckFrames = 20;

[[noreturn]] void fail(std::string_view name, int line, const std::string& what,
                       Solution furthest = {}) {
  std::ostringstream message;
  message << name << ": line " << line << ": " << what;
  throw FollowError(message.str(), std::move(furthest));
}

// The room run frame by frame with one pad steering, as the runner runs it.
class Run {
 public:
  Run(const RoomSequence& rooms, const SpriteCatalog& sprites, int room_index)
      : game_(rooms, sprites, platform_.platform(), kStart) {
    game_.start(room_index);
  }

  // What the game asked for in one frame. Reaching a flag shows itself here as a request for the
  // next room.
  struct Outcome {
    bool restart = false;
    bool flag = false;
  };

  // The count goes up before the step, so the first step is frame 1. The clock comes from kStart
  // and that count alone, which gives a replay the same input.
  Outcome step(StickSample sample) {
    ++frame_;
    input_.clock = frame_clock(kStart, frame_);
    input_.set_pad(0, PadState{.lh = sample.lh / 100.0, .ly = sample.ly / 100.0});
    RoomRequest::Type request = RoomRequest::Type::none;
    // The callback reads the position and the request while the room that made them still stands.
    // In a frame without a player where_ keeps its old value.
    platform_.step(game_, input_, [&](const Game& game) {
      if (const Instance* player = game.room().first(kPlayer)) {
        where_ = {player->x, player->y};
      }
      request = game.pending_request().type;
    });
    return {request == RoomRequest::Type::restart, request == RoomRequest::Type::next};
  }

  // Callers ask again after each step instead of keeping the reference, since a step may change
  // the room.
  [[nodiscard]] const Instance& player() const {
    const Instance* found = game_.room().first(kPlayer);
    if (found == nullptr) throw FollowError("the room has no player");
    return *found;
  }
  [[nodiscard]] std::int64_t frame() const { return frame_; }
  // Where the player stood at the end of the last frame, before any room change it asked for.
  [[nodiscard]] std::pair<int, int> where() const { return where_; }
  [[nodiscard]] Room& room() { return game_.room(); }

 private:
  static constexpr DateTime kStart{};
  // Must stay declared before game_: members are built in this order, and game_ is built from
  // platform_.platform().
  RecordingPlatform platform_;
  Game game_;
  FrameInput input_;
  std::int64_t frame_ = 0;
  std::pair<int, int> where_;
};

// Why a try ended early. walk leaves `samples` empty; follow_route fills it, as only it has the
// samples replayed before the try.
struct Failure {
  int line = 0;
  std::string what;
  std::int64_t frame = 0;            // how far the try came
  std::vector<StickSample> samples;  // the try, from the room's entry to its end
};

// The pixels a sample moves the player on each axis.
Point moved_by(StickSample sample) {
  return {stick_displacement(sample.lh / 100.0, Player::kSpeed),
          stick_displacement(sample.ly / 100.0, Player::kSpeed)};
}

// Runs `steps` from where `run` stands, appending the samples given; stops at a flag. `last` is
// the last sample given, the one before the first of `steps` on entry.
std::optional<Failure> walk(Run& run, std::span<const RouteStep> steps,
                            std::vector<StickSample>& samples, StickSample& last, bool& flag) {
  // The sample is recorded before it is played, so a failed try also holds the frame that ended it
  // and its replay shows the restart.
  const auto give = [&](StickSample sample, int line) -> std::optional<Failure> {
    samples.push_back(sample);
    last = sample;
    const Run::Outcome outcome = run.step(sample);
    if (outcome.restart) {
      // The message uses where(), not player(), because the room may already have been started
      // again.
      std::ostringstream what;
      what << "the room restarts in frame " << run.frame() << " with the player at ("
           << run.where().first << ", " << run.where().second << ")";
      return Failure{line, what.str(), run.frame(), {}};
    }
    flag = outcome.flag;
    return std::nullopt;
  };
  for (const RouteStep& step : steps) {
    if (flag) return std::nullopt;
    if (step.kind == RouteStep::Kind::go) {
      const std::vector<RouteStep> way =
          way_to(run.room(), run.player(), step.x, step.y, step.line);
      if (way.empty()) {
        std::ostringstream what;
        what << "no way free of solids from (" << run.player().x << ", " << run.player().y
             << ") to cell (" << step.x << ", " << step.y << ")";
        return Failure{step.line, what.str(), run.frame(), {}};
      }
      // This recursion goes one level deep, as way_to gives nothing but `to` steps.
      if (auto failure = walk(run, way, samples, last, flag)) return failure;
      continue;
    }
    if (step.kind == RouteStep::Kind::wait) {
      // The empty sample centres the stick and also becomes `last`, so a `steer` after a wait
      // speeds up from a standstill.
      for (int i = 0; i < step.frames && !flag; ++i) {
        if (auto failure = give({}, step.line)) return failure;
      }
      continue;
    }
    // A `safe` step does nothing here: follow_route has already spent its wait before walking the
    // block.
    if (step.kind != RouteStep::Kind::to && step.kind != RouteStep::Kind::steer) continue;
    // Progress is the sum of both axes' distances, so sliding along a wall counts while that sum
    // reaches a new least. With a best of 40, twenty frames in a row at 40 or more end the try.
    int best = std::abs(step.x - run.player().x) + std::abs(step.y - run.player().y);
    int since_better = 0;
    while (!flag) {
      const Point here{run.player().x, run.player().y};
      // Arrival must be exact on both axes. A step whose target is where the player already stands
      // costs no frame.
      if (here == Point{step.x, step.y}) break;
      // The last move is what the stick asked for, not the ground covered, so a steered walk held
      // up by a solid still counts as up to speed.
      const Point move = next_move(step, here, moved_by(last));
      const StickSample sample{sample_for(move.x), sample_for(move.y)};
      if (auto failure = give(sample, step.line)) return failure;
      if (flag) break;  // the next room has begun
      const int left = std::abs(step.x - run.player().x) + std::abs(step.y - run.player().y);
      if (left < best) {
        best = left;
        since_better = 0;
      } else if (++since_better >= kStuckFrames) {
        std::ostringstream what;
        what << "stuck at (" << run.player().x << ", " << run.player().y << ") in frame "
             << run.frame() << " on the way to (" << step.x << ", " << step.y << ")";
        return Failure{step.line, what.str(), run.frame(), {}};
      }
    }
  }
  return std::nullopt;
}

}  // namespace

int sample_for(int pixels) {
  if (pixels == 0) return 0;
  if (pixels >= kStride) return 100;
  if (pixels <= -kStride) return -100;
  const int sign = pixels > 0 ? 1 : -1;
  // Counting up makes the first match the smallest deflection. For -4 it tries -0.11, -0.12 and so
  // on until one moves the player by -4; if none does, the full deflection is given.
  for (int hundredths = 11; hundredths <= 100; ++hundredths) {
    if (stick_displacement(sign * hundredths / 100.0, Player::kSpeed) == pixels) {
      return sign * hundredths;
    }
  }
  return sign * 100;
}

Solution follow_route(const RoomSequence& rooms, const SpriteCatalog& sprites, int room_index,
                      const std::vector<RouteStep>& steps, std::string_view name) {
  // Blocks: the steps before the first `safe`, then each `safe` with the steps after it.
  std::vector<std::span<const RouteStep>> blocks;
  // For the steps to, safe, to, the cuts fall at 1 and 3, giving the blocks [0, 1) and [1, 3). A
  // `safe` in first place makes no empty block before it, while an empty route gives one empty
  // block.
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= steps.size(); ++i) {
    if (i == steps.size() || (steps[i].kind == RouteStep::Kind::safe && i > begin)) {
      blocks.emplace_back(steps.data() + begin, i - begin);
      begin = i;
    }
  }

  Solution solution;
  bool flag = false;
  for (const auto& block : blocks) {
    if (flag) break;
    const bool timed = !block.empty() && block.front().kind == RouteStep::Kind::safe;
    const int longest = timed ? block.front().frames : 0;
    std::optional<Failure> best_failure;  // the try that came furthest
    bool passed = false;
    // Waits grow from 0, so the first that passes is the least. A block without `safe` gets a
    // single try with no wait.
    for (int wait = 0; wait <= longest && !passed; ++wait) {
      // Every try replays the way so far from the room's entry: the core keeps no snapshots, and
      // the same samples give the same frames.
      Run run(rooms, sprites, room_index);
      std::vector<StickSample> samples;
      // The stick as the accepted way left it: with a wait of 0, a `steer` opening this block
      // keeps the speed it had.
      StickSample last = solution.samples.empty() ? StickSample{} : solution.samples.back();
      bool reached = false;
      for (const StickSample& sample : solution.samples) run.step(sample);
      // The wait is walked as a step of its own, so its frames are recorded and a restart during
      // it fails the try like any other.
      const RouteStep pause{
          .kind = RouteStep::Kind::wait, .frames = wait, .line = timed ? block.front().line : 0};
      std::optional<Failure> failure = walk(run, std::span(&pause, 1), samples, last, reached);
      if (!failure && !reached) failure = walk(run, block, samples, last, reached);
      // Blocks are compared by address, which works because the loop takes them by reference.
      if (!failure && !reached && &block == &blocks.back()) {
        // The flag check sees where the player stands before it moves: one more frame standing
        // on a flag reaches it.
        const RouteStep stand{.kind = RouteStep::Kind::wait,
                              .frames = 1,
                              .line = block.empty() ? 0 : block.back().line};
        failure = walk(run, std::span(&stand, 1), samples, last, reached);
      }
      if (!failure) {
        solution.samples.insert(solution.samples.end(), samples.begin(), samples.end());
        flag = reached;
        passed = true;
      } else if (!best_failure || failure->frame > best_failure->frame) {
        // Frames count from the room's entry, the wait included. On a tie the earlier try, with
        // the shorter wait, is kept.
        best_failure = failure;
        best_failure->samples = solution.samples;
        best_failure->samples.insert(best_failure->samples.end(), samples.begin(), samples.end());
      }
    }
    if (!passed) {
      // best_failure is set here, since at least the wait of 0 was tried and did not pass.
      std::string what = best_failure->what;
      if (timed) what += " (the furthest of the waits from 0 to " + std::to_string(longest) + ")";
      fail(name, best_failure->line, what, Solution{best_failure->samples});
    }
  }
  if (!flag) {
    // The Run of each try is gone by now, so the accepted samples are played once more to learn
    // where the player ends up.
    Run run(rooms, sprites, room_index);
    for (const StickSample& sample : solution.samples) run.step(sample);
    std::ostringstream what;
    what << "the route ends at (" << run.player().x << ", " << run.player().y << ") in frame "
         << run.frame() << " without reaching a flag";
    fail(name, steps.empty() ? 0 : steps.back().line, what.str(), solution);
  }
  return solution;
}

std::string input_script(const Solution& solution, std::string_view heading) {
  std::string out;
  append_input_comment(out, heading);
  append_input_comment(out, "FRAME PAD LH LY: pad 0 holds its left stick there from FRAME on");
  std::optional<StickSample> held;
  for (std::size_t i = 0; i < solution.samples.size(); ++i) {
    const StickSample& sample = solution.samples[i];
    if (held && *held == sample) continue;
    append_input_line(out, {.frame = static_cast<std::int64_t>(i + 1),
                            .pad = 0,
                            .lh = sample.lh / 100.0,
                            .ly = sample.ly / 100.0});
    held = sample;
  }
  return out;
}

}  // namespace nearsight::route
