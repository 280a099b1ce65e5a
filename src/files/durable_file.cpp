#include "files/durable_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "level/level_files.hpp"
#include "level/shown_text.hpp"

namespace nearsight {

namespace fs = std::filesystem;

int FileCalls::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t FileCalls::write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}
ssize_t FileCalls::pwrite(int fd, const void* data, std::size_t size, off_t offset) {
  return ::pwrite(fd, data, size, offset);
}
int FileCalls::ftruncate(int fd, off_t size) { return ::ftruncate(fd, size); }
int FileCalls::fsync(int fd) { return ::fsync(fd); }
int FileCalls::close(int fd) { return ::close(fd); }
int FileCalls::rename(const char* from, const char* to) { return ::rename(from, to); }
int FileCalls::rename_without_replacing(const char* from, const char* to) {
#if defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  // A file system without it: a hard link fails just as surely on a name that is taken.
  if (::link(from, to) == 0) return ::unlink(from);
#if defined(__EMSCRIPTEN__)
  // The browser's file system has no hard links either. Only the one game of the page writes
  // there, so nothing can take the name between the look and the rename.
  if (errno == EEXIST) return -1;
  struct stat seen {};
  if (::lstat(to, &seen) == 0) {
    errno = EEXIST;
    return -1;
  }
  if (errno != ENOENT) return -1;
  return ::rename(from, to);
#else
  return -1;
#endif
}
int FileCalls::unlink(const char* path) { return ::unlink(path); }
int FileCalls::mkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }

FileCalls& system_file_calls() {
  static FileCalls calls;
  return calls;
}

namespace {

std::atomic<FilesChangedHook> files_changed_hook{nullptr};

void files_changed() {
  if (const FilesChangedHook hook = files_changed_hook.load()) hook();
}

// Links followed from one name, at most: the kernel's own limit on a path is 40.
constexpr int kMostLinks = 8;

std::string failed(const fs::path& file, std::string_view step, int error) {
  return shown_path(file) + ": not written: " + std::string(step) + " failed (" +
         std::strerror(error) + ")";
}

std::string system_reason(int error) { return std::strerror(error); }

// Where `file` really is: itself, or the file that the links the player owns lead to; none,
// with `why` set, for a link someone else owns or a chain too long to follow.
std::optional<fs::path> followed(const fs::path& file, std::string& why) {
  fs::path at = file;
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat status {};
    if (::lstat(at.c_str(), &status) != 0) {
      if (errno == ENOENT) return at;
      why = shown_path(file) + ": cannot be looked at (" + system_reason(errno) + ")";
      return std::nullopt;
    }
    if (!S_ISLNK(status.st_mode)) return at;
    if (status.st_uid != ::geteuid()) {
      why = shown_path(file) + ": is a symbolic link that user " + std::to_string(status.st_uid) +
            " owns, not you; the game follows only its player's own links";
      return std::nullopt;
    }
    char target[4096];
    const ssize_t length = ::readlink(at.c_str(), target, sizeof target);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof target) {
      why = shown_path(file) + ": its link cannot be read";
      return std::nullopt;
    }
    const fs::path to(std::string(target, static_cast<std::size_t>(length)));
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  why = shown_path(file) + ": is more than " + std::to_string(kMostLinks) + " symbolic links deep";
  return std::nullopt;
}

// Writes all of `contents`, going on after a short write; a write that takes nothing at all is
// a full disk by another name.
int write_all(FileCalls& calls, int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t wrote = calls.write(fd, contents.data(), contents.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (wrote == 0) return ENOSPC;
    contents.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return 0;
}

// The process a temporary's name says made it: ".NAME.tmp-PID", or ".NAME.tmp-PID-N" when the
// first name was taken. None for a name of another shape.
std::optional<int> maker_of(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  int pid = 0;
  const auto [stop, bad] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (bad != std::errc{} || pid <= 0) return std::nullopt;
  std::string_view rest(stop, static_cast<std::size_t>(name.data() + name.size() - stop));
  if (!rest.empty()) {
    if (rest.size() < 2 || rest[0] != '-') return std::nullopt;
    for (const char c : rest.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
    }
  }
  return pid;
}

// A game killed while it wrote leaves its temporary behind; once that game is gone it is of no
// use to anyone. Nor is one of this game's number once its write is done: it was left by a game
// killed whose number this one has, or planted. A temporary whose game still runs is left alone.
void remove_stale_temporaries(const fs::path& dir, const std::string& prefix, FileCalls& calls) {
  std::error_code error;
  fs::directory_iterator entry(dir, error);
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    const auto pid = maker_of(entry->path().filename().string(), prefix);
    if (!pid) continue;
    if (*pid == ::getpid() || (::kill(*pid, 0) != 0 && errno == ESRCH)) {
      calls.unlink(entry->path().c_str());
    }
  }
}

