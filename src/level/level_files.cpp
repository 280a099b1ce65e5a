#include "level/level_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "level/level_error.hpp"
#include "level/shown_text.hpp"

namespace nearsight {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const fs::path& path, const std::string& problem) {
  throw LevelError(shown_path(path) + ": " + problem);
}

std::string system_reason(int error) { return std::system_category().message(error); }

// What a file that is not a regular file is, for the message that refuses it.
const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return nullptr;
}

[[noreturn]] void refuse_kind(const fs::path& path, mode_t mode) {
  fail(path, not_a_regular_file(mode));
}

// An open file descriptor, closed on the way out.
class File {
 public:
  explicit File(const fs::path& path) : path_(path) {
    // Looked at before it is opened: opening a socket fails with a reason that names no socket,
    // and opening a device can have effects of its own.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) fail(path, "cannot be read: " + system_reason(errno));
    if (!S_ISREG(status.st_mode)) refuse_kind(path, status.st_mode);
    // Without blocking, so that a file swapped for a FIFO since the look cannot stall the
    // open; what was opened is looked at again.
    do {
      fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) fail(path, "cannot be read: " + system_reason(errno));
    if (::fstat(fd_, &status) != 0) fail(path, "cannot be read: " + system_reason(errno));
    if (!S_ISREG(status.st_mode)) refuse_kind(path, status.st_mode);
    size_ = static_cast<std::size_t>(status.st_size);
  }
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  [[nodiscard]] std::size_t size() const { return size_; }

  // Up to `count` bytes from the start; fewer only at the end of the file. The text grows as
  // it is read, from the size the file says it has, so that a limit far above any real file
  // costs nothing for a small one.
  std::string read(std::size_t count) {
    constexpr std::size_t kChunk = 64 * 1024;
    std::string text;
    std::size_t done = 0;
    while (done < count) {
      const std::size_t want =
          std::min(count - done, std::max(kChunk, size_ + 1 - std::min(size_, done)));
      text.resize(done + want);
      const ssize_t got = ::read(fd_, text.data() + done, want);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) fail(path_, "cannot be read: " + system_reason(errno));
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    text.resize(done);
    return text;
  }

 private:
  const fs::path& path_;
  int fd_ = -1;
  std::size_t size_ = 0;
};

}  // namespace

std::string not_a_regular_file(mode_t mode) {
  const char* kind = kind_of(mode);
  return kind == nullptr ? "is not a regular file"
                         : "is " + std::string(kind) + ", not a regular file";
}

std::string byte_size_text(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024;
  if (bytes % (kKiB * kKiB) == 0 && bytes > 0) return std::to_string(bytes / kKiB / kKiB) + " MiB";
  if (bytes % kKiB == 0 && bytes > 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::string read_level_file(const fs::path& path, std::size_t limit, std::string_view what) {
  File file(path);
  const auto too_large = [&] {
    fail(path, "larger than " + byte_size_text(limit) + ", too large for " + std::string(what));
  };
  if (file.size() > limit) too_large();
  // One byte past the limit, so that a file which grows while it is read is caught too.
  std::string text = file.read(limit + 1);
  if (text.size() > limit) too_large();
  return text;
}

std::string read_file_head(const fs::path& path, std::size_t count) {
  File file(path);
  return file.read(count);
}

std::vector<fs::path> list_directory(const fs::path& dir, std::string_view extension,
                                     std::string_view what) {
  std::error_code error;
  fs::directory_iterator it(dir, error);
  const auto cannot = [&] {
    fail(dir, "cannot read the " + std::string(what) + " directory: " + error.message());
  };
  if (error) cannot();
  std::vector<fs::path> found;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) cannot();
    if (it->path().extension() == extension) found.push_back(it->path());
  }
  if (error) cannot();
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace nearsight
