// Converts INPUT into OUTPUT as tab2fixed does, but on THREADS threads
// whatever the input's size (1: on one thread, as tab2fixed -j 1). The
// program converts in pieces only from its threshold on; the benchmark
// times this below it too, to show the size from which threads pay.
#include <cstdio>
#include <cstdlib>

#include "convert/converter.h"
#include "convert/pieces.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

int main(int argc, char** argv) {
  using namespace tab2fixed;
  if (argc != 4) {
    std::fprintf(stderr, "usage: pieces_at_any_size THREADS INPUT OUTPUT\n");
    return 2;
  }
  const unsigned threads = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
  TextInput in = open_input(argv[2]);
  if (!in.is_open()) return 2;
  in.unget(in.get());
  TextOutput out = create_output(argv[3], &in.identity());
  if (!out.is_open()) return 2;
  if (threads <= 1 || !convert_in_pieces(in, out, {}, PieceSettings{.threads = threads})) {
    convert_tab_form(in, out);
  }
  const int read_error = in.error();
  in.close();
  return out.close() == 0 && read_error == 0 ? 0 : 2;
}
