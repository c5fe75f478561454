/*
 * Checks how the user's language code is taken from LC_ALL, LC_MESSAGES and LANG, and how a
 * message is picked from the table of that language. A fixture saves the three variables before
 * each test and restores or unsets them afterwards, so no case sees another's settings.
 * Parameterised cases cover variable priority, parsing of locale strings and the C/POSIX fallback.
 * Further cases cover table choice by language, the English fallback, rereading on every call,
 * out-of-range indexes and the layout of the tables.
 */
#include "runtime/localized_messages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

namespace kru {
namespace {

constexpr std::array<const char*, 3> kLocaleVariables = {"LC_ALL", "LC_MESSAGES", "LANG"};

// Sets the locale variables for one test and restores them afterwards.
class LocaleEnvironment : public testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < kLocaleVariables.size(); ++i) {
      const char* value = std::getenv(kLocaleVariables[i]);
      // An unset variable leaves its slot empty, so TearDown unsets it again instead of setting it
      // to an empty string.
      if (value != nullptr) FSaved[i] = value;
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < kLocaleVariables.size(); ++i) Set(kLocaleVariables[i], FSaved[i]);
  }
  // An empty optional unsets the variable, and a value overwrites it. An empty string is still a
  // value: the variable exists but is empty, which the EmptyCountsAsUnset case relies on.
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // All three variables are set or unset each time, so nothing from the test's own environment
  // leaks into a case.
  static void SetLocale(std::optional<std::string> lcAll, std::optional<std::string> lcMessages,
                        std::optional<std::string> lang) {
    Set("LC_ALL", lcAll);
    Set("LC_MESSAGES", lcMessages);
    Set("LANG", lang);
  }

 private:
  // Slot i holds the value of kLocaleVariables[i] from SetUp.
  std::array<std::optional<std::string>, 3> FSaved;
};

struct LanguageCase {
  // Becomes the test name through the lambda at the end of the instantiation, so it must be unique
  // and a valid identifier.
  const char* name;
  std::optional<std::string> lcAll;
  std::optional<std::string> lcMessages;
  std::optional<std::string> lang;
  const char* expected;
};

class UserLanguageTest : public LocaleEnvironment,
                         public testing::WithParamInterface<LanguageCase> {};

TEST_P(UserLanguageTest, TakesLanguageOfFirstSetVariable) {
  const LanguageCase& c = GetParam();
  SetLocale(c.lcAll, c.lcMessages, c.lang);
  EXPECT_EQ(GetUserLanguageCode(), c.expected);
}

const auto kUnset = std::nullopt;

// The language is the part before '_', '.' or '@', lowercased: "fr_FR.UTF-8@euro" gives "fr",
// "DE_de" gives "de", and "fil_PH" keeps all three letters. "C", "C.UTF-8" and "POSIX" give "en".
// In the C case, LC_ALL="C" wins over LANG="de_DE.UTF-8".
INSTANTIATE_TEST_SUITE_P(
    Cases, UserLanguageTest,
    testing::Values(
        LanguageCase{"NothingSet", kUnset, kUnset, kUnset, "en"},
        LanguageCase{"LangOnly", kUnset, kUnset, "de_DE.UTF-8", "de"},
        LanguageCase{"LcMessagesBeforeLang", kUnset, "es_MX.UTF-8", "de_DE.UTF-8", "es"},
        LanguageCase{"LcAllBeforeAll", "zh_CN.UTF-8", "es_MX.UTF-8", "de_DE.UTF-8", "zh"},
        LanguageCase{"EmptyCountsAsUnset", "", "", "it_IT", "it"},
        LanguageCase{"ModifierAndCodeset", kUnset, kUnset, "fr_FR.UTF-8@euro", "fr"},
        LanguageCase{"ModifierOnly", kUnset, kUnset, "de@euro", "de"},
        LanguageCase{"LanguageOnly", kUnset, kUnset, "pt", "pt"},
        LanguageCase{"UpperCaseLanguage", kUnset, kUnset, "DE_de", "de"},
        LanguageCase{"C", "C", kUnset, "de_DE.UTF-8", "en"},
        LanguageCase{"CUtf8", kUnset, kUnset, "C.UTF-8", "en"},
        LanguageCase{"Posix", kUnset, "POSIX", "de_DE", "en"},
        LanguageCase{"ThreeLetters", kUnset, kUnset, "fil_PH", "fil"}),
    [](const auto& info) { return std::string(info.param.name); });

