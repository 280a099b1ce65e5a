#include "soak/soak.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <optional>
#include <string_view>

#include "adapters/recording/recording.hpp"
#include "flow/game.hpp"
#include "screens/demo_runner.hpp"
#include "sim/options.hpp"
#include "sim/simulation.hpp"
#include "sim/trace.hpp"
#include "soak/random.hpp"

namespace nearsight::soak {

namespace {

// Per connected pad and frame. The face button starts a run on the title screen and leaves the
// completion screen; the controlling pad's restart button restarts a level, pad 0's the title.
constexpr double kFacePressChance = 1.0 / 500;
constexpr double kRestartPressChance = 1.0 / 800;
// At the end of each held span, the chance that the pad stops (or, stopped, starts again).
constexpr double kStopStartChance = 0.05;
// A solution that has not reached its flag this long after its last line never will.
constexpr std::int64_t kSolutionGrace = 600;
constexpr std::size_t kFaultsKept = 20;

// The rooms by their place in the sequence.
enum class Role : std::uint8_t { boot, title, level, completion };

Role role_of(const RoomSequence& rooms, int index) {
  if (index == 0) return Role::boot;
  if (index + 1 == static_cast<int>(rooms.size())) return Role::completion;
  return index == 1 ? Role::title : Role::level;
}

// Most legs tick at 60 Hz; some at a second or a minute a frame, so that the run timer gets to
// show minutes in the thousands.
double leg_frame_ms(Random& random) {
  const double u = random.unit();
  if (u < 0.8) return 1000.0 / 60.0;
  return u < 0.9 ? 1000.0 : 60'000.0;
}

class Digest {
 public:
  void add(std::uint64_t word) {
    hash_ = (hash_ ^ word) * 0x100000001b3ULL;
    hash_ ^= hash_ >> 29;
  }
  void add(double value) { add(std::bit_cast<std::uint64_t>(value)); }
  void add(std::string_view text) {
    for (const char c : text) add(static_cast<std::uint64_t>(static_cast<unsigned char>(c)));
    add(static_cast<std::uint64_t>(text.size()));
  }
  void add(const Colour& colour) {
    add(static_cast<std::uint64_t>(colour.r) << 16 | static_cast<std::uint64_t>(colour.g) << 8 |
        colour.b);
  }
  [[nodiscard]] std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

struct PadHold {
  bool connected = true;
  std::int64_t frames_left = 0;
  double lh = 0.0;
  double ly = 0.0;
};

// What the soak keeps of the room the game is in, from its entry to the next.
struct Visit {
  int room = 0;
  std::int64_t frame = 0;  // frames run in the visit so far
  // The level's solution while it plays; it steers the controlling pad.
  std::optional<InputPlayer> splice;
  FrameInput splice_input;  // the solution's pad 0 is what the player's pad does
  std::int64_t splice_deadline = 0;
  // The title screen left alone: no face button on any pad and no restart button on the one
  // that restarts the title before this frame of the visit, in which one pad starts the run.
  std::int64_t alone_until = 0;
  const DemoRunner* demo = nullptr;
};

class Soak {
 public:
  Soak(const RoomSequence& rooms, const SpriteCatalog& sprites, const Solutions& solutions,
       const SoakConfig& config)
      : rooms_(rooms),
        sprites_(sprites),
        solutions_(solutions),
        config_(config),
        random_(config.seed),
        trace_(sprites) {}

  SoakReport run();

 private:
  void prime();
  void run_leg(int start_room, std::int64_t length);
  void set_pads(int padnumber);
  void renew(PadHold& hold);
  void begin_visit(const Game& game);
  void end_visit(const RoomRequest& request, bool restart_button);
  void digest_frame(const Game& game, const RoomRequest& request);
  void checkpoint();
  void check_memory();
  void fault(std::string what);
  [[nodiscard]] const std::string& room_name(int index) const {
    return rooms_[static_cast<std::size_t>(index)].name;
  }

