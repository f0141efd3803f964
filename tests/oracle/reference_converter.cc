#include "oracle/reference_converter.h"

#include <cstdint>
#include <vector>

// The columns (6, 48), the shifts of the first TAB (2, 8, 1) and the first
// characters of an unlabelled line (C, c, !, an empty line) are written out
// here again on purpose, not taken from convert/fixed_layout.h: an oracle
// that shared them would agree with a wrong value there.

namespace tab2fixed::testing {
namespace {

constexpr int END = -1;

// One line of the DOS text, without its LF, one character at a time, with
// one handed back.
class Text {
 public:
  explicit Text(std::string_view line) : bytes_(line) {}
  int get() {
    if (pending_ != END) {
      int c = pending_;
      pending_ = END;
      return c;
    }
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
bool blank(char c) { return c == ' ' || c == '\t'; }

// The line converted one character at a time, without its line end; when
// `fitted`, each TAB of the body before the line's first "!" is taken for
// a SPACE; when `keep_mark_blank` too, the blank after a continuation mark
// is written, as a SPACE in column 7.
std::string convert_line(std::string_view line, bool fitted, bool keep_mark_blank = false) {
  Text in(line);
  std::string out;
  auto put = [&out](int c) { out += static_cast<char>(c); };
  std::int64_t column = 1, tab_shift = 0;
  bool before_bang = true;
  int ch = in.get();
  if (ch == '\f') {
    put(ch);
    ch = in.get();
  }
  if (ch == '#') {
    // A preprocessor line goes out as it stands, TABs and all.
    while (ch != END) {
      put(ch);
      ch = in.get();
    }
    return out;
  }
  if (ch != 'C' && ch != 'c' && ch != '!' && ch != END) {
    while (ch != '\t' && ch != END) {
      if (ch == '!') before_bang = false;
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
      if (ch != END && (ahead == '\t' || (ahead == ' ' && digit(ch)))) {
        if (ch == '!') before_bang = false;
        put(ch == '\t' ? ' ' : ch);
        ch = in.get();
        tab_shift += ahead == '\t' ? 8 : 1;
        if (keep_mark_blank && before_bang) {
          // One column more for the blank, so the first TAB's stop stays.
          put(' ');
          ++column;
          --tab_shift;
        }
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
  while (ch != END) {
    if (ch == '!') before_bang = false;
    int ahead = in.get();
    if (fitted && before_bang && ch == '\t') ch = ' ';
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
  return out;
}

// True for a line that holds a label field ended by a TAB: a statement
// line in tab form.
bool is_statement_line(std::string_view line) {
  if (line.starts_with('\f')) line.remove_prefix(1);
  if (line.empty() || line[0] == 'C' || line[0] == 'c' || line[0] == '!' || line[0] == '#') return false;
  return line.find('\t') != std::string_view::npos;
}

// The column of the last character other than a blank before the first
// "!" of `line`, as tab form counts columns (the label's TAB in columns 1-6
// leads to column 7, or 6 when a digit follows; any other TAB takes one
// column); 0 when there is none.
std::int64_t tab_form_end(std::string_view line) {
  if (line.starts_with('\f')) line.remove_prefix(1);
  line = line.substr(0, line.find('!'));
  std::int64_t column = 0, end = 0;
  bool in_label = true;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (in_label && line[i] == '\t') {
      in_label = false;
      if (column < 6) {
        // The next character goes to column 7, or 6 for a digit.
        column = i + 1 < line.size() && digit(static_cast<unsigned char>(line[i + 1])) ? 5 : 6;
        continue;
      }
    }
    ++column;
    if (!blank(line[i])) end = column;
  }
  return end;
}

// The same for a converted line: every character one column, a form feed
// first none.
std::int64_t written_end(std::string_view line) {
  if (line.starts_with('\f')) line.remove_prefix(1);
  line = line.substr(0, line.find('!'));
  std::int64_t end = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (!blank(line[i])) end = static_cast<std::int64_t>(i) + 1;
  }
  return end;
}

}  // namespace

std::string_view text_bytes(std::string_view bytes) {
  const std::size_t sub = bytes.find('\x1A');
  if (sub != std::string_view::npos) return bytes.substr(0, sub);
  std::size_t padding = bytes.size();
  while (padding > 0 && bytes[padding - 1] == '\0') --padding;
  std::size_t before = padding;
  while (before > 0 && bytes[before - 1] == '\r') --before;
  return before > 0 && bytes[before - 1] == '\n' ? bytes.substr(0, padding) : bytes;
}

std::string reference_convert(std::string_view bytes, std::int64_t line_length) {
  bytes = text_bytes(bytes);
  std::string text;
  for (char c : bytes) {
    if (c != '\r') text += c;
  }
  std::string out;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t lf = text.find('\n', start);
    const bool ended = lf != std::string::npos;
    if (!ended) lf = text.size();
    const std::string_view line = std::string_view(text).substr(start, lf - start);
    std::string converted = convert_line(line, false);
    // A statement line past the line length either way keeps tab form's
    // columns: its TABs one column each, its mark's blank written.
    if (line_length != 0 && is_statement_line(line) &&
        (written_end(converted) > line_length || tab_form_end(line) > line_length)) {
      converted = convert_line(line, true, tab_form_end(line) > line_length);
    }
    out += converted;
    if (ended) out += "\r\n";
    start = lf + 1;
  }
  return out;
}

}  // namespace tab2fixed::testing
