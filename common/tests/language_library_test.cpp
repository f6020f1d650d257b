// The language library loader and a module's string table: which file a
// language names, that the language library's text comes first and the
// built-in text fills in, and AString::load through a table's handle.
#include "common/language_library.h"

#include <gtest/gtest.h>

#include <string>

#include "common/common_library.h"
#include "common/reg_helpers.h"
#include "common/tests/language_fixture.h"
#include "foundry/AString.h"
#include "platform/controls/string_table.h"

namespace tiv_cmn {
namespace {

using tiv_cmn::testing::InstallBrokenLanguage;
using tiv_cmn::testing::InstallTestLanguage;

constexpr lumora::StringResource kBuiltIn[] = {
    {50, "Documents"},
    {40, "Remove File Type"},
};

TEST(LanguageLibrary, CodeNamesTheModulesLibrary) {
  struct Case {
    const char* language;
    const char* name;
  } cases[] = {
      {"DE", "TIV_FILEDE.so"},
      {"EN", ""},               // English: the built-in texts
      {"en", "TIV_FILEen.so"},  // case matters
      {"", ""},
      {"../DE", ""},  // a code names a file in the install folder, nothing else
      {"D E", ""},
      {"pt-BR", "TIV_FILEpt-BR.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    EXPECT_EQ(LanguageLibraryName("TIV_FILE", c.language), c.name);
  }
}

TEST(LanguageLibrary, LanguageTextFirstThenBuiltIn) {
  InstallTestLanguage("TIV_FILE");
  InstallBrokenLanguage("TIV_MAPI");
  struct Case {
    const char* module;
    const char* language;
    bool attached;
    const char* text50;
  } cases[] = {
      {"TIV_FILE", "DE", true, "Dokumente"},
      {"TIV_FILE", "EN", false, "Documents"},
      {"TIV_FILE", "FR", false, "Documents"},  // no such library
      {"TIV_MAPI", "DE", false, "Documents"},  // not a library
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.module) + c.language);
    lumora::StringTable table(kBuiltIn);
    LoadModuleLanguage(table, c.module, c.language);
    EXPECT_EQ(table.attached(), c.attached);
    EXPECT_EQ(table.chosen_for(), c.language);
    EXPECT_STREQ(table.Text(50), c.text50);
    EXPECT_STREQ(table.Text(40), "Remove File Type");  // not translated
    EXPECT_STREQ(table.Text(7), "");                   // in neither
    table.Detach();
    EXPECT_STREQ(table.Text(50), "Documents");
  }
}

TEST(LanguageLibrary, AStringLoadReadsTheTable) {
  InstallTestLanguage("TIV_FILE");
  lumora::StringTable table(kBuiltIn);
  LoadModuleLanguage(table, "TIV_FILE", "DE");
  EXPECT_STREQ(AString(50u, table.handle()).c_str(), "Dokumente");
  EXPECT_STREQ(AString().load(40, table.handle()).c_str(), "Remove File Type");
  EXPECT_TRUE(AString(7u, table.handle()).is_null());
  // A handle of no table reads as a module without strings.
  int not_a_table = 0;
  EXPECT_TRUE(AString(50u, &not_a_table).is_null());
  EXPECT_TRUE(AString(50u, static_cast<void*>(nullptr)).is_null());
}

TEST(LanguageLibrary, FollowsTheCommonLibrarysLanguage) {
  SetRegValue(kProductRoot, "BasePath", CString(lumora::testing::TestRoot()));
  SetRegValue(kProductRoot, "Language", CString("DE"));
  InstallTestLanguage("Dispatcher");
  lumora::StringTable table(kBuiltIn);
  FollowLanguage(table, "Dispatcher");
  EXPECT_STREQ(table.Text(50), "Dokumente");
  EXPECT_TRUE(table.attached());
}

}  // namespace
}  // namespace tiv_cmn
