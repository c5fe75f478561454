#pragma once
// The base of a function group: a class whose methods are the group's
// functions, made for one call with the module that received it. The group
// lists its rows with RunFunction<&TGroup::Method> as the handler.

#include <stdexcept>
#include <string>
#include <string_view>

#include "shared/bridge/browser_external_module.h"

namespace kru {

class TBridgeFunctionGroup {
 public:
  explicit TBridgeFunctionGroup(TBrowserExternalModule& module) : FModule(module) {}

  // The handler of one row: makes the group for this call and runs Method.
  template <auto Method>
  static void RunFunction(TBrowserExternalModule& module, const std::string& uuid,
                          const TBridgeJson& data) {
    using TGroup = typename TMethodClass<decltype(Method)>::Type;
    TGroup group(module);
    (group.*Method)(uuid, data);
  }

 protected:
  TBrowserExternalModule& Module() const { return FModule; }

  void SendSuccessReply(std::string_view uuid, std::string_view result) {
    FModule.SendSuccessReply(uuid, result);
  }
  void SendFailureReply(std::string_view uuid, std::string_view result) {
    FModule.SendFailureReply(uuid, result);
  }
  static std::string GetStringArg(const TBridgeJson& data, std::string_view key,
                                  std::string_view def = {}) {
    return TBrowserExternalModule::GetStringArg(data, key, def);
  }
  static bool GetBooleanArg(const TBridgeJson& data, std::string_view key, bool def) {
    return TBrowserExternalModule::GetBooleanArg(data, key, def);
  }

  // The main window; a call without one fails with a failure reply.
  IBridgeMainWindow& Window() const {
    if (FModule.MainForm() == nullptr) throw std::logic_error("The main window is not available");
    return *FModule.MainForm();
  }
  // A service of the group; a call without it fails with `missing`.
  template <class I>
  I& RequireService(const char* missing) const {
    if (I* service = FModule.Service<I>()) return *service;
    throw std::logic_error(missing);
  }

 private:
  template <class T>
  struct TMethodClass;
  template <class C>
  struct TMethodClass<void (C::*)(const std::string&, const TBridgeJson&)> {
    using Type = C;
  };

  TBrowserExternalModule& FModule;
};

}  // namespace kru
