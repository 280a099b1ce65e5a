#include "sim/trace.hpp"

#include <string_view>

#include "sim/json_text.hpp"

namespace nearsight::sim {

namespace {

// Writes an instance's fields as `"name":value` pairs: whole fields as integers, real ones as
// shortest reals.
class FieldWriter final : public FieldVisitor {
 public:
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
  void key(std::string_view name) {
    if (!first_) out_.push_back(',');
    first_ = false;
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
  out += "null";
}

}  // namespace

const std::string& TraceWriter::frame_line(std::int64_t frame, const Game& game,
                                           const RecordingPlatform& platform) {
  const Room& room = game.room();
  line_.clear();
  line_ += "{\"frame\":";
  append_json_integer(line_, frame);
  line_ += ",\"room\":";
  append_json_string(line_, room.layout().name);
  line_ += ",\"request\":";
  append_request(line_, room, game.pending_request());

  line_ += ",\"sounds\":[";
  bool first = true;
  for (const PlayedSound& sound : platform.audio.played()) {
    if (!first) line_.push_back(',');
    first = false;
    line_ += "{\"name\":";
    append_json_string(line_, sound_name(sound.sound));
    line_ += sound.loop ? ",\"loop\":true}" : ",\"loop\":false}";
  }
  line_ += platform.audio.stopped_all() ? "],\"stop_all\":true" : "],\"stop_all\":false";

  append_instances(room);
  append_draws(platform.canvas);
  append_texts(platform.canvas);
  line_ += "}\n";
  return line_;
}

void TraceWriter::append_instances(const Room& room) {
  line_ += ",\"instances\":[";
  bool first = true;
  for (const auto& inst : room.instances()) {
    // Removed this frame but not yet swept: no longer in the room.
    if (!inst->alive()) continue;
    if (!first) line_.push_back(',');
    first = false;
    const Box box = inst->box();
    line_ += "{\"id\":";
    append_json_integer(line_, inst->id());
    line_ += ",\"obj\":";
    append_json_string(line_, inst->obj());
    line_ += ",\"x\":";
    append_json_integer(line_, box.x);
    line_ += ",\"y\":";
    append_json_integer(line_, box.y);
    line_ += ",\"w\":";
    append_json_integer(line_, box.w);
    line_ += ",\"h\":";
    append_json_integer(line_, box.h);
    line_ += ",\"fields\":{";
    FieldWriter writer(line_);
    inst->visit_fields(writer);
    line_ += "}}";
  }
  line_.push_back(']');
}

void TraceWriter::append_draws(const RecordingCanvas& canvas) {
  line_ += ",\"draws\":[";
  bool first = true;
  for (const SpriteDraw& draw : canvas.sprites()) {
    if (!first) line_.push_back(',');
    first = false;
    line_ += "{\"id\":";
    append_json_integer(line_, draw.id);
    line_ += ",\"sprite\":";
    if (draw.sprite >= 0 && static_cast<std::size_t>(draw.sprite) < sprites_.size()) {
      append_json_string(line_, sprites_.info(draw.sprite).name);
    } else {
      line_ += "null";  // an instance without a sprite
    }
    line_ += ",\"x\":";
    append_json_integer(line_, draw.x);
    line_ += ",\"y\":";
    append_json_integer(line_, draw.y);
    line_ += ",\"blend\":";
    append_colour(line_, draw.blend);
    line_ += ",\"alpha\":";
    append_json_real(line_, draw.alpha);
    line_ += ",\"xscale\":";
    append_json_real(line_, draw.xscale);
    line_ += ",\"yscale\":";
    append_json_real(line_, draw.yscale);
    line_.push_back('}');
  }
  line_.push_back(']');
}

void TraceWriter::append_texts(const RecordingCanvas& canvas) {
  line_ += ",\"texts\":[";
  for (std::size_t i = 0; i < canvas.text_count(); ++i) {
    const RecordedText& text = canvas.texts()[i];
    if (i > 0) line_.push_back(',');
    line_ += "{\"text\":";
    append_json_string(line_, text.text);
    line_ += ",\"x\":";
    append_json_real(line_, text.x);
    line_ += ",\"y\":";
    append_json_real(line_, text.y);
    line_ += ",\"font\":";
    append_json_string(line_, font_name(text.font));
    line_ += ",\"colour\":";
    if (text.colour) {
      append_colour(line_, *text.colour);
    } else {
      line_ += "null";
    }
    line_.push_back('}');
  }
  line_.push_back(']');
}

}  // namespace nearsight::sim
