/*
 * Runs the room's handlers on each frame's input, draws the result, then makes the room change
 * they requested.
 */
#include "flow/game.hpp"

namespace nearsight {

Game::Game(const RoomSequence& rooms, const SpriteCatalog& sprites, Platform platform,
           DateTime start)
    : services_(sprites, platform, shared_, start), room_(rooms, services_, shared_) {
  shared_.T = start;
}

void Game::start(int index) { room_.enter(index); }

void Game::step(const FrameInput& input, FrameObserver* observer) {
  services_.take(input);
  // `change_room` does not clear the request it acts on; left standing, it could be acted on again
  // this frame.
  room_.clear_request();
  room_.run_updates();
  room_.run_touches();
  room_.run_draws();
  services_.draw_frame();
  if (observer != nullptr) observer->frame_drawn(*this);
  room_.sweep();
  change_room();
}

void Game::act_on_request() {
  change_room();
  room_.clear_request();
}

void Game::change_room() {
  // A copy, so that nothing `enter` does can alter it midway.
  const RoomRequest request = room_.pending_request();
  const int here = room_.index();
  const int count = static_cast<int>(room_.rooms().size());
  switch (request.type) {
    case RoomRequest::Type::none: return;
    case RoomRequest::Type::restart: room_.enter(here); return;
    // The last room leads back to the first: with 3 rooms, index 2 goes to 0.
    case RoomRequest::Type::next: room_.enter(here + 1 < count ? here + 1 : 0); return;
    case RoomRequest::Type::named: room_.enter(request.room); return;
  }
}

}  // namespace nearsight