std::optional<std::string> replace_file(const fs::path& asked, std::string_view contents,
                                        mode_t mode, FileCalls& calls, int* keep_open) {
  std::string why;
  const std::optional<fs::path> really = followed(asked, why);
  if (!really) return why + "; not written";
  const fs::path& file = *really;
  struct stat status {};
  if (::lstat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    return shown_path(asked) + ": " + not_a_regular_file(status.st_mode) +
           "; not written, and left as it is";
  }
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  // Hidden, and named for this process, so that two games writing at once do not share one. A
  // name that is taken (a temporary of a game killed whose number this one has, or anything
  // planted there) is left alone, and the next tried.
  const std::string prefix = "." + file.filename().string() + ".tmp-";
  const std::string mine = prefix + std::to_string(::getpid());
  fs::path temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = dir / (attempt == 0 ? mine : mine + "-" + std::to_string(attempt));
    fd = calls.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && (errno != EEXIST || attempt == 99)) {
      return failed(asked, "creating " + temporary.filename().string(), errno);
    }
  }
  const auto give_up = [&](std::string_view step, int error, bool open) {
    if (open) calls.close(fd);
    calls.unlink(temporary.c_str());
    return failed(asked, step, error);
  };
  if (const int error = write_all(calls, fd, contents); error != 0) {
    return give_up("writing", error, true);
  }
  if (calls.fsync(fd) != 0) return give_up("syncing it to the disk", errno, true);
  // Some file systems report a failed write only at close.
  if (keep_open == nullptr && calls.close(fd) != 0) return give_up("closing it", errno, false);
  if (calls.rename(temporary.c_str(), file.c_str()) != 0) {
    return give_up("renaming it into place", errno, keep_open != nullptr);
  }
  // The new file is in place from here, whether or not its directory can be synced.
  files_changed();
  const auto after_rename = [&](std::string_view step, int error) {
    if (keep_open != nullptr) calls.close(fd);
    return failed(asked, step, error);
  };

  const int dir_fd = calls.open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dir_fd < 0) return after_rename("opening its directory to sync it", errno);
  const int synced = calls.fsync(dir_fd);
  const int sync_error = errno;
  calls.close(dir_fd);
  if (synced != 0) return after_rename("syncing its directory", sync_error);
  remove_stale_temporaries(dir, prefix, calls);
  if (keep_open != nullptr) *keep_open = fd;
  return std::nullopt;
}

}  // namespace

void on_files_changed(FilesChangedHook hook) { files_changed_hook.store(hook); }

std::optional<std::string> write_file_durably(const fs::path& file, std::string_view contents,
                                              mode_t mode, FileCalls& calls) {
  return replace_file(file, contents, mode, calls, nullptr);
}

std::optional<std::string> write_file_durably_and_keep_open(const fs::path& file,
                                                            std::string_view contents, mode_t mode,
                                                            int& fd, FileCalls& calls) {
  return replace_file(file, contents, mode, calls, &fd);
}

std::optional<std::string> write_at_durably(const fs::path& file, int fd, off_t offset,
                                            std::string_view contents, FileCalls& calls) {
  // Cut first: a file cut short where the new part begins is whole up to there, where a
  // half-overwritten tail would be neither the old one nor the new.
  if (calls.ftruncate(fd, offset) != 0) return failed(file, "cutting its last line", errno);
  while (!contents.empty()) {
    const ssize_t wrote = calls.pwrite(fd, contents.data(), contents.size(), offset);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return failed(file, "writing", wrote == 0 ? ENOSPC : errno);
    contents.remove_prefix(static_cast<std::size_t>(wrote));
    offset += wrote;
  }
  files_changed();
  if (calls.fsync(fd) != 0) return failed(file, "syncing it to the disk", errno);
  return std::nullopt;
}

std::optional<std::string> make_directories(const fs::path& dir, mode_t mode, FileCalls& calls) {
  fs::path made;
  for (const auto& part : dir) {
    made /= part;
    if (calls.mkdir(made.c_str(), mode) == 0 || errno == EEXIST) continue;
    const int error = errno;
    std::error_code ignored;
    if (fs::is_directory(made, ignored)) continue;
    return shown_path(made) + ": cannot be made (" + system_reason(error) + ")";
  }
  std::error_code error;
  if (!fs::is_directory(dir, error)) return shown_path(dir) + ": is not a directory";
  return std::nullopt;
}

