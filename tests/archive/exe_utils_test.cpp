/*
 * Checks how TExeUtils finds where an executable's own image ends, and how it appends, reads back
 * and extracts the bytes stored after that end. MakeElf and MakePe write into a zero-filled TImage
 * only the header fields the end computation reads, so each case can make one field lie. Every
 * case runs once through GetImageEndOfBytes and once through GetImageEndOf on a file, and expects
 * the same end or an EExeError. The fixture tests work on a copy of /bin/true and check the
 * appended bytes, the progress callbacks and the error paths.
 */
#include "shared/archive/exe_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "support/files.h"

namespace kru {
namespace {

using test::TTempDir;

// Writes little-endian integers into a growing byte buffer.
struct TImage {
  // Grows with zero bytes on demand, so any field that is never written reads as zero.
  std::vector<std::uint8_t> Bytes;
  // Writes the low `width` bytes of `value`, least significant first. For example, Put(60, 0x40,
  // 4) first extends a shorter buffer to 64 bytes, then stores 40 00 00 00 at offsets 60 to 63.
  void Put(std::size_t offset, std::uint64_t value, int width) {
    if (Bytes.size() < offset + width) Bytes.resize(offset + width);
    for (int i = 0; i < width; ++i) Bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
};

// One section header: its type, file offset and size, the only section fields MakeElf writes.
struct TElfSection {
  std::uint32_t Type;
  std::uint64_t Offset;
  std::uint64_t Size;
};

// Describes an ELF image by the header fields MakeElf fills in: PhNum identical PT_LOAD program
// headers at PhOff, and a section header table at ShOff.
struct TElfSpec {
  bool Is64 = true;
  std::uint64_t PhOff = 0;
  std::uint16_t PhNum = 0;
  std::uint64_t SegmentOffset = 0;
  std::uint64_t SegmentSize = 0;
  std::uint64_t ShOff = 0;
  std::vector<TElfSection> Sections;
  // Any other value is written as the section count even when it disagrees with Sections, so a
  // count of 0xFFFF itself can't be requested.
  std::uint16_t ShNumOverride = 0xFFFF;  // 0xFFFF: the real count
  // A non-zero size truncates or pads the image after all headers have been written.
  std::size_t FileSize = 0;              // 0: as far as the headers reach
};

// Offsets and widths switch between the 64-bit and 32-bit ELF layouts on Is64. For example, the
// program header table offset goes at 0x20 as 8 bytes or at 0x1C as 4 bytes.
std::vector<std::uint8_t> MakeElf(const TElfSpec& s) {
  TImage img;
  const bool w = s.Is64;
  img.Put(0, 0x464C457F, 4);
  img.Put(4, w ? 2 : 1, 1);  // class
  img.Put(5, 1, 1);          // little-endian
  img.Put(6, 1, 1);
  img.Put(w ? 0x34 : 0x28, w ? 64 : 52, 2);  // e_ehsize
  img.Put(w ? 0x20 : 0x1C, s.PhOff, w ? 8 : 4);
  img.Put(w ? 0x28 : 0x20, s.ShOff, w ? 8 : 4);
  img.Put(w ? 0x36 : 0x2A, w ? 56 : 32, 2);
  img.Put(w ? 0x38 : 0x2C, s.PhNum, 2);
  img.Put(w ? 0x3A : 0x2E, w ? 64 : 40, 2);
  img.Put(w ? 0x3C : 0x30, s.ShNumOverride == 0xFFFF ? s.Sections.size() : s.ShNumOverride, 2);
  // Program headers are 56 bytes apart in ELF64 and 32 in ELF32; only the type, file offset and
  // file size are set.
  for (std::uint16_t i = 0; i < s.PhNum; ++i) {
    const std::size_t e = s.PhOff + i * (w ? 56 : 32);
    img.Put(e, 1, 4);  // PT_LOAD
    img.Put(e + (w ? 8 : 4), s.SegmentOffset, w ? 8 : 4);
    img.Put(e + (w ? 0x20 : 0x10), s.SegmentSize, w ? 8 : 4);
  }
  // Section headers are 64 or 40 bytes apart; every field but type, offset and size stays zero.
  for (std::size_t i = 0; i < s.Sections.size(); ++i) {
    const std::size_t e = s.ShOff + i * (w ? 64 : 40);
    img.Put(e + 4, s.Sections[i].Type, 4);
    img.Put(e + (w ? 0x18 : 0x10), s.Sections[i].Offset, w ? 8 : 4);
    img.Put(e + (w ? 0x20 : 0x14), s.Sections[i].Size, w ? 8 : 4);
  }
  if (s.FileSize) img.Bytes.resize(s.FileSize);
  return img.Bytes;
}

// Raw data pointer and raw size of one PE section header.
struct TPeSection {
  std::uint32_t Pointer;
  std::uint32_t Size;
};

// A COFF symbol table: `Count` symbols of 18 bytes at `Pointer`, then a string table of
// `StringsSize` bytes (its size field included).
struct TPeSymbols {
  std::uint32_t Pointer = 0;
  std::uint32_t Count = 0;
  std::uint32_t StringsSize = 4;
};

// Builds an MZ header whose e_lfanew points at the PE signature, then a COFF file header, a zeroed
// 0xF0-byte optional header and 40-byte section headers. A non-zero countOverride replaces the
// section count, and a non-zero fileSize cuts or pads the result.
std::vector<std::uint8_t> MakePe(std::uint32_t lfanew, const std::vector<TPeSection>& sections,
                                 std::uint16_t countOverride = 0, std::size_t fileSize = 0,
                                 TPeSymbols symbols = {}) {
  TImage img;
  img.Put(0, 'M' | ('Z' << 8), 2);
  img.Put(60, lfanew, 4);
  img.Put(lfanew, 0x00004550, 4);
  const std::size_t fileHeader = lfanew + 4;
  img.Put(fileHeader + 2, countOverride ? countOverride : sections.size(), 2);
  img.Put(fileHeader + 8, symbols.Pointer, 4);
  img.Put(fileHeader + 12, symbols.Count, 4);
  // The string table's leading size field follows the last 18-byte symbol; Pointer 0x600 and Count
  // 10 put it at 0x600 + 180 = 0x6B4.
  if (symbols.Pointer) img.Put(symbols.Pointer + symbols.Count * 18, symbols.StringsSize, 4);
  img.Put(fileHeader + 16, 0xF0, 2);
  const std::size_t table = fileHeader + 20 + 0xF0;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    img.Put(table + i * 40 + 16, sections[i].Size, 4);
    img.Put(table + i * 40 + 20, sections[i].Pointer, 4);
  }
  // Pads to the end of the section table, because with few or no sections the last Put may end
  // before it.
  if (img.Bytes.size() < table + sections.size() * 40)
    img.Bytes.resize(table + 40 * sections.size());
  if (fileSize) img.Bytes.resize(fileSize);
  return img.Bytes;
}

// Holds only the MZ signature and an e_lfanew near 2 GB in a 64-byte buffer, so the NT headers lie
// far beyond the end.
std::vector<std::uint8_t> FarAwayPe() {
  TImage img;
  img.Put(0, 'M' | ('Z' << 8), 2);
  img.Put(60, 0x7FFFFFF0, 4);
  return img.Bytes;
}

struct TImageCase {
  const char* Name;
  std::vector<std::uint8_t> Bytes;
  std::optional<std::int64_t> Expected;  // nullopt: a clear error
};

// In the first case the segment ends at 200, section 1 at 120 + 100 = 220 and the table at 300 + 2
// * 64 = 428, so the table is last. Segment ends count even past the file's end, while a section
// table or PE headers past it are errors. Type 8 sections are ignored, and PE sums don't wrap at
// 32 bits: 0xFFFFFFFF + 0xFFFFFFFF gives 0x1FFFFFFFE.
TEST(ImageEnd, FollowsTheHeadersOfElfAndPeImages) {
  const std::uint64_t huge = 0xFFFFFFFFFFFFFFF0ull;
  const TImageCase cases[] = {
      {"ELF64: section table last", MakeElf({true, 64, 1, 0, 200, 300, {{0, 0, 0}, {1, 120, 100}}}),
       300 + 2 * 64},
      {"ELF64: segment beyond the sections",
       MakeElf({true, 64, 1, 0, 900, 300, {{0, 0, 0}, {1, 120, 100}}}), 900},
      {"ELF64: section data beyond the table",
       MakeElf({true, 64, 1, 0, 200, 300, {{0, 0, 0}, {1, 500, 100}}, 0xFFFF, 700}), 600},
      {"ELF64: NOBITS sections hold no file content",
       MakeElf({true, 64, 1, 0, 200, 300, {{0, 0, 0}, {8, 5000, 100000}}}), 428},
      {"ELF32", MakeElf({false, 52, 1, 0, 150, 200, {{0, 0, 0}, {1, 100, 50}}}), 200 + 2 * 40},
      {"ELF64: no program headers, no sections", MakeElf({true, 0, 0, 0, 0, 0, {}}), 64},
      {"ELF64: a size that claims more than the file has (no archive then)",
       MakeElf({true, 64, 1, 0, 1u << 30, 300, {{0, 0, 0}}}), 1 << 30},
      {"ELF64: section table beyond the end of the file",
       MakeElf({true, 64, 1, 0, 200, 300, {{0, 0, 0}, {1, 120, 100}}, 0xFFFF, 350}), std::nullopt},
      {"ELF64: section count lies", MakeElf({true, 64, 1, 0, 200, 300, {{0, 0, 0}}, 5000}),
       std::nullopt},
      {"ELF64: offset plus size overflows",
       MakeElf({true, 64, 1, 0, 200, 300, {{0, 0, 0}, {1, huge, 0x100}}}), std::nullopt},
      {"ELF64: section table offset overflows", MakeElf({true, 0, 0, 0, 0, huge, {}, 1}),
       std::nullopt},
      {"ELF: truncated header", std::vector<std::uint8_t>{0x7F, 'E', 'L', 'F', 2, 1}, std::nullopt},
      {"PE: largest pointer plus size",
       MakePe(64, {{0x400, 0x200}, {0x600, 0x1000}, {0x200, 0x10}}), 0x1600},
      {"PE: no wrap-around at 32 bits", MakePe(64, {{0xFFFFFFFF, 0xFFFFFFFF}}), 0x1FFFFFFFEll},
      {"PE: no sections", MakePe(64, {}), 0},
      {"PE: symbol and string tables behind the sections",
       MakePe(64, {{0x400, 0x200}}, 0, 0, {0x600, 10, 0x30}), 0x600 + 10 * 18 + 0x30},
      {"PE: string table beyond the file",
       MakePe(64, {{0x400, 0x200}}, 0, 0x610, {0x600, 10, 0x30}), std::nullopt},
      {"PE: NT headers beyond the file", MakePe(64, {{0x400, 0x200}}, 0, 62), std::nullopt},
      {"PE: section count lies", MakePe(64, {{0x400, 0x200}}, 0xFFFF), std::nullopt},
      {"PE: e_lfanew far away", FarAwayPe(), std::nullopt},
      {"neither ELF nor PE", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}, std::nullopt},
      {"empty file", {}, std::nullopt},
  };
  for (const TImageCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Expected) {
      EXPECT_EQ(TExeUtils::GetImageEndOfBytes(c.Bytes), *c.Expected);
    } else {
      EXPECT_THROW(TExeUtils::GetImageEndOfBytes(c.Bytes), EExeError);
    }
  }
  // Lying headers read from a file behave like in memory.
  TTempDir dir;
  // Each case rewrites the same file, so the file variant sees exactly the bytes the in-memory
  // variant saw.
  for (const TImageCase& c : cases) {
    SCOPED_TRACE(std::string("file: ") + c.Name);
    test::WriteAll(dir / "image", std::string(c.Bytes.begin(), c.Bytes.end()));
    if (c.Expected) {
      EXPECT_EQ(TExeUtils::GetImageEndOf(dir / "image"), *c.Expected);
    } else {
      EXPECT_THROW(TExeUtils::GetImageEndOf(dir / "image"), EExeError);
    }
  }
}

