// The application folder of the file functions: the browser form's AppDirPath.

#include <memory>

#include "shared/bridge/bridge_glue.h"
#include "shared/bridge/file_paths.h"
#include "shared/browser/browser_form.h"

namespace kru {

namespace {

class TBrowserFormAppFolder : public IBridgeAppFolder {
 public:
  explicit TBrowserFormAppFolder(const TBrowserForm& form) : FForm(form) {}
  std::string AppDirPath() const override { return FForm.AppDirPath(); }

 private:
  const TBrowserForm& FForm;
};

}  // namespace

void ProvideFilesHost(TBrowserExternalModule& module, const TBridgeHostForms& forms) {
  module.Provide<IBridgeAppFolder>(std::make_unique<TBrowserFormAppFolder>(forms.BrowserForm));
}

}  // namespace kru
