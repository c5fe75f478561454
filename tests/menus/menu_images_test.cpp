// Menu images as the menus decode them: drawn at 16 by 16 pixels whatever their size, and an
// image whose pixels would take gigabytes refused before it is decoded, however small its file.

#include <cairo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/menu_widgets.h"

namespace kru::test {
namespace {

void PutChunk(std::string& png, const char* type, const std::string& data) {
  auto put32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xFF);
  };
  put32(static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type) + data;
  png += body;
  put32(static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A black-and-white PNG of width by height pixels, all white; a few kilobytes however large.
std::string BlankPng(std::uint32_t width, std::uint32_t height) {
  std::string header;
  for (const std::uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>((v >> shift) & 0xFF);
  }
  header +=
      std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey, deflate, no filter, no interlace
  const std::string row = std::string(1, '\0') + std::string((width + 7) / 8, '\xFF');
  z_stream z{};
  deflateInit(&z, 9);
  std::string idat;
  char out[65536];
  for (std::uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(out);
      z.avail_out = sizeof out;
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      idat.append(out, sizeof out - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", idat);
  PutChunk(png, "IEND", "");
  return png;
}

TEST(MenuImages, DrawnSmallAndHugeOnesRefusedUndecoded) {
  struct Case {
    std::uint32_t width, height;
    bool shown;
  };
  const Case cases[] = {
      {48, 48, true},        {4096, 4096, true},
      {20000, 20000, false},  // 400 megapixels: 1.6 GB once decoded
      {4097, 4096, false},   {100000, 1, true},
  };
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  TMenuImageCache cache;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const auto png = std::make_shared<const std::string>(BlankPng(c.width, c.height));
    cairo_surface_t* surface = cache.Surface(png, 1);
    if (!c.shown) {
      EXPECT_EQ(surface, nullptr);
      continue;
    }
    ASSERT_NE(surface, nullptr);
    EXPECT_LE(cairo_image_surface_get_width(surface), 16);
    EXPECT_LE(cairo_image_surface_get_height(surface), 16);
  }
}

}  // namespace
}  // namespace kru::test
