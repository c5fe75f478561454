#pragma once
// Puts a new resource tree into a PE image and keeps the image consistent: the resource
// section is rewritten where it is (when the tree fits or the section is the image's last)
// or a new section is added; the section table, the resource data directory, the sizes of
// image and initialized data and the checksum follow. A certificate table is dropped, since
// the signature it carries no longer matches.

#include <span>

#include "shared/bytes/byte_view.h"
#include "shared/exe_resources/resource_tree.h"

namespace kru {

// Throws EMalformed when the image cannot take the tree (no room for another section header).
TByteVector WriteResourceTree(std::span<const std::uint8_t> file, const TResourceTree& tree);

}  // namespace kru
