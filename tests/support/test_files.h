// Temporary files for tests that run the streams on real files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tab2fixed::testing {

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The path of `name` inside the folder.
  std::string path(std::string_view name) const;

 private:
  std::string root_;
};

// Writes `bytes` to the file at `path`, replacing what it held.
void write_file(const std::string& path, std::string_view bytes);

// Returns the bytes of the file at `path`, or "<missing>" when it cannot be read.
std::string read_file(const std::string& path);

// Turns the notation of the conversion tables into bytes: "⇥" is a TAB and
// "·" a SPACE; everything else stands for itself.
std::string visible(std::string_view text);

// True when /dev/full is the character device that refuses every write;
// some containers lack it, and writing a missing one makes a regular file.
bool full_device_present();

// Stores every LF as CR LF, as a DOS text file holds it.
std::string dos(std::string_view text);

// The paths of the fuzzer's seed corpus and of every input it once found
// fault with, the files of `fuzz_dir`/corpus and `fuzz_dir`/regressions
// but their READMEs.
std::vector<std::string> fuzz_inputs(const std::string& fuzz_dir);

}  // namespace tab2fixed::testing