  const RoomSequence& rooms_;
  const SpriteCatalog& sprites_;
  const Solutions& solutions_;
  const SoakConfig& config_;
  Random random_;
  // Like the runner's, these live through the whole run; a game lives for one leg.
  RecordingPlatform platform_;
  FrameInput input_;
  sim::TraceWriter trace_;
  std::array<PadHold, kPadCount> holds_{};
  Visit visit_;
  Digest digest_;
  SoakReport report_;
  std::vector<std::int64_t> checkpoint_frames_;
  std::size_t next_checkpoint_ = 0;
};

SoakReport Soak::run() {
  report_.rooms.assign(rooms_.size(), {});
  report_.warmup_frames = config_.warmup_frames >= 0 ? config_.warmup_frames : config_.frames / 10;
  const std::int64_t warmup = std::min(report_.warmup_frames, config_.frames);
  const int count = std::max(config_.checkpoints, 1);
  for (int k = 0; k <= count; ++k) {
    checkpoint_frames_.push_back(warmup + (config_.frames - warmup) * k / count);
  }
  // Reserved so that the samples themselves do not show as growth between them.
  report_.memory.reserve(checkpoint_frames_.size() + 1);
  report_.faults.reserve(kFaultsKept);

  prime();
  report_.memory.push_back({0, memory_use()});
  const auto room_count = static_cast<std::int64_t>(rooms_.size());
  const std::int64_t first = std::clamp<std::int64_t>(config_.first_room, 0, room_count - 1);
  const std::int64_t leg_frames = std::max<std::int64_t>(config_.leg_frames, 1);
  while (report_.frames < config_.frames) {
    const auto room = static_cast<int>((first + report_.legs) % room_count);
    run_leg(room, std::min(leg_frames, config_.frames - report_.frames));
    ++report_.legs;
    checkpoint();
  }
  check_memory();
  report_.digest = digest_.value();
  return std::move(report_);
}

// One frame in every room before anything is measured, so that the buffers that live through
// the run (the recorded draws and texts, the trace line) have grown to what the largest room
// needs.
void Soak::prime() {
  for (std::size_t room = 0; room < rooms_.size(); ++room) {
    Game game(rooms_, sprites_, platform_.platform(), kDefaultClockStart);
    game.start(static_cast<int>(room));
    FrameInput input;
    input.clock = frame_clock(kDefaultClockStart, 1);
    platform_.step(game, input, [&](const Game& drawn) { trace_.frame_line(1, drawn, platform_); });
  }
}

void Soak::run_leg(int start_room, std::int64_t length) {
  const double frame_ms = leg_frame_ms(random_);
  input_ = FrameInput{};
  // Nothing of the last leg is heard in this one: it starts as a fresh runner does, the run's
  // start T what the clock reads when the game is made.
  platform_.forget();
  Game game(rooms_, sprites_, platform_.platform(), kDefaultClockStart);
  game.start(start_room);
  begin_visit(game);
  for (std::int64_t frame = 1; frame <= length; ++frame) {
    input_.clock = frame_time(kDefaultClockStart, frame, frame_ms);
    // The pad that restarts the room is the one its player was made with.
    const int padnumber = game.shared().padnumber;
    set_pads(padnumber);
    const bool restart_button = input_.pads[static_cast<std::size_t>(padnumber)].state.rb_pressed;
    RoomRequest request;
    platform_.step(game, input_, [&](const Game& drawn) {
      request = drawn.pending_request();
      ++report_.frames;
      ++visit_.frame;
      ++report_.rooms[static_cast<std::size_t>(visit_.room)].frames;
      digest_frame(drawn, request);
      // Only the wrap to the first row sets the runner's row back to 1 within a visit.
      if (visit_.demo != nullptr && visit_.demo->step == 1) ++report_.demo_loops;
      if (config_.trace_every > 0 && report_.frames % config_.trace_every == 0) {
        digest_.add(trace_.frame_line(report_.frames, drawn, platform_));
      }
      if (visit_.splice && request.type == RoomRequest::Type::none &&
          visit_.frame > visit_.splice_deadline) {
        fault(room_name(visit_.room) + ": its solution has not reached the flag " +
              std::to_string(kSolutionGrace) + " frames after its last line");
        visit_.splice.reset();
      }
    });
    if (request.type == RoomRequest::Type::none) continue;
    end_visit(request, restart_button);
    begin_visit(game);
  }
  // A solution cut short by the end of the leg is no fault.
  visit_ = Visit{};
}

void Soak::renew(PadHold& hold) {
  if (random_.chance(kStopStartChance)) hold.connected = !hold.connected;
  const double span = random_.unit();
  if (span < 0.7) {
    hold.frames_left = random_.between(1, 30);
  } else {
    hold.frames_left = span < 0.95 ? random_.between(31, 240) : random_.between(241, 900);
  }
  const double axes = random_.unit();
  hold.lh = axes < 0.2 ? 0.0 : random_stick(random_);
  hold.ly = axes >= 0.2 && axes < 0.4 ? 0.0 : random_stick(random_);
}

void Soak::set_pads(int padnumber) {
  const std::int64_t frame = visit_.frame + 1;  // the visit's frame about to run
  const bool alone = frame < visit_.alone_until;
  for (int pad = 0; pad < kPadCount; ++pad) {
    PadHold& hold = holds_[static_cast<std::size_t>(pad)];
    if (hold.frames_left <= 0) renew(hold);
    --hold.frames_left;
    PadState state;  // a stopped pad reads at rest
    if (hold.connected) {
      state.lh = hold.lh;
      state.ly = hold.ly;
      state.a_pressed = random_.chance(kFacePressChance);
      state.rb_pressed = random_.chance(kRestartPressChance);
    }
    if (alone) {
      state.a_pressed = false;
      if (pad == padnumber) state.rb_pressed = false;
    }
    input_.set_pad(pad, state);
  }
  if (frame == visit_.alone_until) {
    const auto pad = static_cast<int>(random_.between(0, kPadCount - 1));
    PadState state = input_.pads[static_cast<std::size_t>(pad)].state;
    state.a_pressed = true;
    input_.set_pad(pad, state);
  }
  if (visit_.splice) {
    visit_.splice->apply(frame, visit_.splice_input);
    input_.set_pad(padnumber, visit_.splice_input.pads[0].state);
  }
}

void Soak::begin_visit(const Game& game) {
  visit_ = Visit{};
  visit_.room = game.room().index();
  RoomCounts& counts = report_.rooms[static_cast<std::size_t>(visit_.room)];
  ++counts.entries;
  if (report_.frames >= report_.warmup_frames) {
    counts.heap_last_entry = memory_use().heap_bytes;
    if (counts.heap_first_entry < 0) counts.heap_first_entry = counts.heap_last_entry;
  }
  switch (role_of(rooms_, visit_.room)) {
    case Role::title:
      for (const auto& inst : game.room().instances()) {
        if (inst->obj() == DemoRunner::info.name)
          visit_.demo = static_cast<DemoRunner*>(inst.get());
      }
      if (random_.chance(config_.title_alone_chance)) {
        visit_.alone_until = random_.between(kDemoRows + 60, 3 * kDemoRows);
      }
      break;
    case Role::level: {
      const auto& solution = solutions_.at(static_cast<std::size_t>(visit_.room));
      if (!solution.empty() && random_.chance(config_.splice_chance)) {
        visit_.splice.emplace(solution);
        visit_.splice_deadline = solution.back().frame + kSolutionGrace;
        ++report_.splices;
      }
      break;
    }
    case Role::boot:
    case Role::completion: break;
  }
}

void Soak::end_visit(const RoomRequest& request, bool restart_button) {
  if (request.type == RoomRequest::Type::restart) {
    ++report_.rooms[static_cast<std::size_t>(visit_.room)].restarts;
    ++(restart_button ? report_.restarts_by_button : report_.restarts_by_hazard);
    if (visit_.splice) {
      fault(room_name(visit_.room) + ": its solution restarts the room in frame " +
            std::to_string(visit_.frame) + " of the visit");
    }
    return;
  }
  ++report_.room_changes;
  switch (role_of(rooms_, visit_.room)) {
    case Role::title: ++report_.runs_started; break;
    case Role::level:
      ++(visit_.splice ? report_.flags_by_solution : report_.flags_by_random);
      break;
    case Role::completion: ++report_.runs_completed; break;
    case Role::boot: break;
  }
}

void Soak::digest_frame(const Game& game, const RoomRequest& request) {
  digest_.add(static_cast<std::uint64_t>(game.room().index()));
  digest_.add(static_cast<std::uint64_t>(request.type) << 32 |
              static_cast<std::uint64_t>(request.room));
  // The sprites, then the texts, each in call order.
  const auto& calls = platform_.canvas.calls();
  for (const DrawCall& call : calls) {
    if (call.kind != DrawCall::Kind::sprite) continue;
    const SpriteDraw& draw = call.sprite;
    digest_.add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(draw.id)) << 32 |
                static_cast<std::uint32_t>(draw.sprite));
    digest_.add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(draw.x)) << 32 |
                static_cast<std::uint32_t>(draw.y));
    digest_.add(draw.blend);
    digest_.add(draw.alpha);
    digest_.add(draw.xscale);
    digest_.add(draw.yscale);
  }
  for (const DrawCall& call : calls) {
    if (call.kind != DrawCall::Kind::text) continue;
    const RecordedText& text = platform_.canvas.text_of(call);
    digest_.add(text.text);
    digest_.add(text.x);
    digest_.add(text.y);
    digest_.add(static_cast<std::uint64_t>(text.font));
    digest_.add(text.colour ? *text.colour : Colour{0, 0, 0});
    digest_.add(static_cast<std::uint64_t>(text.colour.has_value()));
  }
  for (const PlayedSound& sound : platform_.audio.played()) {
    digest_.add(static_cast<std::uint64_t>(sound.sound) << 1 | (sound.loop ? 1U : 0U));
  }
  digest_.add(static_cast<std::uint64_t>(platform_.audio.stopped_all()));
}

