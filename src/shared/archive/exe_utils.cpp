/*
 * Finds where the executable image of a packaged program ends and treats every byte after it as
 * the application archive. ImageEnd picks the ELF or PE parser from the first four bytes. Each
 * parser reads header integers through THeaderReader from a TSource, which is either an open file
 * or a byte span, and keeps the furthest end of any header, table, section or segment. TExeUtils
 * compares that end with the file size, then copies the archive into a buffer or a file, or
 * appends one, reporting progress through its callbacks. Failures are thrown as EExeError, with
 * the system's error text where there is one.
 */
#include "shared/archive/exe_utils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/system/native_file.h"
#include "platform/system/own_process.h"
#include "shared/strings/utf8_path.h"

namespace kru {
namespace {

using TMode = TNativeFile::TMode;

// Turns the current errno into text; callers use it right after an operation has failed.
std::string SystemError() {
  return std::strerror(errno);
}

// An open file whose failures are thrown as EExeError.
class TFd {
 public:
  // The open is checked at once, so a constructed TFd starts with an open file. `what` names the
  // file's role in the message, as in Cannot open the executable "…".
  TFd(const std::filesystem::path& path, TMode mode, const char* what) : FFile(path, mode) {
    if (!FFile.IsOpen()) {
      throw EExeError(std::string("Cannot open ") + what + " \"" + Utf8FromPath(path) +
                      "\": " + SystemError());
    }
  }
  TNativeFile& Get() { return FFile; }
  // A failed close is thrown as a write error, since it ends a file that was written. Writers call
  // this explicitly so that the failure can be reported by an exception.
  void Close(const std::filesystem::path& path) {
    if (!FFile.Close())
      throw EExeError("Cannot write \"" + Utf8FromPath(path) + "\": " + SystemError());
  }
  void SeekTo(std::int64_t offset, const std::filesystem::path& path) {
    if (!FFile.Seek(offset))
      throw EExeError("Cannot read \"" + Utf8FromPath(path) + "\": " + SystemError());
  }

 private:
  TNativeFile FFile;
};

// May return fewer than n bytes; 0 means end of file, and a negative count is thrown as a read
// error.
std::size_t ReadSome(TNativeFile& file, std::uint8_t* buf, std::size_t n,
                     const std::filesystem::path& path) {
  const std::int64_t r = file.Read(buf, n);
  if (r < 0) throw EExeError("Cannot read \"" + Utf8FromPath(path) + "\": " + SystemError());
  return static_cast<std::size_t>(r);
}

void WriteAll(TNativeFile& file, const std::uint8_t* buf, std::size_t n,
              const std::filesystem::path& path) {
  if (!file.WriteAll(buf, n))
    throw EExeError("Cannot write \"" + Utf8FromPath(path) + "\": " + SystemError());
}

// Random access to the executable's bytes; Read fails (false) beyond the end.
class TSource {
 public:
  virtual ~TSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Succeeds only when all n bytes at offset lie within Size(); a partial read is never returned.
  virtual bool Read(std::uint64_t offset, void* buf, std::size_t n) const = 0;
};

class TMemorySource : public TSource {
 public:
  explicit TMemorySource(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}
  std::uint64_t Size() const override { return FBytes.size(); }
  bool Read(std::uint64_t offset, void* buf, std::size_t n) const override {
    // Checks offset first, then compares n with size - offset, so the test itself cannot wrap
    // around: offset 10 and n 6 over 12 bytes gives 6 > 2, which fails.
    if (offset > FBytes.size() || n > FBytes.size() - offset) return false;
    std::memcpy(buf, FBytes.data() + offset, n);
    return true;
  }

 private:
  std::span<const std::uint8_t> FBytes;
};

class TFileSource : public TSource {
 public:
  // Holds a reference, so the TNativeFile must outlive this source. The size is fixed here and is
  // not read again.
  TFileSource(const TNativeFile& file, std::uint64_t size) : FFile(file), FSize(size) {}
  std::uint64_t Size() const override { return FSize; }
  bool Read(std::uint64_t offset, void* buf, std::size_t n) const override {
    if (offset > FSize || n > FSize - offset) return false;
    return FFile.ReadAt(offset, buf, n);
  }

 private:
  const TNativeFile& FFile;
  std::uint64_t FSize;
};

// Reads little- or big-endian integers of a header.
class THeaderReader {
 public:
  THeaderReader(const TSource& src, bool bigEndian) : FSrc(src), FBig(bigEndian) {}
  // Assembles `bytes` bytes (at most 8) at offset into one integer: the bytes 01 02 give 0x0201
  // little-endian and 0x0102 big-endian. A failed read means a header points past the end of the
  // file.
  std::uint64_t U(std::uint64_t offset, int bytes) const {
    std::uint8_t b[8];
    if (!FSrc.Read(offset, b, static_cast<std::size_t>(bytes))) {
      throw EExeError("The executable is truncated: its headers reach beyond the end of the file.");
    }
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      const int shift = FBig ? 8 * (bytes - 1 - i) : 8 * i;
      v |= static_cast<std::uint64_t>(b[i]) << shift;
    }
    return v;
  }

