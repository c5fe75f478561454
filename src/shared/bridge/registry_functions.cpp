// Registry functions: registry.writeValue, readValue, valueExist, deleteValue, keyExist,
// deleteKey, over the user's registry store (IRegistryStore, provided by the host).

#include "platform/registry/registry_store.h"
#include "shared/bridge/bridge_function_group.h"
#include "shared/strings/str_utils.h"

namespace kru {

namespace {

// Handles the page's registry calls. Each handler checks its arguments at once and answers a bad
// call straight away. Only the store work is handed to Later, whose reply reaches the page under
// the same uuid.
class TRegistryFunctions : public TBridgeFunctionGroup {
 public:
  using TBridgeFunctionGroup::TBridgeFunctionGroup;

  static TBridgeGroup Group() {
    using G = TRegistryFunctions;
    // The numbers and names match rows 13001 to 13006 in UnavailableFunctionGroup.
    static constexpr TBridgeFunction kRows[] = {
        {13001, "registry.writeValue", true, false, RunFunction<&G::WriteValue>},
        {13002, "registry.readValue", true, false, RunFunction<&G::ReadValue>},
        {13003, "registry.valueExist", true, false, RunFunction<&G::ValueExist>},
        {13004, "registry.deleteValue", true, false, RunFunction<&G::DeleteValue>},
        {13005, "registry.keyExist", true, false, RunFunction<&G::KeyExist>},
        {13006, "registry.deleteKey", true, false, RunFunction<&G::DeleteKey>},
    };
    return {"registry", kRows};
  }

 private:
  // A value is written and read whole: anything larger is refused rather than held in memory
  // several times over.
  static constexpr std::size_t kMaxValueBytes = std::size_t{16} << 20;
  // Already a JSON string literal with its quotes, as failure replies carry JSON text.
  static constexpr const char* kTooLarge = "\"The registry value exceeds the limit of 16 MiB.\"";

  void WriteValue(const std::string& uuid, const TBridgeJson& data) {
    std::string key, name;
    // The key is checked before the name, so a call missing both gets only "Missing registry
    // key.".
    if (!ReadKey(uuid, data, key) || !ReadName(uuid, data, name)) return;
    std::string value = GetStringArg(data, "value");
    // Checked before the value is moved into the queued work, so an oversized value never waits in
    // the queue.
    if (value.size() > kMaxValueBytes) {
      SendFailureReply(uuid, kTooLarge);
      return;
    }
    // key and name are copied and value is moved, because the work runs after this handler has
    // returned.
    Later(uuid, [key, name, value = std::move(value)](IRegistryStore& store) {
      return Answer(store.WriteValue(key, name, value, TRegistryValueKind::String));
    });
  }
  void ReadValue(const std::string& uuid, const TBridgeJson& data) {
    std::string key, name;
    if (!ReadKey(uuid, data, key) || !ReadName(uuid, data, name)) return;
    Later(uuid, [key, name](IRegistryStore& store) {
      const auto value = store.ReadValue(key, name);
      // The limit also holds on the way out: a stored value over 16 MiB answers the failure
      // instead of its data.
      if (value && value->Data.size() > kMaxValueBytes) return TBridgeReply{kTooLarge, false};
      // A missing value answers "" as a success, just like an empty one; ValueExist tells the two
      // apart.
      return TBridgeReply{TStrUtils::StringToJsonString(value ? value->Data : std::string())};
    });
  }
  void ValueExist(const std::string& uuid, const TBridgeJson& data) {
    std::string key, name;
    if (!ReadKey(uuid, data, key) || !ReadName(uuid, data, name)) return;
    Later(uuid,
          [key, name](IRegistryStore& store) { return Answer(store.ValueExists(key, name)); });
  }
  void DeleteValue(const std::string& uuid, const TBridgeJson& data) {
    std::string key, name;
    if (!ReadKey(uuid, data, key) || !ReadName(uuid, data, name)) return;
    Later(uuid,
          [key, name](IRegistryStore& store) { return Answer(store.DeleteValue(key, name)); });
  }
  void KeyExist(const std::string& uuid, const TBridgeJson& data) {
    std::string key;
    if (!ReadKey(uuid, data, key)) return;
    Later(uuid, [key](IRegistryStore& store) { return Answer(store.KeyExists(key)); });
  }
  void DeleteKey(const std::string& uuid, const TBridgeJson& data) {
    std::string key;
    if (!ReadKey(uuid, data, key)) return;
    Later(uuid, [key](IRegistryStore& store) { return Answer(store.DeleteKey(key)); });
  }

  // The store is used by the module's queue only, one call after another in the order the
  // page made them; the window goes on meanwhile. The module waits for the queue before its
  // services go.
  template <class F>
  void Later(const std::string& uuid, F work) {
    // The store is looked up here, on the caller's side, and only its pointer travels with the
    // work.
    IRegistryStore* store = &Store();
    Module().ReplyFromWorker(uuid, TBridgeWork::Queued,
                             [store, work = std::move(work)] { return work(*store); });
  }
  // The store's false becomes the JSON literal false in a normal reply, not a failure.
  static TBridgeReply Answer(bool result) { return {result ? "true" : "false"}; }

  // An empty key is refused the same as an absent one.
  bool ReadKey(const std::string& uuid, const TBridgeJson& data, std::string& key) {
    key = GetStringArg(data, "key");
    if (!key.empty()) return true;
    SendFailureReply(uuid, "\"Missing registry key.\"");
    return false;
  }
  // As with the key, an empty name counts as missing.
  bool ReadName(const std::string& uuid, const TBridgeJson& data, std::string& name) {
    name = GetStringArg(data, "name");
    if (!name.empty()) return true;
    SendFailureReply(uuid, "\"Missing value name.\"");
    return false;
  }
  IRegistryStore& Store() const {
    return RequireService<IRegistryStore>("The registry is not available in this runtime.");
  }
};

}  // namespace

TBridgeGroup RegistryFunctionGroup() {
  return TRegistryFunctions::Group();
}

}  // namespace kru
