// The durable write of the files the game keeps: each system call it makes fails in turn, or the
// process dies there, and the file it replaces is never lost or mixed with the new one.

#include "files/durable_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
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
constexpr std::size_t kLimit = 64 * 1024;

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
    write_plainly(dir.path() / ".records.txt.tmp-999999999-2", "gone too");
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
  EXPECT_EQ(read_player_file(dir.path() / "none", 1000).is, FileRead::Is::missing);
  write_plainly(dir.path() / "some", kOld);
  const FileRead some = read_player_file(dir.path() / "some", 1000);
  EXPECT_EQ(some.is, FileRead::Is::read);
  EXPECT_EQ(some.text, kOld);
  // A directory where the file should be is no empty file that may be written over.
  fs::create_directories(dir.path() / "records.txt");
  const FileRead directory = read_player_file(dir.path() / "records.txt", 1000);
  EXPECT_EQ(directory.is, FileRead::Is::refused);
  EXPECT_NE(directory.why.find("records.txt: is a directory, not a regular file"),
            std::string::npos)
      << directory.why;
}

// What stands where a file should be and is not a regular file: read at once as refused, never
// opened, and neither replaced nor touched by a write, which says what is there.
TEST(DurableFile, OnlyRegularFilesAreReadOrReplacedAndTheRestIsLeftAsItIs) {
  const struct {
    const char* what;
    const char* says;
  } cases[] = {
      {"fifo", "is a FIFO (named pipe), not a regular file"},
      {"socket", "is a socket, not a regular file"},
      {"device", "is a character device, not a regular file"},  // through a link of one's own
      {"directory", "is a directory, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("durable_special");
    const fs::path file = dir.path() / "records.txt";
    const std::string what = c.what;
    int socket_fd = -1;
    if (what == "fifo") {
      ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    } else if (what == "socket") {
      socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", file.c_str());
      ASSERT_EQ(bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    } else if (what == "device") {
      fs::create_symlink("/dev/zero", file);
    } else {
      fs::create_directory(file);
    }
    const auto type_before = fs::symlink_status(file).type();
    const FileRead read = read_player_file(file, kLimit);
    EXPECT_EQ(read.is, FileRead::Is::refused);
    EXPECT_EQ(read.why, file.string() + ": " + c.says);
    EXPECT_TRUE(read.text.empty());
    const auto error = write_file_durably(file, kNew);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, file.string() + ": " + c.says + "; not written, and left as it is");
    EXPECT_EQ(fs::symlink_status(file).type(), type_before);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"records.txt"});
    if (socket_fd >= 0) close(socket_fd);
  }
}

// A file larger than its limit is refused without being read: a sparse file of a gigabyte is
// refused at once, and one of exactly the limit is read.
TEST(DurableFile, AFileLargerThanItsLimitIsRefusedUnread) {
  ScratchDir dir("durable_large");
  const fs::path file = dir.path() / "records.txt";
  write_plainly(file, "");
  fs::resize_file(file, std::uintmax_t{1} << 30);
  const FileRead huge = read_player_file(file, kLimit);
  EXPECT_EQ(huge.is, FileRead::Is::too_large);
  EXPECT_EQ(huge.why, file.string() + ": is larger than 64 KiB, more than it can be");
  EXPECT_TRUE(huge.text.empty());
  fs::resize_file(file, kLimit);
  const FileRead most = read_player_file(file, kLimit);
  EXPECT_EQ(most.is, FileRead::Is::read);
  EXPECT_EQ(most.text.size(), kLimit);
  fs::resize_file(file, kLimit + 1);
  EXPECT_EQ(read_player_file(file, kLimit).is, FileRead::Is::too_large);
}

// A link planted at the temporary's own name, and a file there: neither is opened or followed,
// another name is taken, and the file written is a regular file in place; the names planted are
// taken away after the write, as temporaries of this game's number that no write needs.
TEST(DurableFile, WhatStandsAtTheTemporarysNameIsNeverOpened) {
  ScratchDir dir("durable_planted");
  const fs::path file = dir.path() / "records.txt";
  const fs::path victim = dir.path() / "victim";
  write_plainly(victim, "someone else's");
  write_plainly(file, kOld);
  const std::string mine = ".records.txt.tmp-" + std::to_string(getpid());
  fs::create_symlink(victim, dir.path() / mine);
  write_plainly(dir.path() / (mine + "-1"), "planted too");
  EXPECT_EQ(write_file_durably(file, kNew), std::nullopt);
  EXPECT_EQ(contents_of(victim), "someone else's");
  EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::regular);
  EXPECT_EQ(contents_of(file), kNew);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"records.txt", "victim"}));
}

