#pragma once
// Chunks read ahead by one thread and taken piece by piece by another, at most
// a fixed number of them at a time: a reader slower than the producer holds
// the producer back instead of growing the buffer.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace kru {

class TReadAheadBuffer {
 public:
  enum class TState { Data, NotReady, End, Failed };
  struct TTaken {
    TState State;
    std::size_t Count;
  };

  explicit TReadAheadBuffer(std::size_t maxChunks);

  // Producer. Waits for room, then takes the chunk (empty chunks are dropped)
  // and leaves in its place an emptied one to fill next, whose capacity may be
  // reused. False once the buffer is closed: the producer should stop.
  bool Push(std::vector<std::uint8_t>& chunk);
  // No more chunks: the consumer meets the end, or a failure, after the last.
  void Finish(bool intact);
  // Whether the consumer has closed it: the producer should stop.
  bool Closed() const;

  // Consumer. Copies up to n bytes that are ready. With `wait`, waits while
  // nothing is ready and the producer has not finished; without, answers
  // NotReady then.
  TTaken Take(void* out, std::size_t n, bool wait);
  // Wakes and stops the producer; the chunks held are freed.
  void Close();

 private:
  const std::size_t FMaxChunks;
  mutable std::mutex FLock;
  std::condition_variable FRoom, FReady;
  std::deque<std::vector<std::uint8_t>> FChunks;
  std::vector<std::uint8_t> FSpare;
  std::size_t FOffset = 0;  // into the front chunk
  bool FFinished = false, FIntact = false, FClosed = false;
};

}  // namespace kru
