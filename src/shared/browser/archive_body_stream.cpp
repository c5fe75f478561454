#include "shared/browser/archive_body_stream.h"

#include <algorithm>

namespace kru {

TArchiveBodyStream::TArchiveBodyStream(std::unique_ptr<TZipEntryReader> reader, std::uint64_t first,
                                       std::uint64_t length)
    : FReader(std::move(reader)), FFirst(first), FLength(length) {}

HRESULT TArchiveBodyStream::Read(void* buffer, std::size_t size, std::size_t* read) {
  if (!read || (!buffer && size)) return E_POINTER;
  *read = 0;
  std::lock_guard lock(FLock);
  if (!FReader) return E_FAIL;
  if (!FPositioned) {
    if (!FReader->Skip(FFirst)) return E_FAIL;
    FPositioned = true;
  }
  if (FGiven == FLength) {
    // A part that ends before the entry does still has to prove the entry
    // intact; earlier full reads are remembered, so this costs once.
    return FReader->Verify() ? S_OK : E_FAIL;
  }
  const std::size_t want =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, FLength - FGiven));
  const std::int64_t got = FReader->Read(buffer, want);
  if (got <= 0) return E_FAIL;  // an early end is damage too
  FGiven += static_cast<std::uint64_t>(got);
  *read = static_cast<std::size_t>(got);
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
