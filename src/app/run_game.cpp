#include "app/run_game.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "adapters/sdl/events.hpp"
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
#include "app/disk_writer.hpp"
#include "app/frame_loop.hpp"
#include "app/game_data.hpp"
#include "app/held_log.hpp"
#include "app/input_recording.hpp"
#include "app/keyboard_turns.hpp"
#include "app/quit_signals.hpp"
#include "app/run_records.hpp"
#include "app/run_watch.hpp"
#include "app/timekeeping.hpp"
#include "app/title_demo.hpp"
#include "app/user_dirs.hpp"
#include "app/window_settings.hpp"
#include "files/durable_file.hpp"
#include "flow/frame_input.hpp"
#include "flow/game.hpp"
#include "level/level_error.hpp"
#include "level/level_loader.hpp"
#include "level/room_warnings.hpp"
#include "menu/front_of_house.hpp"
#include "menu/room_picture.hpp"
#include "registry/registry.hpp"

namespace nearsight {

namespace {

// Every watcher of the frames, in order: the run watch, the timekeeping, the recording, the
// hooks' own; the recording and the hooks' own may be missing.
class Observers : public FrameObserver {
 public:
  explicit Observers(std::array<FrameObserver*, 4> each) : each_(each) {}
  void frame_drawn(const Game& game) override {
    for (FrameObserver* observer : each_) {
      if (observer != nullptr) observer->frame_drawn(game);
    }
  }

 private:
  std::array<FrameObserver*, 4> each_;
};

// What the records call the levels played: the game's own, or the pack's directory however the
// command line spelt it.
std::string levels_played(const GameSetup& setup) {
  if (!setup.levels) return std::string(kGameLevels);
  std::error_code error;
  const auto dir = std::filesystem::weakly_canonical(*setup.levels, error);
  return (error ? std::filesystem::absolute(*setup.levels) : dir).string();
}

// The room the game starts in: the script's, else the setup's; empty: the first.
const std::string& start_room(const GameSetup& setup) {
  return setup.script ? setup.script->room : setup.room;
}

// The first frame needs its own room only, when that room is the boot screen alone, which moves
// the game on only after its 150 frames: the other rooms are read while it shows (see
// RunningGame::turn). Any other first room might leave itself in its first frame, a run may
// start in another room or a level practised alone, and a recording's file is made at the
// start, which a broken pack should not do: then every room is read before the window opens.
bool first_frame_alone(const RoomLayout& first, const GameSetup& setup) {
  const ObjectType* boot = game_objects().find("romobj");
  return start_room(setup).empty() && !setup.practice && !setup.record &&
         !first.instances.empty() &&
         std::all_of(first.instances.begin(), first.instances.end(),
                     [&](const PlacedInstance& placed) { return placed.type == boot; });
}

// A fault thrown by a part of the game: bad data, and a platform that cannot give what the game
// needs, stop it with status 2; anything else with 1.
StartFault fault_of(const std::exception& error) {
  const bool known = dynamic_cast<const LevelError*>(&error) != nullptr ||
                     dynamic_cast<const PlatformError*>(&error) != nullptr;
  return {error.what(), known ? 2 : 1};
}

// A page in a browser is left by closing it; it has no Quit of its own.
#ifdef __EMSCRIPTEN__
constexpr bool kCanQuit = false;
#else
constexpr bool kCanQuit = true;
#endif

// What the window's textures are made from, read while the window and its renderer are made:
// those take most of the start (a software OpenGL loads and compiles for tens of milliseconds)
// and none of this needs them.
struct ForTheWindow {
  std::vector<SpritePicture> sprites;
  TextFaces faces;
};

// The start's threads, begun once SDL's video is up and not before: glibc takes a lock on every
// character read once a process has a second thread, and the video's start reads the X locale's
// tables a character at a time. The writer's thread begins here too, so that no frame makes it.
std::future<ForTheWindow> start_beside_the_window(const SpriteCatalog& sprites,
                                                  std::filesystem::path dir, DiskWriter& writer) {
  writer.start();
  // A browser built without threads reads them when they are needed, on its only thread.
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
  constexpr auto kHow = std::launch::async;
#else
  constexpr auto kHow = std::launch::deferred;
#endif
  auto read = [&sprites, dir = std::move(dir)] {
    ForTheWindow read;
    read.sprites = read_sprite_pictures(sprites, dir);
    read.faces = open_text_faces();
    return read;
  };
  try {
    return std::async(kHow, read);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, read);  // no thread to be had: read when needed
  }
}

// What the start reads and opens before the window: the levels (some of them, see
// first_frame_alone) and sprites, the records, and the recording of the pads.
struct Before {
  Before(std::ostream& log, const GameSetup& setup, RoomSequence& read_rooms,
         SpriteCatalog read_sprites, FileCalls& calls)
      : files(calls),
        assets(assets_dir()),
        rooms(read_rooms),
        sprites(std::move(read_sprites)),
        data(data_dir()),
        records(data.path, data.why_none, log, writer, files) {
    records.load();
    if (setup.record) recording.emplace(*setup.record, log, writer, files);
  }

