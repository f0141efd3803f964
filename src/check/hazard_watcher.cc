#include "check/hazard_watcher.h"

#include <algorithm>
#include <cstring>

#include "convert/fixed_layout.h"

namespace tab2fixed {
namespace {

using layout::CONTINUATION_COLUMN;
using layout::STATEMENT_COLUMN;

// The byte that makes a file no tab-form text, wherever it stands.
constexpr int NUL = 0;

bool holds_nul(const char8_t* p, std::size_t count) { return std::memchr(p, NUL, count) != nullptr; }

}  // namespace

bool HazardWatcher::begin(std::string_view first_block) {
  HazardEvent start;
  start.moment = Moment::start;
  start.input_column = 1;
  start.text = first_block;
  dispatch(start);
  flush();
  if (stopped_) return false;
  // The first block tells text from what is none before anything of it is
  // reported: a NUL in it leaves the findings before it out.
  quiet_ = holds_nul(reinterpret_cast<const char8_t*>(first_block.data()), first_block.size());
  return true;
}

void HazardWatcher::copy_run(BufferedRun buffered, std::int64_t column, std::int64_t source) {
  const char8_t* run = buffered.data;
  const std::size_t count = buffered.count;
  // The head of a line (columns 1 to 6), a NUL, a preprocessor line and
  // the text past the line length are taken one character at a time; the
  // statement text before them only moves the context on, since a copied
  // character changes nothing by itself.
  std::size_t i = 0;
  for (; i < count && column + static_cast<std::int64_t>(i) < STATEMENT_COLUMN; ++i) {
    take(run[i], column + static_cast<std::int64_t>(i), 1, Treatment::copied, source + static_cast<std::int64_t>(i));
  }
  if (i == count || stopped_) return;
  const std::size_t rest = count - i;
  if (line_.directive || holds_nul(run + i, rest)) {
    for (; i < count; ++i) {
      take(run[i], column + static_cast<std::int64_t>(i), 1, Treatment::copied, source + static_cast<std::int64_t>(i));
    }
    return;
  }
  decide_line_kind();
  const std::int64_t first = column + static_cast<std::int64_t>(i);
  const std::int64_t first_source = source + static_cast<std::int64_t>(i);
  // The run moves the context on only as far as both its output columns
  // and its columns in tab form stay within the line length: a character
  // past it either way is taken on its own.
  std::size_t within = rest;
  if (line_length_ > 0) {
    const std::int64_t room = std::min(line_length_ - first + 1, line_length_ - first_source + 1);
    if (room < static_cast<std::int64_t>(rest)) within = room > 0 ? static_cast<std::size_t>(room) : 0;
  }
  if (line_.kind != LineKind::comment && within > 0) {
    // A run starts at each "!" and holds no other, so this is the one
    // place a run's "!" is read.
    std::size_t from = i;
    if (run[i] == '!') {
      const Region region = context_.next('!');
      if (region == Region::character || region == Region::hollerith) line_.bang_in_text = true;
      ++from;
    }
    context_.take_run(run + from, run + i + within);
  }
  line_.input_column += static_cast<std::int64_t>(within);
  line_.columns.take_run(run + i, run + i + within);
  line_.source_column = first_source + static_cast<std::int64_t>(within) - 1;
  line_.output_end = first + static_cast<std::int64_t>(within) - 1;
  line_.after_mark = false;
  for (i += within; i < count; ++i) {
    take(run[i], column + static_cast<std::int64_t>(i), 1, Treatment::copied, source + static_cast<std::int64_t>(i));
  }
}

void HazardWatcher::fill(std::int64_t column, std::int64_t width) {
  line_.output_end = column + width - 1;
  line_.after_mark = false;
}

void HazardWatcher::mark(int c, int written, std::int64_t column, std::int64_t source) {
  if (c == END_OF_INPUT) {
    // A blank continuation column that stands for no input character; the
    // statement, as tab form has it, begins right after it.
    if (column == CONTINUATION_COLUMN) line_.column_6 = SPACE;
    line_.output_end = column;
    line_.source_column = source;
    line_.after_mark = false;
    return;
  }
  line_.columns.take(c);
  take(written, column, 1, Treatment::marked, source);
  if (column != CONTINUATION_COLUMN || stopped_ || line_.directive) return;
  HazardEvent event;
  event.moment = Moment::mark;
  event.c = written;
  event.input_column = line_.input_column;
  event.column = column;
  event.width = 1;
  event.treatment = Treatment::marked;
  decide_line_kind();
  event.skipped_line = line_.kind == LineKind::comment;
  dispatch(event);
}

void HazardWatcher::take(int c, std::int64_t column, std::int64_t width, Treatment treatment,
                         std::int64_t source) {
  ++line_.input_column;
  if (treatment != Treatment::marked) line_.columns.take(c);
  line_.source_column = source;
  if (stopped_) return;
  if (c == NUL) {
    // What is held is still left out when the NUL stands in the first block.
    flush();
    quiet_ = false;
    HazardEvent event;
    event.moment = Moment::nul;
    event.input_column = line_.input_column;
    dispatch(event);
    return;
  }
  if (line_.directive) return;
  if (treatment != Treatment::dropped) {
    note_fixed_columns(c, column);
    line_.output_end = column + width - 1;
  }
  if (column >= STATEMENT_COLUMN) {
    decide_line_kind();
    if (line_.kind != LineKind::comment) take_statement_character(c, column, width, treatment);
  }
  line_.after_mark = treatment == Treatment::marked;
}

void HazardWatcher::take_statement_character(int c, std::int64_t column, std::int64_t width, Treatment treatment) {
  const Region region = context_.next(c);
  const bool in_constant = region == Region::character || region == Region::hollerith;
  if (c == '!' && in_constant) line_.bang_in_text = true;
  // Within the line, a character copied as it stands changes nothing by
  // itself, and blanks outside constants mean nothing to a fixed-form
  // reader: no class is drawn there, and no detector is asked.
  // Text that tab form put past the line length and the conversion pulls
  // within it (the blank dropped after a mark moves it left) is read now.
  const bool past_line =
      line_length_ > 0 && (column + width - 1 > line_length_ || line_.source_column > line_length_);
  if (!past_line && (treatment == Treatment::copied || !in_constant)) return;
  HazardEvent event;
  event.c = c;
  event.input_column = line_.input_column;
  event.column = column;
  event.width = width;
  event.treatment = treatment;
  event.region = region;
  event.after_mark = line_.after_mark;
  event.source_column = line_.source_column;
  event.fitted_line = line_.fitted;
  event.bang_in_text = line_.bang_in_text;
  dispatch(event);
}

void HazardWatcher::note_fixed_columns(int c, std::int64_t column) {
  if (column == 1) line_.column_1 = c;
  if (column == CONTINUATION_COLUMN) line_.column_6 = c;
}

void HazardWatcher::decide_line_kind() {
  if (line_.kind_known) return;
  line_.kind_known = true;
  line_.kind = line_kind(line_.column_1, line_.column_6);
  context_.start_line(line_.kind);
}

void HazardWatcher::end_line() {
  // A preprocessor line is no line of the statement around it; a line
  // that ends before column 7 holds no statement text; one that holds no
  // text at all is blank and leaves the context as it was.
  if (!line_.directive && !stopped_) {
    if (!line_.kind_known && line_.column_1 != 0) decide_line_kind();
    // The blanks that pad a line mean something only to a constant left
    // open.
    if (line_.kind_known && line_.kind != LineKind::comment && context_.in_character_constant()) {
      HazardEvent event;
      event.moment = Moment::line_end;
      event.input_column = line_.input_column;
      event.source_column = line_.source_column;
      event.output_end = line_.output_end;
      dispatch(event);
    }
    context_.end_line();
  }
  flush();
  ++line_number_;
  line_ = LineState{};
}

void HazardWatcher::finish() {
  if (line_.input_column > 0) end_line();
  flush();
}

void HazardWatcher::text_after_end() {
  if (stopped_) return;
  HazardEvent event;
  event.moment = Moment::text_end;
  event.input_column = 1;
  dispatch(event);
  flush();
}

void HazardWatcher::dispatch(HazardEvent& event) {
  event.line_length = line_length_;
  // Every moment but the start stands at the latest character taken; the
  // start at the file's first.
  const InputColumn place =
      event.moment == Moment::start || event.moment == Moment::text_end ? InputColumn{1, 1, 1} : line_.columns.latest();
  event.shown_column = place.in(unit_);
  event.run_input_column = event.input_column;
  event.run_shown_column = event.shown_column;
  event.run_output_column = event.column;
  for (const HazardDetector& detector : hazard_detectors(event.moment)) {
    const auto index = static_cast<std::size_t>(detector.hazard);
    event.drawn_in_line = line_.drawn[index];
    if (continues_held(detector.hazard, event)) {
      HazardEvent joined = event;
      joined.run_length = held_.run_length + 1;
      joined.run_input_column = held_.finding.column;
      joined.run_shown_column = unit_ == ColumnUnit::display ? held_.finding.display_column : held_.finding.column;
      joined.run_output_column = held_.run_output_column;
      if (std::optional<Draft> draft = detector.detect(joined)) {
        held_.finding.message = std::move(draft->message);
        held_.finding.first_output_column = draft->first_output_column;
        held_.finding.last_output_column = draft->last_output_column;
        held_.run_length = joined.run_length;
        held_.last_input_column = event.input_column;
        continue;
      }
    }
    std::optional<Draft> draft = detector.detect(event);
    if (!draft) continue;
    flush();
    held_ = HeldFinding{Finding{line_number_, event.input_column, detector.hazard, std::move(draft->message),
                                draft->first_output_column, draft->last_output_column, place.character,
                                place.display},
                        1, event.input_column, event.column, event.treatment, event.region};
    line_.drawn[index] = true;
    if (draft->ends_check) {
      flush();
      stopped_ = true;
      return;
    }
  }
}

bool HazardWatcher::continues_held(Hazard hazard, const HazardEvent& event) const {
  return held_.run_length > 0 && held_.finding.hazard == hazard && held_.finding.line == line_number_ &&
         event.moment == Moment::character && event.input_column == held_.last_input_column + 1 &&
         event.treatment == held_.treatment && event.region == held_.region;
}

void HazardWatcher::flush() {
  if (held_.run_length == 0) return;
  if (!quiet_) {
    ++findings_;
    report_(held_.finding);
  }
  held_ = HeldFinding{};
}

}  // namespace tab2fixed