 private:
  const TSource& FSrc;
  bool FBig;
};

// Returns offset + size, and throws when the sum wraps or exceeds INT64_MAX, the largest end that
// callers can return as int64.
std::uint64_t CheckedEnd(std::uint64_t offset, std::uint64_t size) {
  std::uint64_t end;
  if (__builtin_add_overflow(offset, size, &end) || end > static_cast<std::uint64_t>(INT64_MAX)) {
    throw EExeError("The executable's headers give impossible sizes.");
  }
  return end;
}

std::uint64_t TableEnd(std::uint64_t offset, std::uint64_t count, std::uint64_t entSize) {
  // count and entSize are at most 32 bits each, so the product cannot overflow.
  return CheckedEnd(offset, count * entSize);
}

// Returns the furthest byte accounted for by the ELF header, the section and program header
// tables, and every section's and segment's file extent. NOBITS and NULL sections are skipped
// because they take no bytes in the file.
std::uint64_t ElfImageEnd(const TSource& src) {
  std::uint8_t ident[16];
  if (!src.Read(0, ident, sizeof ident)) throw EExeError("The ELF header is truncated.");
  // ident[4] is the ELF class (1 for 32-bit, 2 for 64-bit) and ident[5] the byte order (2 for
  // big-endian).
  const bool is64 = ident[4] == 2;
  if (ident[4] != 1 && ident[4] != 2) throw EExeError("Unknown ELF class.");
  if (ident[5] != 1 && ident[5] != 2) throw EExeError("Unknown ELF byte order.");
  const THeaderReader h(src, ident[5] == 2);
  const int w = is64 ? 8 : 4;  // width of addresses and offsets

  // Field positions differ between the two header layouts; for example, e_phoff is at 0x1C in a
  // 32-bit header and at 0x20 in a 64-bit one.
  const std::uint64_t ehsize = h.U(is64 ? 0x34 : 0x28, 2);
  const std::uint64_t phoff = h.U(is64 ? 0x20 : 0x1C, w);
  const std::uint64_t shoff = h.U(is64 ? 0x28 : 0x20, w);
  const std::uint64_t phentsize = h.U(is64 ? 0x36 : 0x2A, 2);
  std::uint64_t phnum = h.U(is64 ? 0x38 : 0x2C, 2);
  const std::uint64_t shentsize = h.U(is64 ? 0x3A : 0x2E, 2);
  std::uint64_t shnum = h.U(is64 ? 0x3C : 0x30, 2);
  const std::uint64_t minPh = is64 ? 56 : 32;
  const std::uint64_t minSh = is64 ? 64 : 40;

  // Starts at the larger of the declared header size and the standard one (52 or 64 bytes), so a
  // file with no tables still ends after its header.
  std::uint64_t end = std::max<std::uint64_t>(ehsize, is64 ? 64 : 52);

  if (shoff != 0) {
    if (shentsize < minSh) throw EExeError("The ELF section header size is invalid.");
    // Extended numbering: the real counts live in the first section header.
    if (shnum == 0) shnum = h.U(CheckedEnd(shoff, is64 ? 0x20 : 0x14), w);
    // A phnum of 0xFFFF means the program header count is held in sh_info of the first section
    // header.
    if (phnum == 0xFFFF) phnum = h.U(CheckedEnd(shoff, is64 ? 0x2C : 0x1C), 4);
    // sh_size of a 64-bit file can hold more than 32 bits. This limit makes TableEnd's no-overflow
    // assumption hold and bounds the loop.
    if (shnum > 0xFFFFFFFFu) throw EExeError("The ELF section count is invalid.");
    end = std::max(end, TableEnd(shoff, shnum, shentsize));
    for (std::uint64_t i = 0; i < shnum; ++i) {
      // Cannot wrap around: TableEnd above has already checked shoff + shnum * shentsize.
      const std::uint64_t e = shoff + i * shentsize;
      const std::uint64_t type = h.U(e + 4, 4);
      if (type == 8 /* SHT_NOBITS */ || type == 0 /* SHT_NULL */) continue;
      const std::uint64_t offset = h.U(e + (is64 ? 0x18 : 0x10), w);
      const std::uint64_t size = h.U(e + (is64 ? 0x20 : 0x14), w);
      end = std::max(end, CheckedEnd(offset, size));
    }
  }
  // A program header table is read only when both its offset and its count are non-zero.
  if (phoff != 0 && phnum != 0) {
    if (phentsize < minPh) throw EExeError("The ELF program header size is invalid.");
    end = std::max(end, TableEnd(phoff, phnum, phentsize));
    for (std::uint64_t i = 0; i < phnum; ++i) {
      const std::uint64_t e = phoff + i * phentsize;
      // Uses p_offset and p_filesz, the segment's extent in the file rather than in memory.
      const std::uint64_t offset = h.U(e + (is64 ? 0x08 : 0x04), w);
      const std::uint64_t size = h.U(e + (is64 ? 0x20 : 0x10), w);
      end = std::max(end, CheckedEnd(offset, size));
    }
  }
  return end;
}

// Reads e_lfanew at offset 60 to find the "PE\0\0" signature. The section table follows the
// 20-byte file header and the optional header, whose size the file header gives. The result is the
// furthest end of any section's raw data, and of the symbol and string tables when they are
// present.
std::uint64_t PeImageEnd(const TSource& src) {
  const THeaderReader h(src, false);
  const std::uint64_t nt = h.U(60, 4);
  if (h.U(nt, 4) != 0x00004550) throw EExeError("The PE signature is missing.");
  const std::uint64_t fileHeader = nt + 4;
  const std::uint64_t sections = h.U(fileHeader + 2, 2);
  const std::uint64_t optionalSize = h.U(fileHeader + 16, 2);
  const std::uint64_t table = fileHeader + 20 + optionalSize;
  std::uint64_t end = 0;
  for (std::uint64_t i = 0; i < sections; ++i) {
    // Each section header is 40 bytes long, with SizeOfRawData at +16 and PointerToRawData at +20.
    const std::uint64_t e = table + i * 40;
    const std::uint64_t size = h.U(e + 16, 4);
    const std::uint64_t pointer = h.U(e + 20, 4);
    end = std::max(end, pointer + size);  // both 32-bit: no overflow in 64 bits
  }
  // A COFF symbol table (GCC's unstripped programs have one) lies behind the sections, and its
  // string table, which starts with its own size, behind it.
  const std::uint64_t symbols = h.U(fileHeader + 8, 4);
  if (symbols != 0) {
    // Symbol records are 18 bytes each: symbols at 0x1000 with 100 records put the string table at
    // 0x1000 + 1800 = 0x1708.
    const std::uint64_t strings = symbols + h.U(fileHeader + 12, 4) * 18;
    end = std::max(end, strings + h.U(strings, 4));
  }
  return end;
}

// Chooses the parser by magic: 7F 'E' 'L' 'F' for ELF, 'M' 'Z' for PE. Anything else, or a file
// shorter than four bytes, is thrown.
std::uint64_t ImageEnd(const TSource& src) {
  std::uint8_t magic[4];
  if (!src.Read(0, magic, sizeof magic))
    throw EExeError("The file is too short to be an executable.");
  if (magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F') {
    return ElfImageEnd(src);
  }
  if (magic[0] == 'M' && magic[1] == 'Z') return PeImageEnd(src);
  throw EExeError("The file is neither an ELF nor a PE executable.");
}

}  // namespace

