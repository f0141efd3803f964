#include "support/test_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace tab2fixed::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tab2fixed-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  root_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string TempDir::path(std::string_view name) const { return root_ + "/" + std::string(name); }

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string visible(std::string_view text) {
  static constexpr std::string_view TAB_SIGN = "⇥";
  static constexpr std::string_view SPACE_SIGN = "·";
  std::string bytes;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, TAB_SIGN.size()) == TAB_SIGN) {
      bytes += '\t';
      i += TAB_SIGN.size();
    } else if (text.substr(i, SPACE_SIGN.size()) == SPACE_SIGN) {
      bytes += ' ';
      i += SPACE_SIGN.size();
    } else {
      bytes += text[i++];
    }
  }
  return bytes;
}

bool full_device_present() {
  struct stat status;
  return stat("/dev/full", &status) == 0 && S_ISCHR(status.st_mode);
}

std::string dos(std::string_view text) {
  std::string bytes;
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

}  // namespace tab2fixed::testing
