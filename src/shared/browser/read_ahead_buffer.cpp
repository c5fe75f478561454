/*
 * Implements a bounded chunk queue shared by a producer thread (Push, Finish) and a consumer
 * thread (Take, Close), all under FLock. FRoom wakes a producer waiting for a free slot, and
 * FReady wakes a consumer waiting for data. A chunk that has been fully taken becomes FSpare, and
 * the next Push hands it back so its capacity is reused.
 */
#include "shared/browser/read_ahead_buffer.h"

#include <algorithm>
#include <cstring>

namespace kru {

TReadAheadBuffer::TReadAheadBuffer(std::size_t maxChunks)
    : FMaxChunks(std::max<std::size_t>(maxChunks, 1)) {}

bool TReadAheadBuffer::Push(std::vector<std::uint8_t>& chunk) {
  std::unique_lock lock(FLock);
  FRoom.wait(lock, [&] { return FClosed || FChunks.size() < FMaxChunks; });
  if (FClosed) return false;
  if (!chunk.empty()) {
    FChunks.push_back(std::move(chunk));
    FReady.notify_all();
  }
  chunk = std::move(FSpare);
  FSpare = {};
  chunk.clear();
  return true;
}

void TReadAheadBuffer::Finish(bool intact) {
  {
    std::lock_guard lock(FLock);
    FFinished = true;
    FIntact = intact;
  }
  FReady.notify_all();
}

bool TReadAheadBuffer::Closed() const {
  std::lock_guard lock(FLock);
  return FClosed;
}

TReadAheadBuffer::TTaken TReadAheadBuffer::Take(void* out, std::size_t n, bool wait) {
  std::unique_lock lock(FLock);
  if (wait) FReady.wait(lock, [&] { return !FChunks.empty() || FFinished || FClosed; });
  // Closed outranks everything else. An empty queue that is finished reports End when intact and
  // Failed otherwise.
  if (FChunks.empty()) {
    if (FClosed) return {TState::Failed, 0};
    if (!FFinished) return {TState::NotReady, 0};
    return {FIntact ? TState::End : TState::Failed, 0};
  }
  std::vector<std::uint8_t>& front = FChunks.front();
  const std::size_t count = std::min(n, front.size() - FOffset);
  if (count > 0) std::memcpy(out, front.data() + FOffset, count);
  FOffset += count;
  // Only a fully drained chunk frees a slot, so a waiting Push is woken only here or by Close.
  if (FOffset == front.size()) {
    FSpare = std::move(front);
    FChunks.pop_front();
    FOffset = 0;
    FRoom.notify_all();
  }
  return {TState::Data, count};
}

void TReadAheadBuffer::Close() {
  {
    std::lock_guard lock(FLock);
    FClosed = true;
    FChunks.clear();
    FSpare = {};
  }
  FRoom.notify_all();
  FReady.notify_all();
}

}  // namespace kru
