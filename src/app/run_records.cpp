/*
 * Keeps finished runs and practice counts in a text file, and prints comparisons and best times
 * from them. parse_records turns the text into runs and practice or a single reason for damage,
 * and format_records writes the same form back. RunRecords holds one copy in memory, which the
 * printed comparisons use, and hands the disk work to its writer as tasks. Those tasks queue what
 * is not yet saved, and write_waiting adds the queue to a fresh reading of the file while the
 * directory is locked. load replaces what is in memory, so it has to come before the first run or
 * practice is added.
 */
#include "app/run_records.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <sstream>
#include <system_error>

#include "app/kept_text.hpp"
#include "app/records_summary.hpp"
#include "level/shown_text.hpp"
#include "text/headed_lines.hpp"
#include "text/lines.hpp"

namespace nearsight {

namespace {

// format_records writes this header and no other, so a file of the first kind becomes one of this
// kind the next time it is written.
constexpr std::string_view kHeader = "nearsight-records 2";
// The first kind, without an end line: still read.
constexpr std::string_view kFirstHeader = "nearsight-records 1";
constexpr std::string_view kFileName = "records.txt";
constexpr std::string_view kPadsDir = "runs";

// The comment lines the game writes itself: this game's, then those of the games before.
constexpr std::size_t kOwnCommentsWritten = 6;
// format_records writes only the first kOwnCommentsWritten entries; the rest are there to be
// recognised. When the written wording changes, the old lines belong below that count and the
// count must follow.
constexpr std::string_view kOwnComments[] = {
    "# Nearsight's finished runs. Each level's split is the run timer as it stood when the",
    "# level's flag was touched, and the milliseconds behind it; pads names the file of the",
    "# run's pads. Then each level practised alone: its best time, the attempts begun and",
    "# those that reached the flag. The last line counts the runs, so that a file cut short is",
    "# known. Comments of your own are kept, each above the run after",
    "# it.",
    "# level's flag was touched, and the milliseconds behind it. The last line counts the runs,",
    "# so that a file cut short is known. Comments of your own are kept, each above the run after",
    "# level's flag was touched, and the milliseconds behind it.",
};

// from_chars stops at the first character that does not fit and reports overflow as an error. The
// check of `stop` therefore refuses "12x", and the sign check refuses "-5", which from_chars
// itself would take.
std::optional<std::int64_t> whole_number(std::string_view word) {
  std::int64_t value = 0;
  const auto [stop, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc{} || stop != word.data() + word.size() || value < 0) return std::nullopt;
  return value;
}

// The run timer's text: two or more digits, ":", two digits from 00 to 59.
bool is_timer_text(std::string_view text) {
  const std::size_t colon = text.find(':');
  // The size test fixes two characters after the first colon: "100:05" has its colon at 3 and size
  // 6, so it passes, while "1:05" fails for having one digit of minutes. A second colon fails the
  // digit test.
  if (colon == std::string_view::npos || colon < 2 || text.size() != colon + 3) return false;
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return digits(text.substr(0, colon)) && digits(text.substr(colon + 1)) && text[colon + 1] <= '5';
}

// The run timer's text for `ms` milliseconds, as it showed them.
std::string timer_text_of(std::int64_t ms) {
  // Fractions of a second are dropped, not rounded: 61999 ms gives 1 minute and 61 % 60 = 1
  // second, "01:01". Minutes are not wrapped into hours, so 6000000 ms gives "100:00".
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(ms / 60000),
                static_cast<long long>(ms / 1000 % 60));
  return text;
}

// A practice time: the run timer's text with the hundredths after it, "MM:SS.hh".
std::string practice_text(std::int64_t ms) {
  // Hundredths are cut, not rounded: 83456 ms gives 1 minute, 83 % 60 = 23 seconds and 8345 % 100
  // = 45 hundredths, "01:23.45". parse_records compares against this exact text, so a change of
  // format here makes stored practice lines count as damage.
  char text[40];
  std::snprintf(text, sizeof text, "%02lld:%02lld.%02lld", static_cast<long long>(ms / 60000),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms / 10 % 100));
  return text;
}

// A pads file's name as a run's line gives it: in the data directory's `runs/`, plain letters,
// digits, '-', '_' and '.', and not a way out of it.
bool is_pads_name(std::string_view name) {
  const std::string prefix = std::string(kPadsDir) + "/";
  // A bare "runs/" is refused here, which also makes sure that `file` below has a first character
  // to look at.
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
  const std::string_view file = name.substr(prefix.size());
  // No further '/' is allowed and the name cannot begin with a dot, so "runs/../x" and hidden
  // files are both refused.
  return file.front() != '.' && std::all_of(file.begin(), file.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.';
         });
}

bool is_room_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

