#pragma once
// Files the game keeps for the player (the runs, the settings, a recorded run, a screenshot), read
// and written one safe way.
//
// Written: a file is never changed in place. The new contents go into a temporary file in the
// same directory, which is synced to the disk, then renamed over the old one, and the directory
// is synced so that the rename itself lasts. A crash, a kill or a full disk at any moment leaves
// either the old file whole or the new one whole, never a mixture and never nothing. The
// temporary is made new (O_CREAT | O_EXCL | O_NOFOLLOW): whatever stands at its name, a link
// planted there included, is never opened, and another name is taken.
//
// Only regular files are read or replaced. A FIFO, a device or a socket where the file should be
// is refused at once, with what it is, and left as it is: opening one could wait for ever for a
// writer, read for ever, or replace a device node with a file. Reads are capped: a file larger
// than its kind can be is refused without being read into memory.
//
// A file that is a symbolic link is read and written through, to the file it names, when the
// player owns the link: a player who keeps the file elsewhere (a dotfiles repository, say) keeps
// it there, and the new file goes into that file's directory, renamed over it, so the link stays
// a link. A link that someone else owns is refused, as the kernel's own protected_symlinks
// refuses it in a shared directory: it could send the player's file anywhere the player may
// write.
//
// The system calls that write go through `FileCalls`, so that the tests can make each of them
// fail, stall or "kill" the game in turn.

#include <sys/types.h>

#include <cstddef>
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
  // A rename that fails with EEXIST when `to` is there, rather than replace it.
  virtual int rename_without_replacing(const char* from, const char* to);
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

// Replaces `file` with `contents` as described above; a new file gets mode `mode`. Returns none
// when the contents are on the disk, else what went wrong, naming the file and the reason. A
// failure before the rename leaves the old file as it was and removes the temporary; a failure
// to sync the directory after the rename leaves the new file whole in place (whether it lasts a
// power cut then is up to the disk).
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
// the directory is there, else what went wrong. A directory that is there already is taken
// whatever the system's mkdir answers for it (a browser's file system answers EINVAL for `/`).
std::optional<std::string> make_directories(const std::filesystem::path& dir, mode_t mode = 0700,
                                            FileCalls& calls = system_file_calls());

// None when `dir` may hold the player's files, as ssh treats its own: it is not there yet (the
// game makes it, the player's own), or it is a directory that the player owns and that no one
// else can write. Else why not, for a message: a directory someone else owns or may write to
// could be a trap laid for the player's files (a link in it sending them elsewhere), or hold
// someone else's files that the game would take over.
std::optional<std::string> directory_not_the_players(const std::filesystem::path& dir);

// A file read: its text, or that there is none, or why it was not read.
struct FileRead {
  enum class Is {
    read,       // `text` holds it
    missing,    // there is no such file
    too_large,  // a regular file larger than the limit, not read
    refused,    // not a regular file, a link someone else owns, or it cannot be read
  };
  Is is = Is::missing;
  std::string text;
  std::string why;  // too_large, refused: the file's name and what is wrong, for a message
};

// Reads the whole of `file`, at most `limit` bytes, as described above.
FileRead read_player_file(const std::filesystem::path& file, std::size_t limit);

// Renames a damaged `file` aside, to `file` + ".damaged-" + `stamp`, or, when that name is
// taken, the first of `-2`, `-3`, ... after it that is free: a name taken is never replaced, so
// nothing of any file set aside is lost. A link the player owns is followed, and the file it
// names set aside beside itself. Returns the new name, or what went wrong.
struct SetAside {
  std::optional<std::filesystem::path> moved_to;
  std::string error;
};
SetAside set_aside(const std::filesystem::path& file, std::string_view stamp,
                   FileCalls& calls = system_file_calls());

}  // namespace nearsight
