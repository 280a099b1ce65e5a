#include "sim/trace_output.hpp"

#include <stdexcept>
#include <utility>

namespace nearsight::sim {

namespace {

[[noreturn]] void fail() { throw std::runtime_error("the trace could not be written"); }

}  // namespace

TraceOutput::TraceOutput(std::ostream& out) : out_(out) {
  // Two chunks' room each, so that a chunk and the frame that overfills it fit without growing.
  gathering_.reserve(2 * kChunk);
  writing_.reserve(2 * kChunk);
  writer_ = std::thread([this] { run(); });
}

TraceOutput::~TraceOutput() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !busy_; });
    if (!failed_ && !gathering_.empty()) hand_over(lock);
    stopping_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

void TraceOutput::write(std::string_view text) {
  gathering_.append(text);
  if (gathering_.size() < kChunk) return;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !busy_; });
  if (failed_) fail();
  hand_over(lock);
}

void TraceOutput::finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !busy_; });
  if (!failed_ && !gathering_.empty()) {
    hand_over(lock);
    changed_.wait(lock, [&] { return !busy_; });
  }
  if (failed_) fail();
  // The writer is idle, and waits on the lock held here.
  out_.flush();
  if (!out_) {
    failed_ = true;
    fail();
  }
}

// With the writer idle: the gathered chunk becomes the writer's, its empty buffer the next one.
void TraceOutput::hand_over(std::unique_lock<std::mutex>& /*lock*/) {
  std::swap(gathering_, writing_);
  busy_ = true;
  changed_.notify_all();
}

void TraceOutput::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return busy_ || stopping_; });
    if (!busy_) return;
    lock.unlock();
    out_.write(writing_.data(), static_cast<std::streamsize>(writing_.size()));
    const bool written = static_cast<bool>(out_);
    writing_.clear();
    lock.lock();
    if (!written) failed_ = true;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace nearsight::sim
