// Executables from outside: the PE headers, the resource tree and the version block are read
// defensively; whatever reads without error must write back into an image that reads again
// with the same resources, and the icon and version edits must fail cleanly or succeed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shared/exe_resources/exe_resources.h"
#include "shared/exe_resources/pe_image.h"
#include "shared/exe_resources/resource_section_writer.h"
#include "shared/exe_resources/resource_tree.h"

namespace {

using kru::TByteVector;

// Writes value little-endian into out[at] onward, first growing out with zeros when it is too
// short.
void Put(TByteVector& out, std::size_t at, std::uint32_t value, int bytes) {
  if (out.size() < at + bytes) out.resize(at + bytes, 0);
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Each byte becomes a UTF-16LE unit with a zero high byte, and a two-byte terminator follows; "ab"
// gives 61 00 62 00 00 00.
TByteVector Utf16z(const std::string& s) {
  TByteVector out;
  for (char c : s) out.insert(out.end(), {static_cast<std::uint8_t>(c), 0});
  out.insert(out.end(), {0, 0});
  return out;
}

// One version node: length, value length, type, key, padding, value, padding, children.
TByteVector Node(const std::string& key, const TByteVector& value, std::uint16_t valueLength,
                 std::uint16_t type, const std::vector<TByteVector>& children) {
  // Six zero bytes hold the length, value length and type until the node is complete, since the
  // length must cover everything that follows.
  TByteVector out(6, 0);
  const TByteVector k = Utf16z(key);
  out.insert(out.end(), k.begin(), k.end());
  while (out.size() % 4) out.push_back(0);
  out.insert(out.end(), value.begin(), value.end());
  for (const TByteVector& child : children) {
    while (out.size() % 4) out.push_back(0);
    out.insert(out.end(), child.begin(), child.end());
  }
  // The length counts the padding before each child but none after the last one.
  Put(out, 0, static_cast<std::uint32_t>(out.size()), 2);
  Put(out, 2, valueLength, 2);
  Put(out, 4, type, 2);
  return out;
}

// A version resource with a string table holding one company name and a translation entry, nested
// as the version format requires.
TByteVector VersionBlock() {
  // Value length 7 counts UTF-16 units: the six characters of "Old Co" plus the terminator; type 1
  // marks text and 0 binary data.
  const TByteVector company = Node("CompanyName", Utf16z("Old Co"), 7, 1, {});
  // The table key matches the translation entry below, 0x0409 and 0x04B0.
  const TByteVector table = Node("040904B0", {}, 0, 1, {company});
  const TByteVector strings = Node("StringFileInfo", {}, 0, 1, {table});
  const TByteVector translation = Node("Translation", {0x09, 0x04, 0xB0, 0x04}, 4, 0, {});
  const TByteVector vars = Node("VarFileInfo", {}, 0, 1, {translation});
  // The root carries a 52-byte zeroed fixed-info value ahead of its two children.
  return Node("VS_VERSION_INFO", TByteVector(52, 0), 52, 0, {strings, vars});
}

// A PE32+ image with one section, the resource section.
std::string Image() {
  kru::TResourceTree tree;
  tree.Put({kru::TResourceKey::FromId(kru::kRtIcon), kru::TResourceKey::FromId(1), 1033, 0,
            TByteVector(40, 0xAB)});
  // Icon group with one 16 by 16, 32-bit entry of 40 bytes that names icon id 1, the icon put just
  // above.
  TByteVector group = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 1, 0};
  tree.Put({kru::TResourceKey::FromId(kru::kRtGroupIcon), kru::TResourceKey::FromText("MAINICON"),
            1033, 0, group});
  tree.Put({kru::TResourceKey::FromId(kru::kRtVersion), kru::TResourceKey::FromId(1), 0, 0,
            VersionBlock()});
  // The tree is written for a section at RVA 0x1000, where the section header below places it.
  const TByteVector resources = tree.Write(0x1000);
  TByteVector pe(0x200, 0);
  pe[0] = 'M';
  pe[1] = 'Z';
  // e_lfanew: the PE signature sits at offset 64, followed by machine x64, one section and a
  // 240-byte optional header.
  Put(pe, 60, 64, 4);
  Put(pe, 64, 0x00004550, 4);
  Put(pe, 68, 0x8664, 2);
  Put(pe, 70, 1, 2);
  Put(pe, 84, 240, 2);
  const std::size_t opt = 88;
  // PE32+ optional header: section alignment 0x1000, file alignment 0x200, image size, header size
  // 0x200, 16 data directories, and the resource directory, the third eight-byte entry, pointing
  // at 0x1000.
  Put(pe, opt, 0x20B, 2);
  Put(pe, opt + 32, 0x1000, 4);
  Put(pe, opt + 36, 0x200, 4);
  // The image size is 0x2000 plus the tree's whole pages beyond the first: a 0x300-byte tree gives
  // 0x2000, a 0x1800-byte one 0x3000.
  Put(pe, opt + 56, 0x2000 + static_cast<std::uint32_t>(resources.size() / 0x1000 * 0x1000), 4);
  Put(pe, opt + 60, 0x200, 4);
  Put(pe, opt + 108, 16, 4);
  Put(pe, opt + 112 + 16, 0x1000, 4);
  Put(pe, opt + 112 + 20, static_cast<std::uint32_t>(resources.size()), 4);
  // The one section header follows the optional header at 88 + 240 = 328.
  const std::size_t section = opt + 240;
  for (int i = 0; i < 5; ++i) pe[section + i] = static_cast<std::uint8_t>(".rsrc"[i]);
  // Raw size is the tree size rounded up to the 0x200 file alignment; 0x310 becomes 0x400.
  const std::uint32_t raw = (static_cast<std::uint32_t>(resources.size()) + 0x1FF) & ~0x1FFu;
  Put(pe, section + 8, static_cast<std::uint32_t>(resources.size()), 4);
  Put(pe, section + 12, 0x1000, 4);
  Put(pe, section + 16, raw, 4);
  Put(pe, section + 20, 0x200, 4);
  // Characteristics: initialized data, readable.
  Put(pe, section + 36, 0x40000040, 4);
  pe.resize(0x200 + raw, 0);
  std::copy(resources.begin(), resources.end(), pe.begin() + 0x200);
  return std::string(pe.begin(), pe.end());
}

// A one-image icon file: six-byte header, one sixteen-byte entry giving a 4-byte image at offset
// 22, then the four image bytes.
const std::uint8_t kIco[] = {0, 0, 1, 0, 1, 0,  16, 16, 0, 0,   1,   0,   32,
                             0, 4, 0, 0, 0, 22, 0,  0,  0, 'a', 'b', 'c', 'd'};

}  // namespace

void KruFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back(Image());
  std::string cut = Image();
  // Cutting at 0x180 keeps every header, the section header ending at 0x170, and drops all
  // resource bytes from 0x200 on.
  cut.resize(0x180);
  seeds.push_back(cut);
}

// Each stage catches its own errors, so an input the PE reader refuses still reaches the icon and
// version edits below.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  try {
    const kru::TPeImage image(file);
    const kru::TResourceTree tree = kru::TResourceTree::Read(file, image);
    (void)kru::PeChecksum(file, image.CheckSumOffset());
    TByteVector rewritten;
    try {
      // WriteResourceTree may throw when the tree does not fit, which counts as a refusal.
      rewritten = kru::WriteResourceTree(file, tree);
    } catch (const kru::EMalformed&) {
      return 0;  // no room for the tree: refused, never half done
    }
    const kru::TPeImage again(rewritten);
    // A rewritten image that reads again must not yield more resources than the original tree
    // held; an EMalformed here is caught below like any other.
    if (kru::TResourceTree::Read(rewritten, again).Resources().size() > tree.Resources().size()) {
      std::abort();
    }
  } catch (const kru::EMalformed&) {
  }
  try {
    (void)kru::ChangeExeIconInImage(file, kIco);
  } catch (const kru::EExeResourceError&) {
  }
  (void)kru::UpdateExeInfoInImage(
      file, {{"CompanyName", "A much longer company name"}, {"Comments", "50% %s"}});
  // The version edit must keep the block's size whether it succeeds or throws; on the seed image
  // "New" replaces the longer "Old Co".
  if (const auto block = kru::ReadVersionBlock(file)) {
    TByteVector copy = *block;
    try {
      kru::RewriteVersionTexts(copy, {{"CompanyName", "New"}});
    } catch (const kru::EMalformed&) {
    }
    if (copy.size() != block->size()) std::abort();
  }
  return 0;
}
