// The window's settings that last: the file's text, a damaged or unreadable file, and the real
// window on SDL's dummy video driver taking the saved mode and size and saving its own.

#include "app/window_settings.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "adapters/sdl/sdl_session.hpp"

namespace nearsight {
namespace {

namespace fs = std::filesystem;

// Gives each test a scratch directory named after the process id, so test processes running at the
// same time do not share one. The settings file sits one level down, and neither it nor its
// directory exists until a test or the code under test makes them.
class SettingsDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("nearsight_settings_" + std::to_string(getpid()));
    // Clears what an aborted run with the same process id may have left behind.
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  [[nodiscard]] UserDir user_dir() const { return {dir_ / "nearsight", ""}; }
  [[nodiscard]] fs::path file() const { return dir_ / "nearsight" / "settings.txt"; }
  // The stream is a temporary, so the text is flushed and the file closed by the end of the
  // statement; code that opens the file next sees all of it.
  void write(const std::string& text) const {
    fs::create_directories(file().parent_path());
    std::ofstream(file()) << text;
  }
  // A missing file gives an empty string here, not an error, so comparing with a non-empty text
  // also checks that the file exists.
  [[nodiscard]] std::string contents() const {
    std::ifstream in(file());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  fs::path dir_;
};

// The first kind, without an end line, is still read; a file cut anywhere short of its last
// newline is damaged; the player's comments are kept.
TEST(WindowSettingsText, OldFilesAreReadCutOnesFoundAndCommentsKept) {
  const ParsedSettings first =
      parse_settings("nearsight-settings 1\nmode fullscreen\nsize 800 450\n");
  EXPECT_EQ(first.damage, std::nullopt);
  EXPECT_EQ(first.settings, (WindowSettings{true, {{800, 450}}}));
  const std::string text = format_settings({false, {{1280, 720}}});
  // The end line counts the settings, here mode and size. Only the tail is compared, which leaves
  // the wording of the lines above it free to change.
  EXPECT_TRUE(text.ends_with("\nmode windowed\nsize 1280 720\nend 2\n")) << text;
  // The longest cut tried is two characters short and ends in "end ". The text that lacks only its
  // last newline is left out, since it is not required to count as damaged.
  for (std::size_t cut = 0; cut + 1 < text.size(); ++cut) {
    EXPECT_TRUE(parse_settings(text.substr(0, cut)).damage.has_value()) << text.substr(0, cut);
  }
  // The first comment line is the program's own and must not come back among the notes. The end
  // line says 1 although two player's comments and a setting stand above it: comments are not
  // counted.
  const ParsedSettings noted = parse_settings(
      "nearsight-settings 2\n"
      "# Nearsight's settings: the window's mode, and its size when windowed.\n"
      "# the big screen in the den\n"
      "mode fullscreen\n"
      "# was 800 450\n"
      "end 1\n");
  ASSERT_EQ(noted.damage, std::nullopt);
  EXPECT_EQ(noted.notes,
            (std::vector<std::string>{"# the big screen in the den", "# was 800 450"}));
  EXPECT_EQ(parse_settings(format_settings(noted.settings, noted.notes)).notes, noted.notes);
}

TEST(WindowSettingsText, ReadsBackWhatIsWrittenAndNamesWhatIsWrong) {
  for (const WindowSettings& settings :
       {WindowSettings{}, WindowSettings{true, std::nullopt}, WindowSettings{false, {{800, 450}}},
        WindowSettings{true, {{1728, 972}}}}) {
    const std::string text = format_settings(settings);
    const ParsedSettings parsed = parse_settings(text);
    EXPECT_EQ(parsed.damage, std::nullopt) << text;
    EXPECT_EQ(parsed.settings, settings) << text;
  }
  const std::string head = "nearsight-settings 1\n";
  // Each `damage` is a part of the expected message, with lines counted from 1, the heading
  // included. A height cut from 720 to 72 is still a valid number, so only the missing end line
  // gives it away. The cases built on `head` are of the first kind, which needs no end line, so
  // the setting itself must be at fault.
  const struct {
    std::string text;
    std::string damage;
  } cases[] = {
      {"", "line 1: no \"nearsight-settings 2\" line: empty"},
      {"mode windowed\n", "line 1: expected \"nearsight-settings 2\""},
      {"nearsight-settings 2\nmode windowed\n", "line 2: no end line after the settings"},
      {"nearsight-settings 2\nmode windowed\nsize 1280 72\n", "line 3: no end line"},
      {"nearsight-settings 2\nmode windowed\nend 2\n", "line 3: the end line counts 2 settings"},
      {"nearsight-settings 2\nmode windowed\nend 1\nsize 1 1\n", "line 4: a line after the end"},
      {head + "mode sideways\n", "line 2: expected mode"},
      {head + "size 800\n", "line 2: expected mode"},
      {head + "size 0 450\n", "line 2: expected size WIDTH HEIGHT"},
      {head + "size 800 99999\n", "line 2: expected size WIDTH HEIGHT"},
      {head + "size 800 45O\n", "line 2: expected size WIDTH HEIGHT"},
      {head + "volume 11\n", "line 2: expected mode"},
  };
  for (const auto& c : cases) {
    const ParsedSettings parsed = parse_settings(c.text);
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(parsed.damage.has_value()) << c.text;
    EXPECT_NE(parsed.damage->find(c.damage), std::string::npos) << *parsed.damage;
    // Nothing read before the damage is kept: the case with a good "size 1280 72" line still gives
    // the defaults.
    EXPECT_EQ(parsed.settings, WindowSettings{}) << "the defaults";
  }
}

TEST_F(SettingsDir, ADamagedFileIsReportedSetAsideAndTheDefaultsUsed) {
  write("nearsight-settings 1\nmode fullscreen\nsize 80");
  std::ostringstream log;
  // Locals are destroyed in reverse order, so the log and the writer outlive the settings object
  // that is given them.
  DiskWriter writer;
  SettingsFile settings(user_dir(), log, writer);
  EXPECT_EQ(settings.load(), WindowSettings{});
  EXPECT_NE(log.str().find(file().string() + ": damaged (line 3: "), std::string::npos)
      << log.str();
  EXPECT_NE(log.str().find("the default settings are used"), std::string::npos) << log.str();
  EXPECT_FALSE(fs::exists(file()));
  // Counts by prefix, since the rest of the name is not fixed here.
  int aside = 0;
  for (const auto& entry : fs::directory_iterator(file().parent_path())) {
    aside += entry.path().filename().string().starts_with("settings.txt.damaged-") ? 1 : 0;
  }
  EXPECT_EQ(aside, 1);
  // With the damaged file moved away its name is free again, so saving works as usual.
  settings.save({false, {{800, 450}}});
  // Saving goes through the disk writer; the file may be compared only after this wait, which also
  // tells whether the save succeeded.
  EXPECT_TRUE(settings.wait());
  EXPECT_EQ(contents(), format_settings({false, {{800, 450}}}));
}

TEST_F(SettingsDir, AFileThatCannotBeReadIsLeftAloneAndTheDefaultsUsed) {
  fs::create_directories(file());  // a directory where the file should be
  std::ostringstream log;
  DiskWriter writer;
  SettingsFile settings(user_dir(), log, writer);
  EXPECT_EQ(settings.load(), WindowSettings{});
  settings.save({true, std::nullopt});
  // The save must fail and not replace what stands at the path.
  EXPECT_FALSE(settings.wait());
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_NE(log.str().find("settings.txt: is a directory, not a regular file"), std::string::npos)
      << log.str();
}

// A FIFO where the settings should be, or a config directory that others may write to: the
// defaults at once, a line, and nothing read or written there.
TEST_F(SettingsDir, AFifoOrADirectoryNotThePlayersGivesTheDefaultsAndIsLeftAlone) {
  for (const std::string what : {"fifo", "open to all"}) {
    SCOPED_TRACE(what);
    // Both cases run within one test, so the second must clear away the first one's FIFO itself.
    fs::remove_all(dir_);
    fs::create_directories(file().parent_path());
    if (what == "fifo") {
      // An ordinary open of a FIFO for reading blocks until a writer comes, so a load that tried
      // it would hang the test here.
      ASSERT_EQ(mkfifo(file().c_str(), 0600), 0);
    } else {
      // A sound file whose settings differ from the defaults: getting the defaults back shows that
      // it was not used.
      write(format_settings({true, {{800, 450}}}));
      fs::permissions(file().parent_path(), fs::perms::all);
    }
    std::ostringstream log;
    DiskWriter writer;
    SettingsFile settings(user_dir(), log, writer);
    EXPECT_EQ(settings.load(), WindowSettings{});
    EXPECT_NE(log.str().find(what == "fifo" ? "settings.txt: is a FIFO (named pipe), not a "
                                              "regular file; the default settings are used"
                                            : "others than you may write to it (mode 0777)"),
              std::string::npos)
        << log.str();
    settings.save({false, {{1024, 576}}});
    EXPECT_FALSE(settings.wait());
    const std::string said = log.str();
    // One line for the load and the save together: the refused save does not add a second.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    if (what == "fifo") {
      EXPECT_TRUE(fs::is_fifo(file()));
    } else {
      EXPECT_EQ(contents(), format_settings({true, {{800, 450}}}));
    }
  }
}

// A full disk: the earlier settings stay as they were.
TEST_F(SettingsDir, AFullDiskKeepsTheEarlierSettings) {
  // Only `write` is replaced; the other file calls keep the behaviour of `FileCalls`.
  class FullDisk : public FileCalls {
   public:
    ssize_t write(int, const void*, std::size_t) override {
      errno = ENOSPC;
      return -1;
    }
  } full;
  const std::string earlier = format_settings({true, {{800, 450}}});
  // This is the fixture's own `write`, which does not go through `full`, so the earlier file
  // really reaches the disk.
  write(earlier);
  std::ostringstream log;
  DiskWriter writer;
  SettingsFile settings(user_dir(), log, writer, full);
  EXPECT_EQ(settings.load(), (WindowSettings{true, {{800, 450}}}));
  settings.save({false, {{1024, 576}}});
  EXPECT_FALSE(settings.wait());
  EXPECT_NE(log.str().find("No space left on device"), std::string::npos) << log.str();
  EXPECT_EQ(contents(), earlier);
}

// Adds an SDL video session to the scratch directory. The windows are locals of the test bodies,
// so they are gone before TearDown ends the session.
class SettingsWindow : public SettingsDir {
 protected:
  void SetUp() override {
    SettingsDir::SetUp();
    // Must come before the session, because SDL reads the variable when video starts; the 1
    // replaces any value already set.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    session_ = std::make_unique<SdlSession>(SDL_INIT_VIDEO);
  }
  void TearDown() override {
    session_.reset();
    SettingsDir::TearDown();
  }
  // Asks SDL itself for the size, so the checks do not rest on what the window class reports.
  static WindowSize size_of(const SdlWindow& window) {
    WindowSize size;
    SDL_GetWindowSize(SDL_RenderGetWindow(window.renderer()), &size.width, &size.height);
    return size;
  }

