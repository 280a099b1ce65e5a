#pragma once
// The command lines of the game and of every tool, read by one reader (CLI11's) and refused in one
// set of words: `--name VALUE` and `--name=VALUE` alike, `--help` and `-h` on each, and what is
// wrong said as "--levels needs a directory", "unknown option \"--bogus\"" or "unexpected
// argument \"lv1\"". Each program keeps its own usage text, written for a person.

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nearsight {

// A command line that is not what the program takes; the message says what, for stderr. A value
// refused says what was wanted, and that is enough; a command line of the wrong shape (an
// unknown option, a missing value or argument, one word too many) is said with the usage, to
// show what the program takes.
class UsageError : public std::runtime_error {
 public:
  enum class Usage : bool { not_shown, shown };
  explicit UsageError(const std::string& what, Usage usage = Usage::not_shown)
      : std::runtime_error(what), usage_(usage) {}
  [[nodiscard]] bool shows_usage() const { return usage_ == Usage::shown; }

 private:
  Usage usage_;
};

class CommandLineReader {
 public:
  CommandLineReader();
  ~CommandLineReader();
  CommandLineReader(const CommandLineReader&) = delete;
  CommandLineReader& operator=(const CommandLineReader&) = delete;

  // `NAME VALUE` or `NAME=VALUE` (NAME with its dashes: "--levels"). `take` is called with each
  // value given, in command-line order with the others, and may refuse one by throwing
  // UsageError. A value missing or empty is refused as "NAME needs WANTED" ("a directory").
  CommandLineReader& option(std::string name, std::string wanted,
                            std::function<void(const std::string& value)> take);
  // `NAME`, taking no value; `take` is called each time it is given.
  CommandLineReader& flag(std::string name, std::function<void()> take);
  // A word that is not an option, which must be given: the first such word goes to the first
  // argument declared, and so on. A missing one is refused as "missing NAME" ("missing DIR"),
  // and a word past the last as an unexpected argument.
  CommandLineReader& argument(std::string name, std::function<void(const std::string& word)> take);

  enum class Read { go_on, help };
  // Reads `args` (the program's name left out), giving each option and argument before --help or
  // -h to what takes it. --help or -h anywhere answers `help`, whatever else is wrong; otherwise
  // the first fault is thrown as UsageError.
  Read read(std::span<const std::string_view> args);

 private:
  struct Declared;
  std::unique_ptr<Declared> declared_;
};

// What a program does with its command line: reads `args` with `reader`. Asked for help, it
// writes `usage` on `out` and gives 0; on a fault, "PROGRAM: what" on `err` (and a blank line and
// `usage` when the fault shows it), and gives 2; otherwise nothing, and the program goes on.
std::optional<int> read_command_line(CommandLineReader& reader,
                                     std::span<const std::string_view> args,
                                     std::string_view program, std::string_view usage,
                                     std::ostream& out, std::ostream& err);

}  // namespace nearsight
