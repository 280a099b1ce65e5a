// The game's title in a real window, as a player's machine pays for it: the processor time the
// whole game takes (its own thread and the threads of Mesa's OpenGL, which draws in software
// where there is no GPU), how long each SDL_RenderPresent takes, how evenly the frames come, and
// what the game asks of the renderer each frame; on SDL's software renderer and on OpenGL (Mesa's
// llvmpipe on an Xvfb, the floor of a machine without a GPU), side by side with a bare SDL program
// that opens the same window and draws the same number of sprites a frame at 60 Hz, and, when
// NEARSIGHT_OTHER_GAME names another build's game (an older commit's, say), with that game too.
//
// Each program runs in a process of its own on an Xvfb of the benchmark's own (skipped, saying
// so, where there is none), with SDL's dummy audio driver and a scratch HOME whose settings say
// the controls card has been seen (the title as it is at every start but the first), and with
// present_log preloaded, which logs each present and the renderer calls before it. After
// kWarmUp (the start, the 150 frames of the boot screen, the title's first frames) the
// process's processor time (utime and stime of /proc/PID/stat, all its threads) is read over
// kMeasured, and so is the X server's; the presents logged in that span give the rest:
//
//   game_cpu_pct, bare..._cpu_pct, other_cpu_pct  a core's percent, over the span
//   game_over_other                              the game's share over the other build's
//   game_server_cpu_pct                          the X server's while the game ran
//   game_present_ms, bare..._present_ms          the mean time in SDL_RenderPresent
//   game_longest_interval_ms, game_long_intervals  the longest time between two presents, and
//                                                how many were longer than two frames
//   game_uploads, game_read_backs, game_copies   a frame's texture uploads (texture updates,
//                                                locks and textures made from surfaces), pixels
//                                                read back and sprite and text copies
//
// The bare program draws kBareSprites sprites a frame (bare_...), the sprite draws the core calls
// for in a title frame (`nearsight-sim --frames 400 --trace -` shows 404), every one of them,
// where the game issues only what can be seen; then as many as the game issued (bare_issued_...,
// game_copies rounded), and none (bare_empty_...: a clear and a present, what showing a window at
// 60 Hz costs at all). On the software renderer it hands its surface to X11 directly, as the game
// does, so that it is the floor of either way.
//
//   taskset -c 0-3 build-release/bench/window_bench --benchmark_repetitions=3

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "adapters/sdl/window.hpp"
#include "xvfb.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kBareChild = "--draw-sprites-in-a-bare-window";
constexpr int kBareSprites = 404;
constexpr auto kWarmUp = 4s;
constexpr auto kMeasured = 5s;
constexpr double kFrameMs = 1000.0 / 60.0;

// A bare SDL program: the game's window and renderer, the room's logical size, and each frame a
// clear and `sprites` tinted copies of one 32 x 32 sprite laid out over the room, presented at
// 60 Hz until it is told to quit.
int run_bare_child(int sprites) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 2;
  SDL_Rect desktop{0, 0, 1280, 720};
  SDL_GetDisplayUsableBounds(0, &desktop);
  const nearsight::WindowSize size = nearsight::window_size_for_desktop(desktop.w, desktop.h);
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        size.width, size.height, SDL_WINDOW_RESIZABLE);
  if (window == nullptr) return 2;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (asked != nullptr && SDL_strcasecmp(asked, "software") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  SDL_Renderer* renderer =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) return 2;
  SDL_RenderSetLogicalSize(renderer, 1280, 800);
  SDL_Surface* white = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
  if (white == nullptr) return 2;
  SDL_FillRect(white, nullptr, SDL_MapRGBA(white->format, 255, 255, 255, 255));
  SDL_Texture* sprite = SDL_CreateTextureFromSurface(renderer, white);
  SDL_FreeSurface(white);
  if (sprite == nullptr) return 2;
  SDL_SetTextureBlendMode(sprite, SDL_BLENDMODE_BLEND);

  auto next = Clock::now();
  for (std::int64_t frame = 0;; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) return 0;
    }
    SDL_SetRenderDrawColor(renderer, 66, 66, 84, 255);
    SDL_RenderClear(renderer);
    for (int i = 0; i < sprites; ++i) {
      // The room's 40 x 25 cells, a sprite a cell, tinted as a wall is by its distance.
      const int cell = i % 1000;
      const Uint8 shade = static_cast<Uint8>(66 + (cell + frame) % 190);
      SDL_SetTextureColorMod(sprite, shade, shade, static_cast<Uint8>(std::min(255, shade + 18)));
      const SDL_FRect target{static_cast<float>(cell % 40 * 32), static_cast<float>(cell / 40 * 32),
                             32.0F, 32.0F};
      SDL_RenderCopyF(renderer, sprite, nullptr, &target);
    }
    SDL_RenderPresent(renderer);
    next += std::chrono::microseconds(16667);
    const auto now = Clock::now();
    if (next > now) {
      std::this_thread::sleep_until(next);
    } else {
      next = now;  // late: no catching up, as the game's loop does not
    }
  }
}

