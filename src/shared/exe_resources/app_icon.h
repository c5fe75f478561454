#pragma once
// The application's own icon inside the archive of a package whose runtime is not a Windows
// executable: the packer stores the icon file (ICO or PNG) under this name, the runtime shows
// it as its window icon.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kru {

inline constexpr std::string_view kAppIconEntryName = "kru-app-icon";

// True for a PNG file (by its signature) and for an icon file that IsValidIconFile accepts.
bool IsAppIconFile(std::span<const std::uint8_t> file);

// The images of an icon file, each a file of its own that an image loader reads: a PNG as it
// is, every image of an ICO either as the PNG it holds or as an ICO of that one image.
// Nothing for a file that IsAppIconFile refuses.
std::vector<std::vector<std::uint8_t>> AppIconImages(std::span<const std::uint8_t> file);

}  // namespace kru
