/*
 * Turns findings into a report in one of three forms, passing each piece to put() as soon as it is
 * built. The calls go begin(), write() for each finding, end(), with fail() at any point before
 * end(). The gcc form needs no opening or closing text, while JSON and SARIF are one document
 * whose brackets open in begin() and close in end(). first_ joins the steps: it picks the
 * separator in write() and the closing bracket in end(). Only the SARIF failure notifications are
 * kept in memory until the end.
 */
#include "check/report_writer.h"

#include "check/hazard_class.h"
#include "check/line_columns.h"
#include "cli/version.h"

namespace tab2fixed {
namespace {

constexpr char HEX[] = "0123456789ABCDEF";

// The colours of the gcc form, as GCC's defaults have them; each ends
// with an erase to the line's end, which keeps a background colour from
// running on when the terminal scrolls.
constexpr char LOCUS_COLOUR[] = "\033[01m\033[K";
constexpr char WARNING_COLOUR[] = "\033[01;35m\033[K";
constexpr char NOTE_COLOUR[] = "\033[01;36m\033[K";
constexpr char CARET_COLOUR[] = "\033[01;32m\033[K";
constexpr char NO_COLOUR[] = "\033[m\033[K";

std::string number(std::int64_t value) { return std::to_string(value); }

// `text` between the escapes of `colour` and of no colour, or as it stands.
std::string coloured(bool colour, const char* escape, std::string_view text) {
  if (!colour) return std::string(text);
  return escape + std::string(text) + NO_COLOUR;
}

// The lines of a SARIF rule's help in Markdown: the remedy, and the
// class's two examples as code.
std::string help_markdown(const HazardClass& record) {
  // The closing fences follow the examples directly, so each example has to end with its own line
  // end.
  return std::string(record.remedy) + ".\n\nThis draws it (⇥ stands for a TAB, · for a SPACE):\n\n```\n" +
         std::string(record.example) + "```\n\nand this, close to it, does not:\n\n```\n" +
         std::string(record.near_miss) + "```\n";
}

// `text` as a sentence: its first letter in capitals, a full stop at its end.
std::string sentence(std::string_view text) {
  std::string shown(text);
  // Only an ASCII small letter changes. The full stop is added without a look at the last
  // character, so callers pass text that has none.
  if (!shown.empty() && shown[0] >= 'a' && shown[0] <= 'z') shown[0] = static_cast<char>(shown[0] - 'a' + 'A');
  return shown + ".";
}

// Without windows_paths a "\" is an ordinary character of a file name, which percent_encoded()
// then writes as %5C.
bool is_separator(char c, bool windows_paths) { return c == '/' || (windows_paths && c == '\\'); }

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string json_string(std::string_view text) {
  std::string quoted = "\"";
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text[0]);
    std::size_t length = utf8_length(text);
    if (length == 0) {
      quoted += "\\ufffd";
      length = 1;
    } else if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      quoted += "\\u00";
      quoted += HEX[c >> 4];
      quoted += HEX[c & 0xF];
    } else {
      quoted.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return quoted + '"';
}

std::string percent_encoded(std::string_view bytes) {
  std::string encoded;
  for (char ch : bytes) {
    // A plain char may be negative, and its shifted value would then index outside HEX.
    const unsigned char c = static_cast<unsigned char>(ch);
    // A "%" is encoded as well, as %25, so the bytes can be recovered exactly, but encoding a
    // result a second time changes it.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      encoded += ch;
    } else {
      encoded += '%';
      encoded += HEX[c >> 4];
      encoded += HEX[c & 0xF];
    }
  }
  return encoded;
}

bool is_absolute_path(std::string_view path, bool windows_paths) {
  if (!path.empty() && is_separator(path[0], windows_paths)) return true;
  // A drive letter alone does not make a path absolute: "Z:a.f" has no separator in third place
  // and stays relative.
  return windows_paths && path.size() >= 3 && is_drive_letter(path[0]) && path[1] == ':' &&
         is_separator(path[2], true);
}

std::string path_uri(std::string_view path, bool windows_paths) {
  std::string slashed(path);
  if (windows_paths) {
    for (char& c : slashed) c = c == '\\' ? '/' : c;
  }
  // A colon in a relative path comes out as %3A, so "a:b.f" cannot be read as a URI with the
  // scheme "a".
  if (!is_absolute_path(path, windows_paths)) return percent_encoded(slashed);
  // A drive keeps its colon: file:///Z:/src/a.f. A share's server is the
  // URI's authority: file://server/share/a.f.
  if (slashed[0] != '/') return "file:///" + slashed.substr(0, 2) + percent_encoded(slashed.substr(2));
  // The two leading slashes of a share already introduce the authority, so only the scheme goes
  // before them.
  if (windows_paths && slashed.starts_with("//")) return "file:" + percent_encoded(slashed);
  return "file://" + percent_encoded(slashed);
}

