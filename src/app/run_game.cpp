#include "app/run_game.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "adapters/sdl/platform_error.hpp"
#include "adapters/sdl/sdl_audio.hpp"
#include "adapters/sdl/sdl_canvas.hpp"
#include "adapters/sdl/sdl_pads.hpp"
#include "adapters/sdl/sdl_session.hpp"
#include "adapters/sdl/sprite_textures.hpp"
#include "adapters/sdl/text_textures.hpp"
#include "adapters/sdl/wall_clock.hpp"
#include "adapters/sdl/window.hpp"
#include "app/asset_paths.hpp"
#include "app/frame_loop.hpp"
#include "app/held_log.hpp"
#include "app/input_recording.hpp"
#include "app/run_records.hpp"
#include "app/run_watch.hpp"
#include "app/user_dirs.hpp"
#include "app/window_settings.hpp"
#include "flow/frame_input.hpp"
#include "flow/game.hpp"
#include "level/level_error.hpp"
#include "level/level_loader.hpp"
#include "level/room_warnings.hpp"
#include "registry/registry.hpp"

namespace nearsight {

namespace {

// Every watcher of the frames, in order: the run watch, the recording, the hooks' own; the
// recording and the hooks' own may be missing.
class Observers : public FrameObserver {
 public:
  explicit Observers(std::array<FrameObserver*, 3> each) : each_(each) {}
  void frame_drawn(const Game& game) override {
    for (FrameObserver* observer : each_) {
      if (observer != nullptr) observer->frame_drawn(game);
    }
  }

 private:
  std::array<FrameObserver*, 3> each_;
};

// What the records call the levels played: the game's own, or the pack's directory however the
// command line spelt it.
std::string levels_played(const GameSetup& setup) {
  if (!setup.levels) return std::string(kGameLevels);
  std::error_code error;
  const auto dir = std::filesystem::weakly_canonical(*setup.levels, error);
  return (error ? std::filesystem::absolute(*setup.levels) : dir).string();
}

// The first frame needs its own room only, when that room is the boot screen alone, which moves
// the game on only after its 150 frames: the other rooms are read while it shows (see
// RunningGame::turn). Any other first room might leave itself in its first frame, and a scripted
// run may start in any room; a recording's file is written at the start, which a broken pack
// should not do: then every room is read before the window opens.
bool first_frame_alone(const RoomLayout& first, const GameSetup& setup) {
  const ObjectType* boot = game_objects().find("romobj");
  return !setup.script && !setup.record && !first.instances.empty() &&
         std::all_of(first.instances.begin(), first.instances.end(),
                     [&](const PlacedInstance& placed) { return placed.type == boot; });
}

int room_index(const RoomSequence& rooms, const std::string& name) {
  if (name.empty()) return 0;
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    if (rooms[i].name == name) return static_cast<int>(i);
  }
  throw LevelError("no room named \"" + name + "\" in the levels");
}

// A start stopped with its exit status, having said why on the log itself.
struct StartStopped {
  int status;
};

// What the start reads and opens before the window: the levels and sprites, the records, and the
// recording of the pads, whose file is written once before the run, since a file that cannot be
// written is better known before the run than after it.
struct Before {
  Before(std::ostream& log, const GameSetup& setup, const std::filesystem::path& assets_dir,
         RoomSequence& read_rooms)
      : assets(assets_dir),
        rooms(read_rooms),
        sprites(load_sprites(assets / "sprites", game_objects())),
        data(data_dir()),
        records(data.path, data.why_none, log) {
    records.load();
    if (setup.record) {
      recording.emplace(*setup.record, log);
      if (!recording->save()) throw StartStopped{2};
    }
  }

  std::filesystem::path assets;
  RoomSequence& rooms;  // the reading's, whose rooms may not all be read yet
  SpriteCatalog sprites;
  UserDir data;
  RunRecords records;
  std::optional<InputRecording> recording;
};

}  // namespace

// The level directory as the start reads it: rooms.txt and the first room at once, the other
// rooms when the first frame has been shown, if it can do without them (first_frame_alone). A
// fault in them stops the game with the message and exit status it always had; what the rest of
// the start says meanwhile is held (HeldLog), so that the rooms' warnings still come first.
struct RunningGame::Levels {
  Levels(std::ostream& log_to, const GameSetup& setup)
      : log(log_to),
        held(log),
        held_log(&held),
        assets(assets_dir()),
        reading(setup.levels.value_or(assets / "levels"), game_objects()) {
    reading.read_next();
    if (!first_frame_alone(reading.rooms().front(), setup)) finish();
  }

  // Reads the rooms left and warns of those that cannot move a run on (they still load, as the
  // rules allow, and the author hears of them), then says what was held. Throws the rooms'
  // LevelError, after what was held: what the start did meanwhile is not left unsaid.
  void finish() {
    if (!reading.done()) {
      try {
        reading.read_rest();
      } catch (...) {
        held.release();
        throw;
      }
      for (const std::string& warning : room_warnings(reading.rooms())) {
        log << "nearsight: warning: " << warning << '\n';
      }
    }
    held.release();
  }

  std::ostream& log;
  HeldLog held;
  std::ostream held_log;  // the start's log, held
  std::filesystem::path assets;
  LevelReading reading;
};

