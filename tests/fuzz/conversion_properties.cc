/*
 * Makes seeded random inputs, runs the converter on them and checks what must hold for whatever it
 * writes. The two conversion helpers pass bytes through real streams, over memory files on Linux
 * and a temporary folder elsewhere, and return the output as a string. The property check converts
 * an input, compares the result with the input's text, then converts again with the same settings,
 * with the reference converter and with LF line ends. It stops at the first broken property and
 * returns its description; an empty string means that none was broken.
 */
#include "fuzz/conversion_properties.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "convert/converter.h"
#include "oracle/reference_converter.h"
#include "support/test_files.h"

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tab2fixed::testing {
namespace {

#ifdef __linux__
// Files in memory, where Linux has them: thousands of inputs convert with
// no file system in the way.
int memory_file_holding(std::string_view bytes) {
  // The caller owns the descriptor, which is -1 if the file could not be made. A write may store
  // fewer bytes than asked, hence the loop, and the seek back lets a reader start at the first
  // byte.
  int fd = memfd_create("tab2fixed-test", MFD_CLOEXEC);
  std::size_t done = 0;
  while (fd >= 0 && done < bytes.size()) {
    ssize_t stored = write(fd, bytes.data() + done, bytes.size() - done);
    if (stored <= 0) break;
    done += static_cast<std::size_t>(stored);
  }
  if (fd >= 0) lseek(fd, 0, SEEK_SET);
  return fd;
}

// pread takes its own offset, so the whole file is read from byte 0 wherever earlier writes left
// the shared file position.
std::string contents(int fd) {
  std::string bytes;
  char block[4096];
  off_t offset = 0;
  for (ssize_t got; (got = pread(fd, block, sizeof block, offset)) > 0; offset += got) {
    bytes.append(block, static_cast<std::size_t>(got));
  }
  return bytes;
}
#endif

// The text a DOS reader sees: CRs dropped, cut at the first Ctrl-Z or
// before the NUL padding.
std::string dos_text(std::string_view bytes) {
  std::string text;
  for (char c : text_bytes(bytes)) {
    if (c != '\r') text += c;
  }
  return text;
}

// Expanding TABs changes only blanks, so input and output must agree once these are dropped. LFs
// are kept, which also holds each character to its line.
std::string without_blanks(std::string_view bytes) {
  std::string kept;
  for (char c : bytes) {
    if (c != ' ' && c != '\t' && c != '\r') kept += c;
  }
  return kept;
}

// True when a line of `output` other than a preprocessor line ("#" first,
// after one form feed at most) holds a TAB.
bool tab_outside_directives(std::string_view output) {
  for (std::size_t start = 0; start < output.size();) {
    std::size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(start, end - start);
    if (line.starts_with('\f')) line.remove_prefix(1);
    if (!line.starts_with('#') && line.find('\t') != std::string_view::npos) return true;
    start = end + 1;
  }
  return false;
}

// Empty lines are kept, so that an index means the same line in input and output. An LF at the
// very end adds no empty line after it, and a CR before an LF stays on its line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The column of the last character other than SPACE or TAB of the
// statement text (before the first "!") of a tab-form line, as tab-form
// compilers count: a TAB in columns 1-6 leads to column 7, or to 6 when a
// digit follows it; any other character takes one column.
std::int64_t tab_form_statement_end(std::string_view line) {
  // For TAB, "1X=Y" the digit after the TAB puts it in column 6, so Y ends the statement in column
  // 9. Without the digit, "X=Y" starts in column 7 and also ends in 9. A "!" inside a constant
  // stops the scan too, here and in written_statement_end, so both measure the same stretch of
  // text.
  std::int64_t column = 1, end = 0;
  bool label_tab_seen = false;
  for (std::size_t i = 0; i < line.size() && line[i] != '!'; ++i) {
    const char c = line[i];
    if (c == '\t' && !label_tab_seen && column <= 6) {
      label_tab_seen = true;
      column = i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9' ? 6 : 7;
      continue;
    }
    if (c == '\t') label_tab_seen = true;
    if (c != ' ' && c != '\t') end = column;
    ++column;
  }
  return end;
}

// The same for a converted line, each character one column.
std::int64_t written_statement_end(std::string_view line) {
  std::int64_t end = 0;
  for (std::size_t i = 0; i < line.size() && line[i] != '!'; ++i) {
    // The CR of a CR LF line end is still on the line and must not count as text.
    if (line[i] != ' ' && line[i] != '\r') end = static_cast<std::int64_t>(i) + 1;
  }
  return end;
}

// The first tab-form statement line of `text` whose statement text ends
// within `line_length` and whose conversion in `output` ends past it, as
// "line N", or an empty string.
std::string statement_pushed_past(std::string_view text, std::string_view output, std::int64_t line_length) {
  const std::vector<std::string_view> in = lines_of(text), out = lines_of(output);
  // Lines are paired by index, which needs equal numbers of LFs on both sides; property_violation
  // checks that before it calls this.
  for (std::size_t i = 0; i < in.size() && i < out.size(); ++i) {
    std::string_view line = in[i], converted = out[i];
    if (line.starts_with('\f')) line.remove_prefix(1);
    if (converted.starts_with('\f')) converted.remove_prefix(1);
    if (line.empty() || line[0] == 'C' || line[0] == 'c' || line[0] == '!' || line[0] == '#') continue;
    if (line.find('\t') == std::string_view::npos) continue;
    if (tab_form_statement_end(line) <= line_length && written_statement_end(converted) > line_length) {
      return "line " + std::to_string(i + 1);
    }
  }
  return "";
}

}  // namespace

std::string random_input(std::mt19937& random) {
  // Repeated characters are drawn more often, so TABs, blanks and line ends are frequent. One byte
  // in sixteen takes any value instead, NUL included.
  static constexpr std::string_view ALPHABET = "\t\t\t    \n\n\r\r!!CcX=01239\f\x1A\xFF\x80*#";
  std::uniform_int_distribution<std::size_t> length(0, random() % 8 == 0 ? 2000 : 120);
  std::uniform_int_distribution<std::size_t> pick(0, ALPHABET.size() - 1);
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::string input(length(random), ' ');
  for (char& c : input) c = random() % 16 == 0 ? static_cast<char>(any_byte(random)) : ALPHABET[pick(random)];
  return input;
}

std::string random_deep_lines(std::mt19937& random, std::int64_t line_length) {
  static constexpr std::string_view LABELS[] = {"", "", "10", "12345", "123456", "\f", "\f20", "     &", "1!"};
  static constexpr std::string_view MARKS[] = {"", "", "", "1", "1\t", "1 ", "A\t", "\t\t", " \t", "!\t"};
  static constexpr std::string_view PIECES[] = {"\t", "\t", "\t\t", " ", "  ", "X", "CALL", "A(I)", "'A\tB'",
                                                "'!'", " !", "\t!", "!c", "\r", "\t\r", "=", "1"};
  std::uniform_int_distribution<std::size_t> label(0, std::size(LABELS) - 1), mark(0, std::size(MARKS) - 1),
      piece(0, std::size(PIECES) - 1);
  // A line length of 0 means no limit, so lines are then built around 80. Any other value must be
  // at least 20, or a negative draw would become a huge unsigned length below.
  const std::int64_t target = line_length == 0 ? 80 : line_length;
  std::uniform_int_distribution<std::int64_t> spread(target - 20, target + 8);
  std::string lines;
  for (auto n = random() % 6 + 1; n > 0; --n) {
    std::string line = std::string(LABELS[label(random)]) + "\t" + std::string(MARKS[mark(random)]);
    // Counted in bytes, a TAB as one. For a line length of 72 the draw is 52 to 80, on both sides
    // of the limit, and the last piece may run a few bytes over.
    const std::size_t length = static_cast<std::size_t>(spread(random));
    while (line.size() < length) line += PIECES[piece(random)];
    if (random() % 4 == 0) line.append(random() % 3, ' ').append(random() % 3, '\t');
    lines += line + (random() % 2 == 0 ? "\r\n" : "\n");
  }
  // Takes off the last LF only, so the text may end in a lone CR or with no line end.
  if (random() % 8 == 0) lines.pop_back();
  return lines;
}


std::string convert_in_memory(std::string_view input, std::size_t capacity, LineEnd line_end,
                              std::int64_t line_length) {
  const ConversionOptions options{line_length};
#ifdef __linux__
  int output_fd = memfd_create("tab2fixed-test", MFD_CLOEXEC);
  TextInput in(memory_file_holding(input), 0, capacity);
  // The stream gets a duplicate descriptor, so output_fd stays open for reading the result after
  // out.close(). The result must be read after that close, when everything has been written.
  TextOutput out(dup(output_fd), 0, capacity, line_end);
  convert_tab_form(in, out, options);
  in.close();
  std::string result = out.close() == 0 ? contents(output_fd) : "<close failed>";
  close(output_fd);
  return result;
#else
  // One folder for all inputs: making one for each costs more than the
  // conversion itself.
  static TempDir dir;
  write_file(dir.path("in"), input);
  TextInput in = open_input(dir.path("in").c_str(), capacity);
  TextOutput out = create_output(dir.path("out").c_str(), nullptr, capacity, line_end);
  convert_tab_form(in, out, options);
  in.close();
  return out.close() == 0 ? read_file(dir.path("out")) : "<close failed>";
#endif
}

std::string convert_in_memory_in_pieces(std::string_view input, const PieceSettings& settings, LineEnd line_end,
                                        std::int64_t line_length, std::size_t first_read) {
  const ConversionOptions options{line_length};
#ifdef __linux__
  int output_fd = memfd_create("tab2fixed-test", MFD_CLOEXEC);
  TextInput in(memory_file_holding(input), 0, first_read == 0 ? TEXT_BUFFER_SIZE : first_read);
  TextOutput out(dup(output_fd), 0, TEXT_BUFFER_SIZE, line_end);
#else
  static TempDir dir;
  write_file(dir.path("pieces-in"), input);
  TextInput in = open_input(dir.path("pieces-in").c_str(), first_read == 0 ? TEXT_BUFFER_SIZE : first_read);
  TextOutput out = create_output(dir.path("pieces-out").c_str(), nullptr, TEXT_BUFFER_SIZE, line_end);
#endif
  // Reading one byte and putting it back makes the stream fill its buffer first, so the run in
  // pieces must take over bytes already read. With first_read 0 it starts on an untouched stream.
  if (first_read > 0) in.unget(in.get());
  const bool in_pieces = convert_in_pieces(in, out, options, settings);
  in.close();
  const bool closed = out.close() == 0;
#ifdef __linux__
  std::string result = contents(output_fd);
  close(output_fd);
#else
  std::string result = read_file(dir.path("pieces-out"));
#endif
  // The bracketed texts stand in for a result, so a refused run or a failed close shows up as a
  // mismatch in the caller's comparison.
  if (!in_pieces) return "<not in pieces>";
  return closed ? result : "<close failed>";
}

std::string property_violation(std::string_view input, std::size_t capacity, std::int64_t line_length) {
  const std::string output = convert_in_memory(input, capacity, LineEnd::crlf, line_length);
  const std::string text = dos_text(input);
  if (without_blanks(text) != without_blanks(output)) return "a byte other than SPACE, TAB or CR was lost, added or moved";
  // Both directions are needed: the first test finds a bare LF, the second a stray CR, including
  // one as the last byte.
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] == '\n' && (i == 0 || output[i - 1] != '\r')) return "an LF without a CR before it";
    if (output[i] == '\r' && (i + 1 == output.size() || output[i + 1] != '\n')) return "a CR without an LF after it";
  }
  if (std::count(output.begin(), output.end(), '\n') != std::count(text.begin(), text.end(), '\n')) {
    return "the number of line ends changed";
  }
  if (tab_outside_directives(output)) return "a TAB was written outside a preprocessor line";
  if (line_length != 0) {
    const std::string pushed = statement_pushed_past(text, output, line_length);
    if (!pushed.empty()) return "statement text kept within the line length in tab form ends past it on " + pushed;
  }
  // The same input and settings must give the same bytes, so nothing may carry over from one run
  // to the next.
  if (convert_in_memory(input, capacity, LineEnd::crlf, line_length) != output) return "a second run gave other bytes";
  if (reference_convert(input, line_length) != output) return "the output differs from the per-character reference";
  // Every CR of the output stands before an LF (above), so dropping them
  // all gives the LF form.
  std::string lf_only = output;
  std::erase(lf_only, '\r');
  if (convert_in_memory(input, capacity, LineEnd::lf, line_length) != lf_only) return "LF line ends gave other bytes";
  return "";
}

}  // namespace tab2fixed::testing
