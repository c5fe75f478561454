#include "shared/browser/archive_body_stream.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace kru {

TArchiveBodyStream::TArchiveBodyStream(std::unique_ptr<TZipEntryReader> reader, std::uint64_t first,
                                       std::uint64_t length)
    : FReader(std::move(reader)), FFirst(first), FLength(length) {}

TArchiveBodyStream::~TArchiveBodyStream() {
  FBuffer.Close();
  if (FThread.joinable()) FThread.join();
}

void TArchiveBodyStream::StartReadingAhead() {
  std::call_once(FStarted, [this] {
    if (!FReader) return FBuffer.Finish(false);
    try {
      FThread = std::thread([this] { ReadAhead(); });
    } catch (const std::system_error&) {
      FBuffer.Finish(false);  // no thread to be had: the body fails, the process goes on
    }
  });
}

// On the body's thread: the bytes before `first` are dropped (the cipher allows
// no jump), then chunks go to the buffer, then the checksum is proven. A
// failure comes after the bytes read before it.
void TArchiveBodyStream::ReadAhead() {
  TZipEntryReader& reader = *FReader;
  std::vector<std::uint8_t> chunk;
  for (std::uint64_t skipped = 0; skipped < FFirst;) {
    if (FBuffer.Closed()) return;
    const std::uint64_t step = std::min<std::uint64_t>(kChunkSize, FFirst - skipped);
    if (!reader.Skip(step)) return FBuffer.Finish(false);
    skipped += step;
  }
  for (std::uint64_t given = 0; given < FLength;) {
    chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, FLength - given)));
    std::size_t filled = 0;
    while (filled < chunk.size()) {
      const std::int64_t got = reader.Read(chunk.data() + filled, chunk.size() - filled);
      if (got <= 0) {  // damaged, or an early end, which is damage too
        chunk.resize(filled);
        if (FBuffer.Push(chunk)) FBuffer.Finish(false);
        return;
      }
      filled += static_cast<std::size_t>(got);
    }
    given += filled;
    if (!FBuffer.Push(chunk)) return;
  }
  // A part that ends before the entry does still has to prove the entry
  // intact; earlier full reads are remembered, so this costs once.
  const bool intact = reader.Verify([this] { return FBuffer.Closed(); });
  if (!FBuffer.Closed()) FBuffer.Finish(intact);
}

HRESULT TArchiveBodyStream::Read(void* buffer, std::size_t size, std::size_t* read) {
  if (!read || (!buffer && size)) return E_POINTER;
  *read = 0;
  StartReadingAhead();
  const auto taken = FBuffer.Take(buffer, size, true);
  if (taken.State == TReadAheadBuffer::TState::Failed) return E_FAIL;
  *read = taken.Count;
  return S_OK;
}

HRESULT TArchiveBodyStream::ReadReady(void* buffer, std::size_t size, std::size_t* read) {
  if (!read || (!buffer && size)) return E_POINTER;
  *read = 0;
  StartReadingAhead();
  const auto taken = FBuffer.Take(buffer, size, false);
  if (taken.State != TReadAheadBuffer::TState::Data || taken.Count == 0) return S_FALSE;
  *read = taken.Count;
  return S_OK;
}

HRESULT TArchiveBodyStream::Write(const void*, std::size_t) {
  return E_NOTIMPL;
}

HRESULT TArchiveBodyStream::Stat(std::uint64_t* size) {
  if (!size) return E_POINTER;
  *size = FLength;
  return S_OK;
}

}  // namespace kru