// The player's own link is read and written through: the file it names is replaced, in its own
// directory, and the link stays a link; a damaged file set aside is the file it names.
TEST(DurableFile, ALinkThePlayerOwnsIsWrittenThroughAndStaysALink) {
  ScratchDir dir("durable_link");
  fs::create_directories(dir.path() / "dotfiles");
  const fs::path real = dir.path() / "dotfiles" / "records.txt";
  const fs::path file = dir.path() / "records.txt";
  write_plainly(real, kOld);
  fs::create_symlink("dotfiles/records.txt", file);
  EXPECT_EQ(read_player_file(file, kLimit).text, kOld);
  EXPECT_EQ(write_file_durably(file, kNew), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(contents_of(real), kNew);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"dotfiles", "records.txt"}));
  const SetAside aside = set_aside(file, "20261224T100000Z");
  ASSERT_TRUE(aside.moved_to.has_value()) << aside.error;
  EXPECT_EQ(*aside.moved_to, dir.path() / "dotfiles" / "records.txt.damaged-20261224T100000Z");
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(write_file_durably(file, kOld), std::nullopt);
  EXPECT_EQ(contents_of(real), kOld) << "made anew where the link leads";
}

// A link someone else owns is neither followed nor replaced (as root, a link given to the user
// nobody; skipped for other users, who cannot give a link away).
TEST(DurableFile, ALinkSomeoneElseOwnsIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
  ScratchDir dir("durable_their_link");
  const fs::path target = dir.path() / "target";
  const fs::path file = dir.path() / "records.txt";
  write_plainly(target, kOld);
  fs::create_symlink(target, file);
  ASSERT_EQ(lchown(file.c_str(), 65534, 65534), 0);
  const FileRead read = read_player_file(file, kLimit);
  EXPECT_EQ(read.is, FileRead::Is::refused);
  EXPECT_NE(read.why.find("is a symbolic link that user 65534 owns, not you"), std::string::npos)
      << read.why;
  const auto error = write_file_durably(file, kNew);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("user 65534 owns"), std::string::npos) << *error;
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(contents_of(target), kOld);
}

// A directory may hold the player's files when it is missing (it is made, the player's), or the
// player's own and no one else's to write to.
TEST(DurableFile, ADirectoryIsThePlayersOnlyWhenOwnedAndWritableByNoOneElse) {
  ScratchDir dir("durable_owned");
  const fs::path own = dir.path() / "own";
  fs::create_directory(own);
  fs::permissions(own, fs::perms::owner_all);
  EXPECT_EQ(directory_not_the_players(own), std::nullopt);
  EXPECT_EQ(directory_not_the_players(dir.path() / "missing" / "nearsight"), std::nullopt);
  fs::create_directory_symlink(own, dir.path() / "linked");
  EXPECT_EQ(directory_not_the_players(dir.path() / "linked"), std::nullopt);

  const fs::path shared = dir.path() / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all);
  const auto open_to_all = directory_not_the_players(shared);
  ASSERT_TRUE(open_to_all.has_value());
  EXPECT_NE(open_to_all->find("others than you may write to it (mode 0777)"), std::string::npos)
      << *open_to_all;
  fs::permissions(shared, fs::perms::owner_all | fs::perms::group_all);
  EXPECT_TRUE(directory_not_the_players(shared).has_value()) << "the group may write";
  fs::create_directory_symlink(shared, dir.path() / "linked_shared");
  EXPECT_TRUE(directory_not_the_players(dir.path() / "linked_shared").has_value());

  write_plainly(dir.path() / "file", "x");
  EXPECT_NE(directory_not_the_players(dir.path() / "file").value_or("").find("not a directory"),
            std::string::npos);
  if (geteuid() == 0) {
    const fs::path theirs = dir.path() / "theirs";
    fs::create_directory(theirs);
    fs::permissions(theirs, fs::perms::owner_all);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    const auto owned = directory_not_the_players(theirs);
    ASSERT_TRUE(owned.has_value());
    EXPECT_NE(owned->find("is owned by user 65534, not by you (user 0)"), std::string::npos)
        << *owned;
  }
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
  // However many were set aside in one second, and whatever stands at a name, none is replaced.
  for (int n = 3; n <= 1200; ++n) {
    write_plainly(dir.path() / ("records.txt.damaged-20261224T100000Z-" + std::to_string(n)),
                  std::to_string(n));
  }
  write_plainly(file, "many");
  const SetAside many = set_aside(file, "20261224T100000Z");
  ASSERT_TRUE(many.moved_to.has_value()) << many.error;
  EXPECT_EQ(many.moved_to->filename(), "records.txt.damaged-20261224T100000Z-1201");
  EXPECT_EQ(contents_of(*many.moved_to), "many");
  EXPECT_EQ(contents_of(dir.path() / "records.txt.damaged-20261224T100000Z-999"), "999");
  EXPECT_EQ(contents_of(*one.moved_to), "first");
}

}  // namespace
}  // namespace nearsight
