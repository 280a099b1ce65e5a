#pragma once
// The few pieces of JSON text the trace is made of, appended to a reused buffer: a trace of many
// frames is written without building a document per frame.

#include <cstdint>
#include <string>
#include <string_view>

namespace nearsight::sim {

// A JSON string: quotes, backslashes and control characters escaped; bytes that are not UTF-8
// become U+FFFD, so that the line stays valid JSON whatever a file name holds.
void append_json_string(std::string& out, std::string_view text);

void append_json_integer(std::string& out, std::int64_t value);

// The shortest text that reads back as the same double, with a fraction even when whole ("2.0");
// a value that is not finite has no JSON number and is written as null.
void append_json_real(std::string& out, double value);

}  // namespace nearsight::sim