struct RunningGame::Parts {
  Parts(Levels& levels, GameRunHooks run_hooks, GameSetup run_setup)
      : log(levels.held_log),
        hooks(std::move(run_hooks)),
        setup(std::move(run_setup)),
        before(log, setup, levels.assets, levels.reading.rooms()),
        session(SdlSession::for_the_game()),
        // Opened windowed; the saved settings give its size, and the mode the command line asks
        // for, else the saved one.
        window("Nearsight", before.rooms.front().width, before.rooms.front().height),
        settings(window, config_dir(), log, setup.window_mode),
        sprite_textures(window.renderer(), before.sprites, before.assets / "sprites"),
        text_textures(window.renderer()),
        canvas(window.renderer(), sprite_textures, text_textures),
        audio(before.assets / "sounds", log),
        game(before.rooms, before.sprites, Platform{audio, canvas},
             setup.script ? setup.script->clock_start : clock.now()),
        watch(levels_played(setup),
              [this](const RunRecord& run) {
                before.records.keep(run, hooks.splits != nullptr ? *hooks.splits : std::cout);
              }),
        observers({&watch, before.recording ? &*before.recording : nullptr, hooks.observer}),
        loop(window.vsync() ? FixedStep::Vsync::on : FixedStep::Vsync::off) {
    game.start(setup.script ? room_index(before.rooms, setup.script->room) : 0);
  }

  std::ostream& log;
  GameRunHooks hooks;
  GameSetup setup;
  Before before;
  SdlSession session;
  SdlWindow window;
  WindowSettingsKeeper settings;
  SpriteTextures sprite_textures;
  TextTextures text_textures;
  SdlCanvas canvas;
  SdlPads pads;
  SdlAudio audio;
  WallClock clock;
  Game game;
  FrameInput input;
  RunWatch watch;
  Observers observers;
  FrameLoop loop;
  std::int64_t frames = 0;
  std::int64_t presented = 0;
};

RunningGame::RunningGame(std::ostream& log, GameRunHooks hooks, GameSetup setup)
    : levels_(std::make_unique<Levels>(log, setup)) {
  try {
    parts_ = std::make_unique<Parts>(*levels_, std::move(hooks), std::move(setup));
  } catch (...) {
    // A fault in the rooms still to be read is the one said, as when every room was read before
    // anything else began; else the start's own.
    levels_->finish();
    throw;
  }
}

RunningGame::~RunningGame() = default;

std::int64_t RunningGame::frames_run() const { return parts_->frames; }

void RunningGame::finish_start() { levels_->finish(); }

RunningGame::Turn RunningGame::turn(Clock::time_point now, Waiting waiting) {
  Parts& p = *parts_;
  // The boot screen is up: the rooms left for after it are read now, and a fault in one stops the
  // game before any run, as it did before the window opened.
  if (p.presented > 0) finish_start();
  const auto use = [&](const SDL_Event& event) {
    switch (p.window.handle(event)) {
      case SdlWindow::EventUse::quit: return false;
      case SdlWindow::EventUse::used: return true;
      case SdlWindow::EventUse::pass_on: break;
    }
    p.pads.handle(event);
    p.audio.handle(event);
    return true;
  };
  if (!p.loop.take_events(use, waiting == Waiting::allowed)) return {false, {}};
  p.settings.look();
  const FrameLoop::Turn turn = p.loop.next(now);
  if (turn.resumed) p.pads.drop_presses();
  switch (turn.what) {
    case FrameLoop::Turn::Do::wait_for_events: return {};
    case FrameLoop::Turn::Do::sleep: return {true, turn.nap};
    case FrameLoop::Turn::Do::run: break;
  }
  // A run that ends at a given frame shows that frame, whatever the frames due.
  int frames = turn.frames;
  if (p.setup.last_frame) {
    frames = static_cast<int>(std::min<std::int64_t>(frames, *p.setup.last_frame - p.frames));
  }
  // Only the last of the frames due is shown; the ones before it run all their steps, but what
  // they draw would be covered before anyone saw it.
  for (int i = 0; i < frames; ++i) {
    ++p.frames;
    if (p.hooks.before_frame) {
      p.hooks.before_frame(p.frames);
      if (!p.loop.take_events(use, waiting == Waiting::allowed)) return {false, {}};
    }
    if (p.setup.script) {
      p.setup.script->frame_input(p.frames, p.input);
    } else {
      p.pads.latch();
      p.input.pads = p.pads.slots();
      p.input.clock = p.clock.now();
    }
    if (p.before.recording) p.before.recording->frame(p.frames, p.input);
    p.window.set_room_size(p.game.room().width(), p.game.room().height());
    p.text_textures.set_scale(p.window.scale());
    p.canvas.begin_frame(i + 1 == frames ? SdlCanvas::Shown::yes : SdlCanvas::Shown::no);
    p.game.step(p.input, &p.observers);
    p.canvas.end_frame();
  }
  p.window.present();
  ++p.presented;
  if (p.hooks.after_present && !p.hooks.after_present(p.presented)) return {false, {}};
  if (p.setup.last_frame && p.frames >= *p.setup.last_frame) return {false, {}};
  return {};
}

int report_start_faults(std::ostream& log, const std::function<int()>& body) {
  try {
    return body();
  } catch (const StartStopped& stopped) {
    return stopped.status;
  } catch (const LevelError& error) {
    log << "nearsight: " << error.what() << '\n';
    return 2;
  } catch (const PlatformError& error) {
    log << "nearsight: " << error.what() << '\n';
    return 2;
  } catch (const std::exception& error) {
    log << "nearsight: " << error.what() << '\n';
    return 1;
  }
}

int run_game(std::ostream& log, const GameRunHooks& hooks, const GameSetup& setup) {
  return report_start_faults(log, [&] {
    RunningGame game(log, hooks, setup);
    for (;;) {
      const RunningGame::Turn turn = game.turn(RunningGame::Clock::now());
      if (!turn.go_on) break;
      if (turn.nap.count() > 0) std::this_thread::sleep_for(turn.nap);
    }
    // A game ended in its first frame still says what is wrong with its levels.
    game.finish_start();
    return 0;
  });
}

}  // namespace nearsight
