// The game's start: the time from starting it to its first presented frame, and its peak resident
// memory, along the real start path (levels, sprites, window and renderer, textures, fonts, sound,
// the first frame) on SDL's dummy video and audio drivers.
//
// Each iteration starts the game afresh in a process of its own: this program again, asked by
// kChild to run the game and end it after the first presented frame, which it reports on a pipe.
// The time runs from just before the spawn to that report, so it includes loading the program and
// its libraries, as a player's start does, and leaves out the game's teardown. The peak is the
// child's ru_maxrss from wait4. Linux keeps across exec the larger of the old image's peak and the
// new one's, not their sum, and the old image is this small benchmark's, so the figure is the
// game's own.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "app/run_game.hpp"

extern char** environ;

namespace {

constexpr std::string_view kChild = "--run-the-game-to-its-first-frame";
// Where the child finds the pipe's writing end.
constexpr int kPresentedFd = 3;

int run_child() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return nearsight::run_game(std::cerr, {[](std::int64_t /*presented*/) {
                               // One byte says the frame is shown; the run ends there either way.
                               const char presented = 'p';
                               const ssize_t written = write(kPresentedFd, &presented, 1);
                               static_cast<void>(written);
                               return false;
                             }});
}

struct Start {
  std::string fault;  // empty: the game started and presented its first frame
  double seconds = 0.0;
  double peak_mib = 0.0;
};

Start start_once(const std::string& self) {
  Start start;
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return {"no pipe"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The reading end is at least 3 and below the writing end, so the copy replaces it.
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], kPresentedFd);
  std::string child_flag(kChild);
  char* argv[] = {const_cast<char*>(self.c_str()), child_flag.data(), nullptr};

  const auto began = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  if (spawned != 0) {
    close(pipe_ends[0]);
    return {"cannot start " + self};
  }
  char presented = 0;
  // Nothing to read (the pipe closed) means the game ended before presenting a frame.
  const bool got = read(pipe_ends[0], &presented, 1) == 1;
  const auto first_frame = std::chrono::steady_clock::now();
  close(pipe_ends[0]);

  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return {"lost the game's process"};
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return {"the game did not start (exit status " +
            std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")"};
  }
  start.seconds = std::chrono::duration<double>(first_frame - began).count();
  start.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  return start;
}

void StartToFirstPresentedFrame(benchmark::State& state) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  double seconds = 0.0;
  double peak_mib = 0.0;
  for (auto _ : state) {
    const Start start = start_once(self);
    if (!start.fault.empty()) {
      state.SkipWithError(start.fault.c_str());
      break;
    }
    state.SetIterationTime(start.seconds);
    seconds += start.seconds;
    peak_mib += start.peak_mib;
  }
  state.counters["first_frame_ms"] =
      benchmark::Counter(seconds * 1000.0, benchmark::Counter::kAvgIterations);
  state.counters["peak_rss_MiB"] = benchmark::Counter(peak_mib, benchmark::Counter::kAvgIterations);
}
BENCHMARK(StartToFirstPresentedFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && argv[1] == kChild) return run_child();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
