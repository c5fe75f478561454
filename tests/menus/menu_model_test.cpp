// The menu model built from the page's JSON: which descriptions are refused, how ids, images
// and the search by id behave.

#include "shared/bridge/menu_model.h"

#include <gtest/gtest.h>

#include <string>

#include "shared/bridge/bridge_json.h"

namespace kru {
namespace {

// Accepted are "enabled" as "FALSE" or 0, a string id "2" and a null image. Refused are a
// non-object item, other enabled text, an object as enabled, a missing caption (even at the third
// level), a missing or null id, an array caption and a non-array "items".
TEST(MenuModel, BuildsOrRefusesDescriptions) {
  const struct {
    const char* json;
    bool built;
  } cases[] = {
      {R"([{"id": 1, "caption": "a", "enabled": "FALSE", "items": [{"id": "2", "caption": "b"}]}])",
       true},
      {R"([{"id": 1, "caption": "a", "enabled": 0}, {"id": 2, "caption": "-", "image": null}])",
       true},
      {R"([{"id": 1, "caption": "a"}, 5])", false},
      {R"([{"id": 1, "caption": "a", "enabled": "maybe"}])", false},
      {R"([{"id": 1, "caption": "a", "enabled": {}}])", false},
      {R"([{"id": 1, "items": []}])", false},
      {R"([{"caption": "a"}])", false},
      {R"([{"id": null, "caption": "a"}])", false},
      {R"([{"id": 1, "caption": ["a"]}])", false},
      {R"([{"id": 1, "caption": "a", "items": {}}])", false},
      {R"([{"id": 1, "caption": "a", "items": [{"id": 2, "caption": "b", "items": [{"id": 3}]}]}])",
       false},
  };
  for (const auto& c : cases) {
    // Every text here is valid JSON, so any refusal comes from Build alone.
    const auto items = ParseBridgeJson(c.json);
    ASSERT_TRUE(items) << c.json;
    // "MainMenuImg" is the prefix of the generated image names, which are numbered from 0.
    TMenuModel menu("MainMenuImg");
    EXPECT_EQ(menu.Build(*items, [](const std::string&) { return std::string(); }), c.built)
        << c.json;
    // A refused description leaves the menu without any item.
    EXPECT_EQ(menu.Empty(), !c.built) << c.json;
  }
}

TEST(MenuModel, IdsImagesAndSearch) {
  const auto items = ParseBridgeJson(
      R"([{"id": "abc", "caption": "a", "image": "x.png", "items": [
             {"id": 7, "caption": "first", "image": "x.png"}]},
           {"id": "99999999999", "caption": "big", "items": []},
           {"id": 7, "caption": "second"}])");
  ASSERT_TRUE(items);
  TMenuModel menu("MainMenuImg");
  int loads = 0;
  const auto load = [&](const std::string& name) {
    ++loads;
    return name == "x.png" ? std::string("bytes") : std::string();
  };
  ASSERT_TRUE(menu.Build(*items, load));
  // The loader runs once for each item with an image, nested ones included.
  EXPECT_EQ(loads, 2);
  const TMenuItem& top = *menu.Items()[0];
  EXPECT_EQ(top.Tag, 0);  // "abc" is no integer
  // An item with "items", even an empty list, cannot be clicked.
  EXPECT_FALSE(top.Clickable);
  EXPECT_EQ(top.ImageName, "MainMenuImg0");
  EXPECT_EQ(top.Items[0]->ImageName, "MainMenuImg1");
  EXPECT_EQ(menu.Items()[1]->Tag, 0);        // beyond 32 bits
  EXPECT_FALSE(menu.Items()[1]->Clickable);  // an empty submenu still holds no click
  EXPECT_TRUE(menu.Items()[2]->Clickable);
  // Depth-first pre-order: the child of the first item comes before the third item.
  EXPECT_EQ(menu.FindByTag(7)->Caption, "first");
  EXPECT_EQ(menu.FindByTag(12345), nullptr);
  // A rebuild starts the image names afresh.
  ASSERT_TRUE(menu.Build(*items, load));
  EXPECT_EQ(menu.Items()[0]->ImageName, "MainMenuImg0");
  // Both images came back non-empty from the loader, and the rebuild keeps two, not four.
  EXPECT_EQ(menu.Images().size(), 2u);
}

