// The buffer between a body's reading thread and the engine: bytes come out in
// order, the end or a failure only after them, the producer never gets more
// than its chunks ahead, and closing frees a producer waiting for room.

#include "shared/browser/read_ahead_buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace kru;
using TState = TReadAheadBuffer::TState;

namespace {

// Bytes counting up from `first`, wrapping at 256. For example, Chunk(3, 1) is {1, 2, 3}, so
// piece[2] is 3 further down.
std::vector<std::uint8_t> Chunk(std::size_t size, std::uint8_t first) {
  std::vector<std::uint8_t> chunk(size);
  for (std::size_t i = 0; i < size; ++i) chunk[i] = static_cast<std::uint8_t>(first + i);
  return chunk;
}

TEST(ReadAheadBuffer, GivesTheBytesInOrderThenHowTheyEnded) {
  struct TCase {
    const char* Name;
    std::vector<std::size_t> Chunks;
    bool Intact;
    std::size_t Piece;
  };
  const TCase cases[] = {
      {"nothing, intact", {}, true, 8},
      {"nothing, damaged", {}, false, 8},
      {"pieces smaller than chunks", {10, 7, 1}, true, 3},
      {"pieces larger than chunks", {10, 7, 1}, true, 64},
      {"failure after the bytes", {5, 5, 5}, false, 4},
      {"an empty chunk is dropped", {4, 0, 4}, true, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Room for two chunks, so the producer below blocks whenever the reader falls behind.
    TReadAheadBuffer buffer(2);
    std::string sent;
    std::thread producer([&] {
      std::vector<std::uint8_t> chunk;
      std::uint8_t next = 0;
      for (std::size_t size : c.Chunks) {
        chunk = Chunk(size, next);
        sent.append(chunk.begin(), chunk.end());
        // Continues the count, so the concatenated chunks form one unbroken sequence and any
        // reordering would show in `got`.
        next = static_cast<std::uint8_t>(next + size);
        ASSERT_TRUE(buffer.Push(chunk));
        // Push is expected to take the chunk's bytes, leaving the caller's vector empty.
        EXPECT_TRUE(chunk.empty());
      }
      buffer.Finish(c.Intact);
    });
    std::string got;
    std::vector<std::uint8_t> piece(c.Piece);
    TReadAheadBuffer::TTaken taken;
    // With waiting, Take blocks until it can return Data, End or Failed, so the loop stops only at
    // the end or a failure.
    while ((taken = buffer.Take(piece.data(), piece.size(), true)).State == TState::Data) {
      ASSERT_GT(taken.Count, 0u);
      ASSERT_LE(taken.Count, piece.size());
      got.append(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(taken.Count));
    }
    producer.join();
    EXPECT_EQ(got, sent);
    EXPECT_EQ(taken.State, c.Intact ? TState::End : TState::Failed);
    // The end stays the end.
    EXPECT_EQ(buffer.Take(piece.data(), piece.size(), false).State, taken.State);
  }
}

TEST(ReadAheadBuffer, WithoutWaitingTellsNothingIsReady) {
  TReadAheadBuffer buffer(2);
  std::uint8_t piece[4];
  EXPECT_EQ(buffer.Take(piece, sizeof piece, false).State, TState::NotReady);
  auto chunk = Chunk(3, 1);
  ASSERT_TRUE(buffer.Push(chunk));
  const auto taken = buffer.Take(piece, sizeof piece, false);
  EXPECT_EQ(taken.State, TState::Data);
  EXPECT_EQ(taken.Count, 3u);
  // Three bytes were pushed into a four-byte piece, so Count is 3 and piece[2] is the last value
  // of Chunk(3, 1).
  EXPECT_EQ(piece[2], 3);
  EXPECT_EQ(buffer.Take(piece, sizeof piece, false).State, TState::NotReady);
}

TEST(ReadAheadBuffer, ASlowReaderHoldsTheProducerBack) {
  constexpr std::size_t kMax = 3, kChunks = 40, kSize = 16;
  TReadAheadBuffer buffer(kMax);
  std::atomic<std::size_t> pushed = 0;
  std::thread producer([&] {
    for (std::size_t i = 0; i < kChunks; ++i) {
      auto chunk = Chunk(kSize, static_cast<std::uint8_t>(i));
      if (!buffer.Push(chunk)) return;
      ++pushed;
    }
    buffer.Finish(true);
  });
  std::size_t taken = 0;
  std::uint8_t byte;
  // A byte at a time: the producer is never more than its chunks ahead of
  // the chunk being read.
  while (buffer.Take(&byte, 1, true).State == TState::Data) {
    ++taken;
    // Checks the bound on how far the producer runs ahead. For example, after 20 bytes the reader
    // is in chunk 2, so at most 20 / 16 + 3 + 1 = 5 chunks may have been pushed.
    EXPECT_LE(pushed.load(), taken / kSize + kMax + 1);
  }
  producer.join();
  EXPECT_EQ(taken, kChunks * kSize);
}

TEST(ReadAheadBuffer, ClosingFreesAProducerWaitingForRoom) {
  TReadAheadBuffer buffer(2);
  std::atomic<std::size_t> pushed = 0;
  std::thread producer([&] {
    for (;;) {
      auto chunk = Chunk(8, 0);
      if (!buffer.Push(chunk)) return;
      ++pushed;
    }
  });
  while (pushed < 2) std::this_thread::yield();
  // Close must wake the waiting Push and make it return false; otherwise the join hangs.
  buffer.Close();
  producer.join();  // a hang here is the fault
  std::uint8_t piece[8];
  // Once closed, a buffer still holding chunks reports Failed instead of Data.
  EXPECT_EQ(buffer.Take(piece, sizeof piece, true).State, TState::Failed);
}

}  // namespace
