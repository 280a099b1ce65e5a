#include "route/route.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <utility>

#include "flow/game.hpp"
#include "flow/player.hpp"
#include "platform/recording/recording.hpp"

namespace nearsight::route {
namespace {

constexpr int kCell = 32;
constexpr int kStride = 11;
constexpr int kDefaultLongestWait = 240;
// A walk that has not come nearer for this many frames is stuck against something.
constexpr int kStuckFrames = 20;
// A player is centred in its cell by the level tool.
constexpr int kPlayerInset = (kCell - 24) / 2;

[[noreturn]] void fail(std::string_view name, int line, const std::string& what,
                       Solution furthest = {}) {
  std::ostringstream message;
  message << name << ": line " << line << ": " << what;
  throw RouteError(message.str(), std::move(furthest));
}

int whole(std::string_view name, int line, const std::string& word) {
  char* end = nullptr;
  const long value = std::strtol(word.c_str(), &end, 10);
  if (word.empty() || *end != '\0' || value < -100000 || value > 100000) {
    fail(name, line, "\"" + word + "\" is not a whole number");
  }
  return static_cast<int>(value);
}

// The room run frame by frame with one pad steering, as the runner runs it.
class Run {
 public:
  Run(const RoomSequence& rooms, const SpriteCatalog& sprites, int room_index)
      : game_(rooms, sprites, platform_.platform(), kStart) {
    game_.start(room_index);
  }

  struct Outcome {
    bool restart = false;
    bool flag = false;
  };

  Outcome step(StickSample sample) {
    ++frame_;
    input_.clock = frame_clock(kStart, frame_);
    input_.set_pad(0, PadState{.lh = sample.lh / 100.0, .ly = sample.ly / 100.0});
    RoomRequest::Type request = RoomRequest::Type::none;
    platform_.step(game_, input_, [&](const Game& game) {
      if (const Instance* player = game.room().first(kPlayer)) {
        where_ = {player->x, player->y};
      }
      request = game.pending_request().type;
    });
    return {request == RoomRequest::Type::restart, request == RoomRequest::Type::next};
  }

  [[nodiscard]] const Instance& player() const {
    const Instance* found = game_.room().first(kPlayer);
    if (found == nullptr) throw RouteError("the room has no player");
    return *found;
  }
  [[nodiscard]] std::int64_t frame() const { return frame_; }
  // Where the player stood at the end of the last frame, before any room change it asked for.
  [[nodiscard]] std::pair<int, int> where() const { return where_; }
  [[nodiscard]] Room& room() { return game_.room(); }

 private:
  static constexpr DateTime kStart{};
  RecordingPlatform platform_;
  Game game_;
  FrameInput input_;
  std::int64_t frame_ = 0;
  std::pair<int, int> where_;
};

struct Failure {
  int line = 0;
  std::string what;
  std::int64_t frame = 0;            // how far the try came
  std::vector<StickSample> samples;  // the try, from the room's entry to its end
};

// The cell middles on the shortest way from the player's cell to cell (column, row), through
// cells that no solid overlaps now, without the cell it starts in; straight runs are merged into
// one waypoint. Empty when there is no way.
std::vector<RouteStep> way_to(Room& room, const Instance& player, int column, int row, int line) {
  const int columns = (room.width() + kCell - 1) / kCell;
  const int rows = (room.height() + kCell - 1) / kCell;
  const auto index = [&](int c, int r) { return static_cast<std::size_t>(r * columns + c); };
  std::vector<bool> blocked(static_cast<std::size_t>(columns * rows), false);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      blocked[index(c, r)] = room.overlaps(Box{c * kCell, r * kCell, kCell, kCell}, kSolid);
    }
  }
  const Box body = player.box();
  const int start_c = (body.x + body.w / 2) / kCell;
  const int start_r = (body.y + body.h / 2) / kCell;
  const auto inside = [&](int c, int r) { return c >= 0 && r >= 0 && c < columns && r < rows; };
  if (!inside(start_c, start_r) || !inside(column, row) || blocked[index(column, row)]) return {};
  std::vector<int> from(blocked.size(), -1);
  std::vector<std::size_t> queue{index(start_c, start_r)};
  from[queue.front()] = static_cast<int>(queue.front());
  for (std::size_t next = 0; next < queue.size(); ++next) {
    const int c = static_cast<int>(queue[next] % static_cast<std::size_t>(columns));
    const int r = static_cast<int>(queue[next] / static_cast<std::size_t>(columns));
    constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& step : kSteps) {
      const int nc = c + step[0];
      const int nr = r + step[1];
      if (!inside(nc, nr) || blocked[index(nc, nr)] || from[index(nc, nr)] >= 0) continue;
      from[index(nc, nr)] = static_cast<int>(queue[next]);
      queue.push_back(index(nc, nr));
    }
  }
  if (from[index(column, row)] < 0) return {};
  std::vector<std::size_t> cells;
  for (std::size_t at = index(column, row); at != index(start_c, start_r);
       at = static_cast<std::size_t>(from[at])) {
    cells.push_back(at);
  }
  std::reverse(cells.begin(), cells.end());
  std::vector<RouteStep> way;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // A cell where the way goes on in the same direction is not a waypoint.
    if (i + 1 < cells.size()) {
      const std::size_t before = i == 0 ? index(start_c, start_r) : cells[i - 1];
      if (cells[i] - before == cells[i + 1] - cells[i]) continue;
    }
    const int c = static_cast<int>(cells[i] % static_cast<std::size_t>(columns));
    const int r = static_cast<int>(cells[i] / static_cast<std::size_t>(columns));
    way.push_back(
        {RouteStep::Kind::to, c * kCell + kPlayerInset, r * kCell + kPlayerInset, 0, line});
  }
  if (way.empty()) {
    way.push_back(
        {RouteStep::Kind::to, column * kCell + kPlayerInset, row * kCell + kPlayerInset, 0, line});
  }
  return way;
}

