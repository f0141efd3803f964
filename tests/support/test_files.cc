/*
 * Gives tests a scratch folder, whole-file reads and writes, and byte strings built from readable
 * text. TempDir makes its folder on construction and deletes it on destruction, so what path()
 * names lasts no longer than the object. The file helpers open in binary mode, so CR LF passes
 * unchanged on Windows too.
 */
#include "support/test_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace tab2fixed::testing {

TempDir::TempDir() {
  // A name of random digits that no folder has yet, made atomically.
  std::random_device seed;
  std::mt19937_64 random(seed());
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder = base / ("tab2fixed-test-" + std::to_string(random()));
    // False both for a name already taken and for an error, so either leads to another name, up to
    // 100 tries.
    if (std::filesystem::create_directory(folder, error)) {
      root_ = folder.generic_string();
      return;
    }
  }
  std::abort();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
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
  // The signs take several bytes in UTF-8, so a match skips the whole sign: "·A", three bytes,
  // becomes a SPACE and an A.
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
#ifdef _WIN32
  // Windows has no such device; Wine would show the host's.
  return false;
#else
  std::error_code error;
  return std::filesystem::is_character_file("/dev/full", error);
#endif
}

std::string dos(std::string_view text) {
  std::string bytes;
  for (char c : text) {
    // A CR already there is kept, so CR LF becomes CR CR LF.
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

std::vector<std::string> fuzz_inputs(const std::string& fuzz_dir) {
  std::vector<std::string> paths;
  for (const char* folder : {"corpus", "regressions"}) {
    const std::filesystem::path path = std::filesystem::path(fuzz_dir) / folder;
    // A missing folder is passed over, as directory_iterator would throw on it.
    if (!std::filesystem::exists(path)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      if (entry.is_regular_file() && entry.path().filename() != "README") paths.push_back(entry.path().string());
    }
  }
  return paths;
}

}  // namespace tab2fixed::testing
