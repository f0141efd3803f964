#include "fuzz/conversion_properties.h"

#include <algorithm>
#include <cstddef>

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

// The text a DOS reader sees: CRs dropped, cut at the first Ctrl-Z.
std::string dos_text(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::string text;
  for (char c : bytes) {
    if (c != '\r') text += c;
  }
  return text;
}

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

}  // namespace

std::string convert_in_memory(std::string_view input, std::size_t capacity, LineEnd line_end) {
#ifdef __linux__
  int output_fd = memfd_create("tab2fixed-test", MFD_CLOEXEC);
  TextInput in(memory_file_holding(input), 0, capacity);
  TextOutput out(dup(output_fd), 0, capacity, line_end);
  convert_tab_form(in, out);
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
  convert_tab_form(in, out);
  in.close();
  return out.close() == 0 ? read_file(dir.path("out")) : "<close failed>";
#endif
}

std::string property_violation(std::string_view input, std::size_t capacity) {
  const std::string output = convert_in_memory(input, capacity);
  const std::string text = dos_text(input);
  if (without_blanks(text) != without_blanks(output)) return "a byte other than SPACE, TAB or CR was lost, added or moved";
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] == '\n' && (i == 0 || output[i - 1] != '\r')) return "an LF without a CR before it";
    if (output[i] == '\r' && (i + 1 == output.size() || output[i + 1] != '\n')) return "a CR without an LF after it";
  }
  if (std::count(output.begin(), output.end(), '\n') != std::count(text.begin(), text.end(), '\n')) {
    return "the number of line ends changed";
  }
  if (tab_outside_directives(output)) return "a TAB was written outside a preprocessor line";
  if (convert_in_memory(input, capacity) != output) return "a second run gave other bytes";
  if (reference_convert(input) != output) return "the output differs from the per-character reference";
  // Every CR of the output stands before an LF (above), so dropping them
  // all gives the LF form.
  std::string lf_only = output;
  std::erase(lf_only, '\r');
  if (convert_in_memory(input, capacity, LineEnd::lf) != lf_only) return "LF line ends gave other bytes";
  return "";
}

}  // namespace tab2fixed::testing