std::string shown_source_line(std::string_view line) {
  std::string shown;
  std::int64_t column = 1;
  while (!line.empty()) {
    const unsigned char c = static_cast<unsigned char>(line[0]);
    std::size_t length = utf8_length(line);
    // This test must come before the one for control bytes, which a TAB would also meet. For a TAB
    // in column 2 the next column is 9, so seven SPACEs are written.
    if (c == '\t') {
      const std::int64_t next = display_column_after_tab(column);
      shown.append(static_cast<std::size_t>(next - column), ' ');
      column = next;
      line.remove_prefix(1);
      continue;
    }
    if (length == 0 || c < 0x20 || c == 0x7F) {
      shown += '?';
      length = 1;
    } else {
      shown.append(line.substr(0, length));
    }
    // One column for each character, whatever its length in bytes, agrees with LineColumns. In the
    // bytes E2 82 41 the sequence is cut short, so both count two columns for it and put the "A"
    // in column 3.
    ++column;
    line.remove_prefix(length);
  }
  return shown;
}

void ReportWriter::begin() {
  // No line end follows the bracket, since write() starts each element with one; a report without
  // findings is thus "[]".
  if (format_ == ReportFormat::json) put("[");
  if (format_ != ReportFormat::sarif) return;
  std::string head =
      "{\n  \"version\": \"2.1.0\",\n"
      "  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n"
      "  \"runs\": [\n    {\n      \"tool\": {\n        \"driver\": {\n"
      "          \"name\": \"tab2fixed-check\",\n"
      "          \"version\": " + json_string(version_) + ",\n"
      "          \"semanticVersion\": " + json_string(version_) + ",\n"
      "          \"informationUri\": " + json_string(HOMEPAGE) + ",\n"
      "          \"rules\": [";
  bool first_rule = true;
  // write() gives a finding's Hazard value as its ruleIndex, so these records must come in the
  // order of those values, from 0.
  for (const HazardClass& record : hazard_classes()) {
    head += first_rule ? "\n" : ",\n";
    first_rule = false;
    head += "            {\"id\": " + json_string(record.name) +
            ", \"shortDescription\": {\"text\": " + json_string(sentence(record.summary)) +
            "}, \"fullDescription\": {\"text\": " +
            json_string(sentence(record.summary) + " " + sentence(record.remedy)) +
            "}, \"help\": {\"text\": " + json_string(sentence(record.remedy)) +
            ", \"markdown\": " + json_string(help_markdown(record)) +
            "}, \"defaultConfiguration\": {\"level\": \"warning\"}}";
  }
  head += "\n          ]\n        }\n      },\n";
  // Relative paths start in the folder the check ran in, which code
  // scanning services take for the root of the checkout.
  head += "      \"originalUriBaseIds\": {\"%SRCROOT%\": {";
  if (!style_.current_directory.empty()) {
    std::string root = path_uri(style_.current_directory, style_.windows_paths);
    // A relative reference replaces whatever follows the last slash of its base, so without this
    // slash the folder's own name would be lost.
    if (!root.ends_with('/')) root += '/';
    // A folder that is not absolute yields no file: URI, and the base is then described without
    // one.
    if (root.starts_with("file:")) head += "\"uri\": " + json_string(root) + ", ";
  }
  head += "\"description\": {\"text\": \"The folder tab2fixed-check ran in.\"}}},\n";
  // The column kind has to match the startColumn that write() takes from character_column.
  head += "      \"columnKind\": \"unicodeCodePoints\",\n      \"results\": [";
  put(head);
}

