#pragma once
// The archive a packed executable carries behind its image, for the commands that read one.

namespace kru {

class TExeUtils;
class TZipArchive;

// Throws std::runtime_error naming the file when it is missing, is not an executable image or
// carries nothing behind its image.
void RequireAppendedArchive(TExeUtils& exe);

// Loads the appended archive into `zip` (set its password first where entries are read);
// throws std::runtime_error naming the file when the archive is damaged.
void ReadAppendedArchive(TExeUtils& exe, TZipArchive& zip);

}  // namespace kru
