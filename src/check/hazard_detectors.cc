#include "check/hazard_detectors.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

#include "textio/characters.h"

namespace tab2fixed {
namespace {

bool in_text(Region region) { return region == Region::character || region == Region::hollerith; }

const char* constant_kind(Region region) {
  return region == Region::hollerith ? "a Hollerith constant" : "a character constant";
}

const char* blank_name(int c) { return c == TAB ? "TAB" : "SPACE"; }

std::string columns(std::int64_t first, std::int64_t last) {
  if (first == last) return "column " + std::to_string(first);
  return "columns " + std::to_string(first) + "-" + std::to_string(last);
}

std::string spaces(std::int64_t width) { return width == 1 ? "one SPACE" : std::to_string(width) + " SPACEs"; }

std::string blanks(std::int64_t count) { return count == 1 ? "1 blank" : std::to_string(count) + " blanks"; }

// A character as a message shows it: printable ASCII between quotes, any
// other byte as an escape, so that a message is plain text.
std::string shown_character(int c) {
  if (c >= 0x21 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
  static constexpr char HEX[] = "0123456789ABCDEF";
  return std::string("'\\x") + HEX[(c >> 4) & 0xF] + HEX[c & 0xF] + "'";
}

// The byte-order mark that `text` starts with, by name, or nullptr.
const char* byte_order_mark(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) return "UTF-8";
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return "UTF-16";
  return nullptr;
}

// Each detector is handed only the moments its entry below names. Those
// that tell of one character at a time take no part in a run.
bool one_character(const HazardEvent& e) { return e.run_length == 1; }

std::optional<Draft> tab_in_text(const HazardEvent& e) {
  if (!in_text(e.region)) return {};
  if (e.treatment == Treatment::dropped && !e.after_mark && one_character(e)) {
    return Draft{std::string("a TAB inside ") + constant_kind(e.region) + " ends the label field and is dropped"};
  }
  if (e.treatment != Treatment::expanded) return {};
  // TABs that follow each other are one finding: the run, from its first.
  const std::int64_t last = e.column + e.width - 1;
  const std::int64_t width = last - e.run_output_column + 1;
  std::string message =
      e.run_length == 1
          ? std::string("a TAB inside ") + constant_kind(e.region) + " becomes "
          : "the " + std::to_string(e.run_length) + " TABs in " + columns(e.run_shown_column, e.shown_column) +
                " inside " + constant_kind(e.region) + " become ";
  message += spaces(width) + " in output " + columns(e.run_output_column, last);
  return Draft{std::move(message), e.run_output_column, last};
}

std::optional<Draft> blank_dropped_in_text(const HazardEvent& e) {
  if (!one_character(e) || !in_text(e.region) || e.treatment != Treatment::dropped || !e.after_mark) return {};
  return Draft{std::string("the ") + blank_name(e.c) + " after the continuation mark is dropped from " +
               constant_kind(e.region)};
}

std::optional<Draft> bang_blank_in_text(const HazardEvent& e) {
  if (!one_character(e) || !in_text(e.region) || e.treatment != Treatment::aligned) return {};
  if (e.c != TAB && e.width == 1) return {};
  const std::int64_t last = e.column + e.width - 1;
  return Draft{std::string("the ") + blank_name(e.c) + " before '!' inside " + constant_kind(e.region) + " becomes " +
                   spaces(e.width) + " in output " + columns(e.column, last) + ", as if it began a comment",
               e.column, last};
}

// Text that tab form kept within the line and the conversion pushes past
// its end is no longer read, and text that tab form put past the end and
// the conversion pulls within it is read now; the first such character of
// a line is told.
std::optional<Draft> past_line_length(const HazardEvent& e) {
  if (!one_character(e) || e.line_length == 0 || e.drawn_in_line) return {};
  const std::int64_t last = e.column + e.width - 1;
  if (e.treatment == Treatment::dropped || (last > e.line_length) == (e.source_column > e.line_length)) return {};
  if (e.region == Region::comment || (!in_text(e.region) && is_blank(e.c))) return {};
  if (last <= e.line_length) {
    return Draft{"statement text that tab form puts in column " + std::to_string(e.source_column) +
                     ", past the line length of " + std::to_string(e.line_length) + ", lands in output column " +
                     std::to_string(e.column) + ", within it, where fixed-form compilers read it",
                 e.column, e.column};
  }
  const std::int64_t shown = std::max(e.column, e.line_length + 1);
  return Draft{"statement text reaches output column " + std::to_string(shown) + ", past the line length of " +
                   std::to_string(e.line_length) + "; in tab form it stands in column " +
                   std::to_string(e.source_column) +
                   (e.bang_in_text ? ": the conversion fits a statement only up to its first '!', and one inside "
                                     "a constant came before; write it as CHAR(33), joined with //, so that the "
                                     "whole statement is fitted"
                                   : ""),
               shown, shown};
}

// A fixed-form reader pads a short line with blanks up to the line length,
// and a constant left open takes them in; when the conversion moves the
// line's end, the constant gets another number of blanks.
std::optional<Draft> padded_constant(const HazardEvent& e) {
  if (e.line_length == 0) return {};
  const std::int64_t padding_before = std::max<std::int64_t>(0, e.line_length - e.source_column);
  const std::int64_t padding_after = std::max<std::int64_t>(0, e.line_length - e.output_end);
  if (padding_before == padding_after) return {};
  return Draft{"the line ends inside a character constant, in output column " +
                   std::to_string(e.output_end) + " (column " + std::to_string(e.source_column) +
                   " in tab form): if the next line continues it, a fixed-form reader pads it with " +
                   blanks(padding_after) +
                   " up to column " + std::to_string(e.line_length) + ", not " + std::to_string(padding_before),
               e.output_end + 1, e.line_length};
}

// The converter writes a mark only on lines it takes for statements; a
// compiler may still skip the line by its first character.
std::optional<Draft> letter_mark(const HazardEvent& e) {
  // A blank in column 6 still makes an initial line, as tab form reads it.
  if (e.skipped_line || is_digit(e.c) || is_blank(e.c)) return {};
  return Draft{shown_character(e.c) +
                   " followed by a TAB lands in column 6 as a continuation mark; "
                   "compilers that read tab form read a new statement here",
               e.column, e.column};
}

std::optional<Draft> zero_mark(const HazardEvent& e) {
  if (e.skipped_line || e.c != '0') return {};
  return Draft{"'0' after the label's TAB lands in column 6, which makes an initial line; "
               "compilers that read tab form reject it",
               e.column, e.column};
}

// Text after the SUB that ends the text, which the conversion drops.
std::optional<Draft> text_after_end(const HazardEvent&) {
  return Draft{"text follows the Ctrl-Z that ends the text here: the conversion drops it, and it is not checked",
               0, 0, true};
}

// Text that is none: a byte-order mark first, or a NUL anywhere.
std::optional<Draft> not_tab_form(const HazardEvent& e) {
  if (e.moment == Moment::nul) {
    return Draft{"a NUL byte: this is no tab-form text, and the file is not checked further", 0, 0, true};
  }
  const char* mark = byte_order_mark(e.text);
  if (mark == nullptr) return {};
  return Draft{std::string("the file starts with a ") + mark +
                   " byte-order mark: this is no tab-form text, and it is not checked",
               0, 0, true};
}

constexpr unsigned CHARACTER = moment_bit(Moment::character);

constexpr HazardDetector DETECTORS[] = {
    {Hazard::tab_in_text, tab_in_text, CHARACTER},
    {Hazard::blank_dropped_in_text, blank_dropped_in_text, CHARACTER},
    {Hazard::bang_blank_in_text, bang_blank_in_text, CHARACTER},
    {Hazard::past_line_length, past_line_length, CHARACTER},
    {Hazard::padded_constant, padded_constant, moment_bit(Moment::line_end)},
    {Hazard::letter_mark, letter_mark, moment_bit(Moment::mark)},
    {Hazard::zero_mark, zero_mark, moment_bit(Moment::mark)},
    {Hazard::text_after_end, text_after_end, moment_bit(Moment::text_end)},
    {Hazard::not_tab_form, not_tab_form, moment_bit(Moment::start) | moment_bit(Moment::nul)},
};

constexpr bool each_class_once() {
  bool seen[HAZARD_COUNT] = {};
  for (const HazardDetector& detector : DETECTORS) {
    const auto index = static_cast<std::size_t>(detector.hazard);
    if (index >= HAZARD_COUNT || seen[index]) return false;
    seen[index] = true;
  }
  return true;
}
static_assert(std::size(DETECTORS) == HAZARD_COUNT && each_class_once(), "one detector for every class");

// The detectors of each moment, in the order of DETECTORS, so that an event
// costs only the calls that may find something.
constexpr std::size_t MOMENT_COUNT = static_cast<std::size_t>(Moment::text_end) + 1;
struct MomentDetectors {
  HazardDetector detectors[HAZARD_COUNT];
  std::size_t count = 0;
};
constexpr auto BY_MOMENT = [] {
  std::array<MomentDetectors, MOMENT_COUNT> by_moment{};
  for (std::size_t moment = 0; moment < MOMENT_COUNT; ++moment) {
    for (const HazardDetector& detector : DETECTORS) {
      if ((detector.moments & moment_bit(static_cast<Moment>(moment))) == 0) continue;
      by_moment[moment].detectors[by_moment[moment].count++] = detector;
    }
  }
  return by_moment;
}();

}  // namespace

std::span<const HazardDetector> hazard_detectors(Moment moment) {
  const MomentDetectors& of_moment = BY_MOMENT[static_cast<std::size_t>(moment)];
  return {of_moment.detectors, of_moment.count};
}

}  // namespace tab2fixed