std::string ReportWriter::gcc_lines(const ReportedFile& file, const Finding& finding,
                                    const std::string* source_line) const {
  const HazardClass& record = hazard_class(finding.hazard);
  const std::int64_t column = style_.unit == ColumnUnit::display ? finding.display_column : finding.column;
  const bool colour = style_.colour;
  const std::string place =
      coloured(colour, LOCUS_COLOUR, std::string(file.shown) + ':' + number(finding.line) + ':' + number(column) + ':');
  std::string text = place + ' ' + coloured(colour, WARNING_COLOUR, "warning:") + ' ' + finding.message + " [" +
                     coloured(colour, WARNING_COLOUR, record.name) + "]\n";
  if (source_line != nullptr) {
    // The line as the terminal shows it, and a caret under the character,
    // in the margin GCC draws.
    std::string margin = number(finding.line);
    if (margin.size() < 5) margin.insert(0, 5 - margin.size(), ' ');
    text += margin + " | " + shown_source_line(*source_line) + "\n";
    // The caret goes by the display column even when the unit is bytes, because the line above it
    // has its TABs expanded. The column must be at least 1, or the cast would ask for a huge
    // string.
    text += "      | " + std::string(static_cast<std::size_t>(finding.display_column - 1), ' ') +
            coloured(colour, CARET_COLOUR, "^") + "\n";
  }
  if (style_.notes) text += place + ' ' + coloured(colour, NOTE_COLOUR, "note:") + ' ' + std::string(record.remedy) + "\n";
  return text;
}

std::string ReportWriter::sarif_location(std::string_view path) const {
  if (is_absolute_path(path, style_.windows_paths)) {
    return "{\"uri\": " + json_string(path_uri(path, style_.windows_paths)) + "}";
  }
  // The base named here is the one begin() declares under originalUriBaseIds, so the two names
  // must stay equal.
  return "{\"uri\": " + json_string(path_uri(path, style_.windows_paths)) + ", \"uriBaseId\": \"%SRCROOT%\"}";
}

void ReportWriter::write(const ReportedFile& file, const Finding& finding, const std::string* source_line) {
  const HazardClass& record = hazard_class(finding.hazard);
  std::string text;
  switch (format_) {
    case ReportFormat::gcc:
      text = gcc_lines(file, finding, source_line);
      break;
    case ReportFormat::json:
      // The separator goes before an element because no call knows whether another finding will
      // follow.
      text = first_ ? "\n  " : ",\n  ";
      // json_string() replaces bytes that are no UTF-8, so "file" may not lead back to the file;
      // "file_bytes" keeps every byte of the path.
      text += "{\"file\": " + json_string(file.shown) + ", \"file_bytes\": " +
              json_string(percent_encoded(file.path)) + ", \"line\": " + number(finding.line) +
              ", \"column\": " + number(style_.unit == ColumnUnit::display ? finding.display_column : finding.column) +
              ", \"byte_column\": " + number(finding.column) + ", \"class\": " + json_string(record.name) +
              ", \"message\": " + json_string(finding.message) + ", \"note\": " + json_string(record.remedy);
      // A first output column of 0 means the finding has no output columns, and the member is left
      // out.
      if (finding.first_output_column > 0) {
        text += ", \"output_columns\": {\"first\": " + number(finding.first_output_column) +
                ", \"last\": " + number(finding.last_output_column) + "}";
      }
      text += "}";
      break;
    case ReportFormat::sarif:
      text = first_ ? "\n        " : ",\n        ";
      text += "{\"ruleId\": " + json_string(record.name) +
              ", \"ruleIndex\": " + number(static_cast<std::int64_t>(finding.hazard)) +
              ", \"level\": \"warning\", \"message\": {\"text\": " + json_string(sentence(finding.message)) +
              "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": " + sarif_location(file.path) +
              ", \"region\": {\"startLine\": " + number(finding.line) +
              ", \"startColumn\": " + number(finding.character_column) + "}}}]}";
      break;
  }
  first_ = false;
  put(text);
}

void ReportWriter::fail(std::string_view path, std::string_view message) {
  if (format_ != ReportFormat::sarif) return;
  // Results may still be written after a failure, and the invocation comes after them in the
  // document, so the text waits here for end().
  notifications_ += notifications_.empty() ? "\n          " : ",\n          ";
  notifications_ += "{\"level\": \"error\", \"message\": {\"text\": " + json_string(sentence(message)) +
                    "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": " + sarif_location(path) +
                    "}}]}";
}

void ReportWriter::end() {
  // Without findings the bracket closes on the line where begin() opened it, otherwise on a line
  // of its own.
  if (format_ == ReportFormat::json) put(first_ ? "]\n" : "\n]\n");
  if (format_ != ReportFormat::sarif) return;
  // The invocation says whether every file could be read, and which not.
  std::string tail = first_ ? "],\n" : "\n      ],\n";
  tail += "      \"invocations\": [{\"executionSuccessful\": ";
  // One failure is enough to make the whole run unsuccessful, even when findings were written.
  tail += notifications_.empty() ? "true" : "false, \"toolExecutionNotifications\": [" + notifications_ + "\n        ]";
  // Closes, in order, the invocation and its array, the run, the array of runs and the document.
  tail += "}]\n    }\n  ]\n}\n";
  put(tail);
}

}  // namespace tab2fixed
