#pragma once
// Gives a Windows executable (a PE image that is not running) its own main icon and version
// texts, without the Windows API. Both operations must run before an archive is appended:
// they may rewrite the image. A failed operation leaves the file as it was: the new content
// is written beside it and renamed into place only when complete.

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

#include "shared/bytes/byte_view.h"
#include "shared/exe_resources/version_block.h"

namespace kru {

// what() is one of the messages of the icon editor ("Icon file is too large", ...).
class EExeResourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::uint64_t kMaxIconFileSize = 1048576;

// Replaces the images of the "MAINICON" icon group of `exePath` with those of `icoPath`.
// Throws EExeResourceError.
void ChangeExeIcon(const std::filesystem::path& exePath, const std::filesystem::path& icoPath);

// Rewrites the version texts named in `texts` in place (see RewriteVersionTexts). False, and
// the file untouched, when it is missing, unreadable, not an image or has no version block.
bool UpdateExeInfo(const std::filesystem::path& exePath, const std::vector<TVersionText>& texts);

// The same operations on an image held in memory; they return the new image.
TByteVector ChangeExeIconInImage(std::span<const std::uint8_t> exe,
                                 std::span<const std::uint8_t> ico);
std::optional<TByteVector> UpdateExeInfoInImage(std::span<const std::uint8_t> exe,
                                                const std::vector<TVersionText>& texts);

// The version block of an image (for tests and tools); nothing when there is none.
std::optional<TByteVector> ReadVersionBlock(std::span<const std::uint8_t> exe);

}  // namespace kru
