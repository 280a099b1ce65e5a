#pragma once
// The game's writer: a thread of its own that writes the files the game keeps (finished runs,
// settings, the recording of the pads), so that no frame waits for the disk. A frame hands a
// job over and goes on; the job runs on the writer's thread, in the order handed over, and may
// take as long as the disk does. The frame holds the writer's lock only to put the job in its
// queue; the writer holds it only to take the queue, never while it writes.
//
// Handing over allocates nothing while the queue has room (it is made with room for a few jobs)
// and the job fits in std::function's own space (a lambda holding a pointer or two does): the
// recording hands its writes over so, every few seconds of play.
//
// The thread starts with start(), or else with the first job handed over, not before: the game
// makes its writer early in its start, before SDL's video, which reads the X locale's tables a
// character at a time, and glibc locks each of those reads once the process has had a second
// thread. The game calls start() once SDL's video is up, so that no frame makes the thread.
//
// In a browser built without threads the job runs at once, on the caller's thread: there the
// files are in memory, and the page's own store takes them from there.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace nearsight {

class DiskWriter {
 public:
  using Job = std::function<void()>;

  DiskWriter();
  // Runs every job handed over, then stops the thread.
  ~DiskWriter();
  DiskWriter(const DiskWriter&) = delete;
  DiskWriter& operator=(const DiskWriter&) = delete;

  // Starts the writer's thread, if it has none yet.
  void start();
  // Puts `job` in the queue and returns without waiting for it.
  void hand_over(Job job);
  // Waits until every job handed over before the call has run.
  void wait();

 private:
  void start_thread();  // with the lock held
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;  // a job came, or the writer is to stop
  std::condition_variable done_;  // jobs ran
  std::vector<Job> queue_;
  // The writer thread's own: the jobs it has taken from the queue, made with room before the
  // thread starts, so that the thread allocates nothing of its own when it first runs.
  std::vector<Job> taken_;
  std::uint64_t handed_ = 0;    // jobs handed over so far
  std::uint64_t finished_ = 0;  // jobs that have run
  bool stopping_ = false;
  bool no_thread_;  // no thread to be had (the system gave none, or a browser without threads):
                    // each job runs as it is handed over
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
  std::thread thread_;
#endif
};

}  // namespace nearsight
