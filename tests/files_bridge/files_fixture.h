/*
 * This fixture drives TBrowserExternalModule through its web-message entry point, using an "app"
 * folder in a temporary directory as the application folder. The fake browser collects posted
 * replies, and the fake dialog service records each request and returns a preset answer. Call
 * wraps an id and JSON data in a message envelope, sends it, and turns the first posted reply into
 * a [success, result] pair, which Ok and Fail build for comparison. SetUp wires the browser and
 * services before any call can be made. Any notice shown to the person fails the test.
 */
#pragma once
// The dialog, file, folder and Base64 functions called through a module, on the real file
// system in a folder of their own ("app" in a temporary folder); the system dialogs are
// recorded.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bridge_fakes.h"
#include "shared/bridge/browser_external_module.h"
#include "shared/bridge/dialogs_functions.h"
#include "shared/bridge/file_paths.h"
#include "support/files.h"

namespace kru::test {

class TFolder : public IBridgeAppFolder {
 public:
  std::string AppDirPath() const override { return dir; }
  // Set in SetUp to the app folder path with a trailing slash, so App can append names directly.
  std::string dir;
};

class TFakeDialogs : public IBridgeFileDialogs {
 public:
  // Appends the kind and request to the logs and returns the same preset answer every time.
  TBridgeDialogAnswer Show(TBridgeDialogKind kind, const TBridgeDialogRequest& request) override {
    kinds.push_back(kind);
    requests.push_back(request);
    return answer;
  }
  TBridgeDialogAnswer answer;
  std::vector<TBridgeDialogKind> kinds;
  std::vector<TBridgeDialogRequest> requests;
};

class FilesFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.dir = (dir / "app").string() + "/";
    fs::create_directories(dir / "app");
    module.SetBrowserForm(&browser);
    module.Provide<IBridgeAppFolder>(&folder);
    module.Provide<IBridgeFileDialogs>(&dialogs);
    module.OnShowMessage = [](const std::string&) { FAIL() << "no notice expected"; };
  }
  void TearDown() override {
    std::error_code ignored;
    // Restores owner access on the app folder in case a test locked it, so the temporary folder
    // can still be removed. Errors are ignored.
    fs::permissions(dir / "app", fs::perms::owner_all, ignored);
  }

  // The reply's {success, result}, or null when there was none.
  nlohmann::json Call(int id, const nlohmann::json& data = nlohmann::json::object()) {
    return CallText(id, data.dump());
  }
  // Clears earlier replies so that only this call's reply is read. The envelope uses the fixed
  // uuid "u", and the raw data text lets a test send malformed JSON.
  nlohmann::json CallText(int id, const std::string& data) {
    browser.posted.clear();
    module.WebMessageReceived(
        "file:///index.html", "",
        "{\"id\":" + std::to_string(id) + ",\"uuid\":\"u\",\"data\":" + data + "}");
    if (browser.posted.empty()) return nullptr;
    const nlohmann::json reply = nlohmann::json::parse(browser.posted.at(0));
    return {reply["success"], reply["result"]};
  }
  static nlohmann::json Ok(const nlohmann::json& result) { return {true, result}; }
  static nlohmann::json Fail(const nlohmann::json& result) { return {false, result}; }
  // Joins a relative name to the app folder, so "t" becomes "<temp>/app/t".
  std::string App(const std::string& name) const { return folder.dir + name; }

  TTempDir temp{"kru-files"};
  // This initialiser depends on temp being declared, and so constructed, before dir.
  fs::path dir = temp.Path();
  TFolder folder;
  TFakeDialogs dialogs;
  TFakeBrowser browser;
  TBrowserExternalModule module;
};

}  // namespace kru::test
