#pragma once
// The packaged executable: the runtime's own image followed by one ZIP
// archive, with nothing in between and nothing after it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

namespace kru {

using TBytes = std::vector<std::uint8_t>;

class EExeError : public std::runtime_error {
  using runtime_error::runtime_error;
};

class TExeUtils {
 public:
  using TOnProgress = std::function<void(TExeUtils& sender, std::int64_t value)>;
  // Called when the executable carries no archive. The runtime shows its
  // dialog and ends the process; when unset (or when the handler returns),
  // EExeError is thrown.
  using TOnNoArchive = std::function<void(TExeUtils& sender)>;

  // Works on the running executable, as the system names it.
  TExeUtils();
  explicit TExeUtils(std::filesystem::path exePath);

  TOnProgress OnProgressMax;  // total number of bytes of a copy
  TOnProgress OnProgressPos;  // running total after every block
  TOnNoArchive OnNoArchive;

  const std::filesystem::path& ExePath() const { return FExePath; }

  // True when the executable is longer than its image; false also for a
  // missing file and for headers that cannot be read.
  bool ExeHasAttachedStub() const;
  // Replaces the content of `stream` with the archive part of the executable.
  void GetZipFromExe(TBytes& stream);
  // Writes the archive part of the executable to a new file (emptied if it exists).
  void ExtractZipFromExe(const std::filesystem::path& zipPath);
  // Appends the file zipPath to the end of exePath. Makes no check on exePath.
  void AppendZipToExe(const std::filesystem::path& zipPath, const std::filesystem::path& exePath);

  // Size of the file, or -1 when there is no such file.
  static std::int64_t GetFileSizeOf(const std::filesystem::path& path);
  // End of the executable image of the file (ELF or PE, chosen by its magic).
  // Throws EExeError for a file that is neither or whose headers cannot be read.
  static std::int64_t GetImageEndOf(const std::filesystem::path& path);
  // Same, for an executable held in memory.
  static std::int64_t GetImageEndOfBytes(std::span<const std::uint8_t> file);

  std::int64_t GetExeFileSize() const { return GetFileSizeOf(FExePath); }
  std::int64_t GetPEImageEnd() const { return GetImageEndOf(FExePath); }

  static constexpr std::size_t kBlockSize = 10240;

 private:
  std::int64_t ArchiveSizeOrNoArchive();

  std::filesystem::path FExePath;
};

}  // namespace kru