// A process's processor time so far, in seconds: its utime and stime, every thread's.
double cpu_seconds(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold spaces; the fields after it are plain.
  const std::size_t after = text.rfind(')');
  if (after == std::string::npos) return 0.0;
  std::istringstream fields(text.substr(after + 2));
  std::string field;
  double ticks = 0.0;
  // State is field 3; utime and stime are fields 14 and 15.
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number >= 14) ticks += std::stod(field);
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::int64_t steady_ns(Clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

struct Run {
  std::string fault;  // empty: it ran
  double cpu_pct = 0.0;
  double server_cpu_pct = 0.0;
  double present_ms = 0.0;
  double longest_interval_ms = 0.0;
  int long_intervals = 0;
  double presents_per_second = 0.0;
  double uploads = 0.0;
  double read_backs = 0.0;
  double copies = 0.0;
};

// Runs `argv` with `environment` for the warm-up and the measured span, then ends it as a
// player's signal would (SDL takes SIGTERM for a quit).
Run run_once(std::vector<std::string> argv, std::vector<std::string> environment,
             const nearsight::bench::Xvfb& server, const std::filesystem::path& scratch) {
  const std::filesystem::path log = scratch / "presents.txt";
  const std::filesystem::path home = scratch / "home";
  std::filesystem::remove(log);
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home / "config" / "nearsight");
  std::filesystem::create_directories(home / "data");
  // A player who has started the game before: the title as it is every time but the first,
  // when the controls card covers its upper part for ten seconds.
  std::ofstream(home / "config" / "nearsight" / "settings.txt")
      << "nearsight-settings 2\ncontrols-card seen\nend 1\n";
  environment.insert(
      environment.end(),
      {"DISPLAY=" + server.display(), "SDL_AUDIODRIVER=dummy", "HOME=" + home.string(),
       "XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_DATA_HOME=" + (home / "data").string(),
       "LD_PRELOAD=" NEARSIGHT_PRESENT_LOG_LIBRARY, "NEARSIGHT_PRESENT_LOG=" + log.string()});
  std::vector<char*> args;
  for (std::string& word : argv) args.push_back(word.data());
  args.push_back(nullptr);
  std::vector<char*> env;
  for (std::string& entry : environment) env.push_back(entry.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {"cannot start " + argv[0]};

  std::this_thread::sleep_for(kWarmUp);
  const double cpu_before = cpu_seconds(pid);
  const double server_before = cpu_seconds(server.pid());
  const auto began = Clock::now();
  std::this_thread::sleep_for(kMeasured);
  const double cpu_after = cpu_seconds(pid);
  const double server_after = cpu_seconds(server.pid());
  const auto ended = Clock::now();
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return {argv[0] + ": did not run to its end (status " +
            std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")"};
  }

  Run run;
  const double span = std::chrono::duration<double>(ended - began).count();
  run.cpu_pct = 100.0 * (cpu_after - cpu_before) / span;
  run.server_cpu_pct = 100.0 * (server_after - server_before) / span;
  std::ifstream presents(log);
  std::int64_t begin_ns = 0;
  std::int64_t end_ns = 0;
  unsigned uploads = 0;
  unsigned made = 0;
  unsigned read_backs = 0;
  unsigned copies = 0;
  unsigned fills = 0;
  std::optional<std::int64_t> last_begin;
  double presenting_ns = 0.0;
  int count = 0;
  double frame_uploads = 0.0;
  double frame_read_backs = 0.0;
  double frame_copies = 0.0;
  while (presents >> begin_ns >> end_ns >> uploads >> made >> read_backs >> copies >> fills) {
    if (begin_ns < steady_ns(began) || begin_ns > steady_ns(ended)) continue;
    ++count;
    presenting_ns += static_cast<double>(end_ns - begin_ns);
    frame_uploads += uploads;
    frame_read_backs += read_backs;
    frame_copies += copies;
    if (last_begin) {
      const double interval_ms = static_cast<double>(begin_ns - *last_begin) / 1e6;
      run.longest_interval_ms = std::max(run.longest_interval_ms, interval_ms);
      if (interval_ms > 2.0 * kFrameMs) ++run.long_intervals;
    }
    last_begin = begin_ns;
  }
  if (count == 0) return {argv[0] + ": presented nothing in the measured span"};
  run.present_ms = presenting_ns / count / 1e6;
  run.presents_per_second = count / span;
  run.uploads = frame_uploads / count;
  run.read_backs = frame_read_backs / count;
  run.copies = frame_copies / count;
  return run;
}

