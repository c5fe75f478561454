/*
 * Turns the resource directory of a PE image into a flat list of resources, each with type, name,
 * language, code page and a copy of its data, and turns such a list back into directory bytes.
 * TTreeReader walks the three levels from the root and rejects loops, oversized input and entries
 * at the wrong level. Find, Put and Remove edit the list and match named keys regardless of ASCII
 * case. Write groups the list with ordered maps and lays out directories, data entries, name texts
 * and data, in that order, for a given address.
 */
#include "shared/exe_resources/resource_tree.h"

#include <algorithm>
#include <map>
#include <set>
#include <type_traits>

namespace kru {

namespace {

constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::size_t kMaxResources = 1u << 16;
// Directories may share subdirectories; this bounds the walk over such a tree.
constexpr std::uint64_t kMaxEntriesVisited = 1u << 20;

char16_t AsciiUpper(char16_t c) {
  return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c;
}

class TTreeReader {
 public:
  TTreeReader(std::span<const std::uint8_t> file, const TPeImage& image, std::uint32_t rootRva)
      : FView(file), FImage(image) {
    const auto section = image.SectionOf(rootRva);
    if (!section) throw EMalformed("resource directory outside every section");
    const TPeSection& s = image.Sections()[*section];
    const std::uint32_t within = rootRva - s.VirtualAddress;
    if (within >= s.RawSize) throw EMalformed("resource directory outside the file");
    // Directory and name offsets are relative to the root, so FDirectory runs from the root to the
    // end of the section's file data; data entries hold rvas and are resolved through FImage.
    FDirectory = TByteView(FView.Bytes(s.RawPointer + std::uint64_t{within}, s.RawSize - within));
    // The total data read may not exceed the file's length, which bounds the copies made through
    // shared subdirectories.
    FDataBudget = file.size();
  }

  std::vector<TResource> Read() {
    ReadDirectory(0, 0, TResource{});
    return std::move(FOut);
  }

 private:
  TResourceKey ReadKey(std::uint32_t field) const {
    if ((field & kHighBit) == 0) {
      if (field > 0xFFFF) throw EMalformed("resource identifier out of range");
      return TResourceKey::FromId(static_cast<std::uint16_t>(field));
    }
    // With the high bit set, the field is an offset from the root to a 16-bit length followed by
    // that many UTF-16LE units: 0x80000120 means offset 0x120.
    const std::uint32_t at = field & ~kHighBit;
    const std::uint16_t length = FDirectory.U16(at);
    const auto bytes = FDirectory.Bytes(std::uint64_t{at} + 2, std::uint64_t{length} * 2);
    TResourceKey key;
    key.IsId = false;
    for (std::uint16_t i = 0; i < length; ++i) {
      key.Text.push_back(static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    }
    return key;
  }

  void ReadDirectory(std::uint32_t offset, int level, const TResource& path) {
    // FOpen holds only the directories on the current path. A directory reached again from inside
    // itself is therefore a loop, while one shared by two parents is read twice and limited by
    // FVisited.
    if (!FOpen.insert(offset).second) throw EMalformed("resource directory loops");
    const std::uint64_t count =
        std::uint64_t{FDirectory.U16(offset + 12)} + FDirectory.U16(offset + 14);
    FDirectory.Require(std::uint64_t{offset} + 16, count * 8);
    FVisited += count;
    if (FVisited > kMaxEntriesVisited) throw EMalformed("resource directory too large");
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint64_t entry = offset + 16 + i * 8;
      TResource here = path;
      const TResourceKey key = ReadKey(FDirectory.U32(entry));
      const std::uint32_t target = FDirectory.U32(entry + 4);
      const bool isDirectory = (target & kHighBit) != 0;
      // Level 0 sets the type, level 1 the name and level 2 the language; each entry starts from a
      // copy of its parent's keys.
      if (level == 0) here.Type = key;
      if (level == 1) here.Name = key;
      if (level == 2) {
        if (!key.IsId) throw EMalformed("resource language is not a number");
        here.Language = key.Id;
      }
      if (level < 2) {
        if (!isDirectory) throw EMalformed("resource data above the language level");
        ReadDirectory(target & ~kHighBit, level + 1, here);
      } else {
        if (isDirectory) throw EMalformed("resource directory below the language level");
        ReadData(target, std::move(here));
      }
    }
    FOpen.erase(offset);
  }

