#pragma once
// The game's window and its renderer. The room is drawn in room pixels and scaled to the window,
// letterboxed at the room's own proportions.

#include <SDL.h>

#include <optional>
#include <string>

#include "adapters/sdl/sdl_handles.hpp"
#include "adapters/sdl/window_mode.hpp"

namespace nearsight {

// The largest 16:9 window that fits a desktop of that size with a margin left for the window's
// frame and the desktop's panels.
WindowSize window_size_for_desktop(int desktop_width, int desktop_height);

class SdlWindow {
 public:
  // Needs a session with video. Opens windowed at the largest 16:9 size that fits the desktop,
  // then goes fullscreen if asked. Throws PlatformError.
  SdlWindow(const std::string& title, int room_width, int room_height,
            WindowMode mode = WindowMode::windowed);

  [[nodiscard]] SDL_Renderer* renderer() const { return renderer_.get(); }
  // Whether presenting waits for the display; without it the loop must sleep on its own.
  [[nodiscard]] bool vsync() const { return vsync_; }
  [[nodiscard]] WindowMode mode() const;
  [[nodiscard]] bool fullscreen() const { return mode() == WindowMode::fullscreen; }
  // The window's size when windowed: its size now, or in fullscreen the size it goes back to.
  [[nodiscard]] WindowSize windowed_size() const;
  // Window pixels per room pixel, as the letterboxed room is shown now.
  [[nodiscard]] float scale() const;

  // Rooms may differ in size; the scaling follows the room being drawn.
  void set_room_size(int width, int height);
  void set_mode(WindowMode mode);
  // Windowed, takes that size brought into range, centred, and returns the size it took; none
  // when fullscreen. In range is at least kSmallestWindow and at most the display's usable area
  // (a size kept from a larger desktop would put the window's edges out of reach).
  std::optional<WindowSize> set_windowed_size(WindowSize size);
  void toggle_fullscreen();
  void present() { SDL_RenderPresent(renderer_.get()); }

  enum class EventUse { pass_on, used, quit };
  // The window's own keys (F11, Alt+Enter) and closing; everything else is passed on. Escape
  // is the pause menu's, which asks before the game ends.
  EventUse handle(const SDL_Event& event);

 private:
  SdlPtr<SDL_Window> window_;
  SdlPtr<SDL_Renderer> renderer_;
  bool vsync_ = false;
  int room_width_ = 0;
  int room_height_ = 0;
  // Fullscreen made by the game itself, where nobody does it on SDL's request: a borderless window
  // over the whole display.
  bool covering_display_ = false;
  WindowSize windowed_;  // the size to go back to from fullscreen
};

}  // namespace nearsight
