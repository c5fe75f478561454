#pragma once
// Writes a file's whole new content beside it and renames it into place only when all of it
// was written: a failure midway (disk full, file size limit) leaves the old file as it was.
// An existing file keeps its permissions; a link is followed, so the file it names is the one
// replaced.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kru {

// The file cannot be created, written or put into place; what() says which file and why.
class EFileWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TReplacingFile {
 public:
  // Creates the temporary file in the target's folder. Throws EFileWriteError with
  // `Cannot create file "<target>". <reason>` when that fails or the target is a folder.
  explicit TReplacingFile(const std::string& target);
  // Removes the temporary file unless Commit() put it into place.
  ~TReplacingFile();
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;

  // Buffered; throws EFileWriteError when the system refuses the bytes.
  void Write(std::string_view bytes);
  void Write(char byte) {
    if (FUsed == sizeof FBuffer) Flush();
    FBuffer[FUsed++] = byte;
  }
  // Writes what is buffered and renames the file over the target.
  void Commit();

 private:
  void Flush();
  [[noreturn]] void Fail(const char* what, int error) const;

  std::string FTarget;
  std::string FTempPath;
  int FFd = -1;
  bool FCommitted = false;
  std::size_t FUsed = 0;
  char FBuffer[1 << 16];
};

}  // namespace kru