void BM_Title(benchmark::State& state, const char* renderer) {
  nearsight::bench::Xvfb server;
  if (!server.fault().empty()) {
    state.SkipWithError(server.fault().c_str());
    return;
  }
  const std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                        ("nearsight_window_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  std::vector<std::string> environment;
  if (std::string_view(renderer) == "software")
    environment.emplace_back("SDL_RENDER_DRIVER=software");
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const char* other = std::getenv("NEARSIGHT_OTHER_GAME");

  Run game;
  Run bare;
  Run bare_issued;
  Run bare_empty;
  std::optional<Run> other_game;
  const auto bare_run = [&](int sprites) {
    return run_once({self, std::string(kBareChild), std::to_string(sprites)}, environment, server,
                    scratch);
  };
  for (auto _ : state) {
    game = run_once({NEARSIGHT_GAME_PATH}, environment, server, scratch);
    bare = bare_run(kBareSprites);
    bare_issued = bare_run(static_cast<int>(std::lround(game.copies)));
    bare_empty = bare_run(0);
    if (other != nullptr && *other != '\0') {
      other_game = run_once({other}, environment, server, scratch);
    }
    for (const Run* run :
         {&game, &bare, &bare_issued, &bare_empty, other_game ? &*other_game : nullptr}) {
      if (run != nullptr && !run->fault.empty()) {
        state.SkipWithError(run->fault.c_str());
        std::filesystem::remove_all(scratch);
        return;
      }
    }
    state.SetIterationTime(std::chrono::duration<double>(kMeasured).count());
  }
  std::filesystem::remove_all(scratch);
  state.counters["game_cpu_pct"] = game.cpu_pct;
  state.counters["game_server_cpu_pct"] = game.server_cpu_pct;
  state.counters["game_present_ms"] = game.present_ms;
  state.counters["game_longest_interval_ms"] = game.longest_interval_ms;
  state.counters["game_long_intervals"] = game.long_intervals;
  state.counters["game_presents_per_s"] = game.presents_per_second;
  state.counters["game_uploads"] = game.uploads;
  state.counters["game_read_backs"] = game.read_backs;
  state.counters["game_copies"] = game.copies;
  state.counters["bare_cpu_pct"] = bare.cpu_pct;
  state.counters["bare_present_ms"] = bare.present_ms;
  state.counters["bare_longest_interval_ms"] = bare.longest_interval_ms;
  state.counters["bare_issued_cpu_pct"] = bare_issued.cpu_pct;
  state.counters["bare_issued_present_ms"] = bare_issued.present_ms;
  state.counters["bare_empty_cpu_pct"] = bare_empty.cpu_pct;
  state.counters["bare_empty_present_ms"] = bare_empty.present_ms;
  if (other_game) {
    state.counters["other_cpu_pct"] = other_game->cpu_pct;
    state.counters["other_present_ms"] = other_game->present_ms;
    state.counters["other_longest_interval_ms"] = other_game->longest_interval_ms;
    state.counters["game_over_other"] = game.cpu_pct / other_game->cpu_pct;
  }
}

BENCHMARK_CAPTURE(BM_Title, software, "software")->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_Title, opengl, "opengl")->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && argv[1] == kBareChild) return run_bare_child(std::atoi(argv[2]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
