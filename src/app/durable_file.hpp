#pragma once
// Files the game keeps for the player (the runs, the settings, a recorded run): a file is never
// changed in place. The new contents go into a temporary file in the same directory, which is
// synced to the disk, then renamed over the old one, and the directory is synced so that the
// rename itself lasts. A crash, a kill or a full disk at any moment leaves either the old file
// whole or the new one whole, never a mixture and never nothing.
//
// The system calls go through `FileCalls`, so that the tests can make each of them fail in turn.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nearsight {

// The calls a durable write makes, as the system makes them: -1 and errno on failure.
class FileCalls {
 public:
  virtual ~FileCalls() = default;
  virtual int open(const char* path, int flags, mode_t mode);
  virtual ssize_t write(int fd, const void* data, std::size_t size);
  virtual int fsync(int fd);
  virtual int close(int fd);
  virtual int rename(const char* from, const char* to);
  virtual int unlink(const char* path);
  virtual int mkdir(const char* path, mode_t mode);
};

// The system's own calls.
FileCalls& system_file_calls();

// Called after each change that a durable write or a set-aside made has reached the file system,
// wherever the write was done from: a browser copies its in-memory files to its own lasting
// storage then. None by default; set once, before the first write.
using FilesChangedHook = void (*)();
void on_files_changed(FilesChangedHook hook);

// Replaces `file` with `contents` as described above; the file gets mode `mode`. Returns none
// when the contents are on the disk, else what went wrong, naming the file and the system's
// reason. A failure before the rename leaves the old file as it was and removes the temporary;
// a failure to sync the directory after the rename leaves the new file whole in place (whether
// it lasts a power cut then is up to the disk).
std::optional<std::string> write_file_durably(const std::filesystem::path& file,
                                              std::string_view contents, mode_t mode = 0600,
                                              FileCalls& calls = system_file_calls());

// Makes `dir` and every missing directory above it, each new one with `mode`. Returns none when
// the directory is there, else what went wrong. A directory that is there already is taken
// whatever the system's mkdir answers for it (a browser's file system answers EINVAL for `/`).
std::optional<std::string> make_directories(const std::filesystem::path& dir, mode_t mode = 0700,
                                            FileCalls& calls = system_file_calls());

// The whole of `file`: its contents; none when there is no such file. Throws std::system_error
// when it is there but cannot be read, since a file that cannot be read must not be taken for
// an empty one and written over.
std::optional<std::string> read_whole_file(const std::filesystem::path& file);

// Renames a damaged `file` aside, to `file` + ".damaged-" + `stamp` (a number is added when that
// name is taken), so that nothing of it is lost. Returns the new name, or what went wrong.
struct SetAside {
  std::optional<std::filesystem::path> moved_to;
  std::string error;
};
SetAside set_aside(const std::filesystem::path& file, std::string_view stamp,
                   FileCalls& calls = system_file_calls());

}  // namespace nearsight
