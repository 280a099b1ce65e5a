// The game's start: the time from starting it to its first presented frame, and its peak resident
// memory, along the real start path (rooms.txt and the first room, sprites, window and renderer,
// textures, fonts, sound, the first frame; the other rooms are read after it), against a bare SDL
// program that opens the same window with the same renderer and presents once: what is left over
// is what the game's own start costs. A second bare program draws one picture the size of the
// boot screen's before its present (bare_sprite_...), since the first textured draw of a renderer
// has a cost of its own, which any program that draws pays.
//
// Each start runs in a process of its own, from its installed executable: the game itself
// (`nearsight`, with first_present preloaded, which reports its first present on a pipe) and the
// bare program (`bare_window`, linked with SDL alone, which reports its own). The time runs from
// just before the spawn to that report, so it includes loading the program and its libraries, as
// a player's start does, and leaves out the rest of the run. The bare program then ends; the game
// is ended by SIGTERM, as a desktop ends it, and quits as it always does. The peak is the child's
// ru_maxrss from wait4, over its whole life: for the game, the rooms read after its first frame
// too. Linux keeps across exec the larger of the old image's peak and the new one's, not their
// sum, and the old image is this small benchmark's, so the figure is the child's own.
//
// GameOverBare/xvfb starts the three in turn, the one to go first changing each iteration, in a
// real window on an X server of the benchmark's own (Xvfb on a display it finds free; the
// benchmark is skipped, saying so, where there is no Xvfb), the renderer the one SDL picks there
// (OpenGL through Mesa, or what SDL_RENDER_DRIVER names), with SDL's dummy audio driver, since a
// benchmark machine need have no sound card. It reports each one's mean and slowest start and
// mean peak memory, and the game's extra over the bare programs. GameOverBare/dummy does the same
// on SDL's dummy video driver, with no X server at all. Both start the game on a scratch HOME and
// XDG directories, fresh for each benchmark, not the player's. With NEARSIGHT_OTHER_GAME=PATH,
// another build's game starts in the same turns, the same way (`other_...`, `game_over_other_...`).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_home.hpp"
#include "xvfb.hpp"

extern char** environ;

namespace {

// Where the child finds the pipe's writing end.
constexpr int kPresentedFd = 3;

struct Start {
  std::string fault;  // empty: the child started and presented its first frame
  double seconds = 0.0;
  double peak_mib = 0.0;
};

// Starts `argv` with `environment` and waits for its first present. The game (`end_it`) is then
// ended by SIGTERM and must quit cleanly; a bare program ends of itself.
Start start_once(std::vector<std::string> argv, char** environment, bool end_it) {
  Start start;
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return {"no pipe"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The reading end is at least 3 and below the writing end, so the copy replaces it.
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], kPresentedFd);
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);

  const auto began = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environment);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  if (spawned != 0) {
    close(pipe_ends[0]);
    return {"cannot start " + argv[0]};
  }
  char presented = 0;
  // Nothing to read (the pipe closed) means the child ended before presenting a frame.
  const bool got = read(pipe_ends[0], &presented, 1) == 1;
  const auto first_frame = std::chrono::steady_clock::now();
  close(pipe_ends[0]);
  if (got && end_it) kill(pid, SIGTERM);

  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return {"lost the child's process"};
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return {argv[0] + ": did not start (exit status " +
            std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")"};
  }
  start.seconds = std::chrono::duration<double>(first_frame - began).count();
  start.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  return start;
}

// This program's environment with the video and audio drivers the children are to use, and a
// HOME and XDG directories of the benchmark's own: the game started on the player's would read
// their settings (a saved fullscreen changes the start) and set aside a damaged records file.
class ChildEnvironment {
 public:
  ChildEnvironment(const std::optional<std::string>& display,
                   const nearsight::testing::ScratchHome& home,
                   const std::vector<std::string>& extra = {}) {
    using nearsight::testing::ScratchHome;
    const auto replaced = [](std::string_view entry) {
      for (const auto& [variable, dir] : ScratchHome::kDirs) {
        if (entry.starts_with(variable) && entry.substr(variable.size()).starts_with('=')) {
          return true;
        }
      }
      return entry.starts_with(ScratchHome::kMarker) &&
             entry.substr(ScratchHome::kMarker.size()).starts_with('=');
    };
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view name(*entry);
      if (name.starts_with("DISPLAY=") || name.starts_with("SDL_VIDEODRIVER=") ||
          name.starts_with("SDL_AUDIODRIVER=") || name.starts_with("WAYLAND_DISPLAY=") ||
          name.starts_with("LD_PRELOAD=") || replaced(name)) {
        continue;
      }
      strings_.emplace_back(*entry);
    }
    for (const std::string& entry : home.environment()) strings_.push_back(entry);
    if (display) {
      strings_.push_back("DISPLAY=" + *display);
    } else {
      strings_.emplace_back("SDL_VIDEODRIVER=dummy");
    }
    strings_.emplace_back("SDL_AUDIODRIVER=dummy");
    for (const std::string& entry : extra) strings_.push_back(entry);
    for (std::string& s : strings_) pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
  }
  char** get() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

