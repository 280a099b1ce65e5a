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
  virtual ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset);
  virtual int ftruncate(int fd, off_t size);
  virtual int fsync(int fd);
  virtual int close(int fd);
  virtual int rename(const char* from, const char* to);
  virtual int unlink(const char* path);
  virtual int mkdir(const char* path, mode_t mode);
};

// The system's own calls.
FileCalls& system_file_calls();

// Replaces `file` with `contents` as described above; the file gets mode `mode`. Returns none
// when the contents are on the disk, else what went wrong, naming the file and the system's
// reason. A failure before the rename leaves the old file as it was and removes the temporary;
// a failure to sync the directory after the rename leaves the new file whole in place (whether
// it lasts a power cut then is up to the disk).
std::optional<std::string> write_file_durably(const std::filesystem::path& file,
                                              std::string_view contents, mode_t mode = 0600,
                                              FileCalls& calls = system_file_calls());

// The same, for a file that the game goes on writing to (the recording): on success the file is
// left open, and `fd` is its descriptor, for `write_at_durably`.
std::optional<std::string> write_file_durably_and_keep_open(const std::filesystem::path& file,
                                                            std::string_view contents, mode_t mode,
                                                            int& fd,
                                                            FileCalls& calls = system_file_calls());

// Writes `contents` into the open `file` at `offset`, cuts the file off after them and syncs it.
// What stood from `offset` on before is replaced; what stands before it is never touched, so a
// crash, a kill or a full disk meanwhile loses at most what was being written.
std::optional<std::string> write_at_durably(const std::filesystem::path& file, int fd, off_t offset,
                                            std::string_view contents,
                                            FileCalls& calls = system_file_calls());

// Makes `dir` and every missing directory above it, each new one with `mode`. Returns none when
// the directory is there, else what went wrong.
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