void Soak::checkpoint() {
  bool due = false;
  while (next_checkpoint_ < checkpoint_frames_.size() &&
         checkpoint_frames_[next_checkpoint_] <= report_.frames) {
    due = true;
    ++next_checkpoint_;
  }
  if (due) report_.memory.push_back({report_.frames, memory_use()});
}

void Soak::check_memory() {
  const std::int64_t from = report_.warmup_frames;
  if (const auto heap = growth(report_.memory, from, &MemoryUse::heap_bytes);
      heap && *heap > config_.heap_bound) {
    fault("the heap grew by " + std::to_string(*heap) + " bytes over the checkpoints after the " +
          "warm-up (bound " + std::to_string(config_.heap_bound) + ")");
  }
  if (const auto resident = growth(report_.memory, from, &MemoryUse::resident_bytes);
      resident_is_meaningful() && resident && *resident > config_.resident_bound) {
    fault("the resident size grew by " + std::to_string(*resident) +
          " bytes over the checkpoints after the warm-up (bound " +
          std::to_string(config_.resident_bound) + ")");
  }
  for (std::size_t room = 0; room < report_.rooms.size(); ++room) {
    const RoomCounts& counts = report_.rooms[room];
    const std::int64_t grew = counts.heap_last_entry - counts.heap_first_entry;
    if (counts.heap_first_entry >= 0 && grew > config_.heap_bound) {
      fault(room_name(static_cast<int>(room)) + ": the heap just after entering it grew by " +
            std::to_string(grew) + " bytes from its first entry after the warm-up to its last " +
            "(bound " + std::to_string(config_.heap_bound) + ")");
    }
  }
}

