#pragma once
// An X server of a benchmark's own (Xvfb on a display it finds free, 1920 x 1080 at 24 bits), for
// as long as the object lives; the benchmarks that need a real window start their programs on it.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace nearsight::bench {

class Xvfb {
 public:
  Xvfb() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
      fault_ = "no pipe";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Xvfb writes the display it took to this descriptor.
    posix_spawn_file_actions_adddup2(&actions, ends[1], 5);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words = {"Xvfb", "-displayfd",   "5",         "-screen",
                                      "0",    "1920x1080x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawned != 0) {
      close(ends[0]);
      pid_ = 0;
      fault_ = "no Xvfb here (install xvfb): the real window is not measured";
      return;
    }
    std::string number;
    char c = 0;
    while (read(ends[0], &c, 1) == 1 && c != '\n') number += c;
    close(ends[0]);
    if (number.empty()) {
      fault_ = "Xvfb did not start";
      return;
    }
    display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  [[nodiscard]] const std::string& fault() const { return fault_; }
  [[nodiscard]] const std::string& display() const { return display_; }
  [[nodiscard]] pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
  std::string fault_;
  std::string display_;
};

}  // namespace nearsight::bench
