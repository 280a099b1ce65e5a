/*
 * Builds the trace line of one frame as JSON text in a single string that each call clears and
 * refills. The fixed keys come first, then the lists of instances, sprite draws and texts,
 * appended in the order a reader sees them. The helpers place commas in two ways: a key that
 * follows another brings its own comma, while list elements and instance fields go through a flag
 * that drops the first one. Draws and texts are separate lists over the same recorded calls, tied
 * together by their `seq` numbers.
 */
#include "sim/trace.hpp"

#include <string_view>
#include <utility>

#include "sim/json_text.hpp"

namespace nearsight::sim {

namespace {

// `,"name":` before a value of the object being written (the first key writes its own `{"`).
void append_key(std::string& out, std::string_view name) {
  out.push_back(',');
  append_json_string(out, name);
  out.push_back(':');
}

// A comma before every element of a list but the first.
void separate(std::string& out, bool& first) {
  // The caller keeps one flag per list, set to true before the loop. An element to be skipped must
  // be skipped before this call, or its comma stays behind with nothing after it.
  if (!first) out.push_back(',');
  first = false;
}

// Writes an instance's fields as `"name":value` pairs: whole fields as integers, real ones as
// shortest reals.
class FieldWriter final : public FieldVisitor {
 public:
  // The caller writes the braces around the fields. The visitor interface hands over references it
  // could write through, but this writer only reads them, so tracing leaves the instance
  // unchanged.
  explicit FieldWriter(std::string& out) : out_(out) {}
  void field(std::string_view name, int& value) override {
    key(name);
    append_json_integer(out_, value);
  }
  void field(std::string_view name, std::int64_t& value) override {
    key(name);
    append_json_integer(out_, value);
  }
  void field(std::string_view name, double& value) override {
    key(name);
    append_json_real(out_, value);
  }

