// The durable write of the files the game keeps: each system call it makes fails in turn, or the
// process dies there, and the file it replaces is never lost or mixed with the new one.

#include "app/durable_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.hpp"

namespace nearsight {
namespace {

namespace fs = std::filesystem;

using testing::contents_of;
using testing::ScratchDir;

void write_plainly(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

// The steps of a durable write, in the order it makes them.
enum class Step {
  create_temporary,
  write,
  short_write,  // the first write takes part of the data, the next finds the disk full
  sync,
  close,
  rename,
  open_directory,
  sync_directory
};

// The system's calls, except that the one at `step` fails with `error`, or, with `die`, the
// process "dies" there: the call throws, and nothing after it runs, no clean-up either.
class FailingCalls : public FileCalls {
 public:
  struct Died {};
  FailingCalls(Step step, int error, bool die) : step_(step), error_(error), die_(die) {}

  int open(const char* path, int flags, mode_t mode) override {
    const bool directory = (flags & O_DIRECTORY) != 0;
    if (at(directory ? Step::open_directory : Step::create_temporary)) return -1;
    const int fd = FileCalls::open(path, flags, mode);
    if (directory) directory_fd_ = fd;
    return fd;
  }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    if (step_ == Step::short_write) {
      if (writes_++ == 0) return FileCalls::write(fd, data, size / 2);
      if (at(Step::short_write)) return -1;
    }
    if (at(Step::write)) return -1;
    return FileCalls::write(fd, data, size);
  }
  int fsync(int fd) override {
    if (at(fd == directory_fd_ ? Step::sync_directory : Step::sync)) return -1;
    return FileCalls::fsync(fd);
  }
  int close(int fd) override {
    if (fd != directory_fd_ && at(Step::close)) {
      FileCalls::close(fd);  // a close that reports an error has closed all the same
      return -1;
    }
    return FileCalls::close(fd);
  }
  int rename(const char* from, const char* to) override {
    if (at(Step::rename)) return -1;
    return FileCalls::rename(from, to);
  }

 private:
  bool at(Step step) {
    if (step != step_) return false;
    if (die_) throw Died{};
    errno = error_;
    return true;
  }
  Step step_;
  int error_;
  bool die_;
  int directory_fd_ = -1;
  int writes_ = 0;
};

const std::string kOld = "nearsight-records 1\nrun 2026-12-24T10:00:00Z game\ntotal 01:02 62000\n";
const std::string kNew = kOld + "run 2026-12-24T11:00:00Z game\ntotal 00:59 59000\n";

TEST(DurableFile, WritesTheFileWithItsModeAndLeavesNothingElse) {
  ScratchDir dir("durable_ok");
  const fs::path file = dir.path() / "records.txt";
  write_plainly(file, kOld);
  EXPECT_EQ(write_file_durably(file, kNew, 0600), std::nullopt);
  EXPECT_EQ(contents_of(file), kNew);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"records.txt"});
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Each step failing: the error names the file and the system's reason; before the rename the old
// file stands whole and the temporary is gone; after it the new file stands whole.
TEST(DurableFile, AFailureAtEachStepLosesNothing) {
  const struct {
    Step step;
    int error;
    const char* says;
    bool replaced;
  } cases[] = {
      {Step::create_temporary, EACCES, "creating", false},
      {Step::write, EIO, "writing", false},
      {Step::short_write, ENOSPC, "writing", false},
      {Step::sync, EIO, "syncing it", false},
      {Step::close, EDQUOT, "closing", false},
      {Step::rename, EXDEV, "renaming", false},
      {Step::open_directory, EMFILE, "opening its directory", true},
      {Step::sync_directory, EIO, "syncing its directory", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    ScratchDir dir("durable_fail");
    const fs::path file = dir.path() / "records.txt";
    write_plainly(file, kOld);
    FailingCalls calls(c.step, c.error, false);
    const auto error = write_file_durably(file, kNew, 0600, calls);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(file.string()), std::string::npos) << *error;
    EXPECT_NE(error->find(c.says), std::string::npos) << *error;
    EXPECT_NE(error->find(std::strerror(c.error)), std::string::npos) << *error;
    EXPECT_EQ(contents_of(file), c.replaced ? kNew : kOld);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"records.txt"});
  }
}

// The process killed at each step: the file is the old one or the new one, whole; a temporary
// left behind is hidden, is not the file, and the next write goes through over it.
TEST(DurableFile, AKillAtEachStepLeavesTheOldFileOrTheNewOneWhole) {
  for (const Step step : {Step::create_temporary, Step::write, Step::sync, Step::close,
                          Step::rename, Step::open_directory, Step::sync_directory}) {
    SCOPED_TRACE(static_cast<int>(step));
    ScratchDir dir("durable_kill");
    const fs::path file = dir.path() / "records.txt";
    write_plainly(file, kOld);
    FailingCalls calls(step, 0, true);
    EXPECT_THROW(write_file_durably(file, kNew, 0600, calls), FailingCalls::Died);
    const std::string after = contents_of(file);
    EXPECT_TRUE(after == kOld || after == kNew) << after;
    EXPECT_EQ(after == kNew, step >= Step::open_directory);
    for (const std::string& name : dir.names()) {
      EXPECT_TRUE(name == "records.txt" || name.starts_with(".records.txt.tmp-")) << name;
    }
    // What a game killed earlier left: gone with the next write, unless its game still runs.
    write_plainly(dir.path() / ".records.txt.tmp-999999999", "gone");
    const std::string next = kNew + "run 2026-12-24T12:00:00Z game\ntotal 00:58 58000\n";
    EXPECT_EQ(write_file_durably(file, next), std::nullopt);
    EXPECT_EQ(contents_of(file), next);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"records.txt"});
  }
}

