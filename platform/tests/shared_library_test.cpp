#include "platform/kernel/shared_library.h"

#include <gtest/gtest.h>

#include "platform/testing/test_root.h"

namespace lumora {
namespace {

TEST(SharedLibraryTest, LoadsByPathAndFindsSymbols) {
  std::string error;
  auto lib = SharedLibrary::Open(testing::BinDir() + "/lumora_test_plugin.so", &error);
  ASSERT_TRUE(lib.has_value()) << error;
  auto answer = lib->Function<int (*)(int)>("LumoraTestAnswer");
  ASSERT_NE(nullptr, answer);
  EXPECT_EQ(43, answer(1));
  EXPECT_EQ(nullptr, lib->Symbol("NoSuchSymbol", &error));
  EXPECT_NE(std::string::npos, error.find("NoSuchSymbol"));

  SharedLibrary moved = std::move(*lib);
  EXPECT_EQ(nullptr, lib->handle());
  EXPECT_NE(nullptr, moved.Symbol("LumoraTestAnswer"));
}

TEST(SharedLibraryTest, RefusesBareNamesAndMissingFiles) {
  struct Case {
    std::string path;
  };
  const Case cases[] = {{"libc.so.6"}, {testing::TestRoot() + "/missing.so"}, {""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_FALSE(SharedLibrary::Open(c.path, &error).has_value());
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace lumora
