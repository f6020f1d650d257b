#include "startup/treebuilder/default_tree.h"
#include "platform/testing/process_guard.h"

#include <gtest/gtest.h>

#include <string>

#include "applib/ASearchService.h"
#include "common/reg_helpers.h"
#include "platform/kernel/process.h"
#include "platform/testing/test_root.h"

namespace {

int RunScopeTree() {
  std::string error;
  auto p = lumora::Process::Start({lumora::testing::BinDir() + "/ScopeTree"}, "", &error);
  EXPECT_TRUE(p.has_value()) << error;
  if (!p) return -1;
  lumora::testing::ProcessGuard end_tree_builder(*p);
  EXPECT_EQ(WAIT_OBJECT_0, p->Wait(60000));
  return p->ExitCode().value_or(-1);
}

void RegisterAgent(const char* name, int enable) {
  ASSERT_TRUE(SetRegValue(CString(kAgentsKey) + "\\" + name, "Enable", enable));
}

int CountNodes(AFolderTree& tree) {
  int n = 0;
  tree.ForEach([](ALink*, void* c) { return ++*static_cast<int*>(c); }, &n);
  return n;
}

ASearchService* Service(AFolderTree& tree, LINK_IDENT ident) {
  return dynamic_cast<ASearchService*>(tree.FindIdent(ident));
}

TEST(DefaultTreeTest, BuildsTheDefaultTreeWithoutTheMapiAgent) {
  RegisterAgent("File", 1);
  RegisterAgent("MHEudora", 0);
  ASSERT_EQ(0, RunScopeTree());

  AFolderTree tree;
  ASSERT_EQ(1, tree.Load(AFolderTree::kValueName));
  EXPECT_EQ("Search Space", tree.LINKName().str());
  EXPECT_EQ(102, tree.LINKIdent());
  EXPECT_EQ(30, CountNodes(tree));
  EXPECT_EQ(1005, tree.FindSelected()->LINKIdent());

  static const struct {
    LINK_IDENT ident;
    const char* name;
    bool active;
  } kCases[] = {
      {1022, "Exchange Mail", false},  {1015, "My Documents and Mail", true},
      {1016, "All Mail", true},        {1017, "All Documents", true},
      {1024, "Eudora Mail", false},    {1004, "My Browsed Pages", false},
      {1014, "Southern Europe", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ASearchService* s = Service(tree, c.ident);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(c.name, s->LINKName().str());
    EXPECT_EQ(c.active, s->LINKActive() != 0);
  }
  // My Mail stays active through All Mail.
  EXPECT_TRUE(tree.FindIdent(205)->LINKActive());

  ASearchService* word = Service(tree, 1018);
  EXPECT_EQ("(location:.doc)", word->QuerySnippet().str());
  EXPECT_EQ(kServiceLocal, word->Type());
  EXPECT_EQ(3, word->LINKAttribute());
  EXPECT_TRUE(word->AgentServices().BTEST(64));
  EXPECT_TRUE(word->Languages().BTEST(ASrchSrvLanguage::All));
  EXPECT_FALSE(word->Languages().BTEST(ASrchSrvLanguage::English));

  ASearchService* news = Service(tree, 1027);
  EXPECT_EQ(kServiceNews, news->Type());
  EXPECT_EQ(30, news->MaxResultPage());
  EXPECT_EQ("what=news&TIV=", news->CgiSnippet().str());
  EXPECT_EQ("", news->HostServer().str());  // no web search host configured
  EXPECT_EQ(1, Service(tree, 1005)->Refine());
  ASearchService* fr = Service(tree, 1031);
  EXPECT_TRUE(fr->Languages().BTEST(ASrchSrvLanguage::French));
  EXPECT_FALSE(fr->Languages().BTEST(ASrchSrvLanguage::All));
}

TEST(DefaultTreeTest, ASecondRunReplacesTheFirst) {
  ASSERT_TRUE(
      SetRegValue(CString(scopetree::kSettingsKey) + "\\Hosts", "1005", CString("search.example")));
  ASSERT_EQ(0, RunScopeTree());
  RegisterAgent("MAPI", 1);
  ASSERT_EQ(0, RunScopeTree());

  AFolderTree tree;
  ASSERT_EQ(1, tree.Load(AFolderTree::kValueName));
  EXPECT_EQ(30, CountNodes(tree));
  EXPECT_TRUE(Service(tree, 1022)->LINKActive());
  EXPECT_NEAR(0.00001, tree.Version(), 1e-12);  // a new tree, saved once
  EXPECT_EQ("search.example/cgi-bin/query?TIV=", Service(tree, 1005)->DefaultPage().str());
}

}  // namespace
