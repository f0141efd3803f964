// Replaces every file under ROOT whose name ends in one of the SUFFIXes
// (any case) the way an editor's in-place mode does: reads it, writes its
// bytes to a new file beside it with the same mode, and renames that over
// it. Nothing is converted and nothing synced: its time is the floor of
// replacing a tree's files, one after another.
#include <fcntl.h>
#include <ftw.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "write_all.h"

namespace {

std::vector<std::string> suffixes;
std::vector<char> bytes;
int failures = 0;

bool chosen(const char* path) {
  const std::size_t length = std::strlen(path);
  for (const std::string& suffix : suffixes) {
    if (length >= suffix.size() && strcasecmp(path + length - suffix.size(), suffix.c_str()) == 0) return true;
  }
  return false;
}

// Reads `path` whole into `bytes`; false on any failure.
bool read_whole(const char* path, const struct stat& status) {
  const int in = open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
  std::size_t got = 0;
  ssize_t count;
  while ((count = read(in, bytes.data() + got, bytes.size() - got)) > 0) {
    got += static_cast<std::size_t>(count);
    if (got == bytes.size()) bytes.resize(2 * bytes.size());
  }
  bytes.resize(got);
  return close(in) == 0 && count == 0;
}

bool replace(const char* path, const struct stat& status) {
  if (!read_whole(path, status)) return false;
  const std::string beside = std::string(path) + ".replace-floor";
  const int out = open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) return false;
  const bool written = write_all(out, bytes.data(), bytes.size()) && fchmod(out, status.st_mode & 07777) == 0;
  if (close(out) != 0 || !written || rename(beside.c_str(), path) != 0) {
    unlink(beside.c_str());
    return false;
  }
  return true;
}

int visit(const char* path, const struct stat* status, int kind, struct FTW*) {
  if (kind == FTW_F && S_ISREG(status->st_mode) && chosen(path) && !replace(path, *status)) {
    std::fprintf(stderr, "replace_floor: %s: %s\n", path, std::strerror(errno));
    ++failures;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: replace_floor ROOT SUFFIX...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) suffixes.emplace_back(argv[i]);
  if (nftw(argv[1], visit, 64, FTW_PHYS) != 0) {
    std::fprintf(stderr, "replace_floor: %s: %s\n", argv[1], std::strerror(errno));
    return 2;
  }
  return failures == 0 ? 0 : 1;
}
