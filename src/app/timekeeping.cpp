/*
 * Puts a practice or a replay around the game's own frames. Before a frame, frame_input replaces
 * the player's input with the replay's, or gives a practice its clock and merges the pads; after
 * it, frame_drawn notes what the band needs, and draw paints from those notes. Practice and replay
 * exclude one another: starting either ends the other. What the menus ask for is worked out afresh
 * from the RunRecords at the call.
 */
#include "app/timekeeping.hpp"

#include <cmath>

#include "adapters/sdl/colours.hpp"
#include "app/records_summary.hpp"

namespace nearsight {

struct Timekeeping::Replay {
  Replay(RunRecord record, RunPlayback pads, DateTime begun)
      : run(std::move(record)),
        playback(std::move(pads)),
        replayer(playback, begun),
        start(begun) {}
  RunRecord run;
  // Must stay declared before `replayer`: members are built in declaration order, and `replayer`
  // is given this member, as the `pads` parameter has been moved from by then.
  RunPlayback playback;
  RunReplayer replayer;
  DateTime start;
  // Kept from frame to frame: whatever the replayer leaves unwritten in one frame holds over from
  // the frame before.
  FrameInput input;
  std::int64_t frame = 0;
  // The flag touched last in the replay: its room's index and the run's time then.
  int last_room = -1;
  std::int64_t last_split_ms = 0;
};

Timekeeping::Timekeeping(TimekeepingParts parts)
    : parts_(std::move(parts)),
      practice_(parts_.game, parts_.records, parts_.watch, parts_.levels),
      painter_(parts_.canvas, parts_.texts) {}

// Defined here, where Replay is complete: the unique_ptr's deleter cannot delete an incomplete
// type.
Timekeeping::~Timekeeping() = default;

void Timekeeping::practise(int level, int pad) {
  replay_.reset();
  practice_.start(level, pad);
  begin_practice_band();
}

void Timekeeping::practise_again() {
  practice_.again();
  begin_practice_band();
}

void Timekeeping::practise_next() {
  practice_.next_level();
  begin_practice_band();
}

// Looks up the bests by the name of the room the game is in now, so it must follow the call that
// enters the level. A time not known is passed as none.
void Timekeeping::begin_practice_band() {
  if (!practice_.active()) return;
  const std::string& room = parts_.game.room().layout().name;
  const PracticeRecord* known = find_practice(parts_.records.practice(), parts_.levels, room);
  const PackRecords pack = pack_records(parts_.levels, parts_.records.runs(), {});
  const PackRecords::Level* level = pack.level(room);
  band_.practice_begins(room, known != nullptr ? known->best_ms : std::nullopt,
                        level != nullptr ? level->best_ms : std::nullopt);
}

void Timekeeping::leave() {
  practice_.stop();
  replay_.reset();
  parts_.watch.abandon();
  parts_.game.start(1);  // the title
}

// Three checks in turn, each needing the one before: the script is there, RunPlayback can read it,
// and it fits the run and the rooms played. `why` is written just where none is returned.
std::optional<RunPlayback> Timekeeping::checked_playback(const RunRecord& run,
                                                         std::string& why) const {
  const auto text = parts_.records.pads_of(run);
  if (!text) {
    why = run.pads.empty() ? "its pads were not kept" : "its pads are gone";
    return std::nullopt;
  }
  auto playback = RunPlayback::read(*text);
  if (!playback) {
    why = "its pads are cut short";
    return std::nullopt;
  }
  // Qualified, because the member of the same name hides the free function here.
  if (auto fault =
          nearsight::replay_fault(parts_.game.room().rooms(), parts_.sprites, run, *playback)) {
    why = std::move(*fault);
    return std::nullopt;
  }
  return playback;
}

// Makes the whole check, asking for the pads again, and drops the playback; watch_again repeats it
// rather than relying on an earlier answer.
std::optional<std::string> Timekeeping::replay_fault(const RunRecord& run) const {
  std::string why;
  if (checked_playback(run, why)) return std::nullopt;
  return why;
}

// Changes nothing until the check has passed, so a refused run leaves a practice or a run under
// way as it was. The replay enters a level directly, past the title whose request starts a run in
// RunWatch, so it is not recorded as a new one.
bool Timekeeping::watch_again(const RunRecord& run) {
  std::string why;
  auto playback = checked_playback(run, why);
  if (!playback) return false;
  Game& game = parts_.game;
  const DateTime now = game.room().services().now();
  practice_.stop();
  parts_.watch.abandon();
  replay_ = std::make_unique<Replay>(run, std::move(*playback), now);
  // What a run's levels begin with, as the title leaves it: its pad (pad 0 in the pads), its
  // start, the font.
  SharedState& shared = game.shared();
  shared.padnumber = 0;
  shared.T = now;
  shared.selected_font = Font::font0;
  // Needs a run with at least one split, and that split's room among the rooms played.
  game.start(*find_room(game.room().rooms(), run.splits.front().room));
  band_.run_begins(PackRecords{});
  return true;
}

bool Timekeeping::replay_over() const {
  // `frame` is raised before each frame is prepared, so it counts from 1: with 600 frames, the
  // replay is over once the 600th has been prepared.
  return replay_ != nullptr && replay_->frame >= replay_->playback.frames;
}

// Ends what the present room has made stale before either can touch the input. A replay then
// overwrites the player's whole input, clock included.
void Timekeeping::frame_input(FrameInput& input) {
  // The pause menu's Restart run takes the game to the boot screen, from a practice or a replay
  // too: they end there.
  const int here = parts_.game.room().index();
  if (practice_.active() && !practice_.can_practise(here)) practice_.stop();
  // Index 0 is the boot screen and 1 the title; a replay starts in a level, so being there means
  // it was left.
  if (replay_ && here < 2) replay_.reset();
  if (replay_) {
    ++replay_->frame;
    if (replay_->playback.restarts_before(replay_->frame)) {
      // As the pause menu restarted it in the run: between the frames, with its blip.
      Room& room = parts_.game.room();
      room.request_restart();
      room.services().play(Sound::blip);
      parts_.game.act_on_request();
    }
    replay_->replayer.apply(replay_->frame, replay_->input);
    input = replay_->input;
  } else if (practice_.active()) {
    input.clock = practice_.next_clock();
    steer_by_any_pad(input);
  }
}

void Timekeeping::frame_drawn(const Game& game) {
  practice_.frame_drawn(game);
  // Acts on the change alone: the bests are read once as the run starts and are not replaced while
  // it lasts.
  if (parts_.watch.running() != run_band_) {
    run_band_ = parts_.watch.running();
    if (run_band_) {
      band_.run_begins(
          pack_records(parts_.levels, parts_.records.runs(), parts_.records.practice()));
    }
  }
  if (replay_ && game.pending_request().type == RoomRequest::Type::next) {
    replay_->last_room = game.room().index();
    replay_->last_split_ms = (game.room().services().now() - replay_->start).count() / 1000;
  }
}

void Timekeeping::steer_by_any_pad(FrameInput& input) const {
  // A level practised is one player's alone: whichever pad or keyboard moves steers it, the one
  // pushed furthest, and a button pressed on any of them counts, so that a level chosen by the
  // keyboard can be played on a pad and the other way round.
  PadState steer;
  double furthest = 0;
  for (const PadSlot& slot : input.pads) {
    if (!slot.connected) continue;
    // Strictly greater, so of two sticks pushed equally the earlier slot's wins. Both axes come
    // from one pad: (0.5, 0) pushes 0.5 and (-0.6, 0.3) pushes 0.9, so the second steers with both
    // its values.
    const PadState& state = slot.state;
    const double push = std::abs(state.lh) + std::abs(state.ly);
    if (push > furthest) {
      furthest = push;
      steer.lh = state.lh;
      steer.ly = state.ly;
    }
    steer.a_pressed = steer.a_pressed || state.a_pressed;
    steer.rb_pressed = steer.rb_pressed || state.rb_pressed;
  }
  input.set_pad(practice_.pad(), steer);
}

std::vector<TimesDesk::Level> Timekeeping::practice_levels() const {
  std::vector<Level> levels;
  const RoomSequence& rooms = parts_.game.room().rooms();
  const PackRecords pack =
      pack_records(parts_.levels, parts_.records.runs(), parts_.records.practice());
  for (int room = 0; room < static_cast<int>(rooms.size()); ++room) {
    if (!practice_.can_practise(room)) continue;
    const std::string& name = rooms[static_cast<std::size_t>(room)].name;
    Level level{room, name, "-", "-"};
    if (const PackRecords::Level* known = pack.level(name)) {
      if (known->practice != nullptr && known->practice->best_ms) {
        level.practised = clock_text(*known->practice->best_ms);
      }
      if (known->best_ms) level.in_a_run = clock_text(*known->best_ms);
    }
    levels.push_back(std::move(level));
  }
  return levels;
}

std::optional<TimesDesk::Attempt> Timekeeping::attempt() const {
  const auto& result = practice_.result();
  if (!result) return std::nullopt;
  Attempt attempt{result->room, {}, result->new_best, practice_.has_next_level()};
  attempt.lines.push_back(clock_text(result->ms) + (result->new_best ? ", a new best" : ""));
  attempt.lines.push_back(result->best_practice_ms
                              ? "Best practice before: " + clock_text(*result->best_practice_ms) +
                                    " (" + gain_text(result->ms, *result->best_practice_ms) + ")"
                              : std::string("The first attempt at its flag"));
  attempt.lines.push_back(result->best_run_ms
                              ? "Best in a run: " + clock_text(*result->best_run_ms) + " (" +
                                    gain_text(result->ms, *result->best_run_ms) + ")"
                              : std::string("No time in a run yet"));
  return attempt;
}

std::vector<text::Sheet> Timekeeping::records() const {
  std::vector<text::Sheet> sheets;
  for (const PackRecords& pack :
       every_pack_records(parts_.records.runs(), parts_.records.practice())) {
    // The levels played come first.
    auto at = pack.levels == parts_.levels ? sheets.begin() : sheets.end();
    // `at` is found anew in each turn, as inserting may move the vector's storage. Packs A, B, C
    // with B played end as B, A, C: the others keep their order.
    sheets.insert(at, pack_sheet(pack));
  }
  return sheets;
}

const RunRecord* Timekeeping::best_of_levels() const {
  return pack_records(parts_.levels, parts_.records.runs(), {}).best_run;
}

std::optional<TimesDesk::BestRun> Timekeeping::best_run() const {
  const RunRecord* best = best_of_levels();
  if (best == nullptr) return std::nullopt;
  const auto fault = replay_fault(*best);
  return BestRun{!fault, fault.value_or("")};
}

bool Timekeeping::watch_best_run() {
  const RunRecord* best = best_of_levels();
  return best != nullptr && watch_again(*best);
}

void Timekeeping::run_finished(const RunRecord& run) {
  results_.show(run_result(run, parts_.records.runs()));
}

// Paint order matters: the band's fill comes first, or it would cover the texts drawn on it.
void Timekeeping::draw(float scale) {
  const Room& room = parts_.game.room();
  const bool level = is_level_room(room.index(), room.rooms().size());
  if (band()) {
    // The band in the letterbox's colour, as the bands beside a letterboxed room are.
    painter_.fill({static_cast<float>(room.width()), 0, static_cast<float>(LevelBand::kWidth),
                   static_cast<float>(room.height())},
                  kLetterbox);
  }
  if (replay_) band_.draw_replay_title(painter_, room.width(), replay_->run.total.ms);
  // Results are hidden as soon as another room is drawn; in the completion room of a replay they
  // are neither drawn nor hidden.
  if (room.index() + 1 != static_cast<int>(room.rooms().size())) {  // not the completion room
    results_.hide();
  } else if (!replay_) {
    results_.draw(painter_, room.width(), room.height(), scale);
  }
  if (practice_.active()) {
    band_.draw_practice(painter_, room.width(), room.height(), practice_.attempt_ms());
    return;
  }
  const DateTime now = room.services().now();
  const SharedState& shared = parts_.game.shared();
  LevelBand::RunNow run_now;
  if (replay_ && level) {
    run_now.run_ms = std::max<std::int64_t>(0, (now - replay_->start).count() / 1000);
    if (replay_->last_room >= 0) {
      run_now.last_room = room.rooms()[static_cast<std::size_t>(replay_->last_room)].name;
      run_now.last_split_ms = replay_->last_split_ms;
    }
  } else if (parts_.options.splits && level && parts_.watch.running()) {
    run_now.run_ms = std::max<std::int64_t>(0, (now - shared.T).count() / 1000);
    if (const auto& splits = parts_.watch.splits(); !splits.empty()) {
      run_now.last_room = splits.back().room;
      run_now.last_split_ms = splits.back().ms;
    }
  } else {
    return;
  }
  run_now.room = room.layout().name;
  // The time in this room is what has passed since the last split: at 31002 ms in the run with a
  // last split of 12345, it is 18657.
  run_now.level_ms = std::max<std::int64_t>(0, run_now.run_ms - run_now.last_split_ms);
  band_.draw_run(painter_, room.width(), room.height(), run_now);
}

}  // namespace nearsight
