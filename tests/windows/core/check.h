#pragma once
// A small test runner for the Windows build, which has no gtest: KRU_TEST(Name) defines a
// test, CHECK/CHECK_EQ report a failed condition and go on, REQUIRE ends the test.

#include <filesystem>
#include <sstream>
#include <string>
#include <type_traits>

namespace kru::test {

using TTestFunction = void (*)();
// Registers a test; returns true for use in a static initialiser.
bool Register(const char* name, TTestFunction function);
void Fail(const char* file, int line, const std::string& what);

// Thrown by REQUIRE to end the running test.
struct TStop {};

template <typename T>
std::string Shown(const T& value) {
  std::ostringstream out;
  if constexpr (std::is_same_v<T, std::filesystem::path>)
    out << '"' << value.string() << '"';
  else if constexpr (std::is_convertible_v<T, std::string>)
    out << '"' << std::string(value) << '"';
  else if constexpr (std::is_same_v<T, char32_t>)
    out << "U+" << std::hex << static_cast<unsigned long>(value);
  else
    out << value;
  return out.str();
}

// The folder each test works in, made for it (its path has non-ASCII characters).
std::filesystem::path WorkFolder();

}  // namespace kru::test

#define KRU_TEST(name)                                                                     \
  static void name();                                                                      \
  [[maybe_unused]] static const bool name##_registered = kru::test::Register(#name, name); \
  static void name()

#define CHECK(condition) \
  ((condition) ? true : (kru::test::Fail(__FILE__, __LINE__, #condition), false))

// Both values are copied: `actual` may refer into a temporary of its own expression.
#define CHECK_EQ(actual, expected)                                                   \
  do {                                                                               \
    const auto kru_actual = (actual);                                                \
    const auto kru_expected = (expected);                                            \
    if (!(kru_actual == kru_expected))                                               \
      kru::test::Fail(__FILE__, __LINE__,                                            \
                      std::string(#actual) + " is " + kru::test::Shown(kru_actual) + \
                          ", expected " + kru::test::Shown(kru_expected));           \
  } while (false)

#define REQUIRE(condition)                           \
  do {                                               \
    if (!CHECK(condition)) throw kru::test::TStop{}; \
  } while (false)
