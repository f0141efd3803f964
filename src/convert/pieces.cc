#include "convert/pieces.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "convert/converter.h"

namespace tab2fixed {
namespace {

// The conversion keeps its state in registers and its buffers on the heap:
// a small stack serves, and keeps each thread's address space small.
constexpr std::size_t STACK_SIZE = 256 * 1024;

// A block of the file as read, and how many views still lend part of it
// (and the reader, while it cuts the block).
struct InputBlock {
  char8_t* bytes;
  int views = 0;
  InputBlock* next = nullptr;
};

// The part of a block that belongs to one piece.
struct InputView {
  InputBlock* block = nullptr;
  ByteSpan span{};
  InputView* next = nullptr;
};

// A block of converted output, as the file stores it.
struct OutputBlock {
  char8_t* bytes;
  std::size_t size = 0;
  OutputBlock* next = nullptr;
};

// Items linked through their `next`, taken in the order they were put.
template <class Item>
struct Queue {
  Item* first = nullptr;
  Item* last = nullptr;

  bool empty() const { return first == nullptr; }
  void put(Item* item) {
    item->next = nullptr;
    (last != nullptr ? last->next : first) = item;
    last = item;
  }
  Item* take() {
    Item* item = first;
    first = item->next;
    if (first == nullptr) last = nullptr;
    return item;
  }
};

// Holds a lock for as long as it lives.
class Holding {
 public:
  explicit Holding(ThreadLock& lock) : lock_(lock) { lock_.lock(); }
  ~Holding() { lock_.unlock(); }
  Holding(const Holding&) = delete;
  Holding& operator=(const Holding&) = delete;

  ThreadLock& lock() { return lock_; }

 private:
  ThreadLock& lock_;
};

// What a thread of the run waits for.
enum class Wait { nothing, block, piece, input, output, writing };

// A thread that waits for the run to change, woken only for what it waits
// for: a wake that finds nothing to do costs two system calls.
struct Waiter {
  ThreadSignal changed;
  Wait waiting = Wait::nothing;

  // Waits, with the run's lock held, until `ready()`.
  template <class Ready>
  void wait_until(Holding& held, Wait what, Ready ready) {
    while (!ready()) {
      waiting = what;
      changed.wait(held.lock());
      waiting = Wait::nothing;
    }
  }
  // Wakes the thread if it waits for `what`; with the run's lock held.
  void wake_for(Wait what) {
    if (waiting == what) changed.notify();
  }
};

class PieceRun;
class Worker;

// One piece in flight: the views of its text, put by the reader and taken
// by the thread that converts it; the blocks of its output, put by that
// thread and taken by the writer.
struct Piece {
  Queue<InputView> input;
  bool input_complete = false;
  Queue<OutputBlock> output;
  bool output_complete = false;
  Worker* worker = nullptr;
};

// A converting thread: the source and the sink of the piece it converts,
// and room for that piece's two streams, made afresh for each piece.
class Worker final : public ByteSource, public ByteSink {
 public:
  ByteSpan next_span() override;
  void store(const char8_t* bytes, std::size_t count) override;

  PieceRun* run = nullptr;
  std::uint64_t piece = 0;
  InputView* lent = nullptr;
  // The output block being filled, put in the piece's output once full.
  OutputBlock* filling = nullptr;
  Waiter waiter;
  Thread thread;
  alignas(TextInput) unsigned char input_room[sizeof(TextInput)];
  alignas(TextOutput) unsigned char output_room[sizeof(TextOutput)];
};

// Allocates and makes `count` items, or returns nullptr; with the C
// library, so that a failed allocation is a result the caller tests (new
// would end the program, which is built without exceptions).
template <class Item>
Item* allocate(std::size_t count) {
  Item* items = static_cast<Item*>(std::malloc(count * sizeof(Item)));
  if (items != nullptr) {
    for (std::size_t i = 0; i < count; ++i) ::new (static_cast<void*>(items + i)) Item();
  }
  return items;
}

// Ends and frees what allocate() made.
template <class Item>
void release(Item* items, std::size_t count) {
  if (items == nullptr) return;
  for (std::size_t i = 0; i < count; ++i) items[i].~Item();
  std::free(items);
}

// What the threads of one conversion share. Every field below the lock is
// read and changed with it held; the reader alone reads `in_`, the
// calling thread alone writes `out_`.
class PieceRun {
 public:
  PieceRun(TextInput& in, TextOutput& out, const ConversionOptions& options, const PieceSettings& settings)
      : in_(in), out_(out), line_end_(out.line_end()), options_(options), settings_(settings) {}
  ~PieceRun();
  PieceRun(const PieceRun&) = delete;
  PieceRun& operator=(const PieceRun&) = delete;

