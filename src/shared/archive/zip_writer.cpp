/*
 * Writes a new ZIP archive in which every entry is stored uncompressed under the traditional
 * PKWARE cipher. BeginEntry writes a local header with zero checksum and sizes. A fresh TCipher
 * then encrypts a 12-byte header and the content through WriteEncrypted, and EndEntry appends a
 * data descriptor with the real checksum and sizes. Output collects in FOut and reaches the file
 * in large pieces; FOffset counts every byte handed over, flushed or not. Finish writes the
 * central directory and end record; an archive never finished is deleted by the destructor.
 */
#include "shared/archive/zip_writer.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/system/local_time.h"
#include "platform/system/native_file.h"
#include "platform/system/random_bytes.h"
#include "shared/strings/text_utils.h"
#include "shared/strings/utf8_path.h"

namespace kru {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;
constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;
constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint16_t kFlagUtf8Name = 0x0800;
constexpr std::size_t kEncryptionHeaderSize = 12;
// Keeps an entry's packed size, which is its plain size plus the 12-byte encryption header, within
// the 32 bits the headers hold.
static_assert(kMaxZipEntrySize == kMax32 - kEncryptionHeaderSize);

const z_crc_t* CrcTable() {
  static const z_crc_t* table = get_crc_table();
  return table;
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Advances the state and mixes it into 64 output bits; EncryptionHeader draws its filler bytes
// from here.
std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Packs local time into DOS fields: hour, minute and halved seconds in the time; years since 1980,
// month and day in the date (tm_year counts from 1900). For 14:30:45 the time is
// (14<<11)|(30<<5)|22 = 29654, and the odd second is lost. Times that cannot be converted or fall
// before 1980 clamp to the earliest DOS value, and later ones to the last.
void ToDosTime(std::int64_t mtime, std::uint16_t& dosTime, std::uint16_t& dosDate) {
  std::tm tm{};
  if (!LocalTimeOf(mtime, tm) || tm.tm_year < 80) {
    dosTime = 0;
    dosDate = (1 << 5) | 1;  // 1980-01-01
    return;
  }
  if (tm.tm_year > 207) {  // the last date DOS can hold
    dosTime = (23 << 11) | (59 << 5) | 29;
    dosDate = (127 << 9) | (12 << 5) | 31;
    return;
  }
  dosTime = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  dosDate =
      static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

}  // namespace

// The traditional PKWARE stream cipher.
class TZipWriter::TCipher {
 public:
  explicit TCipher(std::string_view password) {
    for (char c : password) Update(static_cast<std::uint8_t>(c));
  }
  std::uint8_t Encrypt(std::uint8_t plain) {
    const std::uint32_t t = (FK2 & 0xFFFF) | 2;
    const auto cipher = static_cast<std::uint8_t>(plain ^ ((t * (t ^ 1)) >> 8));
    Update(plain);
    return cipher;
  }
  // Updates the keys from the plain byte, exactly as the reader's TZipDecipher does, so decryption
  // must see the bytes in this same order.
  void Encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
    const z_crc_t* table = CrcTable();
    std::uint32_t k0 = FK0, k1 = FK1, k2 = FK2;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t t = (k2 & 0xFFFF) | 2;
      const std::uint8_t p = in[i];
      out[i] = static_cast<std::uint8_t>(p ^ ((t * (t ^ 1)) >> 8));
      k0 = table[(k0 ^ p) & 0xFF] ^ (k0 >> 8);
      k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
      k2 = table[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
    }
    FK0 = k0;
    FK1 = k1;
    FK2 = k2;
  }

 private:
  void Update(std::uint8_t c) {
    const z_crc_t* table = CrcTable();
    FK0 = table[(FK0 ^ c) & 0xFF] ^ (FK0 >> 8);
    FK1 = (FK1 + (FK0 & 0xFF)) * 134775813u + 1;
    FK2 = table[(FK2 ^ (FK1 >> 24)) & 0xFF] ^ (FK2 >> 8);
  }

  std::uint32_t FK0 = 0x12345678;
  std::uint32_t FK1 = 0x23456789;
  std::uint32_t FK2 = 0x34567890;
};

TZipWriter::TZipWriter(const std::filesystem::path& path, std::string password)
    : FPath(path), FPassword(std::move(password)) {
  FFile = OpenStdioFile(path, "wb");
  if (!FFile) {
    throw EZipWriteError("Cannot create \"" + Utf8FromPath(path) + "\": " + std::strerror(errno));
  }
  std::setvbuf(FFile, nullptr, _IONBF, 0);  // we buffer ourselves
  FOut.reserve(kBufferSize + 4096);
  // The seed only feeds the filler bytes of encryption headers; without random bytes, the time and
  // this object's address give it a value.
  if (!FillRandomBytes(&FSeed, sizeof FSeed)) {
    FSeed = static_cast<std::uint64_t>(std::time(nullptr)) ^ reinterpret_cast<std::uintptr_t>(this);
  }
}

TZipWriter::~TZipWriter() {
  // FFile is still set only when Finish did not complete, because Finish clears it before closing.
  if (FFile) {
    std::fclose(FFile);
    std::error_code ec;
    std::filesystem::remove(FPath, ec);  // an unfinished archive is of no use to anybody
  }
}

void TZipWriter::FlushBuffer() {
  if (FOut.empty()) return;
  if (std::fwrite(FOut.data(), 1, FOut.size(), FFile) != FOut.size()) {
    throw EZipWriteError("Cannot write \"" + Utf8FromPath(FPath) + "\": " + std::strerror(errno));
  }
  FOut.clear();
}

// FOffset grows at once, so the offsets recorded for entries and the directory include bytes still
// waiting in FOut.
void TZipWriter::Write(const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  FOut.insert(FOut.end(), p, p + n);
  FOffset += n;
  if (FOut.size() >= kBufferSize) FlushBuffer();
}

// Rejects what the 16-bit fields and 32-bit offsets cannot hold: an empty or over-65535-byte name,
// a 65536th entry, or a start beyond 4 GB. The returned reference lives in FEntries and lasts only
// until the next BeginEntry, whose push_back may reallocate.
TZipWriter::TEntry& TZipWriter::BeginEntry(std::string_view entryName, std::int64_t mtime) {
  if (FFinished) throw EZipWriteError("The archive is already finished.");
  if (entryName.empty() || entryName.size() > 0xFFFF) {
    throw EZipWriteError("Invalid entry name \"" + std::string(entryName) + "\".");
  }
  if (FEntries.size() >= 0xFFFF) throw EZipWriteError("Too many files for one archive (65535).");
  if (FOffset > kMax32) throw EZipWriteError("The archive would be larger than 4 GB.");

  TEntry entry{};
  entry.Name = std::string(entryName);
  entry.Offset = FOffset;
  // Every entry is encrypted and carries a data descriptor, because the checksum and size are
  // known only after the content is written.
  entry.Flags = kFlagEncrypted | kFlagDataDescriptor;
  for (std::size_t pos = 0; pos < entry.Name.size();) {
    char32_t cp = 0;
    // Readers refuse a whole archive whose UTF-8 flagged names are not UTF-8.
    if (!NextUtf8(entry.Name, pos, cp)) {
      throw EZipWriteError("The entry name \"" + entry.Name + "\" is not valid UTF-8.");
    }
    // The UTF-8 flag is set only when some code point lies outside ASCII.
    if (cp >= 0x80) entry.Flags |= kFlagUtf8Name;
  }
  ToDosTime(mtime, entry.DosTime, entry.DosDate);

  std::vector<std::uint8_t> h;
  h.reserve(30 + entry.Name.size());
  Put32(h, 0x04034B50);
  Put16(h, kVersionNeeded);
  Put16(h, entry.Flags);
  Put16(h, 0);  // stored
  Put16(h, entry.DosTime);
  Put16(h, entry.DosDate);
  Put32(h, 0);  // CRC and sizes follow in the data descriptor
  Put32(h, 0);
  Put32(h, 0);
  Put16(h, static_cast<std::uint16_t>(entry.Name.size()));
  Put16(h, 0);
  h.insert(h.end(), entry.Name.begin(), entry.Name.end());
  Write(h.data(), h.size());
  FEntries.push_back(std::move(entry));
  return FEntries.back();
}

void TZipWriter::WriteEncrypted(TCipher& cipher, TEntry& entry, const std::uint8_t* data,
                                std::size_t n) {
  // The checksum covers the plain bytes, since readers compare it after decrypting.
  entry.Crc = static_cast<std::uint32_t>(crc32(entry.Crc, data, static_cast<uInt>(n)));
  entry.Size += n;
  // This check runs before anything is buffered, so a piece crossing the limit throws without
  // leaving partial output.
  if (entry.Size > kMaxZipEntrySize) {
    throw EZipWriteError("\"" + entry.Name + "\" is larger than 4 GB.");
  }
  // Encrypts straight into the tail of FOut rather than going through Write, so FOffset is
  // advanced here by hand.
  const std::size_t old = FOut.size();
  FOut.resize(old + n);
  cipher.Encrypt(data, FOut.data() + old, n);
  FOffset += n;
  if (FOut.size() >= kBufferSize) FlushBuffer();
  // Reports plain bytes only, leaving out the encryption header and the other records.
  if (OnBytesWritten) OnBytesWritten(n);
}

// The packed size adds the 12-byte encryption header. Both casts hold because WriteEncrypted
// bounds Size by kMaxZipEntrySize.
void TZipWriter::EndEntry(TEntry& entry) {
  std::vector<std::uint8_t> d;
  Put32(d, 0x08074B50);
  Put32(d, entry.Crc);
  Put32(d, static_cast<std::uint32_t>(entry.Size + kEncryptionHeaderSize));
  Put32(d, static_cast<std::uint32_t>(entry.Size));
  Write(d.data(), d.size());
}

namespace {
// With a data descriptor the last byte of the encryption header is the high
// byte of the DOS time, so the content need not be read twice.
void EncryptionHeader(std::uint64_t& seed, std::uint16_t dosTime, std::uint8_t (&out)[12]) {
  // Eleven filler bytes come from two draws, eight from the first and three from the second; each
  // draw advances the shared seed.
  const std::uint64_t a = SplitMix(seed), b = SplitMix(seed);
  std::memcpy(out, &a, 8);
  std::memcpy(out + 8, &b, 3);
  out[11] = static_cast<std::uint8_t>(dosTime >> 8);
}
}  // namespace

// Reads the source in kBufferSize pieces through FIn and stamps the entry with the file's
// modification time. An empty file still yields an entry whose packed data is the 12-byte header
// alone.
void TZipWriter::AddFile(std::string_view entryName, const std::filesystem::path& source) {
  std::FILE* in = OpenStdioFile(source, "rb");
  if (!in) {
    throw EZipWriteError("Cannot read \"" + Utf8FromPath(source) + "\": " + std::strerror(errno));
  }
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{in};
  std::setvbuf(in, nullptr, _IONBF, 0);
  const std::optional<TFileInfo> info = FileInfoOf(in);
  if (!info) {
    throw EZipWriteError("Cannot read \"" + Utf8FromPath(source) + "\": " + std::strerror(errno));
  }
  if (!info->IsRegular) throw EZipWriteError("\"" + Utf8FromPath(source) + "\" is not a file.");

  TEntry& entry = BeginEntry(entryName, info->ModifiedSeconds);
  // Each entry gets a fresh cipher keyed by the password. The header is encrypted first so that
  // the content continues the same key stream, which is what the reader expects.
  TCipher cipher(FPassword);
  std::uint8_t header[12];
  EncryptionHeader(FSeed, entry.DosTime, header);
  cipher.Encrypt(header, header, sizeof header);
  Write(header, sizeof header);

  FIn.resize(kBufferSize);
  for (;;) {
    const std::size_t n = std::fread(FIn.data(), 1, FIn.size(), in);
    if (n > 0) WriteEncrypted(cipher, entry, FIn.data(), n);
    // A short count means either end of file or an error, and ferror tells them apart; at end of
    // file the loop stops after writing what it got.
    if (n < FIn.size()) {
      if (std::ferror(in)) {
        throw EZipWriteError("Cannot read \"" + Utf8FromPath(source) +
                             "\": " + std::strerror(errno));
      }
      break;
    }
  }
  EndEntry(entry);
}

void TZipWriter::AddBytes(std::string_view entryName, std::span<const std::uint8_t> data) {
  TEntry& entry = BeginEntry(entryName, std::time(nullptr));
  TCipher cipher(FPassword);
  std::uint8_t header[12];
  EncryptionHeader(FSeed, entry.DosTime, header);
  cipher.Encrypt(header, header, sizeof header);
  Write(header, sizeof header);
  // With empty data no content is written, but the entry still gets its header, encryption header
  // and descriptor.
  if (!data.empty()) WriteEncrypted(cipher, entry, data.data(), data.size());
  EndEntry(entry);
}

void TZipWriter::AddBytes(std::string_view entryName, std::string_view data) {
  AddBytes(entryName, std::span<const std::uint8_t>(
                          reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

// A second call after success does nothing. Each directory record repeats its entry's flags,
// times, checksum and sizes, and points back at the local header through the offset noted by
// BeginEntry.
void TZipWriter::Finish() {
  if (FFinished) return;
  const std::uint64_t cdOffset = FOffset;
  std::vector<std::uint8_t> c;
  for (const TEntry& e : FEntries) {
    c.clear();
    Put32(c, 0x02014B50);
    Put16(c, kVersionNeeded);  // made by: MS-DOS, 2.0
    Put16(c, kVersionNeeded);
    Put16(c, e.Flags);
    Put16(c, 0);
    Put16(c, e.DosTime);
    Put16(c, e.DosDate);
    Put32(c, e.Crc);
    Put32(c, static_cast<std::uint32_t>(e.Size + kEncryptionHeaderSize));
    Put32(c, static_cast<std::uint32_t>(e.Size));
    Put16(c, static_cast<std::uint16_t>(e.Name.size()));
    Put16(c, 0);  // extra
    Put16(c, 0);  // comment
    Put16(c, 0);  // disk
    Put16(c, 0);  // internal attributes
    Put32(c, 0);  // external attributes
    Put32(c, static_cast<std::uint32_t>(e.Offset));
    c.insert(c.end(), e.Name.begin(), e.Name.end());
    Write(c.data(), c.size());
  }
  const std::uint64_t cdSize = FOffset - cdOffset;
  // Checked once the records are written, because the end record holds 32-bit fields. A throw here
  // leaves FFile open, so the destructor deletes the file.
  if (cdOffset > kMax32 || cdSize > kMax32) {
    throw EZipWriteError("The archive would be larger than 4 GB.");
  }
  c.clear();
  Put32(c, 0x06054B50);
  Put16(c, 0);
  Put16(c, 0);
  // Entries on this disk and in total are the same count, which BeginEntry caps at 65535.
  Put16(c, static_cast<std::uint16_t>(FEntries.size()));
  Put16(c, static_cast<std::uint16_t>(FEntries.size()));
  Put32(c, static_cast<std::uint32_t>(cdSize));
  Put32(c, static_cast<std::uint32_t>(cdOffset));
  Put16(c, 0);  // no comment
  Write(c.data(), c.size());
  FlushBuffer();
  // FFile is cleared before closing so that the destructor neither closes it twice nor deletes a
  // finished archive; if the close fails, the file is deleted here instead.
  std::FILE* f = FFile;
  FFile = nullptr;
  if (std::fclose(f) != 0) {
    std::error_code ec;
    std::filesystem::remove(FPath, ec);
    throw EZipWriteError("Cannot write \"" + Utf8FromPath(FPath) + "\": " + std::strerror(errno));
  }
  FFinished = true;
}

}  // namespace kru
