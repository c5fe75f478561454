// The registry functions use the store of the user the application runs as.

#include "platform/registry/registry_store.h"
#include "shared/bridge/bridge_glue.h"

namespace kru {

void ProvideRegistryHost(TBrowserExternalModule& module, const TBridgeHostForms&) {
  module.Provide<IRegistryStore>(OpenUserRegistry());
}

}  // namespace kru