struct Tally {
  double seconds = 0.0;
  double slowest = 0.0;
  double peak_mib = 0.0;
  void add(const Start& start) {
    seconds += start.seconds;
    slowest = std::max(slowest, start.seconds);
    peak_mib += start.peak_mib;
  }
};

void game_over_bare(benchmark::State& state, bool real_window) {
  std::optional<nearsight::bench::Xvfb> server;
  std::optional<std::string> display;
  if (real_window) {
    server.emplace();
    if (!server->fault().empty()) {
      state.SkipWithError(server->fault().c_str());
      return;
    }
    display = server->display();
  }
  const nearsight::testing::ScratchHome home;
  ChildEnvironment bare_environment(display, home);
  ChildEnvironment game_environment(display, home, {"LD_PRELOAD=" NEARSIGHT_FIRST_PRESENT_LIBRARY});
  Tally game;
  Tally bare;
  Tally bare_sprite;
  struct Child {
    std::vector<std::string> argv;
    ChildEnvironment* environment;
    bool end_it;
    Tally* tally;
  };
  std::vector<Child> children = {
      {{NEARSIGHT_GAME_PATH}, &game_environment, true, &game},
      {{NEARSIGHT_BARE_WINDOW_PATH}, &bare_environment, false, &bare},
      {{NEARSIGHT_BARE_WINDOW_PATH, "--sprite"}, &bare_environment, false, &bare_sprite},
  };
  // Another build's game, started the same way in the same turns: NEARSIGHT_OTHER_GAME=PATH.
  Tally other;
  const char* other_game = std::getenv("NEARSIGHT_OTHER_GAME");
  if (other_game != nullptr) children.push_back({{other_game}, &game_environment, true, &other});
  std::size_t first = 0;
  for (auto _ : state) {
    double all = 0.0;
    // Each in turn, the one to go first moving round from one iteration to the next.
    for (std::size_t turn = 0; turn < children.size(); ++turn) {
      const Child& child = children[(first + turn) % children.size()];
      const Start start = start_once(child.argv, child.environment->get(), child.end_it);
      if (!start.fault.empty()) {
        state.SkipWithError(start.fault.c_str());
        return;
      }
      child.tally->add(start);
      all += start.seconds;
    }
    first = (first + 1) % children.size();
    state.SetIterationTime(all);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["game_ms"] = game.seconds * 1000.0 / n;
  state.counters["bare_ms"] = bare.seconds * 1000.0 / n;
  state.counters["extra_ms"] = (game.seconds - bare.seconds) * 1000.0 / n;
  state.counters["game_slowest_ms"] = game.slowest * 1000.0;
  state.counters["bare_slowest_ms"] = bare.slowest * 1000.0;
  state.counters["game_MiB"] = game.peak_mib / n;
  state.counters["bare_MiB"] = bare.peak_mib / n;
  state.counters["extra_MiB"] = (game.peak_mib - bare.peak_mib) / n;
  state.counters["bare_sprite_ms"] = bare_sprite.seconds * 1000.0 / n;
  state.counters["bare_sprite_MiB"] = bare_sprite.peak_mib / n;
  state.counters["extra_over_sprite_ms"] = (game.seconds - bare_sprite.seconds) * 1000.0 / n;
  state.counters["extra_over_sprite_MiB"] = (game.peak_mib - bare_sprite.peak_mib) / n;
  if (other_game != nullptr) {
    state.counters["other_ms"] = other.seconds * 1000.0 / n;
    state.counters["other_MiB"] = other.peak_mib / n;
    state.counters["game_over_other_ms"] = (game.seconds - other.seconds) * 1000.0 / n;
    state.counters["game_over_other_MiB"] = (game.peak_mib - other.peak_mib) / n;
  }
}

BENCHMARK_CAPTURE(game_over_bare, xvfb, true)->UseManualTime()->Iterations(10);
BENCHMARK_CAPTURE(game_over_bare, dummy, false)->UseManualTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
