// The Win32 registry store under Wine, on a key of the test's own: the contract of
// platform/registry/registry_store.h, as the Linux store keeps it.

#include "platform/win32/registry/win32_registry_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "test_key.h"

namespace kru {
namespace {

using namespace std::string_literals;

enum class EOp { Write, Read, ValueExists, DeleteValue, KeyExists, DeleteKey };

// One call after the calls before it, on one store that starts empty. Result: "true" or
// "false" for the calls that answer so; for reads the data read, or nothing.
struct TStep {
  EOp Op;
  std::string Key;
  std::string Name;
  std::optional<std::string> Result;
  std::string Data = {};
};

std::string Answer(bool b) {
  return b ? "true" : "false";
}

class Win32RegistryStore : public ::testing::Test {
 protected:
  test::TTestKey Key;
  TWin32RegistryStore Store{HKEY_CURRENT_USER, Key.Path()};
};

TEST_F(Win32RegistryStore, KeepsTheContractOfTheStore) {
  const std::string longest(255, 'k');
  const TStep steps[] = {
      // A key that does not exist: nothing there, nothing made.
      {EOp::Read, "Software\\Nowhere", "n", std::nullopt},
      {EOp::ValueExists, "Software\\Nowhere", "n", "false"},
      {EOp::DeleteValue, "Software\\Nowhere", "n", "false"},
      {EOp::KeyExists, "Software\\Nowhere", "", "false"},
      {EOp::DeleteKey, "Software\\Nowhere", "", "false"},
      {EOp::KeyExists, "Software", "", "false"},
      // Parents made level by level; names and keys meet without regard to case.
      {EOp::Write, "Software\\Vendor\\App", "Color", "true", "blue"},
      {EOp::KeyExists, "Software", "", "true"},
      {EOp::KeyExists, "software\\VENDOR", "", "true"},
      {EOp::Read, "SOFTWARE\\vendor\\app", "color", "blue"},
      {EOp::Read, "\\Software\\Vendor\\App", "Color", "blue"},
      {EOp::Read, "Software\\Vendor\\App\\", "Color", "blue"},
      {EOp::KeyExists, "\\Software\\Vendor\\App", "", "true"},
      // A key without the value.
      {EOp::Read, "Software\\Vendor\\App", "Size", std::nullopt},
      {EOp::ValueExists, "Software\\Vendor\\App", "Size", "false"},
      // Empty data, data beyond ASCII, line breaks and a NUL inside.
      {EOp::Write, "Software\\Vendor\\App", "Empty", "true", ""},
      {EOp::ValueExists, "Software\\Vendor\\App", "empty", "true"},
      {EOp::Read, "Software\\Vendor\\App", "Empty", ""},
      {EOp::Write, "Software\\x'); DROP;--", "n'--", "true",
       "\"'\\%_\u00e9\u4e2d\U0001F600\n\r\na\0b"s},
      {EOp::Read, "software\\X'); drop;--", "N'--", "\"'\\%_\u00e9\u4e2d\U0001F600\n\r\na\0b"s},
      // Replacing a value.
      {EOp::Write, "Software\\Vendor\\App", "COLOR", "true", "red"},
      {EOp::Read, "Software\\Vendor\\App", "Color", "red"},
      // Names beyond ASCII fold too, one character at a time: "ß" is not "SS".
      {EOp::Write, "Software\\\u00c4rger", "\u00d6l", "true", "x"},
      {EOp::Read, "software\\\u00e4rger", "\u00f6l", "x"},
      {EOp::Write, "Stra\u00dfe", "n", "true", "x"},
      {EOp::KeyExists, "STRA\u00dfE", "", "true"},
      {EOp::KeyExists, "STRASSE", "", "false"},
      // Paths that name no key: an empty name between two "\", a NUL, text that is not
      // UTF-8, a name longer than the registry takes; and value names that name no value.
      {EOp::Write, "Software\\\\Twice", "n", "false", "v"},
      {EOp::KeyExists, "Software\\\\Twice", "", "false"},
      {EOp::Write, "Soft\0ware"s, "n", "false", "v"},
      {EOp::Write, "Software", "a\0b"s, "false", "v"},
      {EOp::Write, "Software\\\xff", "n", "false", "v"},
      {EOp::Write, "Software", "\xc3", "false", "v"},
      {EOp::Write, "Software\\" + longest + "k", "n", "false", "v"},
      {EOp::Write, "Software", std::string(16384, 'n'), "false", "v"},
      {EOp::Write, "Software\\" + longest, std::string(16383, 'n'), "true", "v"},
      {EOp::Read, "Software\\" + longest, std::string(16383, 'N'), "v"},
      {EOp::Read, "Software\\" + longest + "k", "n", std::nullopt},
      // The root key ("\") exists and keeps values, but cannot be deleted.
      {EOp::KeyExists, "\\", "", "true"},
      {EOp::KeyExists, "", "", "true"},
      {EOp::Write, "\\", "AtRoot", "true", "r"},
      {EOp::Read, "\\\\", "atroot", "r"},
      {EOp::DeleteKey, "\\", "", "false"},
      {EOp::DeleteKey, "", "", "false"},
      // Deleting values.
      {EOp::DeleteValue, "Software\\Vendor\\App", "color", "true"},
      {EOp::DeleteValue, "Software\\Vendor\\App", "Color", "false"},
      {EOp::ValueExists, "Software\\Vendor\\App", "Color", "false"},
      {EOp::KeyExists, "Software\\Vendor\\App", "", "true"},
      // Deleting a subtree takes every level below, and nothing beside it.
      {EOp::Write, "Software\\Vendor\\App\\Deep\\Deeper", "d", "true", "1"},
      {EOp::Write, "Software\\Vendor\\App2", "keep", "true", "2"},
      {EOp::Write, "Software\\Vendor\\App]", "keep", "true", "3"},
      {EOp::DeleteKey, "software\\vendor\\app", "", "true"},
      {EOp::KeyExists, "Software\\Vendor\\App", "", "false"},
      {EOp::KeyExists, "Software\\Vendor\\App\\Deep\\Deeper", "", "false"},
      {EOp::Read, "Software\\Vendor\\App\\Deep\\Deeper", "d", std::nullopt},
      {EOp::Read, "Software\\Vendor\\App", "N", std::nullopt},
      {EOp::Read, "Software\\Vendor\\App2", "keep", "2"},
      {EOp::Read, "Software\\Vendor\\App]", "keep", "3"},
      {EOp::KeyExists, "Software\\Vendor", "", "true"},
      {EOp::DeleteKey, "Software\\Vendor\\App", "", "false"},
  };
  int index = 0;
  for (const TStep& step : steps) {
    SCOPED_TRACE("step " + std::to_string(index++) + ": " + step.Key.substr(0, 40) + " / " +
                 step.Name.substr(0, 40));
    switch (step.Op) {
      case EOp::Write:
        EXPECT_EQ(
            Answer(Store.WriteValue(step.Key, step.Name, step.Data, TRegistryValueKind::String)),
            step.Result);
        break;
      case EOp::Read: {
        const auto value = Store.ReadValue(step.Key, step.Name);
        EXPECT_EQ(value ? std::optional(value->Data) : std::nullopt, step.Result);
        break;
      }
      case EOp::ValueExists:
        EXPECT_EQ(Answer(Store.ValueExists(step.Key, step.Name)), step.Result);
        break;
      case EOp::DeleteValue:
        EXPECT_EQ(Answer(Store.DeleteValue(step.Key, step.Name)), step.Result);
        break;
      case EOp::KeyExists:
        EXPECT_EQ(Answer(Store.KeyExists(step.Key)), step.Result);
        break;
      case EOp::DeleteKey:
        EXPECT_EQ(Answer(Store.DeleteKey(step.Key)), step.Result);
        break;
    }
  }
}

// Listings are sorted as the Linux store sorts them: each character to its upper case, then
// by code point ("_" after the letters, "Ä" after "Z"); names keep their first case.
TEST_F(Win32RegistryStore, ListsInTheOrderOfTheLinuxStoreWithTheFirstCase) {
  for (const char* name : {"beta", "Alpha", "gamma", "\u00c4pfel", "zeta", "_x"}) {
    ASSERT_TRUE(
        Store.WriteValue(std::string("Keys\\") + name, "v", "1", TRegistryValueKind::String));
    ASSERT_TRUE(Store.WriteValue("Values", name, name, TRegistryValueKind::String));
  }
  ASSERT_TRUE(Store.WriteValue("KEYS\\ALPHA", "w", "2", TRegistryValueKind::String));
  ASSERT_TRUE(Store.WriteValue("Values", "BETA", "B", TRegistryValueKind::ExpandString));
  const std::vector<std::string> sorted = {"Alpha", "beta", "gamma", "zeta", "_x", "\u00c4pfel"};
  EXPECT_EQ(Store.SubKeys("keys"), sorted);
  const auto values = Store.Values("values");
  ASSERT_TRUE(values.has_value());
  std::vector<std::string> names;
  for (const TRegistryValue& value : *values) names.push_back(value.Name);
  EXPECT_EQ(names, sorted);
  EXPECT_EQ((*values)[1].Data, "B");
  EXPECT_EQ((*values)[1].Kind, TRegistryValueKind::ExpandString);
  EXPECT_EQ((*values)[0].Kind, TRegistryValueKind::String);
  const auto read = Store.ReadValue("VALUES", "BETA");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->Name, "beta");

