/*
 * The page's menu JSON becomes a tree of TMenuItem, checked element by element and recursively
 * through "items". Any malformed element fails the whole build and leaves the model with no items.
 * Images are appended to a shared collection and named after the prefix and their position, and
 * items keep only that position. The revision counter rises on every clear and every failed build,
 * so views can tell a new tree from an edited one.
 */
#include "shared/bridge/menu_model.h"

#include <optional>

#include "shared/bridge/bridge_convert.h"
#include "shared/bridge/bridge_json.h"
#include "shared/bridge/browser_external_module.h"

namespace kru {

namespace {

// A member read as text like GetStringArg reads arguments; nothing for an object or array.
std::optional<std::string> MemberText(const TBridgeJson& element, const char* key) {
  const TBridgeJson* member = element.Find(key);
  // A null member counts as absent, so callers can skip optional fields.
  if (member == nullptr || member->IsNull()) return std::nullopt;
  try {
    // GetStringArg throws EBridgeArgError for members it cannot read as text, such as objects and
    // arrays; the catch turns that into "no value".
    return TBrowserExternalModule::GetStringArg(element, key);
  } catch (const EBridgeArgError&) {
    return std::nullopt;
  }
}

// A member that is there and not null; null counts as absent, as for arguments.
bool Present(const TBridgeJson& element, const char* key) {
  const TBridgeJson* member = element.Find(key);
  return member != nullptr && !member->IsNull();
}

std::string ShortcutError(const std::string& text) {
  // The page's text is echoed, cut to what a message line holds.
  constexpr std::size_t kShown = 40;
  // A 50-character text is shown as its first 40 characters followed by "...".
  const std::string shown = text.size() > kShown ? text.substr(0, kShown) + "..." : text;
  return "Wrong menu shortcut \"" + shown +
         "\": write modifiers (Ctrl, Shift, Alt) and one key joined by +, as Ctrl+S, "
         "Ctrl+Shift+N or F5; without Ctrl or Alt only F1 to F24";
}

TMenuItem* FindIn(const std::vector<std::unique_ptr<TMenuItem>>& items, std::int32_t tag) {
  for (const auto& item : items) {
    if (item->Tag == tag) return item.get();
    // Pre-order: an item is tested before its children, so of two items with the same tag the one
    // met first in this order is returned.
    if (TMenuItem* found = FindIn(item->Items, tag)) return found;
  }
  return nullptr;
}

}  // namespace

void TMenuModel::Clear() {
  FItems.clear();
  FImages.clear();
  ++FRevision;
}

bool TMenuModel::Build(const TBridgeJson& items, const TMenuImageLoader& loadImage,
                       std::string* error) {
  // Clear bumps the revision, and a failed build bumps it once more.
  Clear();
  std::string why;
  for (const TBridgeJson& element : items.Items()) {
    FItems.push_back(std::make_unique<TMenuItem>());
    if (!BuildItem(*FItems.back(), element, loadImage, why)) {
      // Images added before the failure stay until the next rebuild.
      FItems.clear();
      ++FRevision;
      // Only a bad shortcut sets a specific message; every other malformed element gets the
      // generic one.
      if (error != nullptr) *error = why.empty() ? "Wrong menu item JSON" : why;
      return false;
    }
  }
  return true;
}

bool TMenuModel::BuildItem(TMenuItem& item, const TBridgeJson& element,
                           const TMenuImageLoader& loadImage, std::string& error) {
  if (!element.IsObject()) return false;
  const auto id = MemberText(element, "id");
  const auto caption = MemberText(element, "caption");
  // Both "id" and "caption" must be present and readable as text, or the element is rejected.
  if (!id || !caption) return false;
  // An ID that is not a number does not fail the build; "abc" gives tag 0.
  item.Tag = BridgeStrToInt(*id).value_or(0);
  item.Caption = *caption;
  if (Present(element, "enabled")) {
    const auto enabledText = MemberText(element, "enabled");
    const auto enabled = enabledText ? BridgeStrToBool(*enabledText) : std::nullopt;
    // An "enabled" value that BridgeStrToBool does not accept fails the element rather than
    // keeping the default true.
    if (!enabled) return false;
    item.Enabled = *enabled;
  }
  if (Present(element, "image")) {
    const auto image = MemberText(element, "image");
    if (!image) return false;
    // A name that loads no bytes leaves the item without an image; this does not fail the build.
    SetImage(item, loadImage(*image));
  }
  if (Present(element, "shortcut")) {
    const auto text = MemberText(element, "shortcut");
    if (!text) return false;
    item.Shortcut = ParseMenuShortcut(*text);
    if (!item.Shortcut) {
      error = ShortcutError(*text);
      return false;
    }
  }
  const TBridgeJson* children = element.Find("items");
  if (children == nullptr) {
    // Only an element with no "items" member becomes a clickable leaf; an empty array makes a
    // submenu with no children.
    item.Clickable = true;
    return true;
  }
  if (!children->IsArray()) return false;
  for (const TBridgeJson& child : children->Items()) {
    item.Items.push_back(std::make_unique<TMenuItem>());
    // A child's failure ends the whole build, and any shortcut message set deeper in the tree
    // comes back up through `error`.
    if (!BuildItem(*item.Items.back(), child, loadImage, error)) return false;
  }
  return true;
}

TMenuItem* TMenuModel::FindByTag(std::int32_t tag) const {
  return FindIn(FItems, tag);
}

void TMenuModel::SetImage(TMenuItem& item, std::string bytes) {
  // Empty bytes leave the item's previous index and name as they were.
  if (bytes.empty()) return;
  // The position is read before the push. With three images already stored, the fourth is named
  // "MainMenuImg3" in the main menu.
  const int position = static_cast<int>(FImages.size());
  FImages.push_back(std::make_shared<const std::string>(std::move(bytes)));
  item.ImageIndex = position;
  item.ImageName = FImagePrefix + std::to_string(position);
}

}  // namespace kru
