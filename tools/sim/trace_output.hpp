#pragma once
// The trace's way to its stream: lines gather into chunks of about a MiB, and a thread of the
// output's own writes each chunk while the frames go on. A long trace is mostly the system's
// work of taking the bytes into a file; done beside the frames, it no longer adds to them.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

namespace nearsight::sim {

class TraceOutput {
 public:
  // Nothing else writes to `out` while the output lives.
  explicit TraceOutput(std::ostream& out);
  // Writes what is gathered (unless a write has failed) and waits for it: a run cut short by
  // an error still leaves the lines of the frames it ran.
  ~TraceOutput();
  TraceOutput(const TraceOutput&) = delete;
  TraceOutput& operator=(const TraceOutput&) = delete;

  // Throws std::runtime_error when an earlier chunk could not be written.
  void write(std::string_view text);
  // Writes everything gathered, flushes the stream and waits for it; throws std::runtime_error
  // when any of it could not be written.
  void finish();

  static constexpr std::size_t kChunk = std::size_t{1} << 20;

 private:
  void hand_over(std::unique_lock<std::mutex>& lock);
  void run();

  std::ostream& out_;
  std::string gathering_;  // the main thread's
  std::string writing_;    // the writer's while `busy_`
  std::mutex mutex_;
  std::condition_variable changed_;
  bool busy_ = false;
  bool failed_ = false;
  bool stopping_ = false;
  std::thread writer_;
};

}  // namespace nearsight::sim
