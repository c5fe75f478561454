#pragma once
// A menu as the page describes it: a tree of items with the integer tag the click reports,
// and the collection of images its items show. The toolkit's widgets are drawn from it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/bridge/menu_shortcut.h"

namespace kru {

class TBridgeJson;

struct TMenuItem {
  std::int32_t Tag = 0;
  std::string Caption;
  bool Enabled = true;
  // Position of the item's image in the menu's image collection; -1 for none.
  int ImageIndex = -1;
  std::string ImageName;
  // The key that clicks the item while its window has the focus (main menu leaves only).
  std::optional<TMenuShortcut> Shortcut;
  // An item without `items` is a leaf whose click is reported to the page.
  bool Clickable = false;
  std::vector<std::unique_ptr<TMenuItem>> Items;
};

// Turns an image name given by the page into the image's bytes; empty when there is none.
using TMenuImageLoader = std::function<std::string(const std::string& name)>;

class TMenuModel {
 public:
  // `imagePrefix` names the images: "<prefix><position>".
  explicit TMenuModel(std::string imagePrefix) : FImagePrefix(std::move(imagePrefix)) {}

  const std::vector<std::unique_ptr<TMenuItem>>& Items() const { return FItems; }
  bool Empty() const { return FItems.empty(); }
  const std::vector<std::shared_ptr<const std::string>>& Images() const { return FImages; }
  // Changes with every rebuild, so that views can tell a new tree from an updated one.
  std::uint64_t Revision() const { return FRevision; }

  // Removes every item and every image.
  void Clear();
  // Builds the tree from a parsed array of item objects (Clear() first). False when an
  // element is not a well-formed item: the menu is left without any item, and `error`, when
  // given, says what was wrong.
  bool Build(const TBridgeJson& items, const TMenuImageLoader& loadImage,
             std::string* error = nullptr);
  // Depth-first pre-order search; the first item carrying the tag, or nullptr.
  TMenuItem* FindByTag(std::int32_t tag) const;
  // Adds image bytes to the collection and gives the item its name and position; empty bytes
  // change nothing.
  void SetImage(TMenuItem& item, std::string bytes);

 private:
  bool BuildItem(TMenuItem& item, const TBridgeJson& element, const TMenuImageLoader& loadImage,
                 std::string& error);

  std::string FImagePrefix;
  std::vector<std::unique_ptr<TMenuItem>> FItems;
  std::vector<std::shared_ptr<const std::string>> FImages;
  std::uint64_t FRevision = 0;
};

}  // namespace kru