// Asks the system for the running program's path; an empty result is thrown with the error code's
// message.
TExeUtils::TExeUtils() {
  std::error_code ec;
  FExePath = PathFromUtf8(OwnExecutablePath(ec));
  if (FExePath.empty()) throw EExeError("Cannot find the running executable: " + ec.message());
}

TExeUtils::TExeUtils(std::filesystem::path exePath) : FExePath(std::move(exePath)) {}

// Does not throw; -1 lets callers tell a missing file apart from a file of any size.
std::int64_t TExeUtils::GetFileSizeOf(const std::filesystem::path& path) {
  const std::optional<TFileInfo> info = FileInfoOf(path);
  return info ? info->Size : -1;
}

// Takes the size from the opened file rather than from the path, so header reads are bounded by
// the file actually being read.
std::int64_t TExeUtils::GetImageEndOf(const std::filesystem::path& path) {
  TFd fd(path, TMode::Read, "the executable");
  const std::optional<TFileInfo> info = fd.Get().Info();
  if (!info) throw EExeError("Cannot read \"" + Utf8FromPath(path) + "\": " + SystemError());
  TFileSource src(fd.Get(), static_cast<std::uint64_t>(info->Size));
  return static_cast<std::int64_t>(ImageEnd(src));
}

std::int64_t TExeUtils::GetImageEndOfBytes(std::span<const std::uint8_t> file) {
  TMemorySource src(file);
  return static_cast<std::int64_t>(ImageEnd(src));
}

