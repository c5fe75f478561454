#pragma once
// Folders and files that belong to one user alone: the per-application data folder and the
// copies of archive entries inside it, plus the limits the system puts on names and on what
// a started process may inherit.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kru {

enum class TFolderResult { Created, Existed, Failed };

// Makes `path` (and missing parents) a folder only its owner may enter (0700). A folder
// that already exists is kept with all its content; when it is the user's own, group and
// others lose their access to it. Failed when it is not a folder and cannot become one.
TFolderResult EnsurePrivateFolder(const std::string& path);

// True when `path` itself (not a symbolic link) is a regular file holding exactly `content`.
bool FileHoldsExactly(const std::string& path, std::string_view content);

// Writes `content` to a new file beside `path` with `mode` and renames it over `path`, so
// that `path` never shows a partly written file and a link in its place is replaced, never
// followed. False (and nothing left behind) when that fails.
bool ReplaceFileWith(const std::string& path, std::string_view content, unsigned mode);

// Removes the file (or link) at `path`; true when nothing is there afterwards.
bool RemoveFile(const std::string& path);

// The longest name one entry of `folder` may have, in bytes. `folder` need not exist yet:
// the nearest existing folder above it decides.
std::size_t MaxFileNameLength(const std::string& folder);

// The longest "NAME=value" text (without its terminating zero) that one environment entry
// may have when a program is started; a longer one makes starting any program fail.
std::size_t MaxEnvironmentEntryLength();

}  // namespace kru
