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

// A browser's in-memory file system answers EINVAL, not EEXIST, for a directory that is there
// (`/` above all); whatever else mkdir says, a directory that is not there is still named.
class MkdirAnswers : public FileCalls {
 public:
  explicit MkdirAnswers(int error) : error_(error) {}
  int mkdir(const char* path, mode_t mode) override {
    std::error_code ignored;
    if (fs::is_directory(path, ignored) || error_ != EEXIST) {
      errno = error_;
      return -1;
    }
    return FileCalls::mkdir(path, mode);
  }

 private:
  int error_;
};

TEST(DurableFile, ADirectoryThatIsThereIsTakenWhateverMkdirAnswers) {
  ScratchDir dir("durable_mkdir_answers");
  const fs::path deep = dir.path() / "share" / "nearsight";
  fs::create_directories(deep);
  MkdirAnswers einval(EINVAL);
  EXPECT_EQ(make_directories(deep, 0700, einval), std::nullopt);

  // The same answer for one that is missing is a failure, with the system's reason.
  const auto missing = make_directories(deep / "more", 0700, einval);
  ASSERT_TRUE(missing.has_value());
  EXPECT_NE(missing->find("more"), std::string::npos) << *missing;
  EXPECT_NE(missing->find(std::strerror(EINVAL)), std::string::npos) << *missing;
  EXPECT_FALSE(fs::exists(deep / "more"));
}

int files_changed_calls = 0;

// Each durable change the file system took is reported once, after it: a write put in place, a
// damaged file set aside; a write that failed before its rename changed nothing.
TEST(DurableFile, EachChangeInPlaceIsReportedOnce) {
  ScratchDir dir("durable_hook");
  files_changed_calls = 0;
  on_files_changed([] { ++files_changed_calls; });
  const fs::path file = dir.path() / "records.txt";
  EXPECT_EQ(write_file_durably(file, kOld), std::nullopt);
  EXPECT_EQ(files_changed_calls, 1);
  FailingCalls rename_fails(Step::rename, EIO, false);
  EXPECT_TRUE(write_file_durably(file, kNew, 0600, rename_fails).has_value());
  EXPECT_EQ(files_changed_calls, 1);
  // In place but its directory not synced: the file is there all the same.
  FailingCalls directory_sync_fails(Step::sync_directory, EIO, false);
  EXPECT_TRUE(write_file_durably(file, kNew, 0600, directory_sync_fails).has_value());
  EXPECT_EQ(contents_of(file), kNew);
  EXPECT_EQ(files_changed_calls, 2);
  EXPECT_TRUE(set_aside(file, "20261224T100000Z").moved_to.has_value());
  EXPECT_EQ(files_changed_calls, 3);
  EXPECT_FALSE(set_aside(file, "20261224T100000Z").moved_to.has_value()) << "nothing to move";
  EXPECT_EQ(files_changed_calls, 3);
  on_files_changed(nullptr);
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
