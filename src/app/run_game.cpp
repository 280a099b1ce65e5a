#include "app/run_game.hpp"

#include <SDL.h>

#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "app/asset_paths.hpp"
#include "app/frame_loop.hpp"
#include "app/input_recording.hpp"
#include "app/run_records.hpp"
#include "app/run_watch.hpp"
#include "app/user_dirs.hpp"
#include "app/window_settings.hpp"
#include "flow/frame_input.hpp"
#include "flow/game.hpp"
#include "level/level_loader.hpp"
#include "level/room_warnings.hpp"
#include "platform/sdl/platform_error.hpp"
#include "platform/sdl/sdl_audio.hpp"
#include "platform/sdl/sdl_canvas.hpp"
#include "platform/sdl/sdl_pads.hpp"
#include "platform/sdl/sdl_session.hpp"
#include "platform/sdl/sprite_textures.hpp"
#include "platform/sdl/text_textures.hpp"
#include "platform/sdl/wall_clock.hpp"
#include "platform/sdl/window.hpp"
#include "registry/registry.hpp"

namespace nearsight {

namespace {

// The watchers after the run watch: the recording, then the hooks' own.
class Observers : public FrameObserver {
 public:
  Observers(FrameObserver* first, FrameObserver* second) : first_(first), second_(second) {}
  void frame_drawn(const Game& game) override {
    if (first_ != nullptr) first_->frame_drawn(game);
    if (second_ != nullptr) second_->frame_drawn(game);
  }

 private:
  FrameObserver* first_;
  FrameObserver* second_;
};

// What the records call the levels played: the game's own, or the pack's directory however the
// command line spelt it.
std::string levels_played(const GameSetup& setup) {
  if (!setup.levels) return std::string(kGameLevels);
  std::error_code error;
  const auto dir = std::filesystem::weakly_canonical(*setup.levels, error);
  return (error ? std::filesystem::absolute(*setup.levels) : dir).string();
}

int start_and_loop(std::ostream& log, const GameRunHooks& hooks, const GameSetup& setup) {
  const auto assets = assets_dir();
  const RoomSequence rooms = load_levels(setup.levels.value_or(assets / "levels"), game_objects());
  // Rooms that cannot move a run on still load, as the rules allow; the author hears of them.
  for (const std::string& warning : room_warnings(rooms)) {
    log << "nearsight: warning: " << warning << '\n';
  }
  const SpriteCatalog sprites = load_sprites(assets / "sprites", game_objects());

  const UserDir data = data_dir();
  RunRecords records(data.path, data.why_none, log);
  records.load();
  std::optional<InputRecording> recording;
  if (setup.record) {
    recording.emplace(*setup.record, log);
    // A file that cannot be written is better known before the run than after it.
    if (!recording->save()) return 2;
  }

  const SdlSession session(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
  // Opened windowed; the saved settings give its size, and the mode the command line asks for,
  // else the saved one.
  SdlWindow window("Nearsight", rooms.front().width, rooms.front().height);
  WindowSettingsKeeper settings(window, config_dir(), log, setup.window_mode);
  const SpriteTextures sprite_textures(window.renderer(), sprites, assets / "sprites");
  TextTextures text_textures(window.renderer());
  SdlCanvas canvas(window.renderer(), sprite_textures, text_textures);
  SdlPads pads;
  SdlAudio audio(assets / "sounds", log);
  WallClock clock;

  Game game(rooms, sprites, Platform{audio, canvas}, clock.now());
  game.start();
  FrameInput input;
  std::ostream& splits = hooks.splits != nullptr ? *hooks.splits : std::cout;
  Observers after_watch(recording ? &*recording : nullptr, hooks.observer);
  RunWatch watch(
      levels_played(setup), [&](const RunRecord& run) { records.keep(run, splits); }, &after_watch);
  std::int64_t frame = 0;

  FrameLoop loop(window.vsync() ? FixedStep::Vsync::on : FixedStep::Vsync::off);
  const auto use = [&](const SDL_Event& event) {
    switch (window.handle(event)) {
      case SdlWindow::EventUse::quit: return false;
      case SdlWindow::EventUse::used: return true;
      case SdlWindow::EventUse::pass_on: break;
    }
    pads.handle(event);
    audio.handle(event);
    return true;
  };
  std::int64_t presented = 0;
  for (;;) {
    if (!loop.take_events(use)) return 0;
    settings.look();
    const FrameLoop::Turn turn = loop.next(FrameLoop::Clock::now());
    if (turn.resumed) pads.drop_presses();
    switch (turn.what) {
      case FrameLoop::Turn::Do::wait_for_events: continue;
      case FrameLoop::Turn::Do::sleep: SDL_Delay(static_cast<Uint32>(turn.nap.count())); continue;
      case FrameLoop::Turn::Do::run: break;
    }
    // Only the last of the frames due is shown; the ones before it run all their steps, but what
    // they draw would be covered before anyone saw it.
    for (int i = 0; i < turn.frames; ++i) {
      ++frame;
      if (hooks.before_frame) {
        hooks.before_frame(frame);
        if (!loop.take_events(use)) return 0;
      }
      pads.latch();
      input.pads = pads.slots();
      input.clock = clock.now();
      if (recording) recording->frame(frame, input);
      window.set_room_size(game.room().width(), game.room().height());
      text_textures.set_scale(window.scale());
      canvas.begin_frame(i + 1 == turn.frames ? SdlCanvas::Shown::yes : SdlCanvas::Shown::no);
      game.step(input, &watch);
      canvas.end_frame();
    }
    window.present();
    ++presented;
    if (hooks.after_present && !hooks.after_present(presented)) return 0;
  }
}

}  // namespace

int run_game(std::ostream& log, const GameRunHooks& hooks, const GameSetup& setup) {
  try {
    return start_and_loop(log, hooks, setup);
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

}  // namespace nearsight