  EXPECT_EQ(Store.SubKeys("Keys\\Alpha"), std::vector<std::string>());
  EXPECT_EQ(Store.SubKeys("Nowhere"), std::nullopt);
  EXPECT_EQ(Store.Values("Nowhere"), std::nullopt);
  EXPECT_EQ(Store.SubKeys("Keys\\\\Alpha"), std::nullopt);
  EXPECT_EQ(Store.SubKeys(""), (std::vector<std::string>{"Keys", "Values"}));
}

// The root key of a store exists before anything was written, with nothing in it.
TEST(Win32RegistryStoreRoot, ExistsEmptyBeforeTheFirstWrite) {
  test::TTestKey key;
  TWin32RegistryStore store(HKEY_CURRENT_USER, key.Path());
  EXPECT_TRUE(store.KeyExists(""));
  EXPECT_EQ(store.SubKeys("\\"), std::vector<std::string>());
  const auto values = store.Values("");
  ASSERT_TRUE(values.has_value());
  EXPECT_TRUE(values->empty());
  EXPECT_FALSE(store.DeleteKey(""));
  EXPECT_FALSE(TWin32RegistryStore(HKEY_CURRENT_USER).KeyExists(key.Path()));
}

// REG_EXPAND_SZ comes back as written, never expanded, and a value keeps the kind it was
// last written with.
TEST_F(Win32RegistryStore, ExpandStringsAreNeverExpanded) {
  ASSERT_TRUE(
      Store.WriteValue("K", "Path", "%SystemRoot%;%NOSUCH%", TRegistryValueKind::ExpandString));
  auto value = Store.ReadValue("K", "Path");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->Data, "%SystemRoot%;%NOSUCH%");
  EXPECT_EQ(value->Kind, TRegistryValueKind::ExpandString);
  ASSERT_TRUE(Store.WriteValue("K", "Path", "%SystemRoot%", TRegistryValueKind::String));
  value = Store.ReadValue("K", "Path");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->Kind, TRegistryValueKind::String);
}

