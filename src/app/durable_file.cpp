/*
 * Writes files whole through a synced temporary and a rename, rewrites the tail of a file kept
 * open, makes directories, reads files and moves damaged ones aside. Both whole-file writers share
 * replace_file, which closes the descriptor or passes it on for later use by write_at_durably.
 * Failures come back as a message, with none for success; read_whole_file differs, as none there
 * means no such file and other failures throw. Changes to the disk go through FileCalls, while
 * reading, directory scans and the check for a live process call the system directly.
 */
#include "app/durable_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

#include "level/shown_text.hpp"

namespace nearsight {

// The leading :: picks the system's function; without it each of these members would find its own
// name instead.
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
int FileCalls::unlink(const char* path) { return ::unlink(path); }
int FileCalls::mkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }

FileCalls& system_file_calls() {
  static FileCalls calls;
  return calls;
}

namespace {

// Takes the error as a number, because building the message can itself make calls that change
// errno.
std::string failed(const std::filesystem::path& file, std::string_view step, int error) {
  return shown_path(file) + ": not written: " + std::string(step) + " failed (" +
         std::strerror(error) + ")";
}

// Writes all of `contents`, going on after a short write; a write that takes nothing at all is
// a full disk by another name.
int write_all(FileCalls& calls, int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t wrote = calls.write(fd, contents.data(), contents.size());
    if (wrote < 0) {
      // A signal came before anything was written, so the same bytes are offered again.
      if (errno == EINTR) continue;
      return errno;
    }
    if (wrote == 0) return ENOSPC;
    // If 4 of 10 bytes were taken, the next call starts at the fifth byte with 6 left.
    contents.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return 0;
}

// A game killed while it wrote leaves its temporary behind; once that game is gone it is of no
// use to anyone. A temporary whose game still runs (or whose number a new process has taken)
// is left alone.
void remove_stale_temporaries(const std::filesystem::path& dir, const std::string& prefix,
                              FileCalls& calls) {
  // With an error code given, a directory that cannot be opened yields no entries instead of
  // throwing.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    int pid = 0;
    const char* digits = name.data() + prefix.size();
    const auto [stop, bad] = std::from_chars(digits, name.data() + name.size(), pid);
    // The rest of the name must be one positive number: "123" passes, "" and "123x" do not. Zero
    // and negative numbers are refused because kill takes them to mean groups of processes.
    if (bad != std::errc{} || stop != name.data() + name.size() || pid <= 0) continue;
    // Signal 0 is not delivered; it only asks whether the process exists. ESRCH means it does not,
    // while EPERM means it runs as another user, so its file stays.
    if (::kill(pid, 0) != 0 && errno == ESRCH) calls.unlink(entry.path().c_str());
  }
}

// A null `keep_open` closes the file before the rename. Otherwise the descriptor stays open across
// the rename, still refers to the same file under its new name, and is stored only when every step
// has succeeded; on failure it is closed here and `*keep_open` is left unchanged.
std::optional<std::string> replace_file(const std::filesystem::path& file,
                                        std::string_view contents, mode_t mode, FileCalls& calls,
                                        int* keep_open) {
  // A bare name such as "settings" has an empty parent, and the directory must have a name that
  // can be opened for its sync.
  const std::filesystem::path dir =
      file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  // Hidden, and named for this process, so that two games writing at once do not share one.
  const std::string prefix = "." + file.filename().string() + ".tmp-";
  // It sits beside the target because a rename cannot cross file systems.
  const std::filesystem::path temporary = dir / (prefix + std::to_string(::getpid()));

  const int fd = calls.open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return failed(file, "creating " + temporary.filename().string(), errno);
  // `open` tells whether the descriptor still needs closing, so that it is never closed twice. The
  // error arrives by value, since close and unlink may overwrite errno before the message is
  // built.
  const auto give_up = [&](std::string_view step, int error, bool open) {
    if (open) calls.close(fd);
    calls.unlink(temporary.c_str());
    return failed(file, step, error);
  };
  if (const int error = write_all(calls, fd, contents); error != 0) {
    return give_up("writing", error, true);
  }
  // This must come before the rename, or a power cut could leave the new name in place without its
  // contents.
  if (calls.fsync(fd) != 0) return give_up("syncing it to the disk", errno, true);
  // Some file systems report a failed write only at close.
  if (keep_open == nullptr && calls.close(fd) != 0) return give_up("closing it", errno, false);
  if (calls.rename(temporary.c_str(), file.c_str()) != 0) {
    return give_up("renaming it into place", errno, keep_open != nullptr);
  }
  // The temporary's name is gone by now, so only a descriptor meant to be kept needs tidying.
  const auto after_rename = [&](std::string_view step, int error) {
    if (keep_open != nullptr) calls.close(fd);
    return failed(file, step, error);
  };

  const int dir_fd = calls.open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dir_fd < 0) return after_rename("opening its directory to sync it", errno);
  const int synced = calls.fsync(dir_fd);
  // Saved at once, as the close below may change errno.
  const int sync_error = errno;
  calls.close(dir_fd);
  if (synced != 0) return after_rename("syncing its directory", sync_error);
  remove_stale_temporaries(dir, prefix, calls);
  if (keep_open != nullptr) *keep_open = fd;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> write_file_durably(const std::filesystem::path& file,
                                              std::string_view contents, mode_t mode,
                                              FileCalls& calls) {
  return replace_file(file, contents, mode, calls, nullptr);
}

