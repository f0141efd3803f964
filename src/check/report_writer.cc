#include "check/report_writer.h"

namespace tab2fixed {
namespace {

constexpr char HEX[] = "0123456789ABCDEF";

// The length of the UTF-8 sequence at the start of `text`, or 0 when it
// is none (a stray byte, an overlong form, a surrogate, or cut short).
std::size_t utf8_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(0);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4   ? 4
                                                                    : 0;
  if (length == 0 || length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  if (length == 3 && ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0))) return 0;
  if (length == 4 && ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90))) return 0;
  return length;
}

std::string number(std::int64_t value) { return std::to_string(value); }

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

std::string uri_reference(std::string_view path) {
  std::string uri;
  for (char ch : path) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += ch;
    } else {
      uri += '%';
      uri += HEX[c >> 4];
      uri += HEX[c & 0xF];
    }
  }
  return uri;
}

void ReportWriter::begin() {
  if (format_ == ReportFormat::json) put("[");
  if (format_ != ReportFormat::sarif) return;
  std::string head =
      "{\n  \"version\": \"2.1.0\",\n"
      "  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n"
      "  \"runs\": [\n    {\n      \"tool\": {\n        \"driver\": {\n"
      "          \"name\": \"tab2fixed-check\",\n          \"version\": " +
      json_string(version_) + ",\n          \"rules\": [";
  bool first_rule = true;
  for (const HazardClass& record : hazard_classes()) {
    head += first_rule ? "\n" : ",\n";
    first_rule = false;
    head += "            {\"id\": " + json_string(record.name) +
            ", \"shortDescription\": {\"text\": " + json_string(record.summary) +
            "}, \"help\": {\"text\": " + json_string(record.remedy) +
            "}, \"defaultConfiguration\": {\"level\": \"warning\"}}";
  }
  head += "\n          ]\n        }\n      },\n      \"results\": [";
  put(head);
}

void ReportWriter::write(std::string_view file, const Finding& finding) {
  const HazardClass& record = hazard_class(finding.hazard);
  const std::string place = std::string(file) + ':' + number(finding.line) + ':' + number(finding.column) + ": ";
  std::string text;
  switch (format_) {
    case ReportFormat::gcc:
      text = place + "warning: " + finding.message + " [" + std::string(record.name) + "]\n";
      if (notes_) text += place + "note: " + std::string(record.remedy) + "\n";
      break;
    case ReportFormat::json:
      text = first_ ? "\n  " : ",\n  ";
      text += "{\"file\": " + json_string(file) + ", \"line\": " + number(finding.line) +
              ", \"column\": " + number(finding.column) + ", \"class\": " + json_string(record.name) +
              ", \"message\": " + json_string(finding.message) + ", \"note\": " + json_string(record.remedy);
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
              ", \"level\": \"warning\", \"message\": {\"text\": " + json_string(finding.message) +
              "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": " +
              json_string(uri_reference(file)) + "}, \"region\": {\"startLine\": " + number(finding.line) +
              ", \"startColumn\": " + number(finding.column) + "}}}]}";
      break;
  }
  first_ = false;
  put(text);
}

void ReportWriter::end() {
  if (format_ == ReportFormat::json) put(first_ ? "]\n" : "\n]\n");
  if (format_ == ReportFormat::sarif) put(first_ ? "]\n    }\n  ]\n}\n" : "\n      ]\n    }\n  ]\n}\n");
}

}  // namespace tab2fixed