// Values of other types, put there by other programs: they exist and can be deleted, reading
// one fails with a text for the user, and listings leave them out.
TEST_F(Win32RegistryStore, ValuesThatAreNoTextFailToRead) {
  HKEY handle = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, win32::Widen(Key.Path() + "\\K").c_str(), 0,
                              nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr),
            ERROR_SUCCESS);
  const DWORD number = 7;
  const wchar_t multi[] = L"a\0b\0";
  const struct {
    const wchar_t* Name;
    DWORD Type;
    const void* Data;
    DWORD Bytes;
  } others[] = {
      {L"Dword", REG_DWORD, &number, sizeof number},
      {L"Binary", REG_BINARY, "xyz", 3},
      {L"Multi", REG_MULTI_SZ, multi, sizeof multi},
      {L"None", REG_NONE, nullptr, 0},
  };
  for (const auto& other : others) {
    ASSERT_EQ(::RegSetValueExW(handle, other.Name, 0, other.Type,
                               static_cast<const BYTE*>(other.Data), other.Bytes),
              ERROR_SUCCESS);
  }
  ::RegCloseKey(handle);
  ASSERT_TRUE(Store.WriteValue("K", "Text", "t", TRegistryValueKind::String));

  const auto values = Store.Values("K");
  ASSERT_TRUE(values.has_value());
  ASSERT_EQ(values->size(), 1u);
  EXPECT_EQ(values->front().Name, "Text");
  for (const auto& other : others) {
    const std::string name = win32::Narrow(other.Name);
    SCOPED_TRACE(name);
    try {
      Store.ReadValue("K", name);
      ADD_FAILURE() << "read as text";
    } catch (const ERegistryError& error) {
      EXPECT_STREQ(error.what(), "The registry value has a type that cannot be read as text.");
    }
    EXPECT_TRUE(Store.ValueExists("k", name));
    EXPECT_TRUE(Store.DeleteValue("K", name));
    EXPECT_FALSE(Store.ValueExists("K", name));
  }
}