  void ReadData(std::uint32_t offset, TResource resource) {
    // A data entry holds an rva, a size and a code page; the rva is relative to the image, not to
    // the root.
    const std::uint32_t rva = FDirectory.U32(offset);
    const std::uint32_t size = FDirectory.U32(offset + 4);
    resource.CodePage = FDirectory.U32(offset + 8);
    if (size > FDataBudget || FOut.size() >= kMaxResources) {
      throw EMalformed("resource data larger than the file");
    }
    FDataBudget -= size;
    const auto at = FImage.FileOffsetOf(rva, size);
    if (!at) throw EMalformed("resource data outside the file");
    const auto bytes = FView.Bytes(*at, size);
    resource.Data.assign(bytes.begin(), bytes.end());
    FOut.push_back(std::move(resource));
  }

  TByteView FView;
  const TPeImage& FImage;
  TByteView FDirectory{{}};
  std::set<std::uint32_t> FOpen;
  std::uint64_t FDataBudget = 0;
  std::uint64_t FVisited = 0;
  std::vector<TResource> FOut;
};

// Directory order: named entries first, by their text, then identifiers ascending.
struct TKeyOrder {
  bool operator()(const TResourceKey& a, const TResourceKey& b) const {
    // Named keys sort before identifiers; texts compare by code unit with case kept, unlike
    // Matches.
    if (a.IsId != b.IsId) return !a.IsId;
    return a.IsId ? a.Id < b.Id : a.Text < b.Text;
  }
};

}  // namespace

TResourceKey TResourceKey::FromText(std::string_view ascii) {
  TResourceKey key;
  key.IsId = false;
  // Each byte becomes one code unit as it is; bytes of 0x80 and above are not decoded.
  for (char c : ascii) key.Text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return key;
}

bool TResourceKey::Matches(const TResourceKey& other) const {
  if (IsId != other.IsId) return false;
  if (IsId) return Id == other.Id;
  return std::equal(Text.begin(), Text.end(), other.Text.begin(), other.Text.end(),
                    [](char16_t a, char16_t b) { return AsciiUpper(a) == AsciiUpper(b); });
}

TResourceTree TResourceTree::Read(std::span<const std::uint8_t> file, const TPeImage& image) {
  TResourceTree tree;
  const std::uint32_t rva = image.DirectoryRva(TPeImage::kResourceDirectory);
  // An image with no resource directory gives an empty tree rather than an error.
  if (rva == 0 || image.DirectorySize(TPeImage::kResourceDirectory) == 0) return tree;
  tree.FResources = TTreeReader(file, image, rva).Read();
  return tree;
}

// The pointers point into FResources and stop being valid once Put appends or Remove erases.
std::vector<TResource*> TResourceTree::Find(const TResourceKey& type, const TResourceKey& name) {
  std::vector<TResource*> found;
  for (TResource& r : FResources) {
    if (r.Type.Matches(type) && r.Name.Matches(name)) found.push_back(&r);
  }
  return found;
}

void TResourceTree::Put(TResource resource) {
  // A match in type, name and language keeps its stored keys and gets the new data and code page;
  // without a match the resource is appended.
  for (TResource& r : FResources) {
    if (r.Type.Matches(resource.Type) && r.Name.Matches(resource.Name) &&
        r.Language == resource.Language) {
      r.Data = std::move(resource.Data);
      r.CodePage = resource.CodePage;
      return;
    }
  }
  FResources.push_back(std::move(resource));
}

bool TResourceTree::Remove(const TResourceKey& type, const TResourceKey& name,
                           std::uint16_t language) {
  return std::erase_if(FResources, [&](const TResource& r) {
           return r.Type.Matches(type) && r.Name.Matches(name) && r.Language == language;
         }) > 0;
}

TByteVector TResourceTree::Write(std::uint32_t baseRva) const {
  // type -> name -> language -> resource
  using TLanguages = std::map<std::uint16_t, const TResource*>;
  using TNames = std::map<TResourceKey, TLanguages, TKeyOrder>;
  std::map<TResourceKey, TNames, TKeyOrder> types;
  // Resources whose keys are equal under TKeyOrder share one slot, and the later one in the list
  // wins.
  for (const TResource& r : FResources) types[r.Type][r.Name][r.Language] = &r;

  // Sizes of the four areas: directories, data entries, name texts, data.
  std::uint64_t directories = 16 + 8 * types.size();
  std::uint64_t leaves = 0;
  for (const auto& [type, names] : types) {
    directories += 16 + 8 * names.size();
    for (const auto& [name, languages] : names) {
      directories += 16 + 8 * languages.size();
      leaves += languages.size();
    }
  }
  std::uint64_t texts = 0;
  std::map<std::u16string, std::uint32_t> textOffsets;
  const std::uint64_t textStart = directories + 16 * leaves;
  // Each distinct text is stored once, as a 16-bit length followed by its units, and every key
  // with that text points to it.
  auto noteText = [&](const TResourceKey& key) {
    if (key.IsId || textOffsets.contains(key.Text)) return;
    textOffsets[key.Text] = static_cast<std::uint32_t>(textStart + texts);
    texts += 2 + 2 * key.Text.size();
  };
  for (const auto& [type, names] : types) {
    noteText(type);
    for (const auto& [name, languages] : names) noteText(name);
  }
  // Data start on an 8-byte boundary and each item is padded to 8; the running value stays
  // aligned, so the total does not depend on the order of the items.
  std::uint64_t dataSize = AlignUp(textStart + texts, 8);
  for (const TResource& r : FResources) dataSize = AlignUp(dataSize + r.Data.size(), 8);
  // Data entries hold baseRva plus an offset in 32 bits, so the whole block must end below 4 GiB.
  if (baseRva + dataSize > 0xFFFFFFFFu) throw EMalformed("resources too large");

  TByteVector out(dataSize, 0);
  for (const auto& [text, at] : textOffsets) {
    PutU16(out, at, static_cast<std::uint16_t>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) PutU16(out, at + 2 + 2 * i, text[i]);
  }
  std::uint64_t nextDirectory = 0;
  std::uint64_t nextLeaf = directories;
  std::uint64_t nextData = AlignUp(textStart + texts, 8);
  auto keyField = [&](const TResourceKey& key) -> std::uint32_t {
    return key.IsId ? key.Id : (kHighBit | textOffsets.at(key.Text));
  };
  // Only maps keyed by TResourceKey can have named children; language maps count every entry as an
  // identifier. The other header fields stay zero.
  auto header = [&](std::uint64_t at, const auto& children) {
    std::uint16_t named = 0;
    for (const auto& child : children) {
      if constexpr (std::is_same_v<std::decay_t<decltype(child.first)>, TResourceKey>) {
        if (!child.first.IsId) ++named;
      }
    }
    PutU16(out, at + 12, named);
    PutU16(out, at + 14, static_cast<std::uint16_t>(children.size() - named));
  };
  // Directories are placed in pre-order (root, first type, its name directories, then the next
  // type), which matches the sizes counted above.
  const std::uint64_t root = nextDirectory;
  nextDirectory += 16 + 8 * types.size();
  header(root, types);
  std::uint64_t typeEntry = root + 16;
  for (const auto& [type, names] : types) {
    const std::uint64_t typeDir = nextDirectory;
    nextDirectory += 16 + 8 * names.size();
    PutU32(out, typeEntry, keyField(type));
    // The high bit marks a subdirectory; the data entry offsets below are written without it.
    PutU32(out, typeEntry + 4, kHighBit | static_cast<std::uint32_t>(typeDir));
    typeEntry += 8;
    header(typeDir, names);
    std::uint64_t nameEntry = typeDir + 16;
    for (const auto& [name, languages] : names) {
      const std::uint64_t nameDir = nextDirectory;
      nextDirectory += 16 + 8 * languages.size();
      PutU32(out, nameEntry, keyField(name));
      PutU32(out, nameEntry + 4, kHighBit | static_cast<std::uint32_t>(nameDir));
      nameEntry += 8;
      header(nameDir, languages);
      std::uint64_t languageEntry = nameDir + 16;
      for (const auto& [language, resource] : languages) {
        PutU32(out, languageEntry, language);
        PutU32(out, languageEntry + 4, static_cast<std::uint32_t>(nextLeaf));
        languageEntry += 8;
        // The data entry holds an rva, so the block is correct only when it is placed at baseRva.
        PutU32(out, nextLeaf, static_cast<std::uint32_t>(baseRva + nextData));
        PutU32(out, nextLeaf + 4, static_cast<std::uint32_t>(resource->Data.size()));
        PutU32(out, nextLeaf + 8, resource->CodePage);
        nextLeaf += 16;
        std::copy(resource->Data.begin(), resource->Data.end(),
                  out.begin() + static_cast<std::ptrdiff_t>(nextData));
        nextData = AlignUp(nextData + resource->Data.size(), 8);
      }
    }
  }
  return out;
}

}  // namespace kru