struct MessageCase {
  const char* locale;
  // Index into the chosen table; index 0 holds the table's own language code.
  int index;
  const char* expected;
};

class LocalizedMessageTest : public LocaleEnvironment,
                             public testing::WithParamInterface<MessageCase> {};

TEST_P(LocalizedMessageTest, PicksTableOfUserLanguage) {
  SetLocale(std::nullopt, std::nullopt, GetParam().locale);
  EXPECT_EQ(GetLocalizedMessage(GetParam().index), GetParam().expected)
      << "locale " << GetParam().locale << " index " << GetParam().index;
}

// The table is chosen by language alone, so "de_CH" gets the de table. pt, ja and C have no table
// and fall back to the English one, whose index 0 is "en".
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalizedMessageTest,
    testing::Values(
        MessageCase{"de_DE.UTF-8", 3, "Akzeptieren"}, MessageCase{"de_AT", 3, "Akzeptieren"},
        MessageCase{"de_CH", 0, "de"}, MessageCase{"pt_BR.UTF-8", 3, "Accept"},
        MessageCase{"pt_PT", 0, "en"}, MessageCase{"C", 0, "en"}, MessageCase{"en_GB", 1, "Error"},
        MessageCase{"es_AR", 2, "Confirmar"}, MessageCase{"it_IT", 4, "Annulla"},
        MessageCase{"fr_CA", 3, "J'accepte"},
        MessageCase{"zh_TW.UTF-8", 1, "\xE9\x94\x99\xE8\xAF\xAF"},
        MessageCase{"es_ES", 5, "Esta no es una aplicaci\xC3\xB3n de Windows v\xC3\xA1lida."},
        MessageCase{"fr_FR", 9,
                    "Vous annulez l'installation du runtime Microsoft WebView2. Cette "
                    "application ne peut pas continuer et sera ferm\xC3\xA9"
                    "e maintenant."},
        MessageCase{"ja_JP", 8, "This application cannot continue and will be closed now."}));

// The same index gives different text after LANG changes, so the language is not cached between
// calls.
TEST_F(LocaleEnvironment, LanguageIsReadAnewOnEveryCall) {
  SetLocale(std::nullopt, std::nullopt, "de_DE");
  EXPECT_EQ(GetLocalizedMessage(4), "Stornieren");
  SetLocale(std::nullopt, std::nullopt, "fr_FR");
  EXPECT_EQ(GetLocalizedMessage(4), "Annuler");
}

TEST_F(LocaleEnvironment, IndexOutOfRangeThrows) {
  SetLocale(std::nullopt, std::nullopt, "de_DE");
  // Index 9 is valid in the fr_FR case, so 10 is just past the end.
  for (int index : {-1, 10, 1000}) {
    try {
      GetLocalizedMessage(index);
      // Reached only when no exception is thrown; an exception of another type escapes the loop
      // and fails the test.
      ADD_FAILURE() << "no exception for index " << index;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "MessageIndex is out of range!");
    }
  }
}

TEST(MessageTablesTest, LayoutAndLanguageCodes) {
  EXPECT_EQ(DefaultMessages[0], "en");
  // Listed in the order of LanguageMessages. Its size is kLanguageTableCount, so adding a table
  // needs a new entry here.
  const std::array<const char*, kLanguageTableCount> codes = {"es", "it", "de", "fr", "zh"};
  for (std::size_t t = 0; t < LanguageMessages.size(); ++t) {
    EXPECT_EQ(LanguageMessages[t][0], codes[t]);
    for (int i = 0; i < kMessageCount; ++i) EXPECT_FALSE(LanguageMessages[t][i].empty());
  }
}

}  // namespace
}  // namespace kru
