// The window functions' services over the real browser.

#include <algorithm>
#include <memory>

#include "shared/bridge/bridge_glue.h"
#include "shared/bridge/window_functions.h"
#include "shared/browser/browser_form.h"
#include "shared/browser/edge_ex.h"

namespace kru {

namespace {

class TEdgeBridgeZoom : public IBridgeZoom {
 public:
  explicit TEdgeBridgeZoom(TBrowserForm& form) : FForm(form) {}

  double ZoomFactor() const override { return FForm.EdgeBrowser().ZoomFactor(); }
  void SetZoomFactor(double factor) override {
    // The range the Windows browser control accepts.
    FForm.EdgeBrowser().SetZoomFactor(std::clamp(factor, 0.25, 5.0));
  }

 private:
  TBrowserForm& FForm;
};

}  // namespace

void ProvideWindowHost(TBrowserExternalModule& module, const TBridgeHostForms& forms) {
  module.Provide<IBridgeZoom>(std::make_unique<TEdgeBridgeZoom>(forms.BrowserForm));
}

}  // namespace kru