// Runs `steps` from where `run` stands, appending the samples given; stops at a flag.
std::optional<Failure> walk(Run& run, std::span<const RouteStep> steps,
                            std::vector<StickSample>& samples, bool& flag) {
  const auto give = [&](StickSample sample, int line) -> std::optional<Failure> {
    samples.push_back(sample);
    const Run::Outcome outcome = run.step(sample);
    if (outcome.restart) {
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
      if (auto failure = walk(run, way, samples, flag)) return failure;
      continue;
    }
    if (step.kind == RouteStep::Kind::wait) {
      for (int i = 0; i < step.frames && !flag; ++i) {
        if (auto failure = give({}, step.line)) return failure;
      }
      continue;
    }
    if (step.kind != RouteStep::Kind::to) continue;
    int best = std::abs(step.x - run.player().x) + std::abs(step.y - run.player().y);
    int since_better = 0;
    while (!flag) {
      const int dx = step.x - run.player().x;
      const int dy = step.y - run.player().y;
      if (dx == 0 && dy == 0) break;
      const StickSample sample{sample_for(std::clamp(dx, -kStride, kStride)),
                               sample_for(std::clamp(dy, -kStride, kStride))};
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

std::vector<RouteStep> parse_route(std::istream& in, std::string_view name) {
  std::vector<RouteStep> steps;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    text = text.substr(0, text.find('#'));
    std::istringstream words(text);
    std::vector<std::string> word;
    for (std::string w; words >> w;) word.push_back(w);
    if (word.empty()) continue;
    RouteStep step;
    step.line = line;
    const std::string& command = word.front();
    const auto expect = [&](std::size_t count, const char* form) {
      if (word.size() != count) fail(name, line, std::string("expected \"") + form + "\"");
    };
    if (command == "to") {
      expect(3, "to X Y");
      step.x = whole(name, line, word[1]);
      step.y = whole(name, line, word[2]);
    } else if (command == "cell") {
      expect(3, "cell COLUMN ROW");
      step.x = whole(name, line, word[1]) * kCell + kPlayerInset;
      step.y = whole(name, line, word[2]) * kCell + kPlayerInset;
    } else if (command == "go") {
      expect(3, "go COLUMN ROW");
      step.kind = RouteStep::Kind::go;
      step.x = whole(name, line, word[1]);
      step.y = whole(name, line, word[2]);
    } else if (command == "wait") {
      expect(2, "wait FRAMES");
      step.kind = RouteStep::Kind::wait;
      step.frames = whole(name, line, word[1]);
      if (step.frames < 0) fail(name, line, "a wait cannot be negative");
    } else if (command == "safe") {
      if (word.size() > 2) fail(name, line, "expected \"safe [LONGEST_WAIT]\"");
      step.kind = RouteStep::Kind::safe;
      step.frames = word.size() == 2 ? whole(name, line, word[1]) : kDefaultLongestWait;
      if (step.frames < 0) fail(name, line, "a wait cannot be negative");
    } else {
      fail(name, line, "unknown step \"" + command + "\" (to, cell, go, wait, safe)");
    }
    steps.push_back(step);
  }
  return steps;
}

int sample_for(int pixels) {
  if (pixels == 0) return 0;
  if (pixels >= kStride) return 100;
  if (pixels <= -kStride) return -100;
  const int sign = pixels > 0 ? 1 : -1;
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
    for (int wait = 0; wait <= longest && !passed; ++wait) {
      // Every try replays the way so far from the room's entry: the core keeps no snapshots, and
      // the same samples give the same frames.
      Run run(rooms, sprites, room_index);
      std::vector<StickSample> samples;
      bool reached = false;
      for (const StickSample& sample : solution.samples) run.step(sample);
      const RouteStep pause{RouteStep::Kind::wait, 0, 0, wait, timed ? block.front().line : 0};
      std::optional<Failure> failure = walk(run, std::span(&pause, 1), samples, reached);
      if (!failure && !reached) failure = walk(run, block, samples, reached);
      if (!failure && !reached && &block == &blocks.back()) {
        // The flag check sees where the player stands before it moves: one more frame standing
        // on a flag reaches it.
        const RouteStep stand{RouteStep::Kind::wait, 0, 0, 1,
                              block.empty() ? 0 : block.back().line};
        failure = walk(run, std::span(&stand, 1), samples, reached);
      }
      if (!failure) {
        solution.samples.insert(solution.samples.end(), samples.begin(), samples.end());
        flag = reached;
        passed = true;
      } else if (!best_failure || failure->frame > best_failure->frame) {
        best_failure = failure;
        best_failure->samples = solution.samples;
        best_failure->samples.insert(best_failure->samples.end(), samples.begin(), samples.end());
      }
    }
    if (!passed) {
      std::string what = best_failure->what;
      if (timed) what += " (the furthest of the waits from 0 to " + std::to_string(longest) + ")";
      fail(name, best_failure->line, what, Solution{best_failure->samples});
    }
  }
  if (!flag) {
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
  std::optional<StickSample> held;
  for (std::size_t i = 0; i < solution.samples.size(); ++i) {
    const StickSample& sample = solution.samples[i];
    if (held && *held == sample) continue;
    out << i + 1 << " 0 " << value(sample.lh) << ' ' << value(sample.ly) << '\n';
    held = sample;
  }
  return out.str();
}

}  // namespace nearsight::route