 private:
  // `append_key` would not do here: its comma is unconditional, and the first field has to follow
  // the opening brace directly.
  void key(std::string_view name) {
    separate(out_, first_);
    append_json_string(out_, name);
    out_.push_back(':');
  }
  std::string& out_;
  bool first_ = true;
};

void append_colour(std::string& out, const Colour& colour) {
  out.push_back('[');
  append_json_integer(out, colour.r);
  out.push_back(',');
  append_json_integer(out, colour.g);
  out.push_back(',');
  append_json_integer(out, colour.b);
  out.push_back(']');
}

// A named request is stored as an index but written as the room's name. With five rooms, index 4
// gives the last room's name and index 5 gives `null`, which reads the same as no request.
void append_request(std::string& out, const Room& room, const RoomRequest& request) {
  switch (request.type) {
    case RoomRequest::Type::none: out += "null"; return;
    case RoomRequest::Type::restart: out += "\"restart\""; return;
    case RoomRequest::Type::next: out += "\"next\""; return;
    case RoomRequest::Type::named: {
      const auto& rooms = room.rooms();
      if (request.room >= 0 && static_cast<std::size_t>(request.room) < rooms.size()) {
        append_json_string(out, rooms[static_cast<std::size_t>(request.room)].name);
      } else {
        out += "null";
      }
      return;
    }
  }
  // Reached only if the type holds a value outside the enumerators above, so that the key still
  // gets a value.
  out += "null";
}

}  // namespace

const std::string& TraceWriter::frame_line(std::int64_t frame, const Game& game,
                                           const RecordingPlatform& platform) {
  const Room& room = game.room();
  line_.clear();
  line_ += "{\"frame\":";
  append_json_integer(line_, frame);
  append_key(line_, "room");
  append_json_string(line_, room.layout().name);
  append_key(line_, "request");
  append_request(line_, room, game.pending_request());

  append_key(line_, "sounds");
  line_.push_back('[');
  bool first = true;
  for (const PlayedSound& sound : platform.audio.played()) {
    separate(line_, first);
    line_ += "{\"name\":";
    append_json_string(line_, sound_name(sound.sound));
    append_key(line_, "loop");
    line_ += sound.loop ? "true}" : "false}";
  }
  line_.push_back(']');
  append_key(line_, "stop_all");
  line_ += platform.audio.stopped_all() ? "true" : "false";

  append_instances(room);
  append_draws(platform.canvas);
  append_texts(platform.canvas);
  line_ += "}\n";
  return line_;
}

void TraceWriter::append_instances(const Room& room) {
  append_key(line_, "instances");
  line_.push_back('[');
  bool first = true;
  // Instances come out in the order the room holds them, not sorted by id.
  for (const auto& inst : room.instances()) {
    // Removed this frame but not yet swept: no longer in the room.
    if (!inst->alive()) continue;
    separate(line_, first);
    const Box box = inst->box();
    line_ += "{\"id\":";
    append_json_integer(line_, inst->id());
    append_key(line_, "obj");
    append_json_string(line_, inst->obj());
    const std::pair<std::string_view, int> whole[] = {
        {"x", box.x}, {"y", box.y}, {"w", box.w}, {"h", box.h}};
    for (const auto& [name, value] : whole) {
      append_key(line_, name);
      append_json_integer(line_, value);
    }
    append_key(line_, "fields");
    line_.push_back('{');
    // A new writer for each instance resets the comma flag. An instance that reports no fields
    // leaves an empty `{}`.
    FieldWriter writer(line_);
    inst->visit_fields(writer);
    line_ += "}}";
  }
  line_.push_back(']');
}

void TraceWriter::append_draws(const RecordingCanvas& canvas) {
  append_key(line_, "draws");
  line_.push_back('[');
  bool first = true;
  const auto& calls = canvas.calls();
  // `seq` counts every recorded call, whatever its kind. For a sprite, a text and another sprite,
  // the draws carry 0 and 2 and the text carries 1, so merging both lists by `seq` restores the
  // drawing order.
  for (std::size_t seq = 0; seq < calls.size(); ++seq) {
    if (calls[seq].kind != DrawCall::Kind::sprite) continue;
    const SpriteDraw& draw = calls[seq].sprite;
    separate(line_, first);
    line_ += "{\"id\":";
    append_json_integer(line_, draw.id);
    append_key(line_, "sprite");
    if (draw.sprite >= 0 && static_cast<std::size_t>(draw.sprite) < sprites_.size()) {
      append_json_string(line_, sprites_.info(draw.sprite).name);
    } else {
      line_ += "null";  // an instance without a sprite
    }
    append_key(line_, "x");
    append_json_integer(line_, draw.x);
    append_key(line_, "y");
    append_json_integer(line_, draw.y);
    append_key(line_, "blend");
    append_colour(line_, draw.blend);
    const std::pair<std::string_view, double> reals[] = {
        {"alpha", draw.alpha}, {"xscale", draw.xscale}, {"yscale", draw.yscale}};
    for (const auto& [name, value] : reals) {
      append_key(line_, name);
      append_json_real(line_, value);
    }
    append_key(line_, "seq");
    append_json_integer(line_, static_cast<std::int64_t>(seq));
    line_.push_back('}');
  }
  line_.push_back(']');
}

void TraceWriter::append_texts(const RecordingCanvas& canvas) {
  append_key(line_, "texts");
  line_.push_back('[');
  bool first = true;
  const auto& calls = canvas.calls();
  for (std::size_t seq = 0; seq < calls.size(); ++seq) {
    if (calls[seq].kind != DrawCall::Kind::text) continue;
    const RecordedText& text = canvas.text_of(calls[seq]);
    separate(line_, first);
    line_ += "{\"text\":";
    append_json_string(line_, text.text);
    append_key(line_, "x");
    append_json_real(line_, text.x);
    append_key(line_, "y");
    append_json_real(line_, text.y);
    append_key(line_, "font");
    append_json_string(line_, font_name(text.font));
    append_key(line_, "colour");
    // A text without a colour of its own writes `null`, which stays distinct from black,
    // `[0,0,0]`.
    if (text.colour) {
      append_colour(line_, *text.colour);
    } else {
      line_ += "null";
    }
    append_key(line_, "seq");
    append_json_integer(line_, static_cast<std::int64_t>(seq));
    line_.push_back('}');
  }
  line_.push_back(']');
}

}  // namespace nearsight::sim