// Any byte past the image end counts as attached: a 2,000,000-byte file whose image ends at
// 1,900,000 carries 100,000 bytes.
bool TExeUtils::ExeHasAttachedStub() const {
  const std::int64_t size = GetExeFileSize();
  if (size < 0) return false;
  try {
    return size - GetPEImageEnd() > 0;
  } catch (const EExeError&) {
    return false;  // headers that cannot be read carry no archive we could find
  }
}

// Common first step of both extract methods. It throws for a missing file; when the image fills
// the whole file it calls OnNoArchive and then throws; otherwise it returns the number of bytes
// after the image.
std::int64_t TExeUtils::ArchiveSizeOrNoArchive() {
  const std::int64_t size = GetExeFileSize();
  if (size < 0) {
    throw EExeError("Cannot open the executable \"" + Utf8FromPath(FExePath) + "\": no such file.");
  }
  const std::int64_t archiveSize = size - GetPEImageEnd();
  if (archiveSize <= 0) {
    if (OnNoArchive) OnNoArchive(*this);
    throw EExeError("\"" + Utf8FromPath(FExePath) + "\" carries no application archive.");
  }
  return archiveSize;
}

void TExeUtils::GetZipFromExe(TBytes& stream) {
  const std::int64_t archiveSize = ArchiveSizeOrNoArchive();
  const std::int64_t start = GetPEImageEnd();
  TFd exe(FExePath, TMode::Read, "the executable");
  exe.SeekTo(start, FExePath);
  // OnProgressMax receives the expected total before any read. OnProgressPos then receives the
  // running total after each block of at most kBlockSize bytes.
  if (OnProgressMax) OnProgressMax(*this, archiveSize);
  // Sized in advance, so each block is read straight into place at offset total.
  stream.assign(static_cast<std::size_t>(archiveSize), 0);
  std::int64_t total = 0;
  while (total < archiveSize) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::int64_t>(kBlockSize, archiveSize - total));
    const std::size_t got = ReadSome(exe.Get(), stream.data() + total, want, FExePath);
    // A read of 0 bytes ends the loop early rather than repeating it; the resize below keeps only
    // what arrived.
    if (got == 0) break;
    total += static_cast<std::int64_t>(got);
    if (OnProgressPos) OnProgressPos(*this, total);
  }
  stream.resize(static_cast<std::size_t>(total));  // the file shrank while we read it
}

// Copies in kBlockSize pieces through one buffer, so memory use does not grow with the archive.
void TExeUtils::ExtractZipFromExe(const std::filesystem::path& zipPath) {
  const std::int64_t archiveSize = ArchiveSizeOrNoArchive();
  const std::int64_t start = GetPEImageEnd();
  // Opened before the executable, so the target is already created or emptied if opening or
  // reading the executable throws.
  TFd target(zipPath, TMode::CreateOrTruncate, "the archive file");
  {
    TFd exe(FExePath, TMode::Read, "the executable");
    exe.SeekTo(start, FExePath);
    if (OnProgressMax) OnProgressMax(*this, archiveSize);
    std::vector<std::uint8_t> buffer(kBlockSize);
    std::int64_t total = 0;
    while (total < archiveSize) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::int64_t>(kBlockSize, archiveSize - total));
      const std::size_t got = ReadSome(exe.Get(), buffer.data(), want, FExePath);
      if (got == 0) break;
      WriteAll(target.Get(), buffer.data(), got, zipPath);
      total += static_cast<std::int64_t>(got);
      if (OnProgressPos) OnProgressPos(*this, total);
    }
  }
  target.Close(zipPath);
}

// Opens the executable without truncating it and seeks to its end, so the archive starts right
// after the last byte there now.
void TExeUtils::AppendZipToExe(const std::filesystem::path& zipPath,
                               const std::filesystem::path& exePath) {
  TFd zip(zipPath, TMode::Read, "the archive file");
  TFd exe(exePath, TMode::WriteExisting, "the executable");
  if (!exe.Get().SeekToEnd())
    throw EExeError("Cannot write \"" + Utf8FromPath(exePath) + "\": " + SystemError());
  // Read by path after the file is opened. The loop stops at whichever comes first: this many
  // bytes, or the end of the file.
  const std::int64_t zipSize = GetFileSizeOf(zipPath);
  if (OnProgressMax) OnProgressMax(*this, zipSize);
  std::vector<std::uint8_t> buffer(kBlockSize);
  std::int64_t total = 0;
  while (total < zipSize) {
    const std::size_t got = ReadSome(zip.Get(), buffer.data(), buffer.size(), zipPath);
    if (got == 0) break;
    WriteAll(exe.Get(), buffer.data(), got, exePath);
    total += static_cast<std::int64_t>(got);
    if (OnProgressPos) OnProgressPos(*this, total);
  }
  exe.Close(exePath);
}

}  // namespace kru
