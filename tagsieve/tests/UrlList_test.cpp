// Tests of UrlList, the packed list of URL strings.
#include "tagsieve/UrlList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> ReadAll(UrlList& list) {
  std::vector<std::string> out;
  list.pMoveFirst();
  while (const char* u = list.pGetNext()) out.push_back(u);
  return out;
}

TEST(UrlList, FixedCapacityRefusesWhatDoesNotFit) {
  UrlList list(7);
  EXPECT_EQ(list.bAddUrl("ab"), 1);
  EXPECT_EQ(list.bAddUrl(text("cd")), 1);
  EXPECT_EQ(list.bAddUrl("e"), 0);
  EXPECT_EQ(list.bAddUrl(static_cast<const char*>(nullptr)), 1);
  EXPECT_EQ(list.bAddUrl(text()), 1);
  EXPECT_EQ(ReadAll(list), (std::vector<std::string>{"ab", "cd"}));
  // Reading is over: the cursor stays put.
  EXPECT_EQ(list.pGetNext(), nullptr);
  EXPECT_EQ(list.pGetNext(), nullptr);
}

TEST(UrlList, ExactCapacityHoldsEveryUrl) {
  // The capacity a maker computes: the URL lengths plus one zero each.
  UrlList list(3 + 2 + 4);
  EXPECT_EQ(list.bAddUrl("ab"), 1);
  EXPECT_EQ(list.bAddUrl("c"), 1);
  EXPECT_EQ(list.bAddUrl("def"), 1);
  EXPECT_EQ(list.bAddUrl("g"), 0);
  EXPECT_EQ(ReadAll(list), (std::vector<std::string>{"ab", "c", "def"}));
}

TEST(UrlList, EmptyListsYieldNothing) {
  UrlList none(0);
  EXPECT_TRUE(none.bIsEmpty());
  EXPECT_EQ(none.pMoveFirst(), nullptr);
  EXPECT_EQ(none.pGetNext(), nullptr);
  EXPECT_EQ(none.bAddUrl("a"), 0);

  UrlList unused(5);
  EXPECT_FALSE(unused.bIsEmpty());
  EXPECT_NE(unused.pMoveFirst(), nullptr);
  EXPECT_EQ(unused.pGetNext(), nullptr);
}

TEST(UrlList, CopiesOwnTheirBuffer) {
  UrlList list(10);
  list.bAddUrl("one");
  list.bAddUrl("two");
  UrlList copy(list);
  UrlList assigned(1);
  assigned = list;
  list.Clear();
  EXPECT_TRUE(list.bIsEmpty());
  EXPECT_EQ(ReadAll(copy), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(ReadAll(assigned), (std::vector<std::string>{"one", "two"}));
  assigned = UrlList(0);
  EXPECT_TRUE(assigned.bIsEmpty());
}

}  // namespace