// A value as large as the registry functions let a page write.
TEST_F(Win32RegistryStore, LargeValuesComeBackWhole) {
  const std::string big((std::size_t{16} << 20) - 8, 'b');
  ASSERT_TRUE(Store.WriteValue("Big", "v", big, TRegistryValueKind::String));
  const auto value = Store.ReadValue("Big", "v");
  ASSERT_TRUE(value.has_value());
  EXPECT_TRUE(value->Data == big) << "read back " << value->Data.size() << " bytes";
  const auto values = Store.Values("Big");
  ASSERT_TRUE(values.has_value());
  ASSERT_EQ(values->size(), 1u);
  EXPECT_TRUE(values->front().Data == big);
}

// Failures of the registry itself throw ERegistryError with a text naming the key.
TEST(Win32RegistryStoreErrors, FailuresOfTheRegistryThrowWithTheKey) {
  TWin32RegistryStore broken(reinterpret_cast<HKEY>(std::uintptr_t{0x5a5a5a50}), "Nowhere");
  const std::function<void()> calls[] = {
      [&] { broken.WriteValue("K", "n", "v", TRegistryValueKind::String); },
      [&] { broken.ReadValue("K", "n"); },
      [&] { broken.ValueExists("K", "n"); },
      [&] { broken.DeleteValue("K", "n"); },
      [&] { broken.KeyExists("K"); },
      [&] { broken.DeleteKey("K"); },
      [&] { broken.SubKeys("K"); },
      [&] { broken.Values("K"); },
  };
  int index = 0;
  for (const auto& call : calls) {
    SCOPED_TRACE(index++);
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const ERegistryError& error) {
      EXPECT_EQ(std::string(error.what()).rfind("The registry key Nowhere\\K cannot be ", 0), 0u)
          << error.what();
    }
  }
  EXPECT_THROW(TWin32RegistryStore(HKEY_CURRENT_USER, "a\\\\b"), ERegistryError);
}

TEST(Win32RegistryStoreUser, IsTheCurrentUsersKey) {
  EXPECT_EQ(UserRegistryPath(), "HKEY_CURRENT_USER");
  const auto store = OpenUserRegistry();
  EXPECT_TRUE(store->KeyExists("Software"));
}

}  // namespace
}  // namespace kru
