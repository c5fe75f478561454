/*
 * Checks that LoaderClient::Load returns one shared object per library path and that its exports
 * work through it: the two version strings agree and version comparison orders and rejects input.
 * Each failure to load returns null: an empty path, a missing file, or a bare name that is not in
 * the current folder.
 */
#include "platform/engine/loader_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kru::engine {
namespace {

TEST(LoaderClient, LoadsTheLibraryOnceAndCallsItsExports) {
  const LoaderClient* loader = LoaderClient::Load(KRU_ENGINE_LOADER);
  ASSERT_NE(loader, nullptr);
  // Loading the same path a second time must hand back the very same pointer, so the library is
  // loaded once.
  EXPECT_EQ(LoaderClient::Load(KRU_ENGINE_LOADER), loader);

  std::string version, available;
  EXPECT_TRUE(Succeeded(loader->GetCoreWebView2BrowserVersionString({}, &version)));
  EXPECT_TRUE(Succeeded(loader->GetAvailableCoreWebView2BrowserVersionString({}, &available)));
  EXPECT_FALSE(version.empty());
  EXPECT_EQ(version, available);

  int order = 0;
  EXPECT_EQ(loader->CompareBrowserVersions("2.10", "2.9", &order), S_OK);
  // The parts are compared as numbers, not as text: 10 against 9 gives 1, where a string
  // comparison would put "2.10" first.
  EXPECT_EQ(order, 1);
  // A version that is not numeric is refused with E_INVALIDARG.
  EXPECT_EQ(loader->CompareBrowserVersions("x", "1", &order), E_INVALIDARG);
}

TEST(LoaderClient, NothingToLoadGivesNull) {
  EXPECT_EQ(LoaderClient::Load(""), nullptr);
  EXPECT_EQ(LoaderClient::Load("/nonexistent/libkru_webview2_loader.so"), nullptr);
  // A bare name is looked for in the current folder only, never on the library path.
  const auto here = std::filesystem::current_path();
  // Moving into the temporary folder leaves a system library name nothing to find locally, so a
  // search of the library path would be the only way to succeed.
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  EXPECT_EQ(LoaderClient::Load("libc.so.6"), nullptr);
  // The old working folder is restored so later tests resolve relative paths as before.
  std::filesystem::current_path(here);
}

}  // namespace
}  // namespace kru::engine
