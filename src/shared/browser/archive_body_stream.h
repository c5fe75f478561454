#pragma once
// Part of an archive entry as the content of a response: read piece by piece
// when the engine asks, never held whole. A thread of the body's own reads and
// decrypts ahead of the engine, a few chunks at most, so decryption overlaps
// delivery; the reader has its own handle of the archive library for that.

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/engine/webview2.h"
#include "shared/archive/zip_entry_reader.h"
#include "shared/browser/read_ahead_buffer.h"

namespace kru {

class TArchiveBodyStream final : public RefCounted<ICoreWebView2Stream> {
 public:
  // Gives `length` bytes from `first` on. Once they are given the entry's
  // checksum must hold, or the last Read fails instead of ending: a damaged
  // entry is never answered as complete.
  TArchiveBodyStream(std::unique_ptr<TZipEntryReader> reader, std::uint64_t first,
                     std::uint64_t length);
  // Stops the thread reading ahead: at most one chunk's work away.
  ~TArchiveBodyStream() override;
  TArchiveBodyStream(const TArchiveBodyStream&) = delete;
  TArchiveBodyStream& operator=(const TArchiveBodyStream&) = delete;

  HRESULT Read(void* buffer, std::size_t size, std::size_t* read) override;
  HRESULT ReadReady(void* buffer, std::size_t size, std::size_t* read) override;
  HRESULT Write(const void* data, std::size_t size) override;
  HRESULT Stat(std::uint64_t* size) override;

  static constexpr std::size_t kChunkSize = 256 * 1024;
  static constexpr std::size_t kChunksAhead = 4;

 private:
  void StartReadingAhead();
  void ReadAhead();

  std::unique_ptr<TZipEntryReader> FReader;  // the thread's alone once it runs
  std::uint64_t FFirst;
  std::uint64_t FLength;
  TReadAheadBuffer FBuffer{kChunksAhead};
  std::once_flag FStarted;
  std::thread FThread;
};

}  // namespace kru