bool is_stamp(std::string_view stamp) {
  // YYYY-MM-DDTHH:MM:SSZ
  if (stamp.size() != 20) return false;
  // Only the shape is checked: a '0' in the pattern stands for a digit, and every other character
  // must match itself. The size test above keeps the index inside the pattern.
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    const char c = stamp[i];
    const char want = std::string_view("0000-00-00T00:00:00Z")[i];
    if (want == '0' ? (c < '0' || c > '9') : c != want) return false;
  }
  return true;
}

// A line is read without the blanks it ends with, so a directory that ends with blanks has them
// written as escapes: each blank and the letter after the backslash.
struct BlankEscape {
  char blank;
  char letter;
};
// escaped() uses the entry it finds without testing for the end of the table, so the table has to
// hold every character that text::is_blank accepts, apart from the newline, which is handled
// before the lookup.
constexpr BlankEscape kBlankEscapes[] = {
    {' ', 's'}, {'\t', 't'}, {'\r', 'r'}, {'\v', 'v'}, {'\f', 'f'}};

std::string escaped(std::string_view text) {
  std::string out;
  // `kept` ends up just past the last character that is not a blank. Blanks before it are written
  // as they are and those from it on as escapes: "a b" with two blanks after it becomes "a b\s\s".
  // In a text of blanks alone it is 0, so each one is escaped.
  std::size_t kept = text.size();
  while (kept > 0 && text::is_blank(text[kept - 1])) --kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      // A bare newline would end the record's line in the middle of the directory, so it is
      // escaped wherever it stands.
      out += "\\n";
    } else if (i >= kept) {
      out += '\\';
      out += std::find_if(std::begin(kBlankEscapes), std::end(kBlankEscapes), [&](auto escape) {
               return escape.blank == c;
             })->letter;
    } else {
      out += c;
    }
  }
  return out;
}

// The reverse of escaped(). It gives nothing for a backslash at the very end or before a letter it
// does not know, and the caller treats that as a damaged line.
std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // Steps from the backslash to its letter, so that the loop's own step then passes both.
    if (++i == text.size()) return std::nullopt;
    if (text[i] == '\\') {
      out += '\\';
    } else if (text[i] == 'n') {
      out += '\n';
    } else if (const auto* escape = std::find_if(std::begin(kBlankEscapes), std::end(kBlankEscapes),
                                                 [&](auto each) { return each.letter == text[i]; });
               escape != std::end(kBlankEscapes)) {
      out += escape->blank;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::string seconds_text(std::int64_t ms) {
  // Whole seconds, not split into minutes: 61500 ms gives "61.500 s". Expects zero or more, since
  // a negative value would put a minus sign in both halves.
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%lld.%03lld s", static_cast<long long>(ms / 1000),
                static_cast<long long>(ms % 1000));
  return buffer;
}

std::string split_text(const Split& split) {
  return split.text + " (" + seconds_text(split.ms) + ")";
}

std::string difference_text(std::int64_t ms) {
  // The sign is taken off before seconds_text sees the number: -250 gives "-0.250 s". No
  // difference at all counts as positive and gives "+0.000 s".
  const char sign = ms < 0 ? '-' : '+';
  return sign + seconds_text(ms < 0 ? -ms : ms);
}

