#pragma once
// Part of an archive entry as the content of a response: read piece by piece
// when the engine asks, never held whole. The engine reads it on a worker
// thread; the reader has its own handle of the archive library for that.

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/engine/webview2.h"
#include "shared/archive/zip_entry_reader.h"

namespace kru {

class TArchiveBodyStream final : public RefCounted<ICoreWebView2Stream> {
 public:
  // Gives `length` bytes from `first` on. Once they are given the entry's
  // checksum must hold, or the last Read fails instead of ending: a damaged
  // entry is never answered as complete.
  TArchiveBodyStream(std::unique_ptr<TZipEntryReader> reader, std::uint64_t first,
                     std::uint64_t length);
  HRESULT Read(void* buffer, std::size_t size, std::size_t* read) override;
  HRESULT Write(const void* data, std::size_t size) override;
  HRESULT Stat(std::uint64_t* size) override;

 private:
  std::mutex FLock;
  std::unique_ptr<TZipEntryReader> FReader;
  std::uint64_t FFirst;
  std::uint64_t FLength;
  std::uint64_t FGiven = 0;
  bool FPositioned = false;
};

}  // namespace kru
