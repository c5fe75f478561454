/*
 * Edits an executable's resources in memory and puts the result back on disk: it swaps the
 * MAINICON icon group for an ICO file's images, or rewrites texts in the version block. Each edit
 * parses the image with TPeImage, reads the resource tree, removes and puts entries, and
 * serializes with WriteResourceTree. EMalformed from any stage becomes either an EExeResourceError
 * through Fail or an empty optional. The file-level wrappers read the whole file, call the
 * in-image function and swap the result in with ReplaceFile.
 */
#include "shared/exe_resources/exe_resources.h"

#include <fstream>
#include <iterator>

#include "platform/system/temp_files.h"
#include "shared/exe_resources/icon_file.h"
#include "shared/exe_resources/pe_image.h"
#include "shared/exe_resources/resource_section_writer.h"
#include "shared/exe_resources/resource_tree.h"
#include "shared/strings/utf8_path.h"

namespace kru {

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kLanguageEnglishUs = 1033;
// New icon images are numbered from 100, so at most 0xFFFF - 100 of them fit.
constexpr std::uint16_t kFirstIconId = 100;
// A group resource is a 6-byte header (reserved, type and count at offsets 0, 2 and 4) followed by
// count entries of 14 bytes. The icon's id is the U16 at offset 12 of each entry.
constexpr std::size_t kGroupHeaderSize = 6;
constexpr std::size_t kGroupEntrySize = 14;

[[noreturn]] void Fail(const char* message) {
  throw EExeResourceError(message);
}

// Reads in 64 KiB blocks and stops once more than limit bytes are held. A result larger than limit
// therefore means the file was too big, and callers compare the size with limit themselves.
std::optional<TByteVector> ReadWholeFile(const fs::path& path, std::uint64_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  TByteVector bytes;
  char buffer[65536];
  // The final short read fails but still has gcount bytes; those bytes are kept before the loop
  // ends.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    if (bytes.size() > limit) break;
  }
  // Only bad() counts as failure; the eof and fail states left by the last read are expected.
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Writes beside the file and renames over it; the file keeps its permissions, and a link
// keeps pointing at the file it named.
bool ReplaceFile(const fs::path& path, const TByteVector& bytes) {
  std::error_code ec;
  // A link is resolved to the file it names, so the rename replaces that file and leaves the link
  // in place.
  fs::path target = fs::is_symlink(path, ec) ? fs::canonical(path, ec) : path;
  if (ec) return false;
  fs::path temp;
  try {
    temp = CreateTempFileBeside(target, "");
  } catch (const fs::filesystem_error&) {
    return false;
  }
  bool written = false;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.flush();
    // A failed write or flush leaves the stream false, and no rename follows.
    written = static_cast<bool>(out);
  }
  if (written) {
    // The old permissions are copied onto the temporary file before it takes the file's place.
    const fs::perms perms = fs::status(target, ec).permissions();
    if (!ec) fs::permissions(temp, perms, fs::perm_options::replace, ec);
    if (!ec) fs::rename(temp, target, ec);
    written = !ec;
  }
  // On any failure the temporary file is removed and the target stays as it was.
  if (!written) fs::remove(temp, ec);
  ForgetTempFile(temp);
  return written;
}

// The language of a resource: the last one listed when it has several, 0 when none.
std::uint16_t ResourceLanguage(const std::vector<TResource*>& languages) {
  return languages.empty() ? 0 : languages.back()->Language;
}

}  // namespace

TByteVector ChangeExeIconInImage(std::span<const std::uint8_t> exe,
                                 std::span<const std::uint8_t> ico) {
  // Returns new image bytes; exe itself is not changed.
  if (ico.size() > kMaxIconFileSize) Fail("Icon file is too large");
  if (!IsValidIconFile(ico)) Fail("Icon file is invalid");
  std::optional<TPeImage> image;
  try {
    image.emplace(exe);
  } catch (const EMalformed&) {
    Fail("BeginUpdateResource failed (1)");
  }
  TResourceTree tree;
  try {
    tree = TResourceTree::Read(exe, *image);
  } catch (const EMalformed&) {
    Fail("LoadLibraryEx failed (1)");
  }
  const TResourceKey groupType = TResourceKey::FromId(kRtGroupIcon);
  const TResourceKey iconType = TResourceKey::FromId(kRtIcon);
  const TResourceKey mainIcon = TResourceKey::FromText("MAINICON");
  const std::vector<TResource*> groups = tree.Find(groupType, mainIcon);
  if (groups.empty()) Fail("FindResource failed (1)");
  // Find can return the group in several languages; only the last one listed is replaced.
  const TResource& oldGroup = *groups.back();
  const TByteView group(oldGroup.Data);
  if (!group.Holds(0, kGroupHeaderSize)) Fail("LockResource failed (1)");
  const std::uint16_t reserved = group.U16(0);
  const std::uint16_t type = group.U16(2);
  const std::uint16_t oldCount = group.U16(4);
  // The product is formed in 64 bits, so no count can overflow it. A count of 3 needs 6 + 42 = 48
  // bytes.
  if (!group.Holds(kGroupHeaderSize, std::uint64_t{oldCount} * kGroupEntrySize)) {
    Fail("LockResource failed (1)");
  }
  std::vector<std::uint16_t> oldImages;
  for (std::uint16_t i = 0; i < oldCount; ++i) {
    oldImages.push_back(group.U16(kGroupHeaderSize + i * kGroupEntrySize + 12));
  }
  const TResourceKey groupName = oldGroup.Name;
  // Only the group of that one language is removed; MAINICON groups in other languages stay.
  tree.Remove(groupType, groupName, oldGroup.Language);
  for (std::uint16_t id : oldImages) {
    const TResourceKey name = TResourceKey::FromId(id);
    const std::vector<TResource*> images = tree.Find(iconType, name);
    // An image the group names but the file lacks has nothing to delete.
    if (!images.empty()) tree.Remove(iconType, name, ResourceLanguage(images));
  }

  const std::vector<TIconImage> images = ReadIconImages(ico);
  // Ids run from kFirstIconId to kFirstIconId + n - 1 and must fit in 16 bits.
  if (images.size() > 0xFFFFu - kFirstIconId) Fail("UpdateResource failed (3)");
  TByteVector newGroup;
  // Reserved and type are carried over from the old group. Each new entry is the image's Header
  // followed by its new id.
  AppendU16(newGroup, reserved);
  AppendU16(newGroup, type);
  AppendU16(newGroup, static_cast<std::uint16_t>(images.size()));
  for (std::size_t i = 0; i < images.size(); ++i) {
    newGroup.insert(newGroup.end(), images[i].Header.begin(), images[i].Header.end());
    AppendU16(newGroup, static_cast<std::uint16_t>(kFirstIconId + i));
    TResource icon;
    icon.Type = iconType;
    icon.Name = TResourceKey::FromId(static_cast<std::uint16_t>(kFirstIconId + i));
    // The new images and the new group all use language 1033, whatever language the old group had.
    icon.Language = kLanguageEnglishUs;
    icon.Data.assign(images[i].Bytes.begin(), images[i].Bytes.end());
    tree.Put(std::move(icon));
  }
  TResource groupResource;
  groupResource.Type = groupType;
  groupResource.Name = mainIcon;
  groupResource.Language = kLanguageEnglishUs;
  groupResource.Data = std::move(newGroup);
  tree.Put(std::move(groupResource));
  try {
    return WriteResourceTree(exe, tree);
  } catch (const EMalformed&) {
    Fail("EndUpdateResource failed");
  }
}

