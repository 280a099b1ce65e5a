/*
 * Builds a frame's trace line as JSON text in one reused buffer. frame_line writes the room, the
 * request and the sounds afresh, then has the instances, the sprite draws and the texts appended
 * in that order. An instance or a sprite draw is first reduced to a key of 64-bit words; when it
 * equals the key kept at the same place, the kept text is copied, otherwise key and text are
 * replaced. Whatever shows in a kept text must therefore be in its key, or a stale text would be
 * written.
 */
#include "sim/trace.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "sim/json_text.hpp"

namespace nearsight::sim {

namespace {

// `,"name":` before a value of the object being written (the first key writes its own `{"`). The
// keys are the contract's own, with nothing to escape.
void append_key(std::string& out, std::string_view name) {
  out.push_back(',');
  out.push_back('"');
  out.append(name);
  out.append("\":");
}

// A comma before every element of a list but the first.
void separate(std::string& out, bool& first) {
  if (!first) out.push_back(',');
  first = false;
}

// An entry's key words: numbers as they are, reals by their bits (so -0.0 and 0.0 differ, as their
// texts do), a text by its length and then its bytes eight to a word.
void push_integer(std::vector<std::uint64_t>& key, std::int64_t value) {
  key.push_back(static_cast<std::uint64_t>(value));
}
void push_real(std::vector<std::uint64_t>& key, double value) {
  key.push_back(std::bit_cast<std::uint64_t>(value));
}
// Takes one word for the length plus the bytes rounded up to whole words: 4 bytes take 1 + 1
// words, 9 bytes take 1 + 2.
void push_text(std::vector<std::uint64_t>& key, std::string_view text) {
  const std::size_t at = key.size();
  // resize fills the new words with zeros, so the unused bytes of the last word are the same for
  // equal texts and cannot make their keys differ.
  key.resize(at + 1 + (text.size() + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
  key[at] = text.size();
  // An empty text adds only its length word, so key[at + 1] would lie past the end.
  if (!text.empty()) std::memcpy(&key[at + 1], text.data(), text.size());
}

// A loop the compiler sees through: the keys are a few dozen words, too short for a call.
bool same_words(std::span<const std::uint64_t> a, std::span<const std::uint64_t> b) {
  if (a.size() != b.size()) return false;
  std::uint64_t differ = 0;
  // XOR gives 0 only for equal words, and OR keeps any bit that differed: 5 ^ 5 adds nothing, 5 ^
  // 4 leaves a 1 that no later word can clear.
  for (std::size_t i = 0; i < a.size(); ++i) differ |= a[i] ^ b[i];
  return differ == 0;
}

// Reads the words back in the order they were pushed.
class KeyReader {
 public:
  // Keeps pointers into the key, and text() returns a view into it, so the key must not change
  // while it is being read.
  explicit KeyReader(const std::vector<std::uint64_t>& key)
      : at_(key.data()), end_(key.data() + key.size()) {}
  [[nodiscard]] bool done() const { return at_ == end_; }
  // Does not test for the end: the caller has to read exactly the words that were pushed, in the
  // same order.
  std::uint64_t word() { return *at_++; }
  std::int64_t integer() { return static_cast<std::int64_t>(word()); }
  double real() { return std::bit_cast<double>(word()); }
  std::string_view text() {
    const std::size_t size = word();
    // The bytes lie in the words in order, whatever the machine's byte order.
    const std::string_view text(reinterpret_cast<const char*>(at_), size);
    // Must round up just as push_text does, or the reads that follow would start in the wrong
    // word.
    at_ += (size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);
    return text;
  }

 private:
  const std::uint64_t* at_;
  const std::uint64_t* end_;
};

// Kept in the key ahead of a field's name to tell write_instance which kind of number follows. It
// also separates a whole 0 from a real 0.0, whose value words are equal but whose texts are not.
enum FieldType : std::uint64_t { kWhole, kWhole64, kReal };

// An instance's fields into its key: each field's type, name and value, in the walk's order.
class FieldKey final : public FieldVisitor {
 public:
  explicit FieldKey(std::vector<std::uint64_t>& key) : key_(key) {}
  // The visitor receives a mutable reference, but the value is only read: tracing must not alter
  // the game it records.
  void field(std::string_view name, int& value) override {
    head(kWhole, name);
    push_integer(key_, value);
  }
  void field(std::string_view name, std::int64_t& value) override {
    head(kWhole64, name);
    push_integer(key_, value);
  }
  void field(std::string_view name, double& value) override {
    head(kReal, name);
    push_real(key_, value);
  }

 private:
  void head(FieldType type, std::string_view name) {
    key_.push_back(type);
    push_text(key_, name);
  }
  std::vector<std::uint64_t>& key_;
};

// The order of the pushes is the format write_instance reads: id, object name, the four box
// numbers, then the fields. A change to one needs the same change to the other.
void instance_key(std::vector<std::uint64_t>& key, Instance& inst) {
  key.clear();
  push_integer(key, inst.id());
  push_text(key, inst.obj());
  const Box box = inst.box();
  for (const int value : {box.x, box.y, box.w, box.h}) push_integer(key, value);
  FieldKey fields(key);
  inst.visit_fields(fields);
}

// The instance's text from its key alone: `{"id", "obj", "x", "y", "w", "h", "fields": {...}}`,
// whole fields as integers, real ones as shortest reals.
void write_instance(std::string& out, const std::vector<std::uint64_t>& key) {
  KeyReader read(key);
  out += "{\"id\":";
  append_json_integer(out, read.integer());
  append_key(out, "obj");
  append_json_string(out, read.text());
  for (const std::string_view name : {"x", "y", "w", "h"}) {
    append_key(out, name);
    append_json_integer(out, read.integer());
  }
  append_key(out, "fields");
  out.push_back('{');
  bool first = true;
  // The number of fields is not stored; they run to the end of the key, so nothing else may be
  // pushed after them.
  while (!read.done()) {
    const std::uint64_t type = read.word();
    separate(out, first);
    append_json_string(out, read.text());
    out.push_back(':');
    if (type == kReal) {
      append_json_real(out, read.real());
    } else {
      // Both whole types were pushed as a signed 64-bit word, so one branch reads either.
      append_json_integer(out, read.integer());
    }
  }
  out += "}}";
}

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
      // request.room is an index into the room sequence, while the trace gives the name. An index
      // outside the sequence has no name and is written as null, as if there were no request.
      if (request.room >= 0 && static_cast<std::size_t>(request.room) < rooms.size()) {
        append_json_string(out, rooms[static_cast<std::size_t>(request.room)].name);
      } else {
        out += "null";
      }
      return;
    }
  }
  // Reached only by a type outside the cases above; the key is already written, so a value must
  // follow to keep the line valid JSON.
  out += "null";
}

}  // namespace

