// The window's settings that last: the file's text, a damaged or unreadable file, and the real
// window on SDL's dummy video driver taking the saved mode and size and saving its own.

#include "app/window_settings.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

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

class SettingsDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("nearsight_settings_" + std::to_string(getpid()));
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  [[nodiscard]] UserDir user_dir() const { return {dir_ / "nearsight", ""}; }
  [[nodiscard]] fs::path file() const { return dir_ / "nearsight" / "settings.txt"; }
  void write(const std::string& text) const {
    fs::create_directories(file().parent_path());
    std::ofstream(file()) << text;
  }
  [[nodiscard]] std::string contents() const {
    std::ifstream in(file());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  fs::path dir_;
};

TEST(WindowSettingsText, ReadsBackWhatIsWrittenAndNamesWhatIsWrong) {
  for (const WindowSettings settings :
       {WindowSettings{}, WindowSettings{true, std::nullopt}, WindowSettings{false, {{800, 450}}},
        WindowSettings{true, {{1728, 972}}}}) {
    const std::string text = format_settings(settings);
    const ParsedSettings parsed = parse_settings(text);
    EXPECT_EQ(parsed.damage, std::nullopt) << text;
    EXPECT_EQ(parsed.settings, settings) << text;
  }
  const std::string head = "nearsight-settings 1\n";
  const struct {
    std::string text;
    std::string damage;
  } cases[] = {
      {"", "line 1: no \"nearsight-settings 1\" line: empty"},
      {"mode windowed\n", "line 1: expected \"nearsight-settings 1\""},
      {head + "mode sideways\n", "line 2: expected mode"},
      {head + "size 800\n", "line 2: expected mode"},
      {head + "size 0 450\n", "line 2: expected size WIDTH HEIGHT"},
      {head + "size 800 99999\n", "line 2: expected size WIDTH HEIGHT"},
      {head + "size 800 45O\n", "line 2: expected size WIDTH HEIGHT"},
      {head + "volume 11\n", "line 2: expected mode"},
  };
  for (const auto& c : cases) {
    const ParsedSettings parsed = parse_settings(c.text);
    ASSERT_TRUE(parsed.damage.has_value()) << c.text;
    EXPECT_NE(parsed.damage->find(c.damage), std::string::npos) << *parsed.damage;
    EXPECT_EQ(parsed.settings, WindowSettings{}) << "the defaults";
  }
}

TEST_F(SettingsDir, ADamagedFileIsReportedSetAsideAndTheDefaultsUsed) {
  write("nearsight-settings 1\nmode fullscreen\nsize 80");
  std::ostringstream log;
  DiskWriter writer;
  SettingsFile settings(user_dir(), log, writer);
  EXPECT_EQ(settings.load(), WindowSettings{});
  EXPECT_NE(log.str().find(file().string() + ": damaged (line 3: "), std::string::npos)
      << log.str();
  EXPECT_NE(log.str().find("the default settings are used"), std::string::npos) << log.str();
  EXPECT_FALSE(fs::exists(file()));
  int aside = 0;
  for (const auto& entry : fs::directory_iterator(file().parent_path())) {
    aside += entry.path().filename().string().starts_with("settings.txt.damaged-") ? 1 : 0;
  }
  EXPECT_EQ(aside, 1);
  settings.save({false, {{800, 450}}});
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
  EXPECT_FALSE(settings.wait());
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_NE(log.str().find("cannot be read"), std::string::npos) << log.str();
}

// A full disk: the earlier settings stay as they were.
TEST_F(SettingsDir, AFullDiskKeepsTheEarlierSettings) {
  class FullDisk : public FileCalls {
   public:
    ssize_t write(int, const void*, std::size_t) override {
      errno = ENOSPC;
      return -1;
    }
  } full;
  const std::string earlier = format_settings({true, {{800, 450}}});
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

class SettingsWindow : public SettingsDir {
 protected:
  void SetUp() override {
    SettingsDir::SetUp();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    session_ = std::make_unique<SdlSession>(SDL_INIT_VIDEO);
  }
  void TearDown() override {
    session_.reset();
    SettingsDir::TearDown();
  }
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
  std::ostringstream log;
  DiskWriter writer;
  WindowSize first_size;
  {
    SdlWindow window("test", 1280, 704);
    const WindowSettingsKeeper keeper(window, user_dir(), log, writer);
    EXPECT_FALSE(window.fullscreen()) << "the default";
    first_size = size_of(window);
    SDL_SetWindowSize(SDL_RenderGetWindow(window.renderer()), 800, 450);
  }
  EXPECT_EQ(contents(), format_settings({false, {{800, 450}}})) << "saved as the game ends";
  {
    SdlWindow window("test", 1280, 704);
    WindowSettingsKeeper keeper(window, user_dir(), log, writer);
    EXPECT_EQ(size_of(window), (WindowSize{800, 450}));
    EXPECT_FALSE(window.fullscreen());
    window.toggle_fullscreen();  // F11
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
  fs::remove(file());
  {
    SdlWindow window("test", 1280, 704);
    const WindowSettingsKeeper keeper(window, user_dir(), log, writer);
  }
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_EQ(log.str(), "");
  EXPECT_NE(first_size, (WindowSize{800, 450}));
}

// A saved size larger than the desktop now is left out: the window's edges stay in reach.
TEST_F(SettingsWindow, ASizeLargerThanTheDesktopIsNotTaken) {
  write(format_settings({false, {{16000, 9000}}}));
  std::ostringstream log;
  DiskWriter writer;
  SdlWindow window("test", 1280, 704);
  const WindowSize opened = size_of(window);
  const WindowSettingsKeeper keeper(window, user_dir(), log, writer);
  EXPECT_EQ(size_of(window), opened);
}

}  // namespace
}  // namespace nearsight
