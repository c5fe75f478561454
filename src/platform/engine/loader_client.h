// The one place that loads the engine's loader library and resolves its exports.
#pragma once

#include <string>

#include "platform/engine/webview2.h"

namespace kru::engine {

class LoaderClient {
 public:
  // The library at path, loaded on first use and kept for the life of the process (the
  // engine keeps threads of its own that must not lose their code). nullptr when the
  // path is empty or the library cannot be loaded; a failed load is tried again by the
  // next call. A name without "/" is taken from the current folder, never searched for
  // on the library path. Safe on any thread, but load the library on the main thread
  // first: loading it elsewhere while the toolkit runs can deadlock.
  static const LoaderClient* Load(const std::string& path);

  // The exports of the same names; E_FAIL when the library lacks one.
  HRESULT CreateCoreWebView2Environment(const CreateEnvironmentCompletedHandler& handler) const;
  HRESULT GetCoreWebView2BrowserVersionString(const std::string& browserExecutableFolder,
                                              std::string* version) const;
  HRESULT GetAvailableCoreWebView2BrowserVersionString(const std::string& browserExecutableFolder,
                                                       std::string* version) const;
  HRESULT CompareBrowserVersions(const std::string& v1, const std::string& v2, int* result) const;

 private:
  LoaderClient() = default;

  PFN_CreateCoreWebView2Environment create_ = nullptr;
  PFN_GetCoreWebView2BrowserVersionString browserVersion_ = nullptr;
  PFN_GetAvailableCoreWebView2BrowserVersionString availableVersion_ = nullptr;
  PFN_CompareBrowserVersions compare_ = nullptr;
};

}  // namespace kru::engine
