#include "run/unified_diff.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tab2fixed {
namespace {

// The lines of `text`, each with its LF; the last may have none.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t size = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, size));
    text.remove_prefix(size);
  }
  return lines;
}

// One step of the edit: a line kept, taken out of `before` or put into
// `after`, with the lines of each passed before it.
struct Step {
  char kind;  // ' ', '-' or '+'
  std::size_t before_line;
  std::size_t after_line;
};

// The pairs of lines kept, in order: the common first and last lines; in
// between, lines paired in order when both hold as many (as a conversion
// that keeps the line count gives), else the longest common subsequence
// when its table is small enough, else none.
std::vector<std::pair<std::size_t, std::size_t>> kept_lines(const std::vector<std::string_view>& a,
                                                            const std::vector<std::string_view>& b) {
  std::vector<std::pair<std::size_t, std::size_t>> kept;
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) {
    kept.emplace_back(head, head);
    ++head;
  }
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  const std::size_t n = a.size() - head - tail, m = b.size() - head - tail;
  if (n == m) {
    for (std::size_t i = head; i < head + n; ++i) {
      if (a[i] == b[i]) kept.emplace_back(i, i);
    }
  } else if (n != 0 && m != 0 && n <= MOST_MATCHED_CELLS / m) {
    // lengths[i * (m + 1) + j]: the longest common subsequence of the
    // middles from line i of a and line j of b on.
    std::vector<std::uint32_t> lengths((n + 1) * (m + 1), 0);
    for (std::size_t i = n; i-- > 0;) {
      for (std::size_t j = m; j-- > 0;) {
        lengths[i * (m + 1) + j] = a[head + i] == b[head + j]
                                       ? lengths[(i + 1) * (m + 1) + j + 1] + 1
                                       : std::max(lengths[(i + 1) * (m + 1) + j], lengths[i * (m + 1) + j + 1]);
      }
    }
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
      if (a[head + i] == b[head + j]) {
        kept.emplace_back(head + i++, head + j++);
      } else if (lengths[(i + 1) * (m + 1) + j] >= lengths[i * (m + 1) + j + 1]) {
        ++i;
      } else {
        ++j;
      }
    }
  }
  for (std::size_t k = tail; k-- > 0;) kept.emplace_back(a.size() - 1 - k, b.size() - 1 - k);
  return kept;
}

// The steps from `a` to `b` through the lines kept: between two kept
// lines, the lines taken out, then the lines put in.
std::vector<Step> steps_of(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  std::vector<Step> steps;
  std::size_t i = 0, j = 0;
  const auto change_up_to = [&](std::size_t next_i, std::size_t next_j) {
    for (; i < next_i; ++i) steps.push_back({'-', i, j});
    for (; j < next_j; ++j) steps.push_back({'+', i, j});
  };
  for (const auto& [ki, kj] : kept_lines(a, b)) {
    change_up_to(ki, kj);
    steps.push_back({' ', i++, j++});
  }
  change_up_to(a.size(), b.size());
  return steps;
}

// A hunk header's range: its first line and its count, as diff writes
// them (the line before when it is empty; no count when it is one).
std::string range_of(std::size_t passed, std::size_t count) {
  if (count == 0) return std::to_string(passed) + ",0";
  if (count == 1) return std::to_string(passed + 1);
  return std::to_string(passed + 1) + "," + std::to_string(count);
}

// Writes the steps [first, end) as one hunk.
void write_hunk(const std::vector<Step>& steps, std::size_t first, std::size_t end,
                const std::vector<std::string_view>& a, const std::vector<std::string_view>& b, std::string* diff) {
  std::size_t before_count = 0, after_count = 0;
  for (std::size_t k = first; k < end; ++k) {
    if (steps[k].kind != '+') ++before_count;
    if (steps[k].kind != '-') ++after_count;
  }
  *diff += "@@ -" + range_of(steps[first].before_line, before_count) + " +" +
           range_of(steps[first].after_line, after_count) + " @@\n";
  for (std::size_t k = first; k < end; ++k) {
    const Step& step = steps[k];
    const std::string_view line = step.kind == '+' ? b[step.after_line] : a[step.before_line];
    *diff += step.kind;
    *diff += line;
    if (!line.ends_with('\n')) *diff += "\n\\ No newline at end of file\n";
  }
}

}  // namespace

std::string diff_label(std::string_view prefix, std::string_view path) {
  const bool plain = std::none_of(path.begin(), path.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\';
  });
  std::string label;
  if (plain) return label.append(prefix).append(path);
  label.append("\"").append(prefix);
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\a': label += "\\a"; continue;
      case '\b': label += "\\b"; continue;
      case '\t': label += "\\t"; continue;
      case '\n': label += "\\n"; continue;
      case '\v': label += "\\v"; continue;
      case '\f': label += "\\f"; continue;
      case '\r': label += "\\r"; continue;
      case '"': label += "\\\""; continue;
      case '\\': label += "\\\\"; continue;
      default: break;
    }
    if (byte < 0x20 || byte >= 0x7F) {
      label += '\\';
      label += static_cast<char>('0' + (byte >> 6));
      label += static_cast<char>('0' + ((byte >> 3) & 7));
      label += static_cast<char>('0' + (byte & 7));
    } else {
      label += c;
    }
  }
  return label.append("\"");
}

std::string unified_diff(std::string_view path, std::string_view before, std::string_view after) {
  if (before == after) return "";
  const std::vector<std::string_view> a = lines_of(before), b = lines_of(after);
  const std::vector<Step> steps = steps_of(a, b);
  // A name with a space ends in a TAB, as git ends it, so that patch
  // takes the whole name and not its first word.
  const char* const end_of_name = path.find(' ') != std::string_view::npos ? "\t\n" : "\n";
  std::string diff = "--- ";
  diff.append(diff_label("a/", path)).append(end_of_name).append("+++ ").append(diff_label("b/", path)).append(end_of_name);
  // A hunk runs from DIFF_CONTEXT kept lines before its first change to as
  // many after its last, taking in the changes that fewer than twice as
  // many kept lines part from it.
  std::size_t next = 0;
  while (true) {
    std::size_t change = next;
    while (change < steps.size() && steps[change].kind == ' ') ++change;
    if (change == steps.size()) break;
    const std::size_t first = change - std::min(change - next, DIFF_CONTEXT);
    std::size_t end = change;
    while (true) {
      while (end < steps.size() && steps[end].kind != ' ') ++end;
      std::size_t kept = end;
      while (kept < steps.size() && steps[kept].kind == ' ') ++kept;
      if (kept == steps.size() || kept - end > 2 * DIFF_CONTEXT) {
        end = std::min(end + DIFF_CONTEXT, steps.size());
        break;
      }
      end = kept;
    }
    write_hunk(steps, first, end, a, b, &diff);
    next = end;
  }
  return diff;
}

}  // namespace tab2fixed