TEST(DurableFile, ATemporaryOfAGameStillRunningIsLeftAlone) {
  ScratchDir dir("durable_running");
  const std::string running = ".records.txt.tmp-" + std::to_string(getppid());
  write_plainly(dir.path() / running, "in flight");
  write_plainly(dir.path() / ".records.txt.tmp-999999999", "left by a game killed");
  write_plainly(dir.path() / ".settings.txt.tmp-999999999", "another file's");
  EXPECT_EQ(write_file_durably(dir.path() / "records.txt", kOld), std::nullopt);
  EXPECT_EQ(dir.names(),
            (std::vector<std::string>{running, ".settings.txt.tmp-999999999", "records.txt"}));
}

// The recording's file: made the durable way and kept open, then written on at the start of its
// last line. A write that fails leaves the file whole up to where it began, and the next one
// goes over it.
TEST(DurableFile, AFileKeptOpenIsWrittenOnFromAPlaceAndNothingBeforeItIsTouched) {
  class FullAfterCut : public FileCalls {
   public:
    bool full = false;
    ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override {
      if (full) {
        FileCalls::pwrite(fd, data, size / 2, offset);  // part of it, then the disk is full
        errno = ENOSPC;
        return -1;
      }
      return FileCalls::pwrite(fd, data, size, offset);
    }
  } disk;
  ScratchDir dir("durable_open");
  const fs::path file = dir.path() / "run.txt";
  write_plainly(file, "what was there\n");
  int fd = -1;
  ASSERT_EQ(write_file_durably_and_keep_open(file, "# head\n# 0 frames\n", 0644, fd, disk),
            std::nullopt);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(contents_of(file), "# head\n# 0 frames\n");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"run.txt"});
  const off_t lines = 7;
  EXPECT_EQ(write_at_durably(file, fd, lines, "1 0 1 0\n# 1 frames\n", disk), std::nullopt);
  EXPECT_EQ(contents_of(file), "# head\n1 0 1 0\n# 1 frames\n");
  disk.full = true;
  const auto error = write_at_durably(file, fd, lines + 8, "9 0 0 0\n# 9 frames\n", disk);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find(std::strerror(ENOSPC)), std::string::npos) << *error;
  const std::string cut = contents_of(file);
  EXPECT_TRUE(cut.starts_with("# head\n1 0 1 0\n")) << cut;
  disk.full = false;
  EXPECT_EQ(write_at_durably(file, fd, lines + 8, "9 0 0 0\n# 9 frames\n", disk), std::nullopt);
  EXPECT_EQ(contents_of(file), "# head\n1 0 1 0\n9 0 0 0\n# 9 frames\n");
  EXPECT_EQ(close(fd), 0);
}

TEST(DurableFile, DirectoriesAreMadeOwnerOnlyAndAFileInTheWayIsNamed) {
  ScratchDir dir("durable_dirs");
  const fs::path deep = dir.path() / "share" / "nearsight";
  EXPECT_EQ(make_directories(deep), std::nullopt);
  struct stat info {};
  ASSERT_EQ(stat(deep.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(make_directories(deep), std::nullopt) << "already there";

  write_plainly(dir.path() / "file", "x");
  const auto error = make_directories(dir.path() / "file" / "nearsight");
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("file"), std::string::npos) << *error;
}

TEST(DurableFile, ReadingTellsNoFileFromAFileThatCannotBeRead) {
  ScratchDir dir("durable_read");
  EXPECT_EQ(read_whole_file(dir.path() / "none"), std::nullopt);
  write_plainly(dir.path() / "some", kOld);
  EXPECT_EQ(read_whole_file(dir.path() / "some"), kOld);
  // A directory where the file should be is no empty file that may be written over.
  fs::create_directories(dir.path() / "records.txt");
  EXPECT_THROW(read_whole_file(dir.path() / "records.txt"), std::system_error);
}

TEST(DurableFile, SetAsideTakesANameOfItsOwn) {
  ScratchDir dir("durable_aside");
  const fs::path file = dir.path() / "records.txt";
  write_plainly(file, "first");
  const SetAside one = set_aside(file, "20261224T100000Z");
  ASSERT_TRUE(one.moved_to.has_value()) << one.error;
  EXPECT_EQ(one.moved_to->filename(), "records.txt.damaged-20261224T100000Z");
  write_plainly(file, "second");
  const SetAside two = set_aside(file, "20261224T100000Z");
  ASSERT_TRUE(two.moved_to.has_value()) << two.error;
  EXPECT_EQ(two.moved_to->filename(), "records.txt.damaged-20261224T100000Z-2");
  EXPECT_EQ(contents_of(*one.moved_to), "first");
  EXPECT_EQ(contents_of(*two.moved_to), "second");
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace nearsight
