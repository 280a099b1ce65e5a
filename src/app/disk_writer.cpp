#include "app/disk_writer.hpp"

#include <system_error>
#include <utility>

namespace nearsight {

namespace {

// Room for more jobs than the game ever has in flight: a run, a setting and the recording's
// write, with the disk slow.
constexpr std::size_t kQueueRoom = 16;

// A browser build without threads writes each job on the spot: there is no thread to hand it to.
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreaded = true;
#else
constexpr bool kThreaded = false;
#endif

}  // namespace

DiskWriter::DiskWriter() : no_thread_(!kThreaded) {
  queue_.reserve(kQueueRoom);
  taken_.reserve(kQueueRoom);
}

DiskWriter::~DiskWriter() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
  if (thread_.joinable()) thread_.join();
#endif
}

void DiskWriter::start() {
  const std::lock_guard lock(mutex_);
  start_thread();
}

void DiskWriter::start_thread() {
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
  if (thread_.joinable() || no_thread_) return;
  try {
    thread_ = std::thread([this] { work(); });
  } catch (const std::system_error&) {
    no_thread_ = true;  // the system has no thread to give: each job is written on the spot
  }
#endif
}

void DiskWriter::hand_over(Job job) {
  bool queued = false;
  {
    const std::lock_guard lock(mutex_);
    start_thread();
    if (!no_thread_) {
      queue_.push_back(std::move(job));
      ++handed_;
      queued = true;
    }
  }
  // No thread to hand it to: written on the spot, after the lock, as the writer's own jobs are.
  if (!queued) {
    job();
    return;
  }
  wake_.notify_one();
}

void DiskWriter::wait() {
  std::unique_lock lock(mutex_);
  const std::uint64_t until = handed_;
  done_.wait(lock, [&] { return finished_ >= until; });
}

void DiskWriter::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return !queue_.empty() || stopping_; });
    if (queue_.empty()) return;  // stopping, and nothing is left to write
    taken_.swap(queue_);
    lock.unlock();
    for (Job& job : taken_) job();
    const std::size_t ran = taken_.size();
    taken_.clear();
    lock.lock();
    finished_ += ran;
    done_.notify_all();
  }
}

}  // namespace nearsight
