#include "convert/pieces.h"

// Invariants. They are why the writer always progresses and no thread
// waits forever; a change here must keep each of them.
// - One mutex, lock_, guards every field the threads share. A thread that
//   waits records what it waits for under that mutex and waits on its own
//   condition variable; whoever changes that thing wakes it with the mutex
//   held, so no wake falls between a test and a wait.
// - Pieces are opened by the reader, claimed by the workers and written by
//   the calling thread in input order, at most piece_slots_ in flight. A
//   worker finishes its piece before it claims another, so the piece to
//   write next, written_, is claimed before any later one.
// - The writer waits only for piece written_, and that piece always gets
//   on: its worker waits only for its own text, which the reader is still
//   cutting and no later piece holds blocks for, or for an output block,
//   and the last free one is kept for it while the writer frees each block
//   it writes.
// - The reader waits only for a slot, freed as pieces are written, or for
//   a block, freed once its views are read by the workers that go on.
// - When a write fails or a thread cannot start, stopping_ is set and
//   every waiting thread woken; every wait ends on stopping_.
//
// One thread reads the file a block at a time and cuts each block after
// its first LF; a block without one, part of a long line, goes whole to
// the piece being read. Workers convert the pieces in turn, reading the
// blocks where they stand; the calling thread writes their output.

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include "convert/converter.h"
#include "textio/process.h"
#include "textio/threads.h"

namespace tab2fixed {
namespace {

// The conversion keeps its state in registers and its buffers on the heap:
// a small stack serves, and keeps each thread's address space small.
constexpr std::size_t STACK_SIZE = 256 * 1024;

// A block of the file as read, and how many of its views are not yet read
// (one more while the reader cuts the block).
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

// The run's mutex, held for as long as this lives.
using Holding = std::unique_lock<Mutex>;

// What a thread of the run waits for.
enum class Wait { nothing, block, piece, input, output, writing };

// A thread that waits for the run to change, woken only for what it waits
// for, since a wake that finds nothing to do costs two system calls.
struct Waiter {
  ConditionVariable changed;
  Wait waiting = Wait::nothing;

  // Waits, with the run's mutex held, until `ready()`.
  template <class Ready>
  void wait_until(Holding& held, Wait what, Ready ready) {
    while (!ready()) {
      waiting = what;
      changed.wait(*held.mutex());
      waiting = Wait::nothing;
    }
  }
  // Wakes the thread if it waits for `what`; with the run's mutex held.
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
// and that piece's two streams, made afresh for each piece.
class Worker final : public ByteSource, public ByteSink {
 public:
  ByteSpan next_span() override;
  void store(const char8_t* bytes, std::size_t count) override;

  PieceRun* run = nullptr;
  std::uint64_t piece = 0;
  // The view being read, returned when the next is asked for.
  InputView* reading = nullptr;
  // The output block being filled, put in the piece's output once full.
  OutputBlock* filling = nullptr;
  Waiter waiter;
  Thread thread;
  std::optional<TextInput> input;
  std::optional<TextOutput> output;
};

// `count` value-initialized items, or null when the memory cannot be had:
// the program is built without exceptions, and a failed allocation is a
// result the run tests.
template <class Item>
std::unique_ptr<Item[]> allocate(std::size_t count) {
  return std::unique_ptr<Item[]>(new (std::nothrow) Item[count]());
}

// `count` bytes left as they are, or null when they cannot be had.
std::unique_ptr<char8_t[]> allocate_bytes(std::size_t count) {
  return std::unique_ptr<char8_t[]>(new (std::nothrow) char8_t[count]);
}

// What the threads of one conversion share. Every field below the lock is
// read and changed with it held; the reader alone reads `in_`, the
// calling thread alone writes `out_`.
class PieceRun {
 public:
  PieceRun(TextInput& in, TextOutput& out, const ConversionOptions& options, const PieceSettings& settings)
      : in_(in), out_(out), line_end_(out.line_end()), options_(options), settings_(settings) {}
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
  // Adds [from, to) of `block` to the open piece's text.
  void add_view(InputBlock* block, const char8_t* from, const char8_t* to);
  // Returns the view a worker has read; its block is free again once all
  // its views are read.
  void return_view(InputView* view);
  // Puts the block a worker has filled in its piece's output.
  void put_filled(Worker& worker);
  // Wakes the workers that wait for `what`.
  void wake_workers_for(Wait what);
  // Moves written_ past the pieces written whole and takes the next block
  // to write; true when there is one, or nothing is left to write.
  bool next_to_write(OutputBlock*& block);