  // Takes the memory of the run; false when it cannot be had.
  bool allocate_all();
  // Starts the threads; false, with every thread that did start ended,
  // when one cannot be started.
  bool start();
  // Writes the pieces in order on the calling thread until all are written
  // or a write fails, then ends and joins every thread.
  void write_pieces();

  ByteSpan next_span(Worker& worker);
  void store(Worker& worker, const char8_t* bytes, std::size_t count);

 private:
  static void read_on_thread(void* run) { static_cast<PieceRun*>(run)->read_pieces(); }
  static void convert_on_thread(void* worker) {
    Worker* self = static_cast<Worker*>(worker);
    self->run->convert_pieces(*self);
  }

  void read_pieces();
  void convert_pieces(Worker& worker);
  void stop_and_join();

  Piece& piece(std::uint64_t number) { return pieces_[number % piece_slots_]; }
  // Opens the next piece for the reader, waiting for a slot; false once
  // the run is stopping.
  bool open_piece(Holding& held);
  // Lends [from, to) of `block` to the open piece.
  void lend(InputBlock* block, const char8_t* from, const char8_t* to);
  // Hands back the view a worker has read; its block is free again once
  // no view lends it.
  void give_back(InputView* view);
  // Puts the block a worker has filled in its piece's output.
  void put_filled(Worker& worker);
  // Wakes the workers that wait for `what`.
  void wake_workers_for(Wait what);

  TextInput& in_;
  TextOutput& out_;
  // Each piece ends its lines as the output does.
  const LineEnd line_end_;
  const ConversionOptions options_;
  const PieceSettings settings_;

  std::size_t block_count_ = 0, output_count_ = 0, output_size_ = 0, piece_slots_ = 0;
  char8_t* input_bytes_ = nullptr;
  char8_t* output_bytes_ = nullptr;
  InputBlock* blocks_ = nullptr;
  InputView* views_ = nullptr;
  OutputBlock* outputs_ = nullptr;
  Piece* pieces_ = nullptr;
  Worker* workers_ = nullptr;
  unsigned started_workers_ = 0;
  bool reader_started_ = false;
  Thread reader_thread_;

