// Registry functions: registry.writeValue, readValue, valueExist, deleteValue, keyExist,
// deleteKey, over the user's registry store (IRegistryStore, provided by the host).

#include "platform/registry/registry_store.h"
#include "shared/bridge/bridge_function_group.h"
#include "shared/strings/str_utils.h"

namespace kru {

namespace {

class TRegistryFunctions : public TBridgeFunctionGroup {
 public:
  using TBridgeFunctionGroup::TBridgeFunctionGroup;

  static TBridgeGroup Group() {
    using G = TRegistryFunctions;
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
  void WriteValue(const std::string& uuid, const TBridgeJson& data) {
    std::string key, name;
    if (!ReadKey(uuid, data, key) || !ReadName(uuid, data, name)) return;
    const std::string value = GetStringArg(data, "value");
    Reply(uuid, Store().WriteValue(key, name, value, TRegistryValueKind::String));
  }
  void ReadValue(const std::string& uuid, const TBridgeJson& data) {
    std::string key, name;
    if (!ReadKey(uuid, data, key) || !ReadName(uuid, data, name)) return;
    const auto value = Store().ReadValue(key, name);
    SendSuccessReply(uuid, TStrUtils::StringToJsonString(value ? value->Data : std::string()));
  }
  void ValueExist(const std::string& uuid, const TBridgeJson& data) {
    std::string key, name;
    if (!ReadKey(uuid, data, key) || !ReadName(uuid, data, name)) return;
    Reply(uuid, Store().ValueExists(key, name));
  }
  void DeleteValue(const std::string& uuid, const TBridgeJson& data) {
    std::string key, name;
    if (!ReadKey(uuid, data, key) || !ReadName(uuid, data, name)) return;
    Reply(uuid, Store().DeleteValue(key, name));
  }
  void KeyExist(const std::string& uuid, const TBridgeJson& data) {
    std::string key;
    if (!ReadKey(uuid, data, key)) return;
    Reply(uuid, Store().KeyExists(key));
  }
  void DeleteKey(const std::string& uuid, const TBridgeJson& data) {
    std::string key;
    if (!ReadKey(uuid, data, key)) return;
    Reply(uuid, Store().DeleteKey(key));
  }

  bool ReadKey(const std::string& uuid, const TBridgeJson& data, std::string& key) {
    key = GetStringArg(data, "key");
    if (!key.empty()) return true;
    SendFailureReply(uuid, "\"Missing registry key.\"");
    return false;
  }
  bool ReadName(const std::string& uuid, const TBridgeJson& data, std::string& name) {
    name = GetStringArg(data, "name");
    if (!name.empty()) return true;
    SendFailureReply(uuid, "\"Missing value name.\"");
    return false;
  }
  void Reply(const std::string& uuid, bool result) {
    SendSuccessReply(uuid, result ? "true" : "false");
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
