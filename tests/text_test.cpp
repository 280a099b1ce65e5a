// How the tools read their numbers and the words of their script lines: the whole word or
// nothing, within the range asked for, and the message for a word that is not the number wanted.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "text/lines.hpp"
#include "text/number.hpp"

namespace nearsight::testing {
namespace {

using text::parse_number;

// Each row pairs a word and a range with the value wanted, std::nullopt standing for a refusal, so
// one comparison checks both outcomes. Leading zeros are still decimal: "007" gives 7.
TEST(Numbers, WholeNumbersAreTheWholeWordInRange) {
  constexpr int kLowest = std::numeric_limits<int>::lowest();
  constexpr int kMost = std::numeric_limits<int>::max();
  const struct {
    const char* word;
    // Both ends belong to the range: with 0 to 4, "0" and "4" are read, while "5" and "-1" are
    // refused.
    int min, max;
    std::optional<int> value;
  } cases[] = {
      {"0", kLowest, kMost, 0},
      {"-12", kLowest, kMost, -12},
      {"007", kLowest, kMost, 7},
      {"2147483647", kLowest, kMost, kMost},
      {"-2147483648", kLowest, kMost, kLowest},
      {"2147483648", kLowest, kMost, std::nullopt},  // more than an int holds
      {"4", 0, 4, 4},
      {"0", 0, 4, 0},
      {"5", 0, 4, std::nullopt},
      {"-1", 0, 4, std::nullopt},
      {"", kLowest, kMost, std::nullopt},
      {"-", kLowest, kMost, std::nullopt},
      {"+1", kLowest, kMost, std::nullopt},
      {" 1", kLowest, kMost, std::nullopt},
      {"1 ", kLowest, kMost, std::nullopt},
      {"1.0", kLowest, kMost, std::nullopt},
      {"1e3", kLowest, kMost, std::nullopt},
      {"0x10", kLowest, kMost, std::nullopt},
      {"12px", kLowest, kMost, std::nullopt},
      {"1,000", kLowest, kMost, std::nullopt},
  };
  for (const auto& c : cases) {
    // Names the word in a failure message, since every row fails at the same EXPECT_EQ.
    SCOPED_TRACE(c.word);
    EXPECT_EQ(parse_number<int>(c.word, c.min, c.max), c.value);
  }
  // Called without bounds, the type's own limits hold: the largest 64-bit value is read, and a
  // word of twenty nines is refused, not clamped or wrapped.
  EXPECT_EQ(parse_number<std::int64_t>("9223372036854775807"),
            std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(parse_number<std::int64_t>("99999999999999999999"), std::nullopt);
  // A minus sign must not wrap round to a huge unsigned value, as strtoull would let it.
  EXPECT_EQ(parse_number<std::uint64_t>("-1"), std::nullopt);
}

TEST(Numbers, RealNumbersAreFinite) {
  const struct {
    const char* word;
    std::optional<double> value;
  } cases[] = {
      {"0.5", 0.5},           {"-16.25", -16.25},
      {"1e3", 1000.0},        {"3", 3.0},
      {"inf", std::nullopt},  {"-inf", std::nullopt},
      {"nan", std::nullopt},  {"1e999", std::nullopt},
      {"+1", std::nullopt},   {"0.5.5", std::nullopt},
      {"16ms", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    // Exact equality is fair here, because 0.5, -16.25, 1000 and 3 all have exact binary forms.
    EXPECT_EQ(parse_number<double>(c.word), c.value);
  }
  EXPECT_EQ(parse_number<double>("2.5", 0.5, 2.5), 2.5);
  EXPECT_EQ(parse_number<double>("2.51", 0.5, 2.5), std::nullopt);
}

TEST(Numbers, TheErrorSaysWhatWasWantedAndWhatWasGiven) {
  // Turns a refusal into its text. The text is copied out because the error ends with its handler,
  // and a read that succeeds gives "no error", which matches none of the messages expected below.
  const auto message = [](auto read) {
    try {
      read();
    } catch (const text::NumberError& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  using text::read_number;
  EXPECT_EQ(message([] { return read_number<int>("x"); }), "expected a whole number, not \"x\"");
  EXPECT_EQ(message([] { return read_number<int>("5", 0, 4); }),
            "expected a whole number from 0 to 4, not \"5\"");
  EXPECT_EQ(message([] { return read_number<std::int64_t>("-1", 0); }),
            "expected a whole number, 0 or more, not \"-1\"");
  // A lower bound equal to the type's lowest counts as none, so the message names only the 8.
  EXPECT_EQ(message([] { return read_number<int>("9", std::numeric_limits<int>::lowest(), 8); }),
            "expected a whole number, 8 or less, not \"9\"");
  EXPECT_EQ(message([] { return read_number<double>("fast", 0.5, 2.5); }),
            "expected a number from 0.5 to 2.5, not \"fast\"");
  EXPECT_EQ(message([] { return read_number<double>("nan"); }), "expected a number, not \"nan\"");
  EXPECT_EQ(read_number<int>("-7", -10, 10), -7);
}

TEST(Words, ALineIsItsWordsUpToTheComment) {
  const struct {
    const char* line;
    // The views own no text; here they point at string literals, which last for the whole program.
    std::vector<std::string_view> words;
  } cases[] = {
      {"1 0 0.5 -1 A  # a comment", {"1", "0", "0.5", "-1", "A"}},
      {"\t to\t1   2 \r", {"to", "1", "2"}},
      {"steer 1 2#straight after", {"steer", "1", "2"}},
      {"# only a comment", {}},
      {"   ", {}},
      {"", {}},
  };
  // Starts filled and is shared by all rows, so split_words must replace what the vector held: a
  // line without words has to leave it empty.
  std::vector<std::string_view> words{"left over"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    text::split_words(c.line, words);
    EXPECT_EQ(words, c.words);
  }
  EXPECT_EQ(text::quoted("x y"), "\"x y\"");
}

}  // namespace
}  // namespace nearsight::testing
