/*
 * Implements the registry store over HKEY handles below FRoot plus the base path FBase. Each
 * public call first validates its UTF-8 key and name with the registry_names helpers; an invalid
 * name answers false or nothing without touching the registry. Paths are joined to FBase by Below,
 * and keys are opened through Open. TKey closes each handle on every exit. A missing key or value
 * is reported as false or nothing. Other system errors go to Fail, which throws ERegistryError
 * naming the root, the full path and the system message. Listings are sorted by RegistrySortKey
 * before their keys are dropped.
 */
#include "platform/win32/registry/win32_registry_store.h"

#include <algorithm>
#include <utility>

#include "platform/win32/registry/registry_names.h"
#include "platform/win32/system/wide_text.h"

namespace kru {

using win32::Narrow;
using win32::Widen;

namespace {

constexpr const char* kNoText = "The registry value has a type that cannot be read as text.";

bool IsText(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ;
}

// Only called after IsText, so any type other than REG_EXPAND_SZ here is REG_SZ.
TRegistryValueKind KindOf(DWORD type) {
  return type == REG_EXPAND_SZ ? TRegistryValueKind::ExpandString : TRegistryValueKind::String;
}

// The text of REG_SZ data as stored: without the one NUL that ends it, if it has one.
std::string TextOf(std::wstring data, DWORD bytes) {
  // The buffer may hold more characters than the data. For "ab" stored with its NUL (6 bytes), it
  // is cut to 3 units, and then the NUL is popped.
  data.resize(bytes / sizeof(wchar_t));
  if (!data.empty() && data.back() == L'\0') data.pop_back();
  return Narrow(data);
}

// Any other root gives an empty name, so Fail then names only the path.
std::string RootName(HKEY root) {
  if (root == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
  if (root == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  if (root == HKEY_USERS) return "HKEY_USERS";
  if (root == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
  return {};
}

std::string SystemMessage(long error) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its pointer
  // through &text, hence the cast and the LocalFree below.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length > 0 ? std::wstring(text, length) : std::wstring();
  ::LocalFree(text);
  // Trailing line breaks, spaces and periods are cut so the message fits into Fail's sentence,
  // which adds its own period.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(error) : Narrow(message);
}

// The value's name as it was first written, which RegQueryValueExW does not tell.
std::wstring StoredName(HKEY key, const std::wstring& name) {
  wchar_t found[16384];  // a value name has at most 16383 characters
  // A linear scan over the key's values. If enumeration ends or fails before a match, the name as
  // asked is kept.
  for (DWORD index = 0;; ++index) {
    DWORD length = std::size(found);
    if (::RegEnumValueW(key, index, found, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      return name;
    // TRUE ignores case, matching the registry's own lookup, so asking for "path" finds a value
    // stored as "Path".
    if (::CompareStringOrdinal(found, static_cast<int>(length), name.c_str(),
                               static_cast<int>(name.size()), TRUE) == CSTR_EQUAL)
      return std::wstring(found, length);
  }
}

template <class T>
void SortByName(std::vector<std::pair<std::u32string, T>>& entries) {
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
}

}  // namespace

// Move-only owner of an open HKEY. A moved-from key holds nullptr, so only one destructor closes
// the handle. Move construction is what lets Open return it inside an optional.
class TWin32RegistryStore::TKey {
 public:
  explicit TKey(HKEY handle) : FHandle(handle) {}
  TKey(TKey&& other) noexcept : FHandle(std::exchange(other.FHandle, nullptr)) {}
  TKey& operator=(TKey&&) = delete;
  ~TKey() {
    if (FHandle != nullptr) ::RegCloseKey(FHandle);
  }
  HKEY Handle() const { return FHandle; }

 private:
  HKEY FHandle;
};

// An empty subkey gives an empty FBase, so the store sits on the root key itself. An invalid one
// throws here rather than failing later.
TWin32RegistryStore::TWin32RegistryStore(HKEY root, std::string_view subkey) : FRoot(root) {
  const auto base = win32::RegistryKeyPath(subkey);
  if (!base) throw ERegistryError("The registry key " + std::string(subkey) + " is no key.");
  FBase = *base;
}

// With FBase "Tests\Run": path "A" gives "Tests\Run\A", and an empty path gives "Tests\Run". With
// an empty FBase the path is used as is.
std::wstring TWin32RegistryStore::Below(const std::wstring& path) const {
  if (FBase.empty()) return path;
  return path.empty() ? FBase : FBase + L'\\' + path;
}

// Builds messages such as "The registry key HKEY_CURRENT_USER\Tests\A cannot be read: <system
// text>." and always throws.
void TWin32RegistryStore::Fail(long error, const std::wstring& path, const char* action) const {
  std::string name = RootName(FRoot);
  if (const std::wstring below = Below(path); !below.empty())
    name += (name.empty() ? "" : "\\") + Narrow(below);
  throw ERegistryError("The registry key " + name + " cannot be " + action + ": " +
                       SystemMessage(error) + ".");
}

std::optional<TWin32RegistryStore::TKey> TWin32RegistryStore::Open(const std::wstring& path,
                                                                   REGSAM access) const {
  HKEY handle = nullptr;
  const LONG error = ::RegOpenKeyExW(FRoot, Below(path).c_str(), 0, access, &handle);
  // Only a missing key counts as absence; access errors and other failures throw.
  if (error == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (error != ERROR_SUCCESS) Fail(error, path, "opened");
  return TKey(handle);
}

bool TWin32RegistryStore::WriteValue(std::string_view key, std::string_view name,
                                     std::string_view data, TRegistryValueKind kind) {
  const auto path = win32::RegistryKeyPath(key);
  const auto valueName = win32::RegistryValueName(name);
  if (!path || !valueName) return false;
  HKEY handle = nullptr;
  // RegCreateKeyExW opens the key or makes it together with any missing keys above it, so the
  // first write also makes the store's root.
  LONG error = ::RegCreateKeyExW(FRoot, Below(*path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_SET_VALUE, nullptr, &handle, nullptr);
  if (error != ERROR_SUCCESS) Fail(error, *path, "made");
  // Taking the handle right away closes it even when a later Fail throws.
  const TKey opened(handle);
  const std::wstring text = Widen(data);
  // One extra character covers the NUL that c_str supplies: "ab" is written as 6 bytes.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  // The byte count is passed as a DWORD, so larger data is refused before the cast.
  if (bytes > MAXDWORD) Fail(ERROR_INVALID_PARAMETER, *path, "written");
  error = ::RegSetValueExW(handle, valueName->c_str(), 0,
                           kind == TRegistryValueKind::ExpandString ? REG_EXPAND_SZ : REG_SZ,
                           reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(bytes));
  if (error != ERROR_SUCCESS) Fail(error, *path, "written");
  return true;
}

std::optional<TRegistryValue> TWin32RegistryStore::ReadValue(std::string_view key,
                                                             std::string_view name) {
  const auto path = win32::RegistryKeyPath(key);
  const auto valueName = win32::RegistryValueName(name);
  if (!path || !valueName) return std::nullopt;
  const auto opened = Open(*path, KEY_QUERY_VALUE);
  if (!opened) return std::nullopt;
  // The first query learns type and size, and the second reads the data. If another program
  // lengthens the value between the two, the loop starts over with the new size.
  for (;;) {
    DWORD type = 0, bytes = 0;
    LONG error =
        ::RegQueryValueExW(opened->Handle(), valueName->c_str(), nullptr, &type, nullptr, &bytes);
    if (error == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (error != ERROR_SUCCESS) Fail(error, *path, "read");
    // Checked before allocating, and again after the read, because the value may have been
    // rewritten in between.
    if (!IsText(type)) throw ERegistryError(kNoText);
    std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
    // Never expanded: RegQueryValueExW gives REG_EXPAND_SZ as stored.
    error = ::RegQueryValueExW(opened->Handle(), valueName->c_str(), nullptr, &type,
                               reinterpret_cast<BYTE*>(data.data()), &bytes);
    if (error == ERROR_MORE_DATA) continue;  // another program made it longer meanwhile
    if (error == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (error != ERROR_SUCCESS) Fail(error, *path, "read");
    if (!IsText(type)) throw ERegistryError(kNoText);
    // The name is reported as first stored, so it can differ in case from the name asked for.
    return TRegistryValue{Narrow(StoredName(opened->Handle(), *valueName)), KindOf(type),
                          TextOf(std::move(data), bytes)};
  }
}

bool TWin32RegistryStore::ValueExists(std::string_view key, std::string_view name) {
  const auto path = win32::RegistryKeyPath(key);
  const auto valueName = win32::RegistryValueName(name);
  if (!path || !valueName) return false;
  const auto opened = Open(*path, KEY_QUERY_VALUE);
  if (!opened) return false;
  // Null outputs only test presence, so values of any type count as existing here, unlike in
  // ReadValue.
  const LONG error =
      ::RegQueryValueExW(opened->Handle(), valueName->c_str(), nullptr, nullptr, nullptr, nullptr);
  if (error == ERROR_FILE_NOT_FOUND) return false;
  if (error != ERROR_SUCCESS) Fail(error, *path, "read");
  return true;
}

bool TWin32RegistryStore::DeleteValue(std::string_view key, std::string_view name) {
  const auto path = win32::RegistryKeyPath(key);
  const auto valueName = win32::RegistryValueName(name);
  if (!path || !valueName) return false;
  const auto opened = Open(*path, KEY_SET_VALUE);
  if (!opened) return false;
  const LONG error = ::RegDeleteValueW(opened->Handle(), valueName->c_str());
  if (error == ERROR_FILE_NOT_FOUND) return false;
  if (error != ERROR_SUCCESS) Fail(error, *path, "written");
  return true;
}

bool TWin32RegistryStore::KeyExists(std::string_view key) {
  const auto path = win32::RegistryKeyPath(key);
  if (!path) return false;
  // The store's root counts as existing even before the first write has made it.
  return path->empty() || Open(*path, KEY_QUERY_VALUE).has_value();
}

bool TWin32RegistryStore::DeleteKey(std::string_view key) {
  const auto path = win32::RegistryKeyPath(key);
  // The store's root itself is never deleted. RegDeleteTreeW removes the key with all its subkeys
  // and values.
  if (!path || path->empty()) return false;
  const LONG error = ::RegDeleteTreeW(FRoot, Below(*path).c_str());
  if (error == ERROR_FILE_NOT_FOUND) return false;
  if (error != ERROR_SUCCESS) Fail(error, *path, "deleted");
  return true;
}

std::optional<std::vector<std::string>> TWin32RegistryStore::SubKeys(std::string_view key) {
  const auto path = win32::RegistryKeyPath(key);
  if (!path) return std::nullopt;
  const auto opened = Open(*path, KEY_ENUMERATE_SUB_KEYS);
  if (!opened) {
    // Listing a root not yet made gives an empty list, which is consistent with KeyExists.
    if (path->empty()) return std::vector<std::string>();  // the root, not made yet
    return std::nullopt;
  }
  std::vector<std::pair<std::u32string, std::string>> found;
  wchar_t name[256];  // a key name has at most 255 characters
  for (DWORD index = 0;; ++index) {
    DWORD length = std::size(name);
    const LONG error =
        ::RegEnumKeyExW(opened->Handle(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (error == ERROR_NO_MORE_ITEMS) break;
    if (error != ERROR_SUCCESS) Fail(error, *path, "read");
    const std::wstring_view text(name, length);
    // Each name is paired with its folded sort key, and the key is dropped after sorting.
    found.emplace_back(win32::RegistrySortKey(text), Narrow(text));
  }
  SortByName(found);
  std::vector<std::string> names;
  for (auto& entry : found) names.push_back(std::move(entry.second));
  return names;
}

std::optional<std::vector<TRegistryValue>> TWin32RegistryStore::Values(std::string_view key) {
  const auto path = win32::RegistryKeyPath(key);
  if (!path) return std::nullopt;
  const auto opened = Open(*path, KEY_QUERY_VALUE);
  if (!opened) {
    if (path->empty()) return std::vector<TRegistryValue>();  // the root, not made yet
    return std::nullopt;
  }
  std::vector<std::pair<std::u32string, TRegistryValue>> found;
  std::wstring name, data;
  // The index only advances after a successful read, so a retry revisits the same entry.
  for (DWORD index = 0;;) {
    DWORD nameLength = 0, dataBytes = 0;
    // The longest name and data sizes are fetched again on every pass, so each buffer fits
    // whatever the entry holds now. The one extra unit leaves room for the name's terminating NUL.
    LONG error = ::RegQueryInfoKeyW(opened->Handle(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, &nameLength, &dataBytes, nullptr, nullptr);
    if (error != ERROR_SUCCESS) Fail(error, *path, "read");
    name.assign(nameLength + 1, L'\0');
    data.assign(dataBytes / sizeof(wchar_t) + 1, L'\0');
    nameLength = static_cast<DWORD>(name.size());
    dataBytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    DWORD type = 0;
    error = ::RegEnumValueW(opened->Handle(), index, name.data(), &nameLength, nullptr, &type,
                            reinterpret_cast<BYTE*>(data.data()), &dataBytes);
    if (error == ERROR_NO_MORE_ITEMS) break;
    if (error == ERROR_MORE_DATA) continue;  // another program wrote a longer one meanwhile
    if (error != ERROR_SUCCESS) Fail(error, *path, "read");
    ++index;
    // Values of other types are skipped here but stay in the key.
    if (!IsText(type)) continue;
    const std::wstring_view text(name.data(), nameLength);
    found.emplace_back(win32::RegistrySortKey(text),
                       TRegistryValue{Narrow(text), KindOf(type), TextOf(data, dataBytes)});
  }
  SortByName(found);
  std::vector<TRegistryValue> values;
  for (auto& entry : found) values.push_back(std::move(entry.second));
  return values;
}

std::string UserRegistryPath() {
  return "HKEY_CURRENT_USER";
}

// Opens HKEY_CURRENT_USER itself, the same root that UserRegistryPath names.
std::unique_ptr<IRegistryStore> OpenUserRegistry() {
  return std::make_unique<TWin32RegistryStore>();
}

}  // namespace kru
