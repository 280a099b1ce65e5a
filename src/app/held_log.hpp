#pragma once
// Messages held back for a while, then said in their order: a start that reads some of its levels
// after the first frame holds what the rest of the start says meanwhile (about its records, its
// settings, its sound), so that the warnings about the levels come first, as when every level
// was read before anything else began. Once released, everything goes straight through.

#include <ostream>
#include <streambuf>
#include <string>

namespace nearsight {

class HeldLog final : public std::streambuf {
 public:
  explicit HeldLog(std::ostream& log) : log_(log) {}

  // Says what was held, and from now on passes everything through.
  void release() {
    if (released_) return;
    released_ = true;
    log_ << held_;
    log_.flush();
    held_.clear();
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    xsputn(&byte, 1);
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (released_) {
      log_.write(text, count);
    } else {
      held_.append(text, static_cast<std::size_t>(count));
    }
    return count;
  }
  int sync() override {
    if (released_) log_.flush();
    return 0;
  }

 private:
  std::ostream& log_;
  std::string held_;
  bool released_ = false;
};

}  // namespace nearsight
