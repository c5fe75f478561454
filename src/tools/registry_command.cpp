/*
 * Implements the registry subcommand. RegistryCommand parses the words, checks that the verb and
 * the argument count fit, then opens the user's registry store and hands it to List, Read, Set or
 * Delete. Each verb returns 0 on success, or prints a message through Failure and returns 1. Usage
 * errors return 2 before the store is opened. Names and text from the store are escaped with
 * PrintableText, except the data printed by read.
 */
#include "tools/registry_command.h"

#include <exception>
#include <iostream>

#include "platform/registry/registry_store.h"
#include "tools/printable_text.h"

namespace kru {

const char* const kRegistryUsage =
    "  kestrune registry list [KEY]               subkeys (ending in \\) and values of KEY\n"
    "  kestrune registry read KEY NAME            the value's text, exactly\n"
    "  kestrune registry set [--expand] KEY NAME VALUE\n"
    "                                             writes a string (--expand: expandable\n"
    "                                             string) value, making missing keys\n"
    "  kestrune registry delete KEY [NAME]        deletes the value, or the key with all\n"
    "                                             below it\n"
    "  KEY is a path like Software\\Vendor\\App; names compare without regard to case.\n";

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char* KindName(TRegistryValueKind kind) {
  return kind == TRegistryValueKind::ExpandString ? "REG_EXPAND_SZ" : "REG_SZ";
}

int Failure(const std::string& text) {
  std::cerr << "kestrune: error: " << PrintableText(text) << '\n';
  return kExitFailure;
}

// Both lookups must succeed, so a failure of either is reported as a missing key.
int List(IRegistryStore& store, const std::string& key) {
  const auto keys = store.SubKeys(key);
  const auto values = store.Values(key);
  if (!keys || !values) return Failure("There is no key " + key + ".");
  // The trailing backslash sets subkeys apart from values, which print as name, kind and data
  // separated by tabs.
  for (const std::string& name : *keys) std::cout << PrintableText(name) << "\\\n";
  for (const TRegistryValue& value : *values) {
    std::cout << PrintableText(value.Name) << '\t' << KindName(value.Kind) << '\t'
              << PrintableText(value.Data) << '\n';
  }
  return 0;
}

int Read(IRegistryStore& store, const std::string& key, const std::string& name) {
  const auto value = store.ReadValue(key, name);
  if (!value) return Failure("There is no value " + name + " under " + key + ".");
  // Printed without PrintableText, so the stored text comes out unchanged, as the usage text
  // promises.
  std::cout << value->Data << '\n';
  return 0;
}

int Set(IRegistryStore& store, const std::string& key, const std::string& name,
        const std::string& data, TRegistryValueKind kind) {
  if (!store.WriteValue(key, name, data, kind)) {
    return Failure("\"" + key + "\" \"" + name + "\" is no possible key and value name.");
  }
  return 0;
}

int Delete(IRegistryStore& store, const std::string& key, const std::string* name) {
  if (name != nullptr) {
    if (!store.DeleteValue(key, *name))
      return Failure("There is no value " + *name + " under " + key + ".");
    return 0;
  }
  if (!store.DeleteKey(key)) return Failure("There is no key " + key + " to delete.");
  return 0;
}

}  // namespace

int RegistryCommand(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  bool expand = false;
  bool options = true;  // "--" ends the options: a value may begin with "-"
  for (const std::string& a : args) {
    if (options && a == "--") {
      options = false;
    } else if (options && a == "--expand") {
      expand = true;
    } else if (options && a.size() > 1 && a[0] == '-') {
      std::cerr << "kestrune: Unknown option " << PrintableText(a) << ".\nUsage:\n"
                << kRegistryUsage;
      return kExitUsage;
    } else {
      positional.push_back(a);
    }
  }
  const std::string verb = positional.empty() ? std::string() : positional[0];
  const std::size_t n = positional.size();
  // n counts the verb too. `list` alone (n = 1) lists the root with an empty key, `delete KEY` (n
  // = 2) deletes a key, and `delete KEY NAME` (n = 3) deletes a value.
  const bool fits = (verb == "list" && n <= 2) || (verb == "read" && n == 3) ||
                    (verb == "set" && n == 4) || (verb == "delete" && (n == 2 || n == 3));
  // --expand with any verb other than set is a usage error.
  if (!fits || (expand && verb != "set")) {
    std::cerr << "kestrune: Wrong arguments for registry.\nUsage:\n" << kRegistryUsage;
    return kExitUsage;
  }
  try {
    const auto store = OpenUserRegistry();
    if (verb == "list") return List(*store, n == 2 ? positional[1] : std::string());
    if (verb == "read") return Read(*store, positional[1], positional[2]);
    if (verb == "set") {
      return Set(*store, positional[1], positional[2], positional[3],
                 expand ? TRegistryValueKind::ExpandString : TRegistryValueKind::String);
    }
    // Only delete is left, since fits admits no other verb.
    return Delete(*store, positional[1], n == 3 ? &positional[2] : nullptr);
  } catch (const std::exception& error) {
    // Exceptions from opening or using the store end as an ordinary failure with exit code 1.
    return Failure(error.what());
  }
}

}  // namespace kru