  ThreadLock lock_;
  Waiter reader_, writer_;
  InputBlock* free_blocks_ = nullptr;
  InputView* free_views_ = nullptr;
  Queue<OutputBlock> free_outputs_;
  std::size_t free_output_count_ = 0;
  // Pieces opened by the reader, taken by the workers, written.
  std::uint64_t made_ = 0, claimed_ = 0, written_ = 0;
  bool reading_done_ = false;
  bool stopping_ = false;
};

PieceRun::~PieceRun() {
  release(workers_, settings_.threads);
  release(pieces_, piece_slots_);
  release(outputs_, output_count_);
  release(views_, 2 * block_count_);
  release(blocks_, block_count_);
  std::free(output_bytes_);
  std::free(input_bytes_);
}

bool PieceRun::allocate_all() {
  const std::size_t threads = settings_.threads;
  // The reader reads ahead while every worker holds a block or two.
  block_count_ = threads + 3;
  // An output block takes several flushes of a piece's stream, so that the
  // writer writes about a piece at a time; two for each worker let it
  // convert a piece ahead of the writer, and the last one is kept for the
  // piece being written (see store()).
  output_size_ = std::max(settings_.piece_size, settings_.stream_capacity);
  output_count_ = 2 * threads + 2;
  piece_slots_ = 4 * threads + 4;
  // Each block has a cell before it and BUFFER_SLACK bytes after it, which
  // the streams may read.
  const std::size_t input_stride = 1 + settings_.piece_size + BUFFER_SLACK;
  input_bytes_ = static_cast<char8_t*>(std::malloc(block_count_ * input_stride));
  output_bytes_ = static_cast<char8_t*>(std::malloc(output_count_ * output_size_));
  blocks_ = allocate<InputBlock>(block_count_);
  // A block lends at most two views: the end of one piece, the start of the next.
  views_ = allocate<InputView>(2 * block_count_);
  outputs_ = allocate<OutputBlock>(output_count_);
  pieces_ = allocate<Piece>(piece_slots_);
  workers_ = allocate<Worker>(threads);
  if (input_bytes_ == nullptr || output_bytes_ == nullptr || blocks_ == nullptr || views_ == nullptr ||
      outputs_ == nullptr || pieces_ == nullptr || workers_ == nullptr) {
    return false;
  }
  for (std::size_t i = 0; i < block_count_; ++i) {
    blocks_[i].bytes = input_bytes_ + i * input_stride + 1;
    // The cell before a block is compared before anything is read into it.
    blocks_[i].bytes[-1] = 0;
    blocks_[i].next = free_blocks_;
    free_blocks_ = &blocks_[i];
  }
  for (std::size_t i = 0; i < 2 * block_count_; ++i) {
    views_[i].next = free_views_;
    free_views_ = &views_[i];
  }
  for (std::size_t i = 0; i < output_count_; ++i) {
    outputs_[i].bytes = output_bytes_ + i * output_size_;
    free_outputs_.put(&outputs_[i]);
  }
  free_output_count_ = output_count_;
  for (unsigned i = 0; i < settings_.threads; ++i) workers_[i].run = this;
  return true;
}

bool PieceRun::start() {
  // The reader starts last: until it runs nothing has been read, so a run
  // whose threads cannot all be had leaves the input as it was.
  for (; started_workers_ < settings_.threads; ++started_workers_) {
    Worker& worker = workers_[started_workers_];
    if (start_thread(convert_on_thread, &worker, STACK_SIZE, &worker.thread) < 0) break;
  }
  if (started_workers_ == settings_.threads &&
      start_thread(read_on_thread, this, STACK_SIZE, &reader_thread_) == 0) {
    reader_started_ = true;
    return true;
  }
  stop_and_join();
  return false;
}

void PieceRun::stop_and_join() {
  {
    Holding held(lock_);
    stopping_ = true;
    reader_.changed.notify();
    for (unsigned i = 0; i < started_workers_; ++i) workers_[i].waiter.changed.notify();
  }
  if (reader_started_) join_thread(reader_thread_);
  for (unsigned i = 0; i < started_workers_; ++i) join_thread(workers_[i].thread);
}

void PieceRun::wake_workers_for(Wait what) {
  for (unsigned i = 0; i < started_workers_; ++i) workers_[i].waiter.wake_for(what);
}

bool PieceRun::open_piece(Holding& held) {
  reader_.wait_until(held, Wait::piece, [&] { return stopping_ || made_ < written_ + piece_slots_; });
  if (stopping_) return false;
  piece(made_) = Piece{};
  ++made_;
  wake_workers_for(Wait::piece);
  return true;
}

void PieceRun::lend(InputBlock* block, const char8_t* from, const char8_t* to) {
  InputView* view = free_views_;
  free_views_ = view->next;
  view->block = block;
  view->span = {from, static_cast<std::size_t>(to - from)};
  ++block->views;
  Piece& open = piece(made_ - 1);
  open.input.put(view);
  if (open.worker != nullptr) open.worker->waiter.wake_for(Wait::input);
}

void PieceRun::give_back(InputView* view) {
  InputBlock* block = view->block;
  view->next = free_views_;
  free_views_ = view;
  if (--block->views == 0) {
    block->next = free_blocks_;
    free_blocks_ = block;
    reader_.wake_for(Wait::block);
  }
}

void PieceRun::read_pieces() {
  // Whether the latest piece made still takes the text that follows.
  bool open = false;
  for (bool reading = true; reading;) {
    InputBlock* block;
    {
      Holding held(lock_);
      reader_.wait_until(held, Wait::block, [&] { return stopping_ || free_blocks_ != nullptr; });
      if (stopping_) break;
      block = free_blocks_;
      free_blocks_ = block->next;
      // The reader's own hold: a piece that has read its part of the block
      // must not free it while the next piece waits for a slot.
      block->views = 1;
    }
    const std::size_t got = in_.read_block(block->bytes, settings_.piece_size);
    const char8_t* const end = block->bytes + got;
    const char8_t* const line_end = static_cast<const char8_t*>(std::memchr(block->bytes, LF, got));
    Holding held(lock_);
    if (got > 0 && !open) open = open_piece(held);
    if (got > 0 && open) {
      if (line_end == nullptr) {
        // A part of a long line: the piece goes on.
        lend(block, block->bytes, end);
      } else {
        // The piece ends with the block's first LF; the next one starts
        // after it.
        lend(block, block->bytes, line_end + 1);
        Piece& ended = piece(made_ - 1);
        ended.input_complete = true;
        if (ended.worker != nullptr) ended.worker->waiter.wake_for(Wait::input);
        open = line_end + 1 < end && open_piece(held);
        if (open) lend(block, line_end + 1, end);
        reading = open || line_end + 1 == end;
      }
    } else {
      // The end of the text, or the run is stopping.
      reading = false;
    }
    if (--block->views == 0) {
      block->next = free_blocks_;
      free_blocks_ = block;
    }
  }
  Holding held(lock_);
  if (open) {
    Piece& last = piece(made_ - 1);
    last.input_complete = true;
    if (last.worker != nullptr) last.worker->waiter.wake_for(Wait::input);
  }
  reading_done_ = true;
  wake_workers_for(Wait::piece);
  writer_.wake_for(Wait::writing);
}

ByteSpan Worker::next_span() { return run->next_span(*this); }

void Worker::store(const char8_t* bytes, std::size_t count) { run->store(*this, bytes, count); }

ByteSpan PieceRun::next_span(Worker& worker) {
  Holding held(lock_);
  if (worker.lent != nullptr) {
    give_back(worker.lent);
    worker.lent = nullptr;
  }
  Piece& text = piece(worker.piece);
  worker.waiter.wait_until(held, Wait::input,
                           [&] { return stopping_ || !text.input.empty() || text.input_complete; });
  if (stopping_ || text.input.empty()) return {nullptr, 0};
  worker.lent = text.input.take();
  return worker.lent->span;
}

void PieceRun::put_filled(Worker& worker) {
  piece(worker.piece).output.put(worker.filling);
  worker.filling = nullptr;
  if (worker.piece == written_) writer_.wake_for(Wait::writing);
}

void PieceRun::store(Worker& worker, const char8_t* bytes, std::size_t count) {
  while (count > 0) {
    OutputBlock* block = worker.filling;
    if (block == nullptr || block->size == output_size_) {
      // The last free block is kept for the piece being written: the
      // writer waits for that piece alone, and frees blocks as it goes, so
      // its worker always finds one.
      Holding held(lock_);
      if (block != nullptr) put_filled(worker);
      worker.waiter.wait_until(held, Wait::output, [&] {
        return stopping_ || free_output_count_ > 1 || (free_output_count_ == 1 && worker.piece == written_);
      });
      if (stopping_) return;
      block = worker.filling = free_outputs_.take();
      block->size = 0;
      --free_output_count_;
    }
    const std::size_t part = std::min(count, output_size_ - block->size);
    std::memcpy(block->bytes + block->size, bytes, part);
    block->size += part;
    bytes += part;
    count -= part;
  }
}

void PieceRun::convert_pieces(Worker& worker) {
  for (;;) {
    {
      Holding held(lock_);
      worker.waiter.wait_until(held, Wait::piece, [&] { return stopping_ || claimed_ < made_ || reading_done_; });
      if (stopping_ || claimed_ == made_) return;
      worker.piece = claimed_++;
      piece(worker.piece).worker = &worker;
    }
    // Every piece but the first starts after a line end, which decides
    // whether NULs at its start can be padding.
    TextInput* in = new (worker.input_room) TextInput(static_cast<ByteSource&>(worker), worker.piece > 0);
    TextOutput* out = new (worker.output_room) TextOutput(static_cast<ByteSink&>(worker), settings_.stream_capacity, line_end_);
    convert_tab_form(*in, *out, options_);
    out->close();
    in->close();
    out->~TextOutput();
    in->~TextInput();
    Holding held(lock_);
    if (worker.lent != nullptr) give_back(worker.lent);
    worker.lent = nullptr;
    if (worker.filling != nullptr) put_filled(worker);
    piece(worker.piece).output_complete = true;
    if (worker.piece == written_) writer_.wake_for(Wait::writing);
  }
}

void PieceRun::write_pieces() {
  for (;;) {
    OutputBlock* block = nullptr;
    {
      Holding held(lock_);
      for (;;) {
        if (written_ == made_) {
          if (reading_done_) break;
        } else if (Piece& next = piece(written_); !next.output.empty()) {
          block = next.output.take();
          break;
        } else if (next.output_complete) {
          // The piece is written whole: its slot is free, and the next
          // piece's worker may take the last output block.
          ++written_;
          reader_.wake_for(Wait::piece);
          if (written_ < made_ && piece(written_).worker != nullptr) {
            piece(written_).worker->waiter.wake_for(Wait::output);
          }
          continue;
        }
        writer_.waiting = Wait::writing;
        writer_.changed.wait(held.lock());
        writer_.waiting = Wait::nothing;
      }
    }
    if (block == nullptr) break;
    out_.write_stored(block->bytes, block->size);
    {
      Holding held(lock_);
      free_outputs_.put(block);
      ++free_output_count_;
      wake_workers_for(Wait::output);
    }
    // After a failed write nothing more is written: the run stops.
    if (out_.failed()) break;
  }
  stop_and_join();
}

}  // namespace

unsigned default_thread_count() { return std::clamp(processor_count(), 1u, MOST_USEFUL_THREADS); }

bool converts_in_pieces(const FileIdentity& input) {
  return input.kind == FileKind::regular && input.size >= LEAST_INPUT_IN_PIECES;
}

bool convert_in_pieces(TextInput& in, TextOutput& out, const ConversionOptions& options,
                       const PieceSettings& settings) {
  PieceSettings checked = settings;
  checked.threads = std::clamp(settings.threads, 1u, MOST_THREADS);
  checked.piece_size = std::max<std::size_t>(settings.piece_size, 1);
  checked.stream_capacity = buffer_capacity(settings.stream_capacity);
  PieceRun run(in, out, options, checked);
  const bool started = run.allocate_all() && run.start();
  if (started) run.write_pieces();
  return started;
}

}  // namespace tab2fixed
