#pragma once
// Reading the files of a level or sprite directory. Only regular files are opened: a FIFO, a
// device or a socket where a map should be is refused at once instead of waiting for a writer
// or reading for ever, and a file that cannot be read says why in the system's own words.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace nearsight {

// The whole file, at most `limit` bytes; `what` names the data in the message about a file too
// large ("level data"). Throws LevelError.
std::string read_level_file(const std::filesystem::path& path, std::size_t limit,
                            std::string_view what);

// The first `count` bytes of the file (fewer if it is shorter). Throws LevelError.
std::string read_file_head(const std::filesystem::path& path, std::size_t count);

// The entries of `dir` whose names end in `extension`, sorted, so that every run sees them in
// the same order; `what` names the directory in a message ("level"). Throws LevelError.
std::vector<std::filesystem::path> list_directory(const std::filesystem::path& dir,
                                                  std::string_view extension,
                                                  std::string_view what);

// What refuses a file that is not a regular file, by its mode: "is a FIFO (named pipe), not a
// regular file".
std::string not_a_regular_file(mode_t mode);

// A size in bytes as a message gives it: "16 MiB", "512 KiB" or "300 bytes".
std::string byte_size_text(std::size_t bytes);

}  // namespace nearsight