TEST(ImageEnd, RealExecutableEndsAtItsImage) {
  // /bin/true carries nothing after its image, so its image end equals its file size.
  EXPECT_EQ(TExeUtils::GetImageEndOf("/bin/true"), TExeUtils::GetFileSizeOf("/bin/true"));
  TExeUtils self;
  EXPECT_TRUE(self.ExePath().is_absolute());
  // A default-constructed TExeUtils reports the resolved path of the running test binary.
  EXPECT_EQ(self.ExePath(), std::filesystem::read_symlink("/proc/self/exe"));
  EXPECT_FALSE(self.ExeHasAttachedStub());
}

class ExeUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file("/bin/true", Exe);
    Runtime = test::ReadAll(Exe);
  }
  TTempDir Dir;
  // Dir is declared first, so it already exists when this path is built from it. Runtime keeps the
  // original bytes for comparisons.
  std::filesystem::path Exe = Dir / "app";
  std::string Runtime;
};

TEST_F(ExeUtilsTest, BareRuntimeHasNoArchive) {
  TExeUtils exe(Exe);
  EXPECT_FALSE(exe.ExeHasAttachedStub());
  TBytes bytes;
  EXPECT_THROW(exe.GetZipFromExe(bytes), EExeError);
  EXPECT_THROW(exe.ExtractZipFromExe(Dir / "out.zip"), EExeError);

  int calls = 0;
  // The handler receives the instance that raised it and runs once per failed GetZipFromExe.
  exe.OnNoArchive = [&](TExeUtils& sender) {
    EXPECT_EQ(&sender, &exe);
    ++calls;
  };
  EXPECT_THROW(exe.GetZipFromExe(bytes), EExeError);  // a handler that returns does not go on
  EXPECT_EQ(calls, 1);

  // A missing file and a text file both report no stub rather than throwing, and a missing file's
  // size reads as -1.
  EXPECT_FALSE(TExeUtils(Dir / "missing").ExeHasAttachedStub());
  test::WriteAll(Dir / "text", "no executable, but longer than nothing");
  EXPECT_FALSE(TExeUtils(Dir / "text").ExeHasAttachedStub());
  EXPECT_EQ(TExeUtils::GetFileSizeOf(Dir / "missing"), -1);
}

