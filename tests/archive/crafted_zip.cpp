/*
 * Builds ZIP archives byte by byte for tests, including zip64 directories behind placeholder
 * fields and entries under the traditional cipher. CraftZip writes each entry's local header and
 * data, then the central directory, then the end records. It returns their offsets so tests can
 * patch fields in place with Put16At and Put32At and read them back with Get32At. Every number is
 * written and read little-endian.
 */
#include "crafted_zip.h"

#include <zlib.h>

#include <stdexcept>

namespace kru::test {
namespace {

// Low byte first; Put32 and Put64 are built on this.
void Put16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v));
  s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, static_cast<std::uint16_t>(v));
  Put16(s, static_cast<std::uint16_t>(v >> 16));
}
void Put64(std::string& s, std::uint64_t v) {
  Put32(s, static_cast<std::uint32_t>(v));
  Put32(s, static_cast<std::uint32_t>(v >> 32));
}

std::string RawDeflate(const std::string& in) {
  z_stream z{};
  // Negative window bits give raw deflate data with no zlib header or trailer.
  if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // deflateBound leaves room for all the output, so one Z_FINISH call must end the stream;
  // anything else throws.
  std::string out(deflateBound(&z, in.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The traditional cipher, checked by the high byte of the checksum.
std::string Encrypt(const std::string& password, std::uint32_t crc, const std::string& data) {
  // The keys are seeded from the password. Each header and data byte is then XORed with a byte
  // taken from k2, and fed back in plain form into the keys.
  const z_crc_t* table = get_crc_table();
  std::uint32_t k0 = 0x12345678, k1 = 0x23456789, k2 = 0x34567890;
  auto update = [&](std::uint8_t c) {
    k0 = table[(k0 ^ c) & 0xFF] ^ (k0 >> 8);
    k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
    k2 = table[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
  };
  for (char c : password) update(static_cast<std::uint8_t>(c));
  // The 12-byte header is 11 fixed bytes plus the checksum's high byte, which a reader checks
  // after decrypting.
  std::string plain = "0123456789a";
  plain.push_back(static_cast<char>(crc >> 24));
  plain += data;
  std::string out;
  for (char c : plain) {
    const std::uint32_t t = (k2 & 0xFFFF) | 2;
    out.push_back(static_cast<char>(static_cast<std::uint8_t>(c) ^ ((t * (t ^ 1)) >> 8)));
    update(static_cast<std::uint8_t>(c));
  }
  return out;
}

}  // namespace

// These overwrite bytes in place, so at + 1 (at + 3 for Put32At) must lie inside s.
void Put16At(std::string& s, std::size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}
void Put32At(std::string& s, std::size_t at, std::uint32_t v) {
  Put16At(s, at, static_cast<std::uint16_t>(v));
  Put16At(s, at + 2, static_cast<std::uint16_t>(v >> 16));
}
std::uint32_t Get32At(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  // The highest byte goes in first, so s[at] ends lowest: bytes 01 02 03 04 read as 0x04030201.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s[at + i]);
  return v;
}

TCraftedZip CraftZip(const std::vector<TCraftedEntry>& entries, bool zip64) {
  TCraftedZip zip;
  std::string& s = zip.Bytes;
  struct TDone {
    std::uint32_t Crc;
    std::uint64_t Packed, Offset;
    std::uint16_t Flags;
  };
  std::vector<TDone> done;
  for (const auto& e : entries) {
    // The checksum covers the original content, before compression and encryption.
    const auto crc = static_cast<std::uint32_t>(crc32(
        0, reinterpret_cast<const Bytef*>(e.Content.data()), static_cast<uInt>(e.Content.size())));
    // Method 8 is deflated; any other method number stores the content unchanged.
    std::string data = e.Method == 8 ? RawDeflate(e.Content) : e.Content;
    std::uint16_t flags = e.ExtraFlags;
    if (!e.Password.empty()) {
      data = Encrypt(e.Password, crc, data);
      // Bit 0 of the flags marks the entry as encrypted.
      flags |= 1;
    }
    // Saved for the central directory: checksum, stored size after compression and encryption,
    // this header's offset, and flags.
    done.push_back({crc, data.size(), s.size(), flags});
    Put32(s, 0x04034B50);
    Put16(s, 20);
    Put16(s, flags);
    Put16(s, e.Method);
    Put16(s, 0x6000);  // 12:00
    Put16(s, 0x5A21);  // 2025-01-01
    Put32(s, crc);
    // The local header always gets 32-bit sizes and no extra field, even for zip64.
    Put32(s, static_cast<std::uint32_t>(data.size()));
    Put32(s, static_cast<std::uint32_t>(e.Content.size()));
    Put16(s, static_cast<std::uint16_t>(e.Name.size()));
    Put16(s, 0);
    s += e.Name;
    s += data;
  }
  zip.Directory = s.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    const auto& d = done[i];
    // Each central entry's offset is recorded for tests that patch it.
    zip.Central.push_back(s.size());
    Put32(s, 0x02014B50);
    Put16(s, 0x031E);
    Put16(s, zip64 ? 45 : 20);
    Put16(s, d.Flags);
    Put16(s, e.Method);
    Put16(s, 0x6000);
    Put16(s, 0x5A21);
    Put32(s, d.Crc);
    // With zip64, the sizes and the offset are all-ones placeholders, and their values follow in
    // the extra field.
    Put32(s, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(d.Packed));
    Put32(s, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(e.Content.size()));
    Put16(s, static_cast<std::uint16_t>(e.Name.size()));
    // 4 + 24 + 4 counts an empty 4-byte extra field, the 24 bytes of values and that field's own
    // 4-byte header.
    Put16(s, zip64 ? 4 + 24 + 4 : 0);
    Put16(s, 0);
    Put16(s, 0);
    Put16(s, 0);
    Put32(s, 0);
    Put32(s, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(d.Offset));
    s += e.Name;
    if (zip64) {
      Put16(s, 0x5455);  // another extra field first, to be stepped over
      Put16(s, 0);
      // The field holds the uncompressed size, the packed size and the offset, 8 bytes each.
      Put16(s, 0x0001);
      Put16(s, 24);
      Put64(s, e.Content.size());
      Put64(s, d.Packed);
      Put64(s, d.Offset);
    }
  }
  const std::size_t directorySize = s.size() - zip.Directory;
  if (zip64) {
    const std::size_t end64 = s.size();
    Put32(s, 0x06064B50);
    // 44 is the length of the rest of this record: 2 + 2 + 4 + 4 + 8 + 8 + 8 + 8.
    Put64(s, 44);
    Put16(s, 45);
    Put16(s, 45);
    Put32(s, 0);
    Put32(s, 0);
    Put64(s, entries.size());
    Put64(s, entries.size());
    Put64(s, directorySize);
    Put64(s, zip.Directory);
    // The locator that follows points back at the zip64 record through end64.
    Put32(s, 0x07064B50);
    Put32(s, 0);
    Put64(s, end64);
    Put32(s, 1);
  }
  // Every archive gets this classic end record; with zip64, its counts, size and offset are
  // all-ones placeholders.
  zip.End = s.size();
  Put32(s, 0x06054B50);
  Put16(s, 0);
  Put16(s, 0);
  Put16(s, zip64 ? 0xFFFF : static_cast<std::uint16_t>(entries.size()));
  Put16(s, zip64 ? 0xFFFF : static_cast<std::uint16_t>(entries.size()));
  Put32(s, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(directorySize));
  Put32(s, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(zip.Directory));
  Put16(s, 0);
  return zip;
}

}  // namespace kru::test