// Modifiers are written back in the order Ctrl, Shift, Alt, and key aliases take their full names,
// such as PgDn to PageDown. Only F1 to F24 are function keys. Keys used in typing need Ctrl or
// Alt.
TEST(MenuModel, ShortcutsAreReadOrRefused) {
  const struct {
    const char* text;
    const char* read;  // as written back; nullptr when refused
  } cases[] = {
      {"Ctrl+S", "Ctrl+S"},
      {"ctrl+shift+n", "Ctrl+Shift+N"},
      {"Shift+Control+n", "Ctrl+Shift+N"},
      {"Alt+F4", "Alt+F4"},
      {"F5", "F5"},
      {"f24", "F24"},
      {"Ctrl+7", "Ctrl+7"},
      {"Ctrl+PgDn", "Ctrl+PageDown"},
      {"Ctrl+Esc", "Ctrl+Escape"},
      {"Ctrl++", "Ctrl+Plus"},
      {"Ctrl+-", "Ctrl+Minus"},
      {"Alt+Shift+Del", "Shift+Alt+Delete"},
      // Keys that typing needs, unless Ctrl or Alt is held.
      {"S", nullptr},
      {"Shift+S", nullptr},
      {"Delete", nullptr},
      {"Space", nullptr},
      // Not a shortcut at all.
      {"", nullptr},
      {"Ctrl", nullptr},
      {"Ctrl+", nullptr},
      {"Ctrl+Ctrl+S", nullptr},
      {"Ctrl+S+A", nullptr},
      {"Ctrl+Foo", nullptr},
      {"Ctrl+F25", nullptr},
      {"Ctrl+F0", nullptr},
      {"Meta+S", nullptr},
      {"Ctrl S", nullptr},
      {"Ctrl+\u00e9", nullptr},
  };
  for (const auto& c : cases) {
    const auto shortcut = ParseMenuShortcut(c.text);
    if (c.read == nullptr) {
      EXPECT_FALSE(shortcut) << c.text;
    } else {
      ASSERT_TRUE(shortcut) << c.text;
      EXPECT_EQ(MenuShortcutText(*shortcut), c.read) << c.text;
    }
  }
}

TEST(MenuModel, AWrongShortcutRefusesTheMenuAndSaysWhy) {
  TMenuModel menu("MainMenuImg");
  const auto none = [](const std::string&) { return std::string(); };
  std::string error;
  const auto good = ParseBridgeJson(
      R"([{"id": 1, "caption": "&File", "items": [{"id": 11, "caption": "&Save", "shortcut": "Ctrl+S"}]},
          {"id": 2, "caption": "Reload", "shortcut": null}])");
  ASSERT_TRUE(good);
  // With an error string given, Build reports why it refused.
  ASSERT_TRUE(menu.Build(*good, none, &error)) << error;
  EXPECT_EQ(MenuShortcutText(*menu.FindByTag(11)->Shortcut), "Ctrl+S");
  // A null shortcut leaves the item with none.
  EXPECT_FALSE(menu.FindByTag(2)->Shortcut);

  const auto bad = ParseBridgeJson(
      R"([{"id": 1, "caption": "&File", "items": [{"id": 11, "caption": "&Save", "shortcut": "Ctrl+Sve"}]}])");
  ASSERT_TRUE(bad);
  // One bad shortcut anywhere refuses the whole menu and empties the earlier one.
  EXPECT_FALSE(menu.Build(*bad, none, &error));
  EXPECT_TRUE(menu.Empty());
  // The message starts with the quoted shortcut, followed by a reason.
  EXPECT_EQ(error.rfind("Wrong menu shortcut \"Ctrl+Sve\": ", 0), 0u) << error;
  const auto notText = ParseBridgeJson(R"([{"id": 1, "caption": "a", "shortcut": {}}])");
  // A shortcut that is not text gives the general item error, not the shortcut one.
  EXPECT_FALSE(menu.Build(*notText, none, &error));
  EXPECT_EQ(error, "Wrong menu item JSON");
}

}  // namespace
}  // namespace kru
