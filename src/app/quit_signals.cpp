/*
 * Takes the quit signals on Linux through a descriptor instead of a handler. The constructor
 * blocks them, listen starts a thread that polls the signal descriptor and a pipe, stop writes to
 * that pipe and joins the thread, and the destructor unblocks them last.
 */
#include "app/quit_signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#if defined(__linux__)
#include <poll.h>
#include <sys/signalfd.h>
#endif

namespace nearsight {

#if defined(__linux__)

namespace {

sigset_t quit_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&set, signal);
  return set;
}

}  // namespace

QuitSignals::QuitSignals() {
  const sigset_t set = quit_signals();
  blocked_ = pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

void QuitSignals::stop() {
  // Nothing to join if listen never started the thread or stop has already run, which lets the
  // destructor call it again.
  if (!thread_.joinable()) return;
  const char stop = 1;
  while (::write(stop_[1], &stop, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
}

QuitSignals::~QuitSignals() {
  // The thread polls these descriptors, so it has to be over before they are closed.
  stop();
  for (const int fd : {signals_fd_, stop_[0], stop_[1]}) {
    if (fd >= 0) ::close(fd);
  }
  if (blocked_) {
    const sigset_t set = quit_signals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  }
}

void QuitSignals::listen(std::function<void()> quit) {
  // Unless the signals are blocked, they would act by default and never reach the descriptor.
  if (!blocked_ || thread_.joinable()) return;
  const sigset_t set = quit_signals();
  signals_fd_ = ::signalfd(-1, &set, SFD_CLOEXEC);
  if (signals_fd_ < 0 || ::pipe2(stop_, O_CLOEXEC) != 0) return;
  thread_ = std::thread([this, quit = std::move(quit)] {
    pollfd watched[2] = {{signals_fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    for (;;) {
      if (::poll(watched, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Looked at before the signals, so one that arrives together with the stop is left pending.
      if ((watched[1].revents & POLLIN) != 0) return;
      signalfd_siginfo info{};
      if (::read(signals_fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
      int none = 0;
      // Stores only while the value is 0, so later signals do not replace the first; done before
      // quit(), so that caught() already tells.
      caught_.compare_exchange_strong(none, static_cast<int>(info.ssi_signo));
      quit();
    }
  });
}

#else

// Where there are no signals to speak of (a browser), nothing is taken.
QuitSignals::QuitSignals() {
  (void)signals_fd_;
  (void)stop_;
  (void)blocked_;
}
QuitSignals::~QuitSignals() = default;
void QuitSignals::listen(std::function<void()> /*quit*/) {}
void QuitSignals::stop() {}

#endif

}  // namespace nearsight