const std::string& TraceWriter::frame_line(std::int64_t frame, const Game& game,
                                           const RecordingPlatform& platform) {
  const Room& room = game.room();
  // clear() keeps the capacity in practice, so later lines reuse the memory. It also ends the
  // validity of the text returned by the previous call.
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
  const auto& instances = room.instances();
  // Only grows: entries beyond the present count keep their texts and buffers for a later frame
  // with more instances.
  if (instances_.size() < instances.size()) instances_.resize(instances.size());
  for (std::size_t at = 0; at < instances.size(); ++at) {
    Instance& inst = *instances[at];
    // Removed this frame but not yet swept: no longer in the room.
    if (!inst.alive()) continue;
    separate(line_, first);
    // Found by place, not by id. If instances move to other places, the ids in their keys differ
    // from the kept ones and the texts are made again, so a shift costs time but not correctness.
    InstanceEntry& entry = instances_[at];
    instance_key(key_, inst);
    // A new entry has an empty key, while an instance's key holds at least its id, a length and
    // four box numbers; the sizes differ, so the first use builds the text.
    if (!same_words(key_, entry.key)) {
      entry.key.assign(key_.begin(), key_.end());
      entry.text.clear();
      write_instance(entry.text, entry.key);
    }
    line_ += entry.text;
  }
  line_.push_back(']');
}

void TraceWriter::append_draws(const RecordingCanvas& canvas) {
  append_key(line_, "draws");
  line_.push_back('[');
  const auto& calls = canvas.calls();
  std::size_t count = 0;  // sprite draws so far
  // seq counts calls of both kinds, so draws and texts can be put back in their common order:
  // sprite, text, sprite gives the draws 0 and 2 and the text 1.
  for (std::size_t seq = 0; seq < calls.size(); ++seq) {
    if (calls[seq].kind != DrawCall::Kind::sprite) continue;
    const SpriteDraw& draw = calls[seq].sprite;
    // A sprite the catalogue does not name (an instance without one) is written as null.
    const bool named = draw.sprite >= 0 && static_cast<std::size_t>(draw.sprite) < sprites_.size();
    // The words are only compared, never read back; the text below is made from the draw itself. A
    // value added to that text needs a word here and a larger kDrawWords. Since seq is included,
    // an extra call early in the frame causes the draws after it to be made again.
    const std::array<std::uint64_t, kDrawWords> key = {
        static_cast<std::uint64_t>(draw.id),
        static_cast<std::uint64_t>(named ? draw.sprite : -1),
        static_cast<std::uint64_t>(draw.x),
        static_cast<std::uint64_t>(draw.y),
        static_cast<std::uint64_t>(draw.blend.r),
        static_cast<std::uint64_t>(draw.blend.g),
        static_cast<std::uint64_t>(draw.blend.b),
        std::bit_cast<std::uint64_t>(draw.alpha),
        std::bit_cast<std::uint64_t>(draw.xscale),
        std::bit_cast<std::uint64_t>(draw.yscale),
        seq};
    // count rises by one per draw, so at most one entry is missing. It is added before the
    // reference is taken, since growing the vector may move its entries.
    if (count == draws_.size()) draws_.emplace_back();
    DrawEntry& entry = draws_[count];
    if (count > 0) line_.push_back(',');
    ++count;
    // Draw keys have a fixed length, so a new entry already holds one that a draw could happen to
    // match while its text is still empty; `made` forces the first build.
    if (!entry.made || !same_words(key, entry.key)) {
      entry.key = key;
      entry.made = true;
      std::string& out = entry.text;
      out.clear();
      out += "{\"id\":";
      append_json_integer(out, draw.id);
      append_key(out, "sprite");
      if (named) {
        append_json_string(out, sprites_.info(draw.sprite).name);
      } else {
        out += "null";
      }
      append_key(out, "x");
      append_json_integer(out, draw.x);
      append_key(out, "y");
      append_json_integer(out, draw.y);
      append_key(out, "blend");
      append_colour(out, draw.blend);
      const std::pair<std::string_view, double> reals[] = {
          {"alpha", draw.alpha}, {"xscale", draw.xscale}, {"yscale", draw.yscale}};
      for (const auto& [name, value] : reals) {
        append_key(out, name);
        append_json_real(out, value);
      }
      append_key(out, "seq");
      append_json_integer(out, static_cast<std::int64_t>(seq));
      out.push_back('}');
    }
    line_ += entry.text;
  }
  line_.push_back(']');
}

// Texts are not kept between frames: they are written straight into the line each time, so no key
// has to follow a change to their fields.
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
    // The colour is optional; a text recorded without one keeps the key, with null as its value.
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
