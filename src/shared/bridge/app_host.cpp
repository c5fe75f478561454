// The application functions' services over the real browser.

#include <memory>

#include "shared/bridge/app_functions.h"
#include "shared/bridge/bridge_glue.h"
#include "shared/browser/browser_form.h"
#include "shared/browser/edge_ex.h"

namespace kru {

namespace {

// Holds a reference to the browser form, which must therefore outlive the provided service.
class TEdgeBridgeNavigator : public IBridgeNavigator {
 public:
  explicit TEdgeBridgeNavigator(TBrowserForm& form) : FForm(form) {}

  void Navigate(const std::string& url) override { FForm.EdgeBrowser().Navigate(url); }

 private:
  TBrowserForm& FForm;
};

}  // namespace

// Without this call, app.navigate fails with "The browser is not available".
void ProvideAppHost(TBrowserExternalModule& module, const TBridgeHostForms& forms) {
  module.Provide<IBridgeNavigator>(std::make_unique<TEdgeBridgeNavigator>(forms.BrowserForm));
}

}  // namespace kru
