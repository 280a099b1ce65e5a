#pragma once
// The signals that ask a program to end (SIGTERM, SIGINT from Ctrl+C, SIGHUP when the terminal
// goes, SIGQUIT from Ctrl+\) end the game as a quit does: the loop stops, and everything the game
// keeps (the finished runs, the settings, the recording) is written before it exits. Left to
// themselves, SIGHUP and SIGQUIT would kill the game on the spot and lose the recording's tail.
//
// The four are blocked in the game's threads and taken by a thread of their own, which tells the
// loop; nothing runs inside a signal handler. A signal that comes while the game writes its files
// at the end waits until they are written.

#include <atomic>
#include <functional>
#include <thread>

namespace nearsight {

class QuitSignals {
 public:
  // Blocks the four signals in this thread, and so in every thread started from here on: made
  // before the game starts any.
  QuitSignals();
  // Stops taking them and unblocks them again in this thread: one that came meanwhile acts then
  // as it would have, once everything is written.
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // Takes the signals from now on (one that came before is taken at once), calling `quit`, on
  // the signals' thread, for each.
  void listen(std::function<void()> quit);
  // Takes no more: the signals wait, blocked, until the destructor. Called before what `quit`
  // reaches is gone.
  void stop();
  // The signal that came first, or 0.
  [[nodiscard]] int caught() const { return caught_.load(); }

 private:
  std::atomic<int> caught_{0};
  int signals_fd_ = -1;
  int stop_[2] = {-1, -1};
  bool blocked_ = false;
  std::thread thread_;
};

}  // namespace nearsight
