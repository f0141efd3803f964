#include "oracle/reference_converter.h"

#include <cstdint>
#include <vector>

#include "convert/fortran_reading.h"

// The columns (6, 48), the shifts of the first TAB (2, 8, 1) and the first
// characters of an unlabelled line (C, c, !, an empty line) are written out
// here again on purpose, not taken from convert/fixed_layout.h: an oracle
// that shared them would agree with a wrong value there. Where a character
// stands by Fortran's reading (in code, in a constant, in a comment) is
// asked of the product's FortranReading, which its own table of cases
// holds to the language: the rules below that follow from it (a "!"
// inside a constant is text, a mark's blank kept in an open constant) are
// written apart.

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
  // How many characters were taken, the one handed back aside.
  std::size_t taken() const { return at_ - (pending_ != END ? 1 : 0); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  int pending_ = END;
};

bool digit(int c) { return c >= '0' && c <= '9'; }
bool blank(char c) { return c == ' ' || c == '\t'; }

// A line converted, and where its statement text ends: at its first "!"
// in the label field, as the mark, or beginning a comment (npos when it
// has none), in the input line and in `out`.
struct ConvertedLine {
  std::string out;
  std::size_t text_end_in = std::string_view::npos;
  std::size_t text_end_out = std::string_view::npos;
};

// The line converted one character at a time, without its line end; when
// `fitted`, each TAB of the body before the line's first comment is taken
// for a SPACE. `reading` holds the statement as read before the line, and
// takes the line's statement field; nullptr for a comment line.
ConvertedLine convert_line(std::string_view line, bool fitted, FortranReading* reading) {
  Text in(line);
  ConvertedLine converted;
  std::string& out = converted.out;
  // Marks the character just taken as the end of the statement text.
  auto ends_text = [&] {
    if (converted.text_end_in != std::string_view::npos) return;
    converted.text_end_in = in.taken() - 1;
    converted.text_end_out = out.size();
  };
  // Whether a "!" read next begins a comment.
  auto comment_follows = [&] { return reading == nullptr || reading->bang_starts_comment(); };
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
    return converted;
  }
  if (ch != 'C' && ch != 'c' && ch != '!' && ch != END) {
    while (ch != '\t' && ch != END) {
      if (ch == '!') {
        before_bang = false;
        ends_text();
      }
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
      // A mark other than a blank or 0 continues the statement.
      const auto starts = [&](int mark) {
        reading->start_line(mark == ' ' || mark == '\t' || mark == '0' ? LineKind::initial
                                                                       : LineKind::continuation);
      };
      if (ch != END && (ahead == '\t' || (ahead == ' ' && digit(ch)))) {
        if (ch == '!') {
          before_bang = false;
          ends_text();
        }
        put(ch == '\t' ? ' ' : ch);
        starts(ch);
        tab_shift += ahead == '\t' ? 8 : 1;
        if (reading->in_character_constant()) {
          // The blank is text of the constant open from the line before:
          // one SPACE in column 7, and the first TAB's stop stays where it
          // was.
          put(' ');
          reading->next(ahead);
          ++column;
          --tab_shift;
        }
        ch = in.get();
      } else if (digit(ch)) {
        put(ch);
        starts(ch);
        ch = ahead;
      } else {
        put(' ');
        starts(' ');
        in.unget(ahead);
      }
      ++column;
    }
  }
  while (ch != END) {
    if (ch == '!' && before_bang && comment_follows()) {
      before_bang = false;
      ends_text();
    }
    if (reading != nullptr) reading->next(ch);
    int ahead = in.get();
    const bool bang_rules = ahead == '!' && comment_follows();
    if (fitted && before_bang && ch == '\t') ch = ' ';
    if (ch == ' ' && bang_rules && column <= 48) {
      ch = '\t';
      tab_shift = 0;
    }
    if (ch == '\t' && bang_rules && column >= 48) ch = ' ';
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
  return converted;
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

// The tab-form column of the last character of `line`, blanks too.
std::int64_t tab_form_length(std::string_view line) {
  if (line.starts_with('\f')) line.remove_prefix(1);
  std::int64_t column = 0;
  bool in_label = true;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (in_label && line[i] == '\t') {
      in_label = false;
      if (column < 6) {
        column = i + 1 < line.size() && digit(static_cast<unsigned char>(line[i + 1])) ? 5 : 6;
        continue;
      }
    }
    ++column;
  }
  return column;
}

// The same for a converted line: every character one column, a form feed
// first none.
std::int64_t written_end(std::string_view line) {
  if (line.starts_with('\f')) line.remove_prefix(1);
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
  FortranReading statements;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t lf = text.find('\n', start);
    const bool ended = lf != std::string::npos;
    if (!ended) lf = text.size();
    const std::string_view line = std::string_view(text).substr(start, lf - start);
    // Comment lines are read as comments through and through, and lines
    // that compilers skip (*, D, d first) each on their own.
    std::string_view first = line.starts_with('\f') ? line.substr(1) : line;
    const bool comment = first.empty() || first[0] == 'C' || first[0] == 'c' || first[0] == '!';
    const bool skipped = !first.empty() && (first[0] == '*' || first[0] == 'D' || first[0] == 'd');
    FortranReading own;
    FortranReading* reading = comment ? nullptr : skipped ? &own : &statements;
    FortranReading before = reading != nullptr ? *reading : FortranReading{};
    ConvertedLine converted = convert_line(line, false, reading);
    const std::string_view as_written = std::string_view(converted.out).substr(0, converted.text_end_out);
    // A line that ends inside a character constant keeps tab form's
    // columns, unless it runs past the line length in tab form.
    const bool ends_open = reading != nullptr && reading->in_character_constant() &&
                           tab_form_length(line) <= line_length;
    if (line_length != 0 && is_statement_line(line) && (written_end(as_written) > line_length || ends_open) &&
        tab_form_end(line.substr(0, converted.text_end_in)) <= line_length) {
      if (reading != nullptr) *reading = before;
      converted = convert_line(line, true, reading);
    }
    if (reading != nullptr) reading->end_line();
    out += converted.out;
    if (ended) out += "\r\n";
    start = lf + 1;
  }
  return out;
}

}  // namespace tab2fixed::testing
