// The headless runner as its users run it: nearsight-sim playing lv10's solution to its flag
// (773 frames, the level with the most to trace: about 137 KB a frame), with its trace written to
// a file, to /dev/null and not at all, and its start alone (the levels and sprites loaded, no
// frame run). Each run is a process of its own, started and waited for here; a run's time is its
// whole life, as a shell times it.
//
// `frames_per_second` is the frames over the run's time less the start's, both measured in the
// same iterations (the two in turn, the order swapped each time), so that it is the frames' own
// rate; `run_ms` and `start_ms` are the means. NEARSIGHT_RUNNER=PATH measures another build's
// runner in the same way (an older commit's, say), to set beside this one's.
//
//   taskset -c 0 build-release/bench/runner_bench

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr std::int64_t kFrames = 773;  // lv10's flag is reached in this frame

std::string runner() {
  const char* chosen = std::getenv("NEARSIGHT_RUNNER");
  return chosen != nullptr && *chosen != '\0' ? chosen : NEARSIGHT_RUNNER_PATH;
}

// Runs the runner with `args` (its output and messages thrown away); its time in seconds, or a
// negative number when it did not end with status 0.
double run_once(const std::vector<std::string>& args) {
  std::vector<std::string> words = {runner()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto began = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1.0;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1.0;
  const auto ended = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
  return std::chrono::duration<double>(ended - began).count();
}

enum class Trace { file, null, none };

void BM_Runner(benchmark::State& state, Trace trace) {
  const std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                        ("nearsight_runner_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  const std::string solution = std::string(NEARSIGHT_SOLUTIONS_DIR) + "/lv10.txt";
  std::vector<std::string> run = {"--room", "lv10",     "--input",
                                  solution, "--frames", std::to_string(kFrames)};
  if (trace == Trace::file) run.insert(run.end(), {"--trace", (scratch / "trace.jsonl").string()});
  if (trace == Trace::null) run.insert(run.end(), {"--trace", "/dev/null"});
  const std::vector<std::string> start = {"--room", "lv10", "--frames", "0"};

  double run_seconds = 0.0;
  double start_seconds = 0.0;
  bool run_first = true;
  for (auto _ : state) {
    double ran = 0.0;
    double started = 0.0;
    for (int half = 0; half < 2; ++half) {
      const bool run_turn = (half == 0) == run_first;
      (run_turn ? ran : started) = run_once(run_turn ? run : start);
    }
    run_first = !run_first;
    if (ran < 0.0 || started < 0.0) {
      state.SkipWithError(("the runner did not run: " + runner()).c_str());
      break;
    }
    state.SetIterationTime(ran);
    run_seconds += ran;
    start_seconds += started;
  }
  std::error_code ignored;
  std::uintmax_t bytes = std::filesystem::file_size(scratch / "trace.jsonl", ignored);
  if (ignored) bytes = 0;
  std::filesystem::remove_all(scratch, ignored);
  const auto n = static_cast<double>(state.iterations());
  if (n == 0.0) return;
  state.counters["run_ms"] = run_seconds * 1000.0 / n;
  state.counters["start_ms"] = start_seconds * 1000.0 / n;
  state.counters["frames_per_second"] =
      static_cast<double>(kFrames) * n / (run_seconds - start_seconds);
  if (bytes > 0) state.counters["trace_MB"] = static_cast<double>(bytes) / 1e6;
}

BENCHMARK_CAPTURE(BM_Runner, lv10_trace_to_file, Trace::file)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_Runner, lv10_trace_to_dev_null, Trace::null)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_Runner, lv10_no_trace, Trace::none)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