std::string padded(std::string text, std::size_t width) {
  // Text that is already wider is left whole and pushes the columns after it to the right.
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// The best total and the best split of each room over the runs on one set of levels, each with the
// date of the run it came from. The splits may come from different runs, so they need not add up
// to the total.
struct Bests {
  std::optional<Split> total;
  std::string total_finished;
  std::map<std::string, std::pair<Split, std::string>> splits;  // by room: split, finished
  std::vector<std::string> room_order;                          // as first played
  int runs = 0;
};

Bests bests_of(const std::vector<RunRecord>& runs, std::string_view levels) {
  Bests bests;
  for (const RunRecord& run : runs) {
    if (run.levels != levels) continue;
    ++bests.runs;
    // Strictly less, so on a tie the run that comes first in the list keeps the best and its date.
    // The same holds for the splits below.
    if (!bests.total || run.total.ms < bests.total->ms) {
      bests.total = run.total;
      bests.total_finished = run.finished;
    }
    for (const Split& split : run.splits) {
      const auto found = bests.splits.find(split.room);
      if (found == bests.splits.end()) {
        // This is the one place where a room enters either container, so room_order names each key
        // of `splits` once. bests_report looks rooms up with at() on the strength of that.
        bests.splits.emplace(split.room, std::make_pair(split, run.finished));
        bests.room_order.push_back(split.room);
      } else if (split.ms < found->second.first.ms) {
        found->second = {split, run.finished};
      }
    }
  }
  return bests;
}

// An advisory lock on a directory for as long as it lives; none when the system gives none (the
// file is still written whole, only a run kept by another game at the same instant may be lost).
class DirectoryLock {
 public:
  // The lock is on the directory because the records file itself is replaced when it is written,
  // and a lock on the old file would not hold off a game that opens the new one. O_CLOEXEC keeps a
  // program started meanwhile from holding the lock on.
  explicit DirectoryLock(const std::filesystem::path& dir)
      : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // Waits for as long as another holder has the lock.
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~DirectoryLock() {
    // Closing the descriptor also releases the lock, so there is no separate unlock.
    if (fd_ >= 0) ::close(fd_);
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  int fd_;
};

// The levels a line names from its word `at` on: `game`, or `pack DIR` with DIR the rest of the
// line after one blank, blanks of its own kept. Else what is wrong.
struct LevelsNamed {
  // `levels` has a meaning only when `fault` is empty.
  std::string levels;
  std::optional<std::string> fault;
};
LevelsNamed levels_named(const std::vector<std::string_view>& words, std::size_t at,
                         std::string_view line, std::string_view after) {
  if (words.size() > at && words[at] == "game" && words.size() == at + 1) {
    return {std::string(kGameLevels), std::nullopt};
  }
  if (words.size() > at && words[at] == "pack") {
    // The words are views into `line`, so the difference of the pointers is a position in it;
    // passing words from another string would break this. The 1 skips the single blank after
    // "pack", and a second blank belongs to the directory's name.
    const auto from =
        static_cast<std::size_t>(words[at].data() + words[at].size() + 1 - line.data());
    // With nothing after "pack", `from` is one past the line's size and substr would throw, so the
    // size is tested first.
    const auto dir = from <= line.size() ? unescaped(line.substr(from)) : std::nullopt;
    if (!dir || dir->empty()) return {"", "a level pack's directory that cannot be read"};
    return {*dir, std::nullopt};
  }
  return {"", "expected game or pack DIR after " + std::string(after)};
}

std::string levels_word(std::string_view levels) {
  // Writes what levels_named reads back. It is for the file only; messages use levels_name, whose
  // text cannot be parsed again.
  return levels == kGameLevels ? std::string("game") : "pack " + escaped(levels);
}

// Adds `more` to its level's practice in `list`, or as a level of its own.
void add_to(std::vector<PracticeRecord>& list, const PracticeRecord& more) {
  // A list has at most one entry for a pair of levels and room. parse_records refuses a file that
  // breaks this, so practice must be added through here and not by push_back.
  const auto known = std::find_if(list.begin(), list.end(), [&](const PracticeRecord& level) {
    return level.levels == more.levels && level.room == more.room;
  });
  if (known == list.end()) {
    list.push_back(more);
  } else {
    add_practice(*known, more);
  }
}

}  // namespace

std::string levels_name(std::string_view levels) {
  return levels == kGameLevels ? std::string("the game's own levels")
                               : "the level pack " + shown_text(levels);
}

void add_practice(PracticeRecord& into, const PracticeRecord& more) {
  into.attempts += more.attempts;
  into.finished += more.finished;
  // A `more` without a best time leaves the known one alone, and an equal time changes nothing.
  if (more.best_ms && (!into.best_ms || *more.best_ms < *into.best_ms)) into.best_ms = more.best_ms;
}

const PracticeRecord* find_practice(const std::vector<PracticeRecord>& practice,
                                    std::string_view levels, std::string_view room) {
  const auto found = std::find_if(practice.begin(), practice.end(), [&](const auto& level) {
    return level.levels == levels && level.room == room;
  });
  // The pointer is into the caller's list and is good only until that list changes.
  return found == practice.end() ? nullptr : &*found;
}

ParsedRecords parse_records(std::string_view text) {
  ParsedRecords parsed;
  // The run being read. It is set by a "run" line, filled by the pads and splits that follow, and
  // moved to parsed.runs by its "total" line; nearly every check of order below asks whether it is
  // set.
  std::optional<RunRecord> open;
  // In a file of the first kind, "end", "pads" and "practice" are not known words and fall through
  // to the unknown line at the bottom.
  const bool first_kind = headed_by(text, kFirstHeader);
  bool ended = false;
  using Fault = std::optional<std::string>;
  // The function is given one line at a time and returns what is wrong with it, or nothing when
  // the line is accepted. It reads words[0] without a test, so it relies on getting at least one
  // word.
  text::HeadedLines read = text::read_headed_lines(
      text, first_kind ? kFirstHeader : kHeader, "records",
      [&](const std::vector<std::string_view>& words, std::string_view line) -> Fault {
        if (ended) return "a line after the end line";
        if (words[0] == "end" && !first_kind) {
          if (open) return "the last run has no total";
          const auto count = words.size() == 2 ? whole_number(words[1]) : std::nullopt;
          if (!count) return "expected end RUNS";
          // Two runs followed by "end 3" are refused here. Only runs are counted, not practice
          // lines.
          if (*count != static_cast<std::int64_t>(parsed.runs.size())) {
            return "the end line counts " + std::to_string(*count) + " runs, but " +
                   std::to_string(parsed.runs.size()) +
                   " come before it: the file is cut short or pieced together";
          }
          ended = true;
          return std::nullopt;
        }
        if (words[0] == "run") {
          if (open) return "a run without its total before it";
          if (words.size() < 3 || !is_stamp(words[1])) {
            return "expected run YYYY-MM-DDTHH:MM:SSZ game|pack DIR";
          }
          // The order is fixed: runs, then practice, then the end line, as format_records writes
          // them.
          if (!parsed.practice.empty()) return "a run after the practice";
          RunRecord run;
          run.finished = std::string(words[1]);
          // The directory comes last on the line because it may hold blanks, so levels_named needs
          // the whole line as well as the words.
          LevelsNamed levels = levels_named(words, 2, line, "the run's date");
          if (levels.fault) return levels.fault;
          run.levels = std::move(levels.levels);
          open = std::move(run);
          return std::nullopt;
        }
        if (!first_kind && words[0] == "pads") {
          if (!open) return "pads outside a run";
          if (!open->pads.empty()) return "a run's pads named twice";
          // Pads stand between the run line and its first split, and at most once.
          if (!open->splits.empty()) return "a run's pads after its splits";
          if (words.size() != 2 || !is_pads_name(words[1])) {
            return "expected pads " + std::string(kPadsDir) + "/FILE";
          }
          open->pads = std::string(words[1]);
          return std::nullopt;
        }
        if (!first_kind && words[0] == "practice") {
          if (open) return "practice inside a run";
          if (words.size() < 7) {
            return "expected practice ROOM MM:SS.hh MS ATTEMPTS FINISHED game|pack DIR";
          }
          PracticeRecord practice;
          if (!is_room_name(words[1])) return "a room name that cannot be one";
          practice.room = std::string(words[1]);
          const auto attempts = whole_number(words[4]);
          const auto finished = whole_number(words[5]);
          if (!attempts || !finished) return "counts that are not whole numbers";
          if (*finished > *attempts) return "more attempts finished than begun";
          practice.attempts = *attempts;
          practice.finished = *finished;
          // Both places must be "-" to mean no best time. A single "-" goes to the other branch
          // and is refused there, either as a number or as a time that does not match.
          if (words[2] == "-" && words[3] == "-") {
            // Together with the test in the other branch, this holds the rule that a best time is
            // present exactly when at least one attempt was finished.
            if (*finished > 0) return "finished attempts without a best time";
          } else {
            const auto ms = whole_number(words[3]);
            if (!ms) return "milliseconds that are not a whole number";
            // The time is stored twice, and the milliseconds are the value used. "01:23.45 83456"
            // agrees; if either half is edited alone, the line is refused.
            if (words[2] != practice_text(*ms)) {
              return "the time " + std::string(words[2]) + " is not the " + practice_text(*ms) +
                     " that " + std::to_string(*ms) + " milliseconds make";
            }
            if (*finished == 0) return "a best time without a finished attempt";
            practice.best_ms = *ms;
          }
          LevelsNamed levels = levels_named(words, 6, line, "the practice counts");
          if (levels.fault) return levels.fault;
          practice.levels = std::move(levels.levels);
          if (find_practice(parsed.practice, practice.levels, practice.room) != nullptr) {
            return "a level's practice given twice";
          }
          parsed.practice.push_back(std::move(practice));
          return std::nullopt;
        }
        if (words[0] == "split" || words[0] == "total") {
          const bool total = words[0] == "total";
          if (!open) return std::string(words[0]) + " outside a run";
          // A total has no room name, but in both kinds of line the time and the milliseconds are
          // the last two words, so they are read at want - 2 and want - 1.
          const std::size_t want = total ? 3 : 4;
          if (words.size() != want) {
            return total ? "expected total MM:SS MS" : "expected split ROOM MM:SS MS";
          }
          Split split;
          if (!total) {
            if (!is_room_name(words[1])) return "a room name that cannot be one";
            split.room = std::string(words[1]);
          }
          if (!is_timer_text(words[want - 2])) return "a time that is not MM:SS";
          const auto ms = whole_number(words[want - 1]);
          if (!ms) return "milliseconds that are not a whole number";
          split.text = std::string(words[want - 2]);
          split.ms = *ms;
          // A number cut short (a file cut inside its last line) gives another time.
          if (split.text != timer_text_of(split.ms)) {
            // For instance "01:23 83456" cut to "01:23 8345" is caught, because 8345 ms make
            // "00:08".
            return "the time " + split.text + " is not the " + timer_text_of(split.ms) + " that " +
                   std::to_string(split.ms) + " milliseconds make";
          }
          if (total) {
            open->total = std::move(split);
            parsed.runs.push_back(std::move(*open));
            // Moving the run out leaves the optional still set, and without the reset the next
            // "run" line would be refused for an unfinished run before it.
            open.reset();
          } else {
            open->splits.push_back(std::move(split));
          }
          return std::nullopt;
        }
        return "unknown line " + quoted_name(words[0]);
      });
  // Reached when the text stops inside a run. In the newer kind an end line there has already been
  // refused, so this is the case where no end line came at all.
  if (!read.damage && open) {
    read.damage = "line " + std::to_string(read.lines) + ": the last run has no total";
  }
  if (!read.damage && !first_kind && !ended) {
    read.damage = "line " + std::to_string(read.lines) +
                  ": no end line after the last run: the file is cut short";
  }
  if (read.damage) {
    // All or nothing: after damage the caller gets the reason and no runs, even if many were read
    // before the bad line.
    parsed.runs.clear();
    parsed.practice.clear();
    parsed.damage = *read.damage;
    return parsed;
  }
  // The player's comments are gathered in a second pass over the same text and matched by
  // position, the first run with the first entry. This waits until the text is known to be whole,
  // since the positions would mean little otherwise.
  PlayerNotes notes = player_notes(text, "run", "total", kOwnComments);
  for (std::size_t run = 0; run < parsed.runs.size() && run < notes.in.size(); ++run) {
    parsed.runs[run].notes = std::move(notes.in[run]);
  }
  parsed.notes_after = std::move(notes.after);
  return parsed;
}

std::string format_records(const std::vector<RunRecord>& runs,
                           const std::vector<std::string>& notes_after,
                           const std::vector<PracticeRecord>& practice) {
  // The order of everything below is the order parse_records demands, so the two functions have to
  // change together.
  std::string out(kHeader);
  out += '\n';
  for (std::size_t line = 0; line < kOwnCommentsWritten; ++line) {
    out += kOwnComments[line];
    out += '\n';
  }
  for (const RunRecord& run : runs) {
    out += '\n';
    // Written directly above the run they belong to, which is where the next reading looks for
    // them.
    for (const std::string& note : run.notes) out += note + "\n";
    out += "run " + run.finished + " " + levels_word(run.levels) + "\n";
    if (!run.pads.empty()) out += "pads " + run.pads + "\n";
    for (const Split& split : run.splits) {
      out += "split " + split.room + " " + split.text + " " + std::to_string(split.ms) + "\n";
    }
    out += "total " + run.total.text + " " + std::to_string(run.total.ms) + "\n";
  }
  // The blank lines only set the groups apart for a reader.
  if (!practice.empty()) out += '\n';
  for (const PracticeRecord& level : practice) {
    out += "practice " + level.room + " ";
    out += level.best_ms ? practice_text(*level.best_ms) + " " + std::to_string(*level.best_ms)
                         : std::string("- -");
    out += " " + std::to_string(level.attempts) + " " + std::to_string(level.finished) + " " +
           levels_word(level.levels) + "\n";
  }
  out += '\n';
  // The notes after the last run go before the end line, because parse_records accepts no record
  // line after it.
  for (const std::string& note : notes_after) out += note + "\n";
  out += "end " + std::to_string(runs.size()) + "\n";
  return out;
}

std::string splits_against_best(const RunRecord& run, const std::vector<RunRecord>& earlier) {
  // `earlier` must not hold `run` itself, or a new best would be compared with itself and shown as
  // no gain.
  const Bests bests = bests_of(earlier, run.levels);
  // 5 is the length of "total", the shortest the first column can be.
  std::size_t width = 5;
  for (const Split& split : run.splits) width = std::max(width, split.room.size());
  std::ostringstream out;
  out << "Run complete in " << split_text(run.total) << " on " << levels_name(run.levels)
      << (bests.runs == 0 ? ", the first run kept there" : "") << "\n";
  const auto line = [&](const std::string& name, const Split& split, const Split* best) {
    out << "  " << padded(name, width) << "  " << padded(split_text(split), 20);
    if (best == nullptr) {
      out << "  first time\n";
    } else {
      // A split of 12000 ms against a best of 12500 ms shows "-0.500 s" and "new best"; an equal
      // time shows "+0.000 s" and no such words.
      out << "  best " << padded(split_text(*best), 20) << "  "
          << difference_text(split.ms - best->ms) << (split.ms < best->ms ? "  new best" : "")
          << "\n";
    }
  };
  for (const Split& split : run.splits) {
    const auto found = bests.splits.find(split.room);
    line(split.room, split, found == bests.splits.end() ? nullptr : &found->second.first);
  }
  line("total", run.total, bests.total ? &*bests.total : nullptr);
  return out.str();
}

std::string bests_report(const std::vector<RunRecord>& runs) {
  std::vector<std::string> levels;
  for (const RunRecord& run : runs) {
    // Keeps the levels in the order in which they were first played, each once.
    if (std::find(levels.begin(), levels.end(), run.levels) == levels.end()) {
      levels.push_back(run.levels);
    }
  }
  if (levels.empty()) return "No finished runs kept yet.\n";
  std::ostringstream out;
  for (const std::string& which : levels) {
    const Bests bests = bests_of(runs, which);
    std::size_t width = 5;
    for (const auto& room : bests.room_order) width = std::max(width, room.size());
    out << "Best on " << levels_name(which) << ", of " << bests.runs
        << (bests.runs == 1 ? " run" : " runs") << ":\n";
    // `total` holds a value here, since each name in `levels` was taken from a run and bests_of
    // therefore counts at least one.
    out << "  " << padded("total", width) << "  " << padded(split_text(*bests.total), 20) << "  "
        << bests.total_finished << "\n";
    for (const auto& room : bests.room_order) {
      const auto& [split, finished] = bests.splits.at(room);
      out << "  " << padded(room, width) << "  " << padded(split_text(split), 20) << "  "
          << finished << "\n";
    }
  }
  return out.str();
}

RunRecords::RunRecords(std::optional<std::filesystem::path> dir, std::string why_none,
                       std::ostream& log, DiskWriter& writer, FileCalls& calls)
    : dir_(std::move(dir)),
      why_none_(std::move(why_none)),
      log_(log),
      writer_(writer),
      calls_(calls) {}

RunRecords::~RunRecords() {
  // The tasks handed to the writer hold `this`, and close() waits for the writer before the
  // members go.
  if (!closed_) close();
}

std::optional<std::filesystem::path> RunRecords::file() const {
  if (!dir_) return std::nullopt;
  return *dir_ / kFileName;
}

// The line is joined into one string before it is streamed, and flushed at once so that it is not
// lost if the game stops.
void RunRecords::say(const std::string& line) { log_ << "nearsight: " + line + "\n" << std::flush; }

// Gives the records on disk, or nothing when the file must not be written over. A missing file
// counts as empty records, and so does a damaged one once it has been moved aside. Needs dir_ to
// be set.
std::optional<ParsedRecords> RunRecords::read_file() {
  const auto path = *file();
  FileRead read = read_player_file(path, kMaxRecordsBytes);
  std::string damage;
  switch (read.is) {
    case FileRead::Is::missing: return ParsedRecords{};
    case FileRead::Is::refused:
      why_waiting_ = read.why;
      say(read.why + "; finished runs are not kept until it can be read, and it is left as it is");
      return std::nullopt;
    case FileRead::Is::too_large: damage = "larger than a records file can be"; break;
    case FileRead::Is::read: {
      ParsedRecords parsed = parse_records(read.text);
      if (!parsed.damage) return parsed;
      damage = *parsed.damage;
      break;
    }
  }
  // The damaged file is moved before empty records are returned, because the caller's next write
  // would replace it. If the move fails, nothing is returned and the file stays.
  const SetAside aside = set_aside(path, utc_now_stamp(), calls_);
  if (!aside.moved_to) {
    why_waiting_ = shown_path(path) + ": damaged (" + damage + "), and " + aside.error;
    say(why_waiting_ + "; finished runs are not kept until it is moved");
    return std::nullopt;
  }
  say(shown_path(path) + ": damaged (" + damage + "); set aside as " + shown_path(*aside.moved_to) +
      ", and the next run kept begins a new one");
  return ParsedRecords{};
}

void RunRecords::load() {
  if (!dir_) return;
  if (const auto problem = directory_not_the_players(*dir_)) {
    // Said once, now; a run finished later is not said to be kept.
    say("finished runs are not kept: " + *problem);
    why_none_ = *problem;
    said_none_ = true;
    // With no directory, write_waiting gives up before it touches the disk, and file() has nothing
    // to name. Runs are still compared with each other in memory.
    dir_.reset();
    return;
  }
  // On failure the lists stay empty and the game goes on. The player's notes are not kept here,
  // because write_waiting reads the file again before each write.
  if (auto parsed = read_file()) {
    runs_ = std::move(parsed->runs);
    practice_ = std::move(parsed->practice);
  }
}

void RunRecords::keep(const RunRecord& run, std::ostream& out, std::string pads) {
  // Has to come before the push_back below, so that the run is compared only with those before it.
  out << splits_against_best(run, runs_) << std::flush;
  runs_.push_back(run);
  // Stored by position, which stays right while runs_ is only added to. The pads are copied here
  // because the task below takes the original.
  if (!pads.empty()) own_pads_.emplace_back(runs_.size() - 1, pads);
  // The task owns its own copy of the run and the pads, so the caller's may go before it is
  // carried out. It is mutable so that the pads can be moved on into the queue.
  writer_.hand_over([this, run, pads = std::move(pads)]() mutable {
    waiting_.push_back({run, std::move(pads)});
    write_waiting();
  });
}

void RunRecords::practice_begun(std::string_view levels, std::string_view room) {
  // One attempt begun and none finished, with no time.
  const PracticeRecord one{std::string(levels), std::string(room), std::nullopt, 1, 0};
  add_to(practice_, one);
  // Only queued, with no write: it reaches the disk with the next finished practice or run, or at
  // close. more_practice_ holds just what is not yet saved, while practice_ holds the whole count
  // for this game to show.
  writer_.hand_over([this, one] { add_to(more_practice_, one); });
}

void RunRecords::practice_finished(std::string_view levels, std::string_view room,
                                   std::int64_t ms) {
  // Attempts is 0 because practice_begun has already counted this one. It must have been called
  // for the same level first, or the file would hold more finished than begun, which parse_records
  // refuses.
  const PracticeRecord one{std::string(levels), std::string(room), ms, 0, 1};
  add_to(practice_, one);
  writer_.hand_over([this, one] {
    add_to(more_practice_, one);
    write_waiting();
  });
}

std::optional<std::string> RunRecords::pads_of(const RunRecord& run) const {
  // Runs finished in this game come first: their entries in runs_ do not get the pads file's name,
  // which is set only on the queued copy, and their pads may not be on the disk yet.
  for (const auto& [known, pads] : own_pads_) {
    if (known < runs_.size() && runs_[known] == run) return pads;
  }
  if (run.pads.empty() || !dir_) return std::nullopt;
  // A run's pads may be long, but no run's are longer than a records file may be.
  const FileRead read = read_player_file(*dir_ / run.pads, kMaxRecordsBytes);
  if (read.is != FileRead::Is::read) return std::nullopt;
  return read.text;
}

void RunRecords::write_waiting_pads() {
  const std::filesystem::path dir = *dir_ / kPadsDir;
  for (WaitingRun& waiting : waiting_) {
    // A run already named here had its pads written by an earlier try whose records file then
    // failed, and writing them again would leave a second file.
    if (waiting.pads.empty() || !waiting.run.pads.empty()) continue;
    // Pads that cannot be written never hold the run back: it is kept without them.
    auto problem = make_directories(dir, 0700, calls_);
    if (!problem) problem = directory_not_the_players(dir);
    if (problem) {
      say("the pads of the run finished " + waiting.run.finished + " are not kept: " + *problem);
      waiting.pads.clear();
      continue;
    }
    // Named by when the run finished; another game's run of the same second takes the next
    // number. The data directory is locked meanwhile.
    std::string stem;
    // The stamp loses its dashes and colons: YYYY-MM-DDTHH:MM:SSZ becomes YYYYMMDDTHHMMSSZ. The
    // result uses only characters that is_pads_name accepts.
    for (const char c : waiting.run.finished) {
      if (c != '-' && c != ':') stem += c;
    }
    std::string name = stem + ".txt";
    std::error_code error;
    // The second file of the same second ends in "-2.txt", the third in "-3.txt". With the error
    // argument, a failed look counts as not there, so the loop ends instead of throwing.
    for (int number = 2; std::filesystem::exists(dir / name, error); ++number) {
      name = stem + "-" + std::to_string(number) + ".txt";
    }
    if (const auto failed = write_file_durably(dir / name, waiting.pads, 0600, calls_)) {
      say(*failed + "; the run is kept without its pads, and cannot be watched again");
      waiting.pads.clear();
      continue;
    }
    // Set only after the file is written, so a records file never names pads whose writing failed.
    waiting.run.pads = std::string(kPadsDir) + "/" + name;
  }
}

bool RunRecords::wait() {
  bool all = false;
  // Starts no write of its own; it asks whether runs are still queued once the tasks handed over
  // earlier are done. `all` is caught by reference, so the wait below must come before the return.
  writer_.hand_over([&] { all = waiting_.empty(); });
  writer_.wait();
  return all;
}

bool RunRecords::close() {
  // Set first, so that the destructor does not close a second time.
  closed_ = true;
  bool all = false;
  writer_.hand_over([&] {
    // The last try. What is still queued after it is listed with dates and totals, so that the
    // player at least has them in the log.
    all = write_waiting();
    if (all) return;
    const std::size_t lost = waiting_.size();
    std::string line = (lost == 1 ? std::string("a finished run is")
                                  : std::to_string(lost) + " finished runs are") +
                       " not kept (" + why_waiting_ + "):";
    for (const WaitingRun& waiting : waiting_) {
      line += "\n  the run finished " + waiting.run.finished + " on " +
              levels_name(waiting.run.levels) + ", total " + split_text(waiting.run.total);
    }
    say(line);
  });
  writer_.wait();
  return all;
}

// Saves all that is queued and returns whether nothing is left. On each failure the queues stay as
// they are, so a later call tries the same runs again along with newer ones. It runs inside the
// writer's tasks, which are also the only places that add to the queues.
bool RunRecords::write_waiting() {
  if (waiting_.empty() && more_practice_.empty()) return true;
  if (!dir_) {
    why_waiting_ = why_none_;
    if (!said_none_) say("finished runs are not kept: " + why_none_);
    // The reason is said once per game, not at each finished run.
    said_none_ = true;
    return false;
  }
  // Made if it is not there yet, and looked at again: the game's own, or nothing is kept there.
  auto problem = make_directories(*dir_, 0700, calls_);
  if (!problem) problem = directory_not_the_players(*dir_);
  if (problem) {
    why_waiting_ = *problem;
    say("finished runs are not kept: " + *problem);
    return false;
  }
  // Two games finishing runs at once must not each read the file before the other writes it:
  // the directory is locked from the read to the rename.
  const DirectoryLock lock(*dir_);
  // Read afresh instead of using runs_, because another game may have added runs since load().
  auto on_disk = read_file();
  if (!on_disk) return false;
  // The pads go to the disk before the run that names them.
  write_waiting_pads();
  // Only queued runs are added; those in runs_ that were saved before are already in what was
  // read.
  for (const WaitingRun& waiting : waiting_) on_disk->runs.push_back(waiting.run);
  for (const PracticeRecord& more : more_practice_) add_to(on_disk->practice, more);
  if (const auto error = write_file_durably(
          *file(), format_records(on_disk->runs, on_disk->notes_after, on_disk->practice), 0600,
          calls_)) {
    why_waiting_ = *error;
    say(*error + "; the run is kept in memory and written with the next, or when the game ends");
    return false;
  }
  // Cleared only after the write succeeded. Left in place, they would be added to the file a
  // second time by the next call.
  waiting_.clear();
  more_practice_.clear();
  why_waiting_.clear();
  return true;
}

// Prints the records without changing anything on disk: a damaged file is reported and left where
// it is, unlike in read_file. Returns 0 when a report was printed and 1 when the log has the
// reason instead.
int print_records(const std::optional<std::filesystem::path>& dir, std::string_view why_none,
                  std::ostream& out, std::ostream& log, RecordsShown shown) {
  if (!dir) {
    log << "nearsight: no records: " << why_none << "\n";
    return 1;
  }
  if (const auto problem = directory_not_the_players(*dir)) {
    log << "nearsight: no records: " << *problem << "\n";
    return 1;
  }
  const auto path = *dir / kFileName;
  const FileRead read = read_player_file(path, kMaxRecordsBytes);
  switch (read.is) {
    // No file yet is not a failure: the report for no runs is printed.
    case FileRead::Is::missing:
      out << (shown == RecordsShown::all ? records_report({}, {}) : bests_report({}));
      return 0;
    case FileRead::Is::refused:
    case FileRead::Is::too_large: log << "nearsight: " << read.why << "\n"; return 1;
    case FileRead::Is::read: break;
  }
  const ParsedRecords parsed = parse_records(read.text);
  if (parsed.damage) {
    log << "nearsight: " << shown_path(path) << ": damaged (" << *parsed.damage
        << "); the game sets it aside when it next keeps a run\n";
    return 1;
  }
  out << (shown == RecordsShown::all ? records_report(parsed.runs, parsed.practice)
                                     : bests_report(parsed.runs));
  return 0;
}

namespace {

std::string utc_text(const char* format) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  // gmtime_r fills the caller's own struct, so calls from different threads do not share a result.
  std::tm parts{};
  gmtime_r(&now, &parts);
  // Both formats in use give at most 20 characters, which leaves room for the closing null. A
  // longer format needs a larger buffer, since strftime leaves the contents unspecified when the
  // text does not fit.
  char buffer[32];
  std::strftime(buffer, sizeof buffer, format, &parts);
  return buffer;
}

}  // namespace

// Has the shape that is_stamp demands of a run's date, so the two must agree.
std::string utc_now_text() { return utc_text("%Y-%m-%dT%H:%M:%SZ"); }
// The same moment without dashes and colons, used in read_file to mark a file that is set aside.
std::string utc_now_stamp() { return utc_text("%Y%m%dT%H%M%SZ"); }

}  // namespace nearsight
