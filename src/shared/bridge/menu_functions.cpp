/*
 * Click-report scripts and the shared set and update handlers for both menus. SetItems parses the
 * page's JSON, builds the model and then rebuilds the view. UpdateItem edits one item found by its
 * tag and tells the view about that item only. Images named by the page come from the executable's
 * archive first, then from the executable's folder, then from the name taken as a path. Every
 * source is capped by kMaxImageBytes.
 */
#include "shared/bridge/menu_functions.h"

#include <cstdint>
#include <vector>

#include "platform/system/native_file.h"
#include "platform/system/user_folders.h"
#include "shared/archive/zip_archive.h"
#include "shared/bridge/bridge_convert.h"
#include "shared/bridge/menu_calls.h"
#include "shared/strings/str_utils.h"
#include "shared/strings/utf8_path.h"

namespace kru {

namespace {

// Menu images are icons: a larger file is not read, so a page cannot make the runtime hold
// huge buffers for them.
constexpr std::uint64_t kMaxImageBytes = 16 * 1024 * 1024;

// Size and type are checked before anything is read. A missing file, a non-regular file, an
// oversized file or a failed read all give empty bytes, which later count as no image.
std::string ReadImageFile(const std::string& path) {
  const auto info = FileInfoOf(PathFromUtf8(path));
  if (!info || !info->IsRegular || static_cast<std::uint64_t>(info->Size) > kMaxImageBytes) {
    return {};
  }
  std::vector<std::uint8_t> content;
  if (!ReadWholeFile(PathFromUtf8(path), content)) return {};
  return std::string(content.begin(), content.end());
}

}  // namespace

std::string MainMenuItemClickScript(std::int32_t tag) {
  // The tag is sent as a quoted string, so tag 7 produces kru.events.onMainMenuItemClick("7");.
  return "kru.events.onMainMenuItemClick(\"" + std::to_string(tag) + "\");";
}

std::string TrayMenuItemClickScript(std::int32_t tag) {
  return "kru.events.onTrayMenuItemClick(\"" + std::to_string(tag) + "\");";
}

std::string TMenuCalls::LoadImage(const std::string& name) const {
  if (name.empty()) return {};
  // When the archive has the entry, the result comes from the archive alone. An entry of unknown
  // or too large size gives empty bytes and no file-system lookup follows.
  if (const TZipArchive* zip = Module().ExeZip(); zip != nullptr && zip->FindFile(name) >= 0) {
    const auto size = zip->ReadableSize(name);
    std::string bytes;
    if (size && *size <= kMaxImageBytes) zip->ExtractToStream(name, bytes);
    return bytes;
  }
  if (std::string bytes = ReadImageFile(ExecutableDirPath() + name); !bytes.empty()) return bytes;
  // The bare name is tried as a path only when the executable-folder copy gave nothing.
  return ReadImageFile(name);
}

void TMenuCalls::SetItems(const std::string& uuid, const TBridgeJson& data, TMenuModel& menu,
                          IBridgeMenuView* view) {
  const std::string text = GetStringArg(data, "items");
  if (text.empty()) {
    SendFailureReply(uuid, "\"Missing menu items\"");
    return;
  }
  // The view is attached before the JSON is checked, so even a failed call leaves the menu bar
  // attached.
  if (view != nullptr) view->Attach();
  const auto items = ParseBridgeJson(text);
  // Unparsable JSON or a non-array also empties the current menu and redraws it before the failure
  // is sent.
  if (!items || !items->IsArray()) {
    menu.Clear();
    if (view != nullptr) view->Rebuild(menu);
    SendFailureReply(uuid, "\"Wrong menu items JSON\"");
    return;
  }
  // A menu that has items is replaced only through an empty list first.
  if (!menu.Empty() && !items->Items().empty()) {
    SendSuccessReply(uuid, "true");
    return;
  }
  std::string error;
  const bool built = menu.Build(
      *items, [this](const std::string& name) { return LoadImage(name); }, &error);
  // The view is redrawn whether or not Build succeeded; after a failure it shows an empty menu.
  if (view != nullptr) view->Rebuild(menu);
  if (built) {
    SendSuccessReply(uuid, "true");
  } else {
    SendFailureReply(uuid, TStrUtils::StringToJsonString(error));
  }
}

void TMenuCalls::UpdateItem(const std::string& uuid, const TBridgeJson& data, TMenuModel& menu,
                            IBridgeMenuView* view) {
  const std::string idText = GetStringArg(data, "id");
  if (idText.empty()) {
    SendFailureReply(uuid, "\"Missing item ID\"");
    return;
  }
  const auto id = BridgeStrToInt(idText);
  // An ID that is not a number, or is -1, is rejected before the menu is looked at.
  if (!id || *id == -1) {
    SendFailureReply(uuid, "\"Wrong item ID\"");
    return;
  }
  if (menu.Empty()) {
    SendFailureReply(uuid, "\"No menu items\"");
    return;
  }
  const std::string caption = GetStringArg(data, "caption");
  const std::string enabledText = GetStringArg(data, "enabled");
  const std::string image = GetStringArg(data, "image");
  std::optional<bool> enabled;
  if (!enabledText.empty()) {
    enabled = BridgeStrToBool(enabledText);
    if (!enabled) {
      SendFailureReply(uuid, "\"Wrong enabled value\"");
      return;
    }
  }
  // An unknown tag changes nothing but still answers "true". An empty caption or image argument
  // leaves that field as it was. An image that fails to load also keeps the old one, because
  // SetImage ignores empty bytes.
  if (TMenuItem* item = menu.FindByTag(*id)) {
    if (!caption.empty()) item->Caption = caption;
    if (enabled) item->Enabled = *enabled;
    if (!image.empty()) menu.SetImage(*item, LoadImage(image));
    if (view != nullptr) view->ItemChanged(menu, *item);
  }
  SendSuccessReply(uuid, "true");
}

}  // namespace kru