TEST_F(ExeUtilsTest, AppendedBytesComeBackInBlocks) {
  for (std::size_t n :
       {std::size_t{1}, std::size_t{10240}, std::size_t{10241}, std::size_t{25000}}) {
    // Each size gets its own random payload, seeded by the size.
    SCOPED_TRACE(n);
    // Resets the executable to the bare runtime, so each size is appended to a fresh copy.
    test::WriteAll(Exe, Runtime);
    const std::string payload = test::RandomBytes(n, static_cast<unsigned>(n));
    test::WriteAll(Dir / "payload.zip", payload);

    TExeUtils exe(Exe);
    std::vector<std::int64_t> maxes, positions;
    exe.OnProgressMax = [&](TExeUtils&, std::int64_t v) { maxes.push_back(v); };
    exe.OnProgressPos = [&](TExeUtils&, std::int64_t v) { positions.push_back(v); };
    std::vector<std::int64_t> expected;
    // Expected progress is the running byte total after each kBlockSize block, with the last one
    // clipped to n. A payload shorter than one block therefore reports only n.
    for (std::size_t done = 0; done < n;) {
      done = std::min(n, done + TExeUtils::kBlockSize);
      expected.push_back(static_cast<std::int64_t>(done));
    }

    // Appends to the very file this instance was built for, so the reads below find the payload
    // there.
    exe.AppendZipToExe(Dir / "payload.zip", Exe);
    EXPECT_EQ(test::ReadAll(Exe), Runtime + payload);
    EXPECT_EQ(maxes, std::vector<std::int64_t>{static_cast<std::int64_t>(n)});
    EXPECT_EQ(positions, expected);
    EXPECT_TRUE(exe.ExeHasAttachedStub());

    maxes.clear();
    positions.clear();
    TBytes bytes{1, 2, 3};  // earlier content does not survive
    exe.GetZipFromExe(bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), payload);
    EXPECT_EQ(maxes, std::vector<std::int64_t>{static_cast<std::int64_t>(n)});
    EXPECT_EQ(positions, expected);

    positions.clear();
    // The old content is longer than the small payloads, so the equality below requires the output
    // to be truncated, not merely overwritten from its start.
    test::WriteAll(Dir / "out.zip", "old content that is longer than some payloads");
    exe.ExtractZipFromExe(Dir / "out.zip");
    EXPECT_EQ(test::ReadAll(Dir / "out.zip"), payload);
    EXPECT_EQ(positions, expected);
  }
}

TEST_F(ExeUtilsTest, MissingFilesGiveClearErrors) {
  TExeUtils exe(Exe);
  EXPECT_THROW(exe.AppendZipToExe(Dir / "no.zip", Exe), EExeError);
  // A failed append leaves the executable byte for byte unchanged.
  EXPECT_EQ(test::ReadAll(Exe), Runtime);
  test::WriteAll(Dir / "a.zip", "zip");
  EXPECT_THROW(exe.AppendZipToExe(Dir / "a.zip", Dir / "no-exe"), EExeError);
  EXPECT_THROW(TExeUtils::GetImageEndOf(Dir / "missing"), EExeError);
}

}  // namespace
}  // namespace kru