 private:
  std::unique_ptr<SdlSession> session_;
};

// The first game saves the window as it leaves it; the next opens it so, and a change of mode
// is saved at once, before the game ends.
TEST_F(SettingsWindow, TheWindowOpensAsItWasLeftAndAModeChangeIsSavedAtOnce) {
  // One log serves all the games below, so the check near the end covers every one of them.
  std::ostringstream log;
  DiskWriter writer;
  WindowSize first_size;
  {
    SdlWindow window("test", 1280, 704);
    // Declared after the window and so destroyed before it: the keeper can still read the window
    // when it saves at the end of the block.
    const WindowSettingsKeeper keeper(window, user_dir(), log, writer);
    EXPECT_FALSE(window.fullscreen()) << "the default";
    first_size = size_of(window);
    SDL_SetWindowSize(SDL_RenderGetWindow(window.renderer()), 800, 450);
  }
  // No wait comes first: the file must be complete once the keeper is gone.
  EXPECT_EQ(contents(), format_settings({false, {{800, 450}}})) << "saved as the game ends";
  {
    SdlWindow window("test", 1280, 704);
    WindowSettingsKeeper keeper(window, user_dir(), log, writer);
    EXPECT_EQ(size_of(window), (WindowSize{800, 450}));
    EXPECT_FALSE(window.fullscreen());
    window.toggle_fullscreen();  // F11
    // The keeper is still alive, so this look, and not its destruction, must notice the new mode.
    // The saved size stays 800 x 450, the windowed one, although the window is now fullscreen.
    keeper.look();
    writer.wait();
    EXPECT_EQ(contents(), format_settings({true, {{800, 450}}})) << "saved at once";
  }
  {
    SdlWindow window("test", 1280, 704);
    WindowSettingsKeeper keeper(window, user_dir(), log, writer);
    EXPECT_TRUE(window.fullscreen());
    window.toggle_fullscreen();
    EXPECT_EQ(size_of(window), (WindowSize{800, 450})) << "back to the saved windowed size";
  }
  EXPECT_EQ(contents(), format_settings({false, {{800, 450}}}));
  // The command line's mode goes over the saved one for that game only; a game in which the
  // player changes nothing writes nothing.
  {
    SdlWindow window("test", 1280, 704);
    const WindowSettingsKeeper keeper(window, user_dir(), log, writer, WindowMode::fullscreen);
    EXPECT_TRUE(window.fullscreen());
  }
  EXPECT_EQ(contents(), format_settings({false, {{800, 450}}}));
  // With no file left, the untouched game below would show any needless save by creating one.
  fs::remove(file());
  {
    SdlWindow window("test", 1280, 704);
    const WindowSettingsKeeper keeper(window, user_dir(), log, writer);
  }
  EXPECT_FALSE(fs::exists(file()));
  // Starting without a settings file is normal and is not reported.
  EXPECT_EQ(log.str(), "");
  // Guards the test itself: had the window opened at 800 x 450 by default, the later size checks
  // would prove nothing.
  EXPECT_NE(first_size, (WindowSize{800, 450}));
}

// A saved size that the window cannot take is brought into range, with a line: at least 320 x
// 180, at most the desktop (SDL's dummy desktop is 1024 x 768).
TEST_F(SettingsWindow, ASizeOutOfRangeIsBroughtIntoRangeWithALine) {
  // Width and height are limited separately, without keeping the proportions: 319 x 600 becomes
  // 320 x 600, and 16000 x 9000 becomes 1024 x 768. The limits themselves are accepted in silence.
  const struct {
    WindowSize saved;
    WindowSize opens;
    const char* says;  // empty: nothing
  } cases[] = {
      {{1, 1},
       {320, 180},
       "the saved window size 1 x 1 is below the smallest the game opens, "
       "320 x 180; the window opens at 320 x 180\n"},
      {{319, 600}, {320, 600}, "is below the smallest the game opens"},
      {{16000, 9000},
       {1024, 768},
       "the saved window size 16000 x 9000 does not fit the desktop; "
       "the window opens at 1024 x 768\n"},
      {{800, 16384}, {800, 768}, "does not fit the desktop"},
      {{320, 180}, {320, 180}, ""},
      {{1024, 768}, {1024, 768}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.saved.width) + " x " + std::to_string(c.saved.height));
    write(format_settings({false, c.saved}));
    std::ostringstream log;
    DiskWriter writer;
    SdlWindow window("test", 1280, 704);
    const WindowSettingsKeeper keeper(window, user_dir(), log, writer);
    EXPECT_EQ(size_of(window), c.opens);
    // Searching for an empty string always succeeds, so silence needs a check of its own.
    if (*c.says == '\0') {
      EXPECT_EQ(log.str(), "");
    } else {
      EXPECT_NE(log.str().find(c.says), std::string::npos) << log.str();
      const std::string said = log.str();
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
  }
}

// A window resized by hand cannot go below the smallest size either.
TEST_F(SettingsWindow, TheWindowCannotBeMadeSmallerThanTheSmallest) {
  // No keeper is made here, so the limit must come from the window itself.
  SdlWindow window("test", 1280, 704);
  SDL_SetWindowSize(SDL_RenderGetWindow(window.renderer()), 10, 10);
  EXPECT_EQ(size_of(window), (WindowSize{320, 180}));
}

}  // namespace
}  // namespace nearsight