  FileCalls& files;
  // Before everything that hands it files to write, so that it outlives them all.
  DiskWriter writer;
  std::filesystem::path assets;
  RoomSequence& rooms;  // the level reading's, whose rooms may not all be read yet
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
        game_levels(assets_dir() / "levels"),
        levels_dir(setup.levels.value_or(game_levels)),
        reading(levels_dir, game_objects(), {.game_levels = game_levels}) {
    reading.read_next();
    if (!first_frame_alone(reading.rooms().front(), setup)) finish();
  }

  // Reads the rooms left, chooses the title's demo (see title_demo.hpp) and warns of the rooms
  // that cannot move a run on (they still load, as the rules allow, and the author hears of
  // them), then says what was held. Throws the rooms' LevelError, after what was held: what the
  // start did meanwhile is not left unsaid.
  void finish() {
    if (!finished) {
      finished = true;
      try {
        reading.read_rest();
        choose_title_demos(reading.rooms(), levels_dir, game_title(game_levels));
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
  std::filesystem::path game_levels;
  std::filesystem::path levels_dir;
  LevelReading reading;
  bool finished = false;
};

struct RunningGame::Parts {
  Parts(std::ostream& log, GameRunHooks run_hooks, GameSetup run_setup,
        std::unique_ptr<Before> read_before)
      : hooks(std::move(run_hooks)),
        setup(std::move(run_setup)),
        played(levels_played(setup)),
        before_owned(std::move(read_before)),
        before(*before_owned),
        session(SdlSession::for_the_game()),
        reading(start_beside_the_window(before.sprites, before.assets / "sprites", before.writer)),
        // Opened windowed; the saved settings give its size, and the mode the command line asks
        // for, else the saved one.
        window("Nearsight", before.rooms.front().width, before.rooms.front().height),
        settings(window, config_dir(), log, before.writer, setup.window_mode, before.files),
        // A sprite or a face that cannot be read is said here, after the window's own faults.
        read(reading.get()),
        sprite_textures(window.renderer(), before.sprites, before.assets / "sprites",
                        std::move(read.sprites)),
        text_textures(window.renderer(), std::move(read.faces)),
        canvas(window.renderer(), sprite_textures, text_textures),
        picture(canvas),
        audio(before.assets / "sounds", log),
        game(before.rooms, before.sprites, Platform{audio, picture},
             setup.script ? setup.script->clock_start : clock.now()),
        // A scripted run is a playback: no card comes over its frames.
        front({game, canvas, text_textures, audio, window, pads, &timekeeping},
              {settings.options(), !setup.script, kCanQuit}),
        watch(played,
              [this](const RunRecord& run, std::string pads) {
                timekeeping.run_finished(run);
                before.records.keep(run, hooks.splits != nullptr ? *hooks.splits : std::cout,
                                    std::move(pads));
              }),
        timekeeping({game, before.records, watch, canvas, text_textures, before.sprites, played,
                     front.options()}),
        observers({&watch, &timekeeping, before.recording ? &*before.recording : nullptr,
                   hooks.observer}),
        loop(window.vsync() ? FixedStep::Vsync::on : FixedStep::Vsync::off) {
    // The start checked the room's name.
    game.start(find_room(before.rooms, start_room(setup)).value_or(0));
    if (setup.practice) {
      timekeeping.practise(find_room(before.rooms, setup.practice->level).value_or(0),
                           setup.practice->pad);
    }
  }

  GameRunHooks hooks;
  GameSetup setup;
  std::string played;  // what the records call the levels played
  std::unique_ptr<Before> before_owned;
  Before& before;
  SdlSession session;
  std::future<ForTheWindow> reading;  // waited for, should the window fail, before SDL stops
  SdlWindow window;
  WindowSettingsKeeper settings;
  ForTheWindow read;  // handed to the textures below
  SpriteTextures sprite_textures;
  TextTextures text_textures;
  SdlCanvas canvas;
  RoomPicture picture;
  SdlPads pads;
  SdlAudio audio;
  WallClock clock;
  Game game;
  FrontOfHouse front;
  FrameInput input;
  RunWatch watch;
  Timekeeping timekeeping;
  Observers observers;
  FrameLoop loop;
  std::int64_t frames = 0;
  std::int64_t presented = 0;
};

RunningGame::RunningGame(std::unique_ptr<Levels> levels, std::unique_ptr<Parts> parts)
    : levels_(std::move(levels)), parts_(std::move(parts)) {}

GameStart RunningGame::start(std::ostream& log, GameRunHooks hooks, GameSetup setup) {
  const auto stopped = [](std::string message, int status = 2) {
    return GameStart{nullptr, StartFault{std::move(message), status}};
  };
  std::unique_ptr<Levels> levels;
  try {
    levels = std::make_unique<Levels>(log, setup);
  } catch (const LevelError& error) {
    return stopped(error.what());
  }
  // A fault of the start's own while rooms are still to be read: a fault in them is the one
  // said, as when every room was read before anything else began.
  const auto fault = [&](StartFault own) {
    try {
      levels->finish();
    } catch (const LevelError& error) {
      return stopped(error.what());
    }
    return GameStart{nullptr, std::move(own)};
  };
  SpriteCatalog sprites;
  try {
    sprites = load_sprites(assets_dir() / "sprites", game_objects());
  } catch (const LevelError& error) {
    return fault({error.what(), 2});
  }
  if (const std::string& room = start_room(setup);
      !room.empty() && !find_room(levels->reading.rooms(), room)) {
    return fault({"no room named \"" + room + "\" in the levels", 2});
  }
  if (setup.practice) {
    const RoomSequence& rooms = levels->reading.rooms();
    const auto level = find_room(rooms, setup.practice->level);
    if (!level || !is_level_room(*level, rooms.size())) {
      return fault({"no level named \"" + setup.practice->level + "\" in the levels", 2});
    }
  }
  auto before =
      std::make_unique<Before>(levels->held_log, setup, levels->reading.rooms(), std::move(sprites),
                               hooks.files != nullptr ? *hooks.files : system_file_calls());
  // The recording's file is made before the run: a file that cannot be written is better known
  // before the run than after it. It has said why on the log.
  if (before->recording && !before->recording->start()) return fault({"", 2});
  try {
    auto parts = std::make_unique<Parts>(levels->held_log, std::move(hooks), std::move(setup),
                                         std::move(before));
    return {std::unique_ptr<RunningGame>(new RunningGame(std::move(levels), std::move(parts))),
            std::nullopt};
  } catch (const std::exception& error) {
    return fault(fault_of(error));
  }
}

RunningGame::~RunningGame() = default;

std::int64_t RunningGame::frames_run() const { return parts_->frames; }
const Game& RunningGame::game() const { return parts_->game; }
const FrontOfHouse& RunningGame::front_of_house() const { return parts_->front; }
Timekeeping& RunningGame::timekeeping() { return parts_->timekeeping; }

bool RunningGame::finish() {
  Parts& p = *parts_;
  const bool settings = p.settings.close();
  const bool recording = !p.before.recording || p.before.recording->close();
  const bool records = p.before.records.close();
  return settings && recording && records;
}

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
    switch (p.front.handle(event)) {
      case FrontOfHouse::Use::quit: return false;
      case FrontOfHouse::Use::used: return true;
      case FrontOfHouse::Use::pass_on: break;
    }
    p.pads.handle(event);
    p.audio.handle(event);
    return true;
  };
  if (!p.loop.take_events(use, waiting == Waiting::allowed)) return {false, {}};
  p.settings.look();
  p.settings.keep_options(p.front.options());
  const FrameLoop::Turn turn = p.loop.next(now);
  if (turn.resumed) p.pads.drop_presses();
  switch (turn.what) {
    case FrameLoop::Turn::Do::wait_for_events: return {};
    case FrameLoop::Turn::Do::sleep: return {true, turn.nap};
    case FrameLoop::Turn::Do::run: break;
  }
  // The menu's clock: the wall clock, or a scripted run's own.
  const auto menu_now = [&] { return p.setup.script ? p.input.clock : p.clock.now(); };
  // A run that ends at a given frame shows that frame, whatever the frames due.
  int frames = turn.frames;
  if (p.setup.last_frame) {
    frames = static_cast<int>(std::min<std::int64_t>(frames, *p.setup.last_frame - p.frames));
  }
  // Only the last of the frames due is shown; the ones before it run all their steps, but what
  // they draw would be covered before anyone saw it.
  // While a menu is open no room frame runs, as while the window is minimised, nor while a
  // practice attempt at its flag waits for the player's choice: the last one is drawn again.
  const auto held = [&] { return p.front.pausing() || p.timekeeping.holding(); };
  for (int i = 0; i < frames && !held(); ++i) {
    ++p.frames;
    if (p.hooks.before_frame) {
      p.hooks.before_frame(p.frames);
      if (!p.loop.take_events(use, waiting == Waiting::allowed)) return {false, {}};
      if (p.front.pausing()) {
        --p.frames;  // the frame did not run; its hook comes again when the menu closes
        break;
      }
    }
    if (p.setup.script) {
      p.setup.script->frame_input(p.frames, p.input);
    } else {
      p.pads.latch();
      p.input.pads = p.pads.slots();
      p.input.clock = p.clock.now();
      ease_key_turns(p.game.room(), p.pads, p.input);
    }
    p.timekeeping.frame_input(p.input);
    if (p.before.recording) p.before.recording->frame(p.frames, p.input);
    p.watch.frame_input(p.input);
    p.window.set_room_size(p.timekeeping.shown_width(p.game.room().width()),
                           p.game.room().height());
    p.text_textures.set_scale(p.window.scale());
    p.canvas.begin_frame(i + 1 == frames ? SdlCanvas::Shown::yes : SdlCanvas::Shown::no);
    p.game.step(p.input, &p.observers);
    p.front.frame_run();
    if (i + 1 == frames) {
      p.timekeeping.draw(p.window.scale());
      p.front.draw(menu_now(), p.watch.running(), p.game.room().width(), p.game.room().height());
    }
    p.canvas.end_frame();
  }
  if (held()) {
    p.window.set_room_size(p.timekeeping.shown_width(p.game.room().width()),
                           p.game.room().height());
    p.text_textures.set_scale(p.window.scale());
    p.canvas.begin_frame(SdlCanvas::Shown::yes);
    p.picture.draw_again();
    p.timekeeping.draw(p.window.scale());
    p.front.draw(menu_now(), p.watch.running(), p.game.room().width(), p.game.room().height());
    p.canvas.end_frame();
  }
  p.window.present();
  ++p.presented;
  if (p.hooks.after_present && !p.hooks.after_present(p.presented)) return {false, {}};
  if (p.setup.last_frame && p.frames >= *p.setup.last_frame) return {false, {}};
  return {};
}

int report_start_fault(std::ostream& log, const StartFault& fault) {
  if (!fault.message.empty()) log << "nearsight: " << fault.message << '\n';
  return fault.status;
}

int run_game(std::ostream& log, const GameRunHooks& hooks, const GameSetup& setup) {
  // Before the game starts any thread (SDL's, the writer), so that each of them has the signals
  // blocked.
  QuitSignals signals;
  GameStart started = RunningGame::start(log, hooks, setup);
  if (!started.game) return report_start_fault(log, *started.fault);
  try {
    signals.listen(push_quit_event);
    for (;;) {
      const RunningGame::Turn turn = started.game->turn(RunningGame::Clock::now());
      if (!turn.go_on || signals.caught() != 0) break;
      if (turn.nap.count() > 0) std::this_thread::sleep_for(turn.nap);
    }
    // A game ended in its first frame still says what is wrong with its levels.
    started.game->finish_start();
    // As a quit, in silence: the signal said what it wanted.
    signals.stop();
    return started.game->finish() ? 0 : 1;
  } catch (const std::exception& error) {
    return report_start_fault(log, fault_of(error));
  }
}

}  // namespace nearsight
