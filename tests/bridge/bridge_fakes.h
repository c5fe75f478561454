/*
 * Test doubles for the bridge's host interfaces: each override stores what it is given in a public
 * field and returns that field, so a test presets state, drives the module under test and then
 * reads the fields. TFakeWindow also appends a token to log for border, state, show, hide and
 * bring-to-front calls, so a test can check the order of window changes. TFakeBrowser records
 * posted replies, scripts and navigations and keeps one zoom value for both get and set. The tray
 * icon and command-line fakes only return their preset field.
 */
#pragma once
// Recorders standing in for the main window, the browser and the services
// the function groups ask for.

#include <string>
#include <vector>

#include "shared/bridge/app_functions.h"
#include "shared/bridge/bridge_host.h"
#include "shared/bridge/window_functions.h"

namespace kru::test {

class TFakeWindow : public IBridgeMainWindow {
 public:
  std::string Caption() const override { return caption; }
  void SetCaption(const std::string& value) override { caption = value; }
  TBridgeBounds Bounds() const override { return bounds; }
  void SetBounds(const TBridgeBounds& value) override {
    bounds = value;
    ++setBoundsCalls;
  }
  TBridgeBorder Border() const override { return border; }
  void SetBorder(TBridgeBorder value) override {
    border = value;
    // The token carries the enum's integer value, so tests compare against strings like "border0"
    // and depend on the enumerators' order.
    log.push_back("border" + std::to_string(static_cast<int>(value)));
  }
  TBridgeWindowState State() const override { return state; }
  void SetState(TBridgeWindowState value) override {
    state = value;
    log.push_back("state" + std::to_string(static_cast<int>(value)));
  }
  bool StaysOnTop() const override { return onTop; }
  void SetStaysOnTop(bool value) override { onTop = value; }
  void Show() override {
    visible = true;
    log.push_back("show");
  }
  void Hide() override {
    visible = false;
    log.push_back("hide");
  }
  void BringToFront() override { log.push_back("front"); }

  std::string caption = "App";
  // Aggregate order is left, top, width, height, so the defaults are left 50 and top 60; the
  // tests' expected size replies rely on these numbers.
  TBridgeBounds bounds{50, 60, 800, 600};
  TBridgeBorder border = TBridgeBorder::Sizeable;
  TBridgeWindowState state = TBridgeWindowState::Normal;
  bool onTop = false;
  bool visible = true;
  int setBoundsCalls = 0;
  std::vector<std::string> log;
};

class TFakeBrowser : public IBridgeBrowser, public IBridgeZoom, public IBridgeNavigator {
 public:
  // Each reply text is kept in arrival order; tests clear this vector before a call so index 0 is
  // that call's reply.
  void PostWebMessageAsJson(const std::string& json) override { posted.push_back(json); }
  void ExecuteScript(const std::string& script) override { scripts.push_back(script); }
  double ZoomFactor() const override { return zoom; }
  void SetZoomFactor(double factor) override { zoom = factor; }
  void Navigate(const std::string& url) override { navigated.push_back(url); }
  void FocusBrowser() override { ++focusCalls; }

  std::vector<std::string> posted;
  std::vector<std::string> scripts;
  std::vector<std::string> navigated;
  double zoom = 1.0;
  int focusCalls = 0;
};

class TFakeTrayIcon : public IBridgeTrayIcon {
 public:
  bool Visible() const override { return visible; }
  bool visible = true;
};

class TFakeCommandLine : public IBridgeCommandLine {
 public:
  std::vector<std::string> Arguments() const override { return arguments; }
  std::vector<std::string> arguments;
};

}  // namespace kru::test
