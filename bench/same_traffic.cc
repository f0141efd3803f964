// Reads INPUT in blocks of the streams' buffer size and writes SIZE bytes
// made of them to OUTPUT, in step with the reads: the file traffic of a
// conversion that writes SIZE bytes, with no conversion. Its time is the
// part of a conversion's time that the kernel takes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textio/buffered_run.h"
#include "write_all.h"

namespace {

constexpr std::size_t BLOCK = tab2fixed::TEXT_BUFFER_SIZE;
char input[BLOCK];
char output[BLOCK];

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: same_traffic INPUT OUTPUT SIZE\n");
    return 2;
  }
  const int in = open(argv[1], O_RDONLY);
  const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  struct stat input_status {};
  if (in < 0 || out < 0 || fstat(in, &input_status) < 0 || input_status.st_size <= 0) return 2;
  const unsigned long long size = std::strtoull(argv[3], nullptr, 10);
  const auto input_size = static_cast<unsigned long long>(input_status.st_size);
  unsigned long long read_so_far = 0, written = 0;
  ssize_t got;
  while ((got = read(in, input, BLOCK)) > 0) {
    read_so_far += static_cast<unsigned long long>(got);
    // Every byte read passes through memory once more, as a conversion
    // copies it into its output buffer; the output keeps pace with the input.
    const unsigned long long due = read_so_far * size / input_size;
    while (written < due) {
      const std::size_t part = static_cast<std::size_t>(due - written < BLOCK ? due - written : BLOCK);
      std::memcpy(output, input, part < static_cast<std::size_t>(got) ? part : static_cast<std::size_t>(got));
      if (!write_all(out, output, part)) return 2;
      written += part;
    }
  }
  return close(out) == 0 && got == 0 ? 0 : 2;
}