void Soak::fault(std::string what) {
  ++report_.fault_count;
  if (report_.faults.size() < kFaultsKept) report_.faults.push_back(std::move(what));
}

std::string figure(const char* format, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

Solutions load_solutions(const std::filesystem::path& dir, const RoomSequence& rooms) {
  Solutions solutions(rooms.size());
  for (std::size_t room = 0; room < rooms.size(); ++room) {
    auto lines = read_input_file(dir / (rooms[room].name + ".txt"));
    if (!lines) continue;
    solutions[room] = std::move(*lines);
    // Played on whichever pad controls the run.
    for (InputLine& line : solutions[room]) line.pad = 0;
  }
  return solutions;
}

SoakReport run_soak(const RoomSequence& rooms, const SpriteCatalog& sprites,
                    const Solutions& solutions, const SoakConfig& config) {
  Solutions padded = solutions;
  padded.resize(rooms.size());
  return Soak(rooms, sprites, padded, config).run();
}

void print_report(std::ostream& out, const SoakReport& report, const RoomSequence& rooms,
                  const SoakConfig& config) {
  out << figure(
      "seed %llu: %lld frames in %lld leg%s of up to %lld, each starting in the next room\n",
      static_cast<unsigned long long>(config.seed), static_cast<long long>(report.frames),
      static_cast<long long>(report.legs), report.legs == 1 ? "" : "s",
      static_cast<long long>(config.leg_frames));
  out << "room        frames   share   entries  restarts  heap at entry after warm-up\n";
  for (std::size_t room = 0; room < rooms.size() && room < report.rooms.size(); ++room) {
    const RoomCounts& counts = report.rooms[room];
    const double share =
        report.frames > 0 ? 100.0 * static_cast<double>(counts.frames) / report.frames : 0.0;
    std::string heap = "-";
    if (counts.heap_first_entry >= 0) {
      heap = figure("%lld B, then %+lld", static_cast<long long>(counts.heap_first_entry),
                    static_cast<long long>(counts.heap_last_entry - counts.heap_first_entry));
    }
    out << figure("%-8s %9lld  %5.1f%%  %8lld  %8lld  %s\n", rooms[room].name.c_str(),
                  static_cast<long long>(counts.frames), share,
                  static_cast<long long>(counts.entries), static_cast<long long>(counts.restarts),
                  heap.c_str());
  }
  const auto n = [](std::int64_t value) { return static_cast<long long>(value); };
  out << figure("restarts: %lld by the restart button, %lld by hazards and crushes\n",
                n(report.restarts_by_button), n(report.restarts_by_hazard));
  out << figure(
      "room changes: %lld (runs started %lld; flags %lld by solutions, %lld by random walking; "
      "runs completed %lld)\n",
      n(report.room_changes), n(report.runs_started), n(report.flags_by_solution),
      n(report.flags_by_random), n(report.runs_completed));
  out << figure("solutions spliced in: %lld; demo loops seen: %lld\n", n(report.splices),
                n(report.demo_loops));
  out << "memory at the checkpoints (heap: " << heap_source() << "; resident: /proc/self/statm"
      << (resident_is_meaningful() ? "" : ", not checked under AddressSanitizer") << "):\n";
  for (const MemorySample& sample : report.memory) {
    out << figure("  frame %9lld  heap %11lld B  resident %8lld KiB%s\n", n(sample.frame),
                  n(sample.use.heap_bytes), n(sample.use.resident_bytes / 1024),
                  sample.frame < report.warmup_frames ? "  (warm-up)" : "");
  }
  const auto heap = growth(report.memory, report.warmup_frames, &MemoryUse::heap_bytes);
  const auto resident = growth(report.memory, report.warmup_frames, &MemoryUse::resident_bytes);
  if (heap) {
    out << figure("heap growth after the warm-up: %+lld B (bound %lld B)", n(*heap),
                  n(config.heap_bound));
    if (resident) out << figure("; resident: %+lld KiB", n(*resident / 1024));
    out << '\n';
  } else {
    out << "memory growth not checked: fewer than two checkpoints after the warm-up\n";
  }
  out << figure("digest: %016llx\n", static_cast<unsigned long long>(report.digest));
  for (const std::string& what : report.faults) out << "FAULT: " << what << '\n';
  if (report.fault_count > static_cast<std::int64_t>(report.faults.size())) {
    out << figure("FAULT: %lld more\n",
                  n(report.fault_count - static_cast<std::int64_t>(report.faults.size())));
  }
}

}  // namespace nearsight::soak