std::optional<std::string> directory_not_the_players(const fs::path& dir) {
  std::string why;
  const std::optional<fs::path> really = followed(dir, why);
  if (!really) return why;
  struct stat status {};
  if (::stat(really->c_str(), &status) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return shown_path(dir) + ": cannot be looked at (" + system_reason(errno) + ")";
  }
  if (!S_ISDIR(status.st_mode)) return shown_path(dir) + ": is not a directory";
  if (status.st_uid != ::geteuid()) {
    return shown_path(dir) + ": is owned by user " + std::to_string(status.st_uid) +
           ", not by you (user " + std::to_string(::geteuid()) +
           "); the game keeps nothing in another's directory";
  }
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return shown_path(dir) + ": others than you may write to it (mode " + mode +
           "); the game keeps nothing there until it is yours alone (chmod go-w)";
  }
  return std::nullopt;
}

FileRead read_player_file(const fs::path& asked, std::size_t limit) {
  FileRead read;
  const auto refused = [&](std::string why) {
    read.is = FileRead::Is::refused;
    read.why = std::move(why);
    return read;
  };
  std::string why;
  const std::optional<fs::path> really = followed(asked, why);
  if (!really) return refused(why);
  // Looked at before it is opened, since opening a FIFO waits for a writer and opening a device
  // can have effects of its own; then opened without following a link or waiting, and what was
  // opened looked at again, in case the name changed meanwhile.
  struct stat status {};
  if (::stat(really->c_str(), &status) != 0) {
    if (errno == ENOENT) return read;
    return refused(shown_path(asked) + ": cannot be read (" + system_reason(errno) + ")");
  }
  if (!S_ISREG(status.st_mode))
    return refused(shown_path(asked) + ": " + not_a_regular_file(status.st_mode));
  int fd = -1;
  do {
    fd = ::open(really->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT) return read;
    return refused(shown_path(asked) + ": cannot be read (" + system_reason(errno) + ")");
  }
  const auto close_and = [&](FileRead result) {
    ::close(fd);
    return result;
  };
  if (::fstat(fd, &status) != 0) {
    return close_and(
        refused(shown_path(asked) + ": cannot be read (" + system_reason(errno) + ")"));
  }
  if (!S_ISREG(status.st_mode)) {
    return close_and(refused(shown_path(asked) + ": " + not_a_regular_file(status.st_mode)));
  }
  const auto too_large = [&] {
    read.is = FileRead::Is::too_large;
    read.text.clear();
    read.why =
        shown_path(asked) + ": is larger than " + byte_size_text(limit) + ", more than it can be";
    return read;
  };
  if (static_cast<std::uintmax_t>(status.st_size) > limit) return close_and(too_large());
  // One byte past the limit, so that a file which grows while it is read is caught too.
  read.text.resize(static_cast<std::size_t>(status.st_size) + 1);
  std::size_t done = 0;
  for (;;) {
    if (done == read.text.size()) {
      if (done > limit) return close_and(too_large());
      read.text.resize(std::min(limit + 1, done * 2 + 4096));
    }
    const ssize_t got = ::read(fd, read.text.data() + done, read.text.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      return close_and(
          refused(shown_path(asked) + ": cannot be read (" + system_reason(errno) + ")"));
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  if (done > limit) return close_and(too_large());
  read.text.resize(done);
  read.is = FileRead::Is::read;
  return close_and(std::move(read));
}

SetAside set_aside(const fs::path& asked, std::string_view stamp, FileCalls& calls) {
  // What is set aside is the file itself: a link to it stays, and the next write makes the file
  // anew where it leads.
  std::string why;
  const std::optional<fs::path> really = followed(asked, why);
  if (!really) return {std::nullopt, why};
  const fs::path& file = *really;
  const std::string base = file.string() + ".damaged-" + std::string(stamp);
  fs::path aside = base;
  for (long n = 2;; ++n) {
    if (calls.rename_without_replacing(file.c_str(), aside.c_str()) == 0) {
      files_changed();
      return {aside, ""};
    }
    if (errno != EEXIST || n > 1'000'000) break;
    aside = base + "-" + std::to_string(n);
  }
  return {std::nullopt, shown_path(file) + ": cannot be set aside as " + shown_path(aside) + " (" +
                            system_reason(errno) + ")"};
}

}  // namespace nearsight