std::optional<std::string> write_file_durably_and_keep_open(const std::filesystem::path& file,
                                                            std::string_view contents, mode_t mode,
                                                            int& fd, FileCalls& calls) {
  return replace_file(file, contents, mode, calls, &fd);
}

std::optional<std::string> write_at_durably(const std::filesystem::path& file, int fd, off_t offset,
                                            std::string_view contents, FileCalls& calls) {
  // Cut first: a file cut short where the new part begins is whole up to there, where a
  // half-overwritten tail would be neither the old one nor the new.
  if (calls.ftruncate(fd, offset) != 0) return failed(file, "cutting its last line", errno);
  while (!contents.empty()) {
    // pwrite goes by the offset given and not the descriptor's own position, so `offset` must
    // advance with the bytes taken.
    const ssize_t wrote = calls.pwrite(fd, contents.data(), contents.size(), offset);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return failed(file, "writing", wrote == 0 ? ENOSPC : errno);
    contents.remove_prefix(static_cast<std::size_t>(wrote));
    offset += wrote;
  }
  if (calls.fsync(fd) != 0) return failed(file, "syncing it to the disk", errno);
  return std::nullopt;
}

std::optional<std::string> make_directories(const std::filesystem::path& dir, mode_t mode,
                                            FileCalls& calls) {
  std::filesystem::path made;
  // For "/a/b" the steps are "/", "/a" and "/a/b"; those already there answer EEXIST and are
  // passed over.
  for (const auto& part : dir) {
    made /= part;
    if (calls.mkdir(made.c_str(), mode) == 0 || errno == EEXIST) continue;
    return shown_path(made) + ": cannot be made (" + std::strerror(errno) + ")";
  }
  std::error_code error;
  // EEXIST is also the answer for a plain file of that name, so the result is checked here.
  if (!std::filesystem::is_directory(dir, error)) {
    return shown_path(dir) + ": is not a directory";
  }
  return std::nullopt;
}

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw std::system_error(errno, std::generic_category(), file.string());
  }
  std::string contents;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      throw std::system_error(error, std::generic_category(), file.string());
    }
    // Zero bytes mark the end of the file; an empty file therefore returns an empty string, not
    // none.
    if (got == 0) break;
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return contents;
}

SetAside set_aside(const std::filesystem::path& file, std::string_view stamp, FileCalls& calls) {
  const std::string base = file.string() + ".damaged-" + std::string(stamp);
  std::filesystem::path aside = base;
  std::error_code error;
  // If the plain name and "-2" are both taken, "-3" is tried next. A check that fails counts as a
  // free name and ends the search.
  for (int n = 2; std::filesystem::exists(aside, error) && n < 1000; ++n) {
    aside = base + "-" + std::to_string(n);
  }
  if (calls.rename(file.c_str(), aside.c_str()) != 0) {
    return {std::nullopt, shown_path(file) + ": cannot be set aside as " + shown_path(aside) +
                              " (" + std::strerror(errno) + ")"};
  }
  return {aside, ""};
}

}  // namespace nearsight
