#pragma once
// The resource tree of a PE image as a flat list of resources (type, name, language, data),
// read from the image's resource directory and written back as a fresh directory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/bytes/byte_view.h"
#include "shared/exe_resources/pe_image.h"

namespace kru {

constexpr std::uint16_t kRtIcon = 3;
constexpr std::uint16_t kRtGroupIcon = 14;
constexpr std::uint16_t kRtVersion = 16;

// A resource type or name: a 16-bit identifier or a UTF-16 text.
struct TResourceKey {
  bool IsId = true;
  std::uint16_t Id = 0;
  std::u16string Text;

  static TResourceKey FromId(std::uint16_t id) { return {true, id, {}}; }
  static TResourceKey FromText(std::string_view ascii);
  // Identifiers by value, texts without regard to ASCII letter case (as the system finds them).
  bool Matches(const TResourceKey& other) const;
};

struct TResource {
  TResourceKey Type;
  TResourceKey Name;
  std::uint16_t Language = 0;
  std::uint32_t CodePage = 0;
  TByteVector Data;
};

class TResourceTree {
 public:
  // An image without a resource directory gives an empty tree. Throws EMalformed for a
  // directory that is cut short, loops, nests too deep or names data outside the image.
  static TResourceTree Read(std::span<const std::uint8_t> file, const TPeImage& image);

  std::vector<TResource>& Resources() { return FResources; }
  const std::vector<TResource>& Resources() const { return FResources; }

  // Every language of one resource, in directory order.
  std::vector<TResource*> Find(const TResourceKey& type, const TResourceKey& name);
  // Replaces the resource of that type, name and language, or adds it.
  void Put(TResource resource);
  // Removes the resource of that type, name and language; false when there is none.
  bool Remove(const TResourceKey& type, const TResourceKey& name, std::uint16_t language);

  // The directory, its data entries, the names and the data, laid out to start at `baseRva`.
  TByteVector Write(std::uint32_t baseRva) const;

 private:
  std::vector<TResource> FResources;
};

}  // namespace kru
