#include "text/shown.hpp"

#include <cstdint>
#include <cstdio>

#include "text/lines.hpp"

namespace nearsight::text {

namespace {

// The code point of the UTF-8 sequence at the start of `text` and its length in bytes, or a
// length of 0 when the bytes there are no well-formed sequence (a stray continuation byte, one
// cut short, an overlong form, a surrogate, or beyond U+10FFFF).
struct Decoded {
  std::uint32_t code = 0;
  std::size_t length = 0;
};

Decoded decode(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  std::uint32_t code = 0;
  std::uint32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1Fu;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0Fu;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07u;
    least = 0x10000;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

// Characters a terminal acts on, or that make a line read otherwise than it is stored: C0
// controls, DEL, C1 controls (ESC's eight-bit twin among them), and the directional marks,
// embeddings, overrides and isolates, with the line and paragraph separators.
bool is_hidden(std::uint32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x200E || code == 0x200F ||
         (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::string escaped(std::string_view text, bool quoting, std::size_t longest) {
  std::string out;
  std::size_t characters = 0;
  while (!text.empty()) {
    if (characters == longest) {
      out += "...";
      break;
    }
    ++characters;
    const Decoded decoded = decode(text);
    char escape[16];
    if (decoded.length == 0) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[0]));
      out += escape;
      text.remove_prefix(1);
      continue;
    }
    if (is_hidden(decoded.code)) {
      if (decoded.code < 0x80) {
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(decoded.code));
      } else {
        std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(decoded.code));
      }
      out += escape;
    } else if (quoting && (decoded.code == '"' || decoded.code == '\\')) {
      out += '\\';
      out += static_cast<char>(decoded.code);
    } else {
      out.append(text.substr(0, decoded.length));
    }
    text.remove_prefix(decoded.length);
  }
  return out;
}

std::string quoted(std::string_view word) {
  return '"' + escaped(word, true, std::string_view::npos) + '"';
}

}  // namespace nearsight::text