  TextInput& in_;
  TextOutput& out_;
  // Each piece ends its lines as the output does.
  const LineEnd line_end_;
  const ConversionOptions options_;
  const PieceSettings settings_;

  std::size_t block_count_ = 0, output_count_ = 0, output_size_ = 0, piece_slots_ = 0;
  std::unique_ptr<char8_t[]> input_bytes_;
  std::unique_ptr<char8_t[]> output_bytes_;
  std::unique_ptr<InputBlock[]> blocks_;
  std::unique_ptr<InputView[]> views_;
  std::unique_ptr<OutputBlock[]> outputs_;
  std::unique_ptr<Piece[]> pieces_;
  std::unique_ptr<Worker[]> workers_;
  unsigned started_workers_ = 0;
  bool reader_started_ = false;
  Thread reader_thread_;

  Mutex lock_;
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
  input_bytes_ = allocate_bytes(block_count_ * input_stride);
  output_bytes_ = allocate_bytes(output_count_ * output_size_);
  blocks_ = allocate<InputBlock>(block_count_);
  // A block has at most two views: the end of one piece, the start of the next.
  views_ = allocate<InputView>(2 * block_count_);
  outputs_ = allocate<OutputBlock>(output_count_);
  pieces_ = allocate<Piece>(piece_slots_);
  workers_ = allocate<Worker>(threads);
  if (input_bytes_ == nullptr || output_bytes_ == nullptr || blocks_ == nullptr || views_ == nullptr ||
      outputs_ == nullptr || pieces_ == nullptr || workers_ == nullptr) {
    return false;
  }
  for (std::size_t i = 0; i < block_count_; ++i) {
    blocks_[i].bytes = input_bytes_.get() + i * input_stride + 1;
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
    outputs_[i].bytes = output_bytes_.get() + i * output_size_;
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

void PieceRun::add_view(InputBlock* block, const char8_t* from, const char8_t* to) {
  InputView* view = free_views_;
  free_views_ = view->next;
  view->block = block;
  view->span = {from, static_cast<std::size_t>(to - from)};
  ++block->views;
  Piece& open = piece(made_ - 1);
  open.input.put(view);
  if (open.worker != nullptr) open.worker->waiter.wake_for(Wait::input);
}

void PieceRun::return_view(InputView* view) {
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
      // The reader's own count: a piece that has read its part of the block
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
        add_view(block, block->bytes, end);
      } else {
        // The piece ends with the block's first LF; the next one starts
        // after it.
        add_view(block, block->bytes, line_end + 1);
        Piece& ended = piece(made_ - 1);
        ended.input_complete = true;
        if (ended.worker != nullptr) ended.worker->waiter.wake_for(Wait::input);
        open = line_end + 1 < end && open_piece(held);
        if (open) add_view(block, line_end + 1, end);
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
  if (worker.reading != nullptr) {
    return_view(worker.reading);
    worker.reading = nullptr;
  }
  Piece& text = piece(worker.piece);
  worker.waiter.wait_until(held, Wait::input,
                           [&] { return stopping_ || !text.input.empty() || text.input_complete; });
  if (stopping_ || text.input.empty()) return {nullptr, 0};
  worker.reading = text.input.take();
  return worker.reading->span;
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
    TextInput& in = worker.input.emplace(static_cast<ByteSource&>(worker), worker.piece > 0);
    TextOutput& out = worker.output.emplace(static_cast<ByteSink&>(worker), settings_.stream_capacity, line_end_);
    convert_tab_form(in, out, options_);
    out.close();
    in.close();
    worker.output.reset();
    worker.input.reset();
    Holding held(lock_);
    if (worker.reading != nullptr) return_view(worker.reading);
    worker.reading = nullptr;
    if (worker.filling != nullptr) put_filled(worker);
    piece(worker.piece).output_complete = true;
    if (worker.piece == written_) writer_.wake_for(Wait::writing);
  }
}

bool PieceRun::next_to_write(OutputBlock*& block) {
  while (written_ < made_) {
    Piece& next = piece(written_);
    if (!next.output.empty()) {
      block = next.output.take();
      return true;
    }
    if (!next.output_complete) return false;
    // The piece is written whole: its slot is free, and the next piece's
    // worker may take the last output block.
    ++written_;
    reader_.wake_for(Wait::piece);
    if (written_ < made_ && piece(written_).worker != nullptr) {
      piece(written_).worker->waiter.wake_for(Wait::output);
    }
  }
  return reading_done_;
}

void PieceRun::write_pieces() {
  for (;;) {
    OutputBlock* block = nullptr;
    {
      Holding held(lock_);
      writer_.wait_until(held, Wait::writing, [&] { return next_to_write(block); });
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
