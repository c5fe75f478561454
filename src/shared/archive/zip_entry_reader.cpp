#include "shared/archive/zip_entry_reader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "shared/archive/zip_cipher.h"

namespace kru {
namespace {
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint16_t kMethodDeflated = 8;
constexpr std::size_t kEncryptionHeaderSize = 12;
constexpr std::size_t kInputPiece = 65536;
constexpr std::size_t kMaxPiece = 1u << 30;  // zlib counts in 32 bits
}  // namespace

// The entry's packed bytes turned into plain ones: the cipher, then the
// decompressor. Knows nothing of the checksum or the declared plain size.
class TZipEntryReader::TDecoder {
 public:
  TDecoder(const std::uint8_t* data, const TZipEntry& entry, std::string_view password)
      : FData(data), FLeft(entry.PackedSize), FDeflated(entry.Method == kMethodDeflated) {
    if (entry.Encrypted()) FCipher.emplace(password);
  }
  ~TDecoder() {
    if (FInflating) inflateEnd(&FStream);
  }
  TDecoder(const TDecoder&) = delete;
  TDecoder& operator=(const TDecoder&) = delete;

  // False on a wrong password (as far as the header's check byte can tell).
  bool Start(const TZipEntry& entry, const std::string& password) {
    if (FCipher) {
      if (password.empty() || FLeft < kEncryptionHeaderSize) return false;
      std::uint8_t header[kEncryptionHeaderSize];
      FCipher->Decrypt(FData, header, sizeof header);
      FData += sizeof header;
      FLeft -= sizeof header;
      // With a data descriptor the writer may not know the checksum yet and
      // checks with the time instead.
      const auto check = static_cast<std::uint8_t>(
          (entry.Flags & kFlagDataDescriptor) ? entry.DosTime >> 8 : entry.Crc >> 24);
      if (header[kEncryptionHeaderSize - 1] != check) return false;
    }
    if (FDeflated) {
      if (inflateInit2(&FStream, -MAX_WBITS) != Z_OK) return false;
      FInflating = true;
    }
    return true;
  }

  // Up to n plain bytes; 0 once the data has ended, -1 when it is damaged.
  std::int64_t Read(std::uint8_t* out, std::size_t n) {
    n = std::min(n, kMaxPiece);
    if (!FDeflated) {
      const auto k = static_cast<std::size_t>(std::min<std::uint64_t>(n, FLeft));
      Take(out, k);
      return static_cast<std::int64_t>(k);
    }
    if (FStreamEnded) return 0;
    FStream.next_out = out;
    FStream.avail_out = static_cast<uInt>(n);
    for (;;) {
      if (FStream.avail_in == 0 && FLeft > 0) {
        const auto k = static_cast<std::size_t>(std::min<std::uint64_t>(kInputPiece, FLeft));
        FStream.next_in = const_cast<Bytef*>(FCipher ? FInput.data() : FData);
        Take(FCipher ? FInput.data() : nullptr, k);
        FStream.avail_in = static_cast<uInt>(k);
      }
      const int r = inflate(&FStream, Z_NO_FLUSH);
      const std::size_t produced = n - FStream.avail_out;
      if (r == Z_STREAM_END) {
        FStreamEnded = true;
        return static_cast<std::int64_t>(produced);
      }
      if (r != Z_OK && r != Z_BUF_ERROR) return -1;
      if (produced > 0) return static_cast<std::int64_t>(produced);
      if (FStream.avail_in == 0 && FLeft == 0) return -1;  // cut off before its end
    }
  }

 private:
  // Moves k packed bytes on, decrypting them into `out` (or leaving them in
  // place for plain deflated data, when `out` is null).
  void Take(std::uint8_t* out, std::size_t k) {
    if (FCipher) {
      FCipher->Decrypt(FData, out, k);
    } else if (out) {
      std::memcpy(out, FData, k);
    }
    FData += k;
    FLeft -= k;
  }

