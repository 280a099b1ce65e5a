/*
 * Collects what a program declares, has CLI11 split the command line, and hands the values to the
 * program's callbacks in the order they were given. CLI11 is set up leniently, so that unknown
 * options, missing values and surplus words come through and are refused here in the program's own
 * words. Callbacks run while the line is being walked, so those before a fault have already been
 * called when it is thrown.
 */
#include "command_line/command_line_reader.hpp"

#include <CLI/CLI.hpp>
#include <map>
#include <vector>

#include "text/lines.hpp"

namespace nearsight {

namespace {

// What CLI11 gives a flag given without a value.
constexpr std::string_view kFlagGiven = "true";

}  // namespace

// An empty `wanted` is what marks a flag, so an option that takes a value has to be declared with
// some text there. Arguments leave it empty and are told apart by their list.
struct CommandLineReader::Declared {
  struct Option {
    std::string name;
    std::string wanted;  // empty: a flag
    std::function<void(const std::string&)> take;
  };
  std::vector<Option> options;
  std::vector<Option> arguments;  // their names, and what takes them
};

CommandLineReader::CommandLineReader() : declared_(std::make_unique<Declared>()) {}
CommandLineReader::~CommandLineReader() = default;

CommandLineReader& CommandLineReader::option(std::string name, std::string wanted,
                                             std::function<void(const std::string&)> take) {
  declared_->options.push_back({std::move(name), std::move(wanted), std::move(take)});
  return *this;
}

CommandLineReader& CommandLineReader::flag(std::string name, std::function<void()> take) {
  declared_->options.push_back(
      {std::move(name), "", [take = std::move(take)](const std::string&) { take(); }});
  return *this;
}

CommandLineReader& CommandLineReader::argument(std::string name,
                                               std::function<void(const std::string&)> take) {
  declared_->arguments.push_back({std::move(name), "", std::move(take)});
  return *this;
}

// Builds a new CLI::App at each call. The map below points into declared_->options, so no `take`
// may declare a further option.
CommandLineReader::Read CommandLineReader::read(std::span<const std::string_view> args) {
  CLI::App app;
  // Our own help, and the words CLI11 does not know are ours to name.
  app.set_help_flag();
  app.allow_extras();
  CLI::Option* const help = app.add_flag("-h,--help");
  std::map<const CLI::Option*, const Declared::Option*> declared;
  for (const Declared::Option& option : declared_->options) {
    CLI::Option* const added =
        option.wanted.empty()
            ? app.add_flag(option.name)
            // A value is optional to CLI11, so that a missing one comes to us to be named.
            : app.add_option(option.name)->expected(0, 1)->allow_extra_args(false);
    // Keeps the value of each repeat, so that `take` is called for all of them.
    added->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    declared.emplace(added, &option);
  }
  // Every word that is no option, however many (-1: no limit).
  CLI::Option* const words = app.add_option("arguments")->expected(-1);
  words->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);

  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // Looked up beforehand, because a parse that throws may stop before it reaches the help flag.
  // Past `--` the words are plain arguments, and `--help` there asks for nothing.
  const bool asked_for_help = [&] {
    for (const std::string_view arg : args) {
      if (arg == "--") return false;
      if (arg == "--help" || arg == "-h") return true;
    }
    return false;
  }();
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    if (asked_for_help) return Read::help;
    throw UsageError(error.what(), UsageError::Usage::shown);
  }

  try {
    for (const std::string& extra : app.remaining()) {
      if (extra == "--") continue;
      throw UsageError("unknown option " + text::quoted(extra.substr(0, extra.find('='))),
                       UsageError::Usage::shown);
    }
    // How many values of each option have been handed out. An option stands in the parse order
    // once for each value: `--a 1 --b 2 --a 3` gives a, b, a, and the second a takes its result 1,
    // the 3.
    std::map<const CLI::Option*, std::size_t> taken;
    for (const CLI::Option* option : app.parse_order()) {
      const std::string& value = option->results().at(taken[option]++);
      if (option == help) return Read::help;
      if (option == words) {
        // The count has already moved on, so the first word, with a count of 1, goes to argument
        // 0.
        const std::size_t word = taken[option] - 1;
        if (word >= declared_->arguments.size()) {
          throw UsageError("unexpected argument " + text::quoted(value), UsageError::Usage::shown);
        }
        declared_->arguments[word].take(value);
        continue;
      }
      const Declared::Option& which = *declared.at(option);
      if (which.wanted.empty()) {
        if (value != kFlagGiven) {
          throw UsageError(which.name + " takes no value", UsageError::Usage::shown);
        }
      } else if (value.empty()) {
        throw UsageError(which.name + " needs " + which.wanted, UsageError::Usage::shown);
      }
      which.take(value);
    }
    // With DIR and FILE declared and one word given, the count is 1 and the message names FILE.
    if (words->count() < declared_->arguments.size()) {
      throw UsageError("missing " + declared_->arguments[words->count()].name,
                       UsageError::Usage::shown);
    }
  } catch (const UsageError&) {
    // Help wins over a fault found before it on the line, including a value that a `take` refused.
    if (help->count() > 0) return Read::help;
    throw;
  }
  return help->count() > 0 ? Read::help : Read::go_on;
}

std::optional<int> read_command_line(CommandLineReader& reader,
                                     std::span<const std::string_view> args,
                                     std::string_view program, std::string_view usage,
                                     std::ostream& out, std::ostream& err) {
  // Only a UsageError becomes an exit code; anything else a `take` throws goes on to the caller.
  try {
    if (reader.read(args) == CommandLineReader::Read::go_on) return std::nullopt;
    out << usage;
    return 0;
  } catch (const UsageError& error) {
    err << program << ": " << error.what() << '\n';
    if (error.shows_usage()) err << '\n' << usage;
    return 2;
  }
}

}  // namespace nearsight