void ChangeExeIcon(const fs::path& exePath, const fs::path& icoPath) {
  std::error_code ec;
  const auto icoSize = fs::file_size(icoPath, ec);
  // Checks before reading, so an oversized icon is never loaded. A failed size query is ignored
  // here.
  if (!ec && icoSize > kMaxIconFileSize) Fail("Icon file is too large");
  const std::optional<TByteVector> ico = ReadWholeFile(icoPath, kMaxIconFileSize);
  if (!ico) {
    throw EExeResourceError("Cannot open file \"" + Utf8FromPath(icoPath) + "\".");
  }
  // Checked again because ReadWholeFile can stop just past the limit.
  if (ico->size() > kMaxIconFileSize) Fail("Icon file is too large");
  if (!IsValidIconFile(*ico)) Fail("Icon file is invalid");
  // The executable is read with no limit.
  const std::optional<TByteVector> exe = ReadWholeFile(exePath, UINT64_MAX);
  if (!exe) Fail("BeginUpdateResource failed (1)");
  const TByteVector edited = ChangeExeIconInImage(*exe, *ico);
  if (!ReplaceFile(exePath, edited)) Fail("EndUpdateResource failed");
}

// Returns the first listed language of version resource 1. Any parse error gives nullopt instead
// of throwing.
std::optional<TByteVector> ReadVersionBlock(std::span<const std::uint8_t> exe) {
  try {
    const TPeImage image(exe);
    TResourceTree tree = TResourceTree::Read(exe, image);
    const auto found = tree.Find(TResourceKey::FromId(kRtVersion), TResourceKey::FromId(1));
    if (found.empty()) return std::nullopt;
    return found.front()->Data;
  } catch (const EMalformed&) {
    return std::nullopt;
  }
}

std::optional<TByteVector> UpdateExeInfoInImage(std::span<const std::uint8_t> exe,
                                                const std::vector<TVersionText>& texts) {
  try {
    const TPeImage image(exe);
    TResourceTree tree = TResourceTree::Read(exe, image);
    const TResourceKey versionType = TResourceKey::FromId(kRtVersion);
    const TResourceKey versionName = TResourceKey::FromId(1);
    const std::vector<TResource*> found = tree.Find(versionType, versionName);
    if (found.empty()) return std::nullopt;
    // The system reads the language-neutral block first, else the first one listed.
    TResource* chosen = found.front();
    for (TResource* r : found) {
      if (r->Language == 0) chosen = r;
    }
    TByteVector block = chosen->Data;
    RewriteVersionTexts(block, texts);
    // Written back as the language-neutral block, in place of the one read, so that the
    // file never carries an old and a new block side by side.
    tree.Remove(versionType, versionName, chosen->Language);
    TResource version;
    version.Type = versionType;
    version.Name = versionName;
    version.Language = 0;
    version.Data = std::move(block);
    tree.Put(std::move(version));
    return WriteResourceTree(exe, tree);
  } catch (const EMalformed&) {
    return std::nullopt;
  }
}

// Returns false for a path that is not a regular file, an unreadable file, a missing version
// resource, a malformed image or a failed replace. In none of these cases does it throw
// EMalformed.
bool UpdateExeInfo(const fs::path& exePath, const std::vector<TVersionText>& texts) {
  std::error_code ec;
  if (!fs::is_regular_file(exePath, ec)) return false;
  const std::optional<TByteVector> exe = ReadWholeFile(exePath, UINT64_MAX);
  if (!exe) return false;
  const std::optional<TByteVector> edited = UpdateExeInfoInImage(*exe, texts);
  return edited && ReplaceFile(exePath, *edited);
}

}  // namespace kru