  const std::uint8_t* FData;
  std::uint64_t FLeft;
  bool FDeflated;
  std::optional<TZipDecipher> FCipher;
  z_stream FStream{};
  bool FInflating = false;
  bool FStreamEnded = false;
  std::array<std::uint8_t, kInputPiece> FInput;
};

std::optional<bool> TZipEntryChecks::Known(std::uint64_t index) const {
  std::lock_guard lock(FLock);
  auto it = FIntact.find(index);
  if (it == FIntact.end()) return std::nullopt;
  return it->second;
}

void TZipEntryChecks::Record(std::uint64_t index, bool intact) {
  std::lock_guard lock(FLock);
  FIntact[index] = intact;
}

TZipEntryReader::TZipEntryReader(std::shared_ptr<const std::vector<std::uint8_t>> archive,
                                 std::uint64_t index, TZipEntry entry, std::string password,
                                 std::shared_ptr<TZipEntryChecks> checks)
    : FArchive(std::move(archive)),
      FIndex(index),
      FEntry(std::move(entry)),
      FPassword(std::move(password)),
      FChecks(std::move(checks)) {}

TZipEntryReader::~TZipEntryReader() = default;

void TZipEntryReader::Fail() {
  FFailed = true;
  FDecoder.reset();
  if (FChecks) FChecks->Record(FIndex, false);
}

bool TZipEntryReader::Open() {
  if (FDecoder) return true;
  if (!FArchive || !FEntry.Intact || !FEntry.Supported()) return false;
  if (FEntry.DataOffset > FArchive->size() ||
      FEntry.PackedSize > FArchive->size() - FEntry.DataOffset) {
    return false;
  }
  auto decoder =
      std::make_unique<TDecoder>(FArchive->data() + FEntry.DataOffset, FEntry, FPassword);
  if (!decoder->Start(FEntry, FPassword)) return false;
  FDecoder = std::move(decoder);
  return true;
}

std::int64_t TZipEntryReader::Read(void* buffer, std::size_t n) {
  if (FFailed) return -1;
  if (FEnded || n == 0) return 0;
  if (!Open()) {
    Fail();
    return -1;
  }
  const std::uint64_t left = FEntry.Size - FPosition;
  if (left > 0) {
    // Never more than the directory declares.
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(n, left));
    auto* out = static_cast<std::uint8_t*>(buffer);
    const std::int64_t got = FDecoder->Read(out, want);
    if (got <= 0) {  // damaged, or shorter than the directory says
      Fail();
      return -1;
    }
    FCrc = static_cast<std::uint32_t>(crc32(FCrc, out, static_cast<uInt>(got)));
    FPosition += static_cast<std::uint64_t>(got);
    return got;
  }
  // All declared bytes are out: the data must end here and match its checksum.
  std::uint8_t extra;
  if (FDecoder->Read(&extra, 1) != 0 || FCrc != FEntry.Crc) {
    Fail();
    return -1;
  }
  FDecoder.reset();
  FEnded = true;
  if (FChecks) FChecks->Record(FIndex, true);
  return 0;
}

bool TZipEntryReader::Skip(std::uint64_t n) {
  std::array<std::uint8_t, 65536> scratch;
  while (n > 0) {
    const std::int64_t got =
        Read(scratch.data(), static_cast<std::size_t>(std::min<std::uint64_t>(n, scratch.size())));
    if (got <= 0) return false;
    n -= static_cast<std::uint64_t>(got);
  }
  return true;
}

bool TZipEntryReader::Verify(const std::function<bool()>& abandoned) {
  if (FFailed) return false;
  if (FEnded) return true;
  if (FChecks) {
    if (auto known = FChecks->Known(FIndex)) return *known;
  }
  std::array<std::uint8_t, 65536> scratch;
  for (;;) {
    if (abandoned && abandoned()) return false;
    const std::int64_t got = Read(scratch.data(), scratch.size());
    if (got < 0) return false;
    if (got == 0) return true;
  }
}

}  // namespace kru
