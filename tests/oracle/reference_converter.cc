#include "oracle/reference_converter.h"

#include <cstdint>

// The columns (6, 48), the shifts of the first TAB (2, 8, 1) and the first
// characters of an unlabelled line (C, c, !, an empty line) are written out
// here again on purpose, not taken from convert/fixed_layout.h: an oracle
// that shared them would agree with a wrong value there.

namespace tab2fixed::testing {
namespace {

constexpr int END = -1;

// The DOS text of the input, one character at a time, with one handed back.
class Text {
 public:
  explicit Text(std::string_view bytes) : bytes_(bytes.substr(0, bytes.find('\x1A'))) {}
  int get() {
    if (pending_ != END) {
      int c = pending_;
      pending_ = END;
      return c;
    }
    while (at_ < bytes_.size() && bytes_[at_] == '\r') ++at_;
    if (at_ == bytes_.size()) return END;
    return static_cast<unsigned char>(bytes_[at_++]);
  }
  void unget(int c) { pending_ = c; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  int pending_ = END;
};

bool digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string reference_convert(std::string_view bytes) {
  Text in(bytes);
  std::string out;
  auto put = [&out](int c) {
    if (c == '\n') out += '\r';
    out += static_cast<char>(c);
  };
  for (;;) {
    std::int64_t column = 1, tab_shift = 0;
    int ch = in.get();
    if (ch == END) return out;
    if (ch == '\f') {
      put(ch);
      ch = in.get();
    }
    if (ch == '#') {
      // A preprocessor line goes out as it stands, TABs and all.
      while (ch != '\n' && ch != END) {
        put(ch);
        ch = in.get();
      }
    } else if (ch != 'C' && ch != 'c' && ch != '!' && ch != '\n') {
      while (ch != '\t' && ch != '\n' && ch != END) {
        put(ch);
        ch = in.get();
        ++column;
      }
      if (ch == '\t') {
        while (column < 6) {
          put(' ');
          ++column;
        }
        tab_shift = 2;
        ch = in.get();
        int ahead = in.get();
        if (ch != '\n' && (ahead == '\t' || (ahead == ' ' && digit(ch)))) {
          put(ch == '\t' ? ' ' : ch);
          ch = in.get();
          tab_shift += ahead == '\t' ? 8 : 1;
        } else if (digit(ch)) {
          put(ch);
          ch = ahead;
        } else {
          put(' ');
          in.unget(ahead);
        }
        ++column;
      }
    }
    while (ch != '\n' && ch != END) {
      int ahead = in.get();
      if (ch == ' ' && ahead == '!' && column <= 48) {
        ch = '\t';
        tab_shift = 0;
      }
      if (ch == '\t' && ahead == '!' && column >= 48) ch = ' ';
      in.unget(ahead);
      if (ch == '\t') {
        std::int64_t tab_stop = (column + tab_shift + 7) / 8 * 8 + 1;
        tab_shift = 0;
        while (column < tab_stop) {
          put(' ');
          ++column;
        }
      } else {
        put(ch);
        ++column;
      }
      ch = in.get();
    }
    if (ch == END) return out;
    put('\n');
  }
}

}  // namespace tab2fixed::testing
