#include "applib/AFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "applib/AFolderTree.h"
#include "applib/ASearchService.h"
#include "applib/ASrchSrvLanguage.h"
#include "common/reg_helpers.h"

namespace {

// Pre-order: name, index, select and active of every node.
std::string Flags(AFolder& tree) {
  std::string out;
  tree.ForEach(
      [](ALink* l, void* c) {
        auto* s = static_cast<std::string*>(c);
        *s += l->LINKName().str() + ":" + std::to_string(l->LINKIndex()) +
              (l->LINKSelect() ? "S" : "") + (l->LINKActive() ? "A" : "") + " ";
        return 1;
      },
      &out);
  return out;
}

// root(102) { web(1005), docs(204) { all(1017), word(1018) }, mail(205) { ex(1022) } }
struct SampleTree {
  AFolderTree tree{"root", 102, 1.0};
  ASearchService* web = new ASearchService("web", 1005);
  AFolder* docs = new AFolder("docs", 204);
  ASearchService* all = new ASearchService("all", 1017);
  ASearchService* word = new ASearchService("word", 1018);
  AFolder* mail = new AFolder("mail", 205);
  ASearchService* ex = new ASearchService("ex", 1022);
  SampleTree() {
    tree.Add(web, 1);
    tree.Add(docs, 1);
    docs->Add(all, 1);
    docs->Add(word, 1);
    tree.Add(mail, 1);
    mail->Add(ex, 1);
  }
};

TEST(AFolderTest, LinkTypeIsIdentifierOverThousand) {
  static const struct {
    LINK_IDENT ident;
    int type;
  } kCases[] = {{0, -1}, {999, 0}, {1000, 1}, {1999, 1}, {2000, 2}, {-1500, -1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ident);
    EXPECT_EQ(c.type, ALink("x", c.ident).LINKType());
  }
}

TEST(AFolderTest, AddRefusesDuplicateNamesOnlyWhenAsked) {
  SampleTree t;
  // A refused link stays the caller's.
  auto same_name = std::make_unique<ALink>("docs", 1);
  EXPECT_EQ(0, t.docs->Add(same_name.get(), 0));  // the folder's own name
  auto* dup = new ALink("word", 2);
  EXPECT_EQ(0, t.docs->Add(dup, 0));
  EXPECT_EQ(1, t.docs->Add(dup, 1));
  EXPECT_EQ(3, t.docs->GetCount());
  EXPECT_EQ(0, t.docs->Add(nullptr, 1));
}

TEST(AFolderTest, AddRefusesASecondOwnerOrACycle) {
  SampleTree t;
  EXPECT_EQ(0, t.tree.Add(t.word, 1));    // already below
  EXPECT_EQ(0, t.docs->Add(t.docs, 1));   // itself
  EXPECT_EQ(0, t.docs->Add(&t.tree, 1));  // its ancestor
  EXPECT_EQ(2, t.docs->GetCount());
}

TEST(AFolderTest, FindsInPreOrderAndZeroFindsNothing) {
  SampleTree t;
  t.tree.AutoActivate();
  EXPECT_EQ("root:1SA web:2SA docs:3A all:4A word:5A mail:6A ex:7A ", Flags(t.tree));
  EXPECT_EQ(t.word, t.tree.FindIndex(5));
  EXPECT_EQ(t.mail, t.tree.FindIdent(205));
  EXPECT_EQ(nullptr, t.tree.FindIdent(0));
  EXPECT_EQ(nullptr, t.tree.FindIndex(0));
  EXPECT_EQ(nullptr, t.tree.FindName(""));
  EXPECT_EQ(nullptr, t.tree.FindName("WORD"));
  EXPECT_EQ(t.docs, t.tree.FindParent(t.word));
  EXPECT_EQ(nullptr, t.tree.FindParent(&t.tree));
  auto is_service = [](ALink* l, void*) { return l->LINKType() == 1 ? 1 : 0; };
  EXPECT_EQ(t.web, t.tree.FirstThat(is_service, nullptr));
  EXPECT_EQ(t.ex, t.tree.LastThat(is_service, nullptr));
}

TEST(AFolderTest, NodeSelectMovesTheSelectionAndItsPath) {
  SampleTree t;
  ASSERT_EQ(1, t.tree.NodeSelect(t.word));
  EXPECT_EQ(t.word, t.tree.FindSelected());
  EXPECT_TRUE(t.docs->LINKSelect());
  ASSERT_EQ(1, t.tree.NodeSelect(t.ex));
  EXPECT_EQ(t.ex, t.tree.FindSelected());
  EXPECT_FALSE(t.word->LINKSelect());
  EXPECT_FALSE(t.docs->LINKSelect());
  EXPECT_TRUE(t.mail->LINKSelect());
  EXPECT_TRUE(t.tree.LINKSelect());

  ALink other("other", 2001);
  EXPECT_EQ(0, t.tree.NodeSelect(&other));
  EXPECT_EQ(t.ex, t.tree.FindSelected());

  t.ex->LINKEnable(0);  // a disabled service loses its selection
  EXPECT_FALSE(t.ex->LINKSelect());
  EXPECT_EQ(nullptr, t.tree.FindSelected());
}

TEST(AFolderTest, AutoActivateSelectsFirstActiveServiceAndFoldsActivity) {
  SampleTree t;
  t.web->LINKEnable(0);
  t.ex->LINKEnable(0);
  t.tree.AutoActivate();
  EXPECT_EQ(t.all, t.tree.FindSelected());
  EXPECT_EQ("root:1SA web:2 docs:3SA all:4SA word:5A mail:6 ex:7 ", Flags(t.tree));

  SampleTree none;
  for (ASearchService* s : {none.web, none.all, none.word, none.ex}) s->LINKEnable(0);
  none.tree.AutoActivate();
  EXPECT_EQ(nullptr, none.tree.FindSelected());
  EXPECT_FALSE(none.tree.LINKActive());
  EXPECT_FALSE(none.docs->LINKActive());
}

TEST(AFolderTest, DetachAndFlushDestroyOnlyWhenAsked) {
  SampleTree t;
  EXPECT_EQ(0, t.tree.Detach(t.word, 1));  // not a direct child
  EXPECT_EQ(1, t.docs->Detach(t.word, 0));
  EXPECT_EQ(1, t.tree.Add(t.word, 1));
  EXPECT_EQ(1, t.mail->Detach(t.ex, 1));
  EXPECT_EQ(1, t.mail->IsEmpty());
  t.docs->Flush(1);
  EXPECT_EQ(0, t.docs->GetCount());
}

TEST(ASrchSrvLanguageTest, SupportsComparesTwoCharacters) {
  ASrchSrvLanguage::DefaultLanguage(ASrchSrvLanguage::English);
  ASrchSrvLanguage langs;
  langs.Set(ASrchSrvLanguage::All);
  langs.Set(ASrchSrvLanguage::English);
  static const struct {
    const char* code;
    bool supported;
  } kCases[] = {{"ZZ", true},  {"XX", true},  {"en", true},  {"english", true},
                {"EN", false}, {"cs", false}, {"cz", false}, {"", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.supported, langs.Supports(c.code));
  }
  langs.CurrentLanguage(ASrchSrvLanguage::French);  // not offered: kept
  EXPECT_EQ(ASrchSrvLanguage::Default, langs.CurrentLanguage());
  EXPECT_EQ(ASrchSrvLanguage::English, langs.CurrentUsedLanguage());
  EXPECT_STREQ("cz", ASrchSrvLanguage::Map(ASrchSrvLanguage::Czech).Code);
}

TEST(ASrchSrvLanguageTest, DefaultLanguageIsKeptInTheSettings) {
  EXPECT_EQ(ASrchSrvLanguage::All, ASrchSrvLanguage::DefaultLanguage(true));  // created as 1
  ASrchSrvLanguage::DefaultLanguage(ASrchSrvLanguage::German);
  uint32_t stored = 0;
  ASSERT_TRUE(GetRegValue((CString(kProductRoot) + "\\Dispatcher"), "DefaultLanguage", &stored));
  EXPECT_EQ(10u, stored);
  EXPECT_EQ(ASrchSrvLanguage::German, ASrchSrvLanguage::DefaultLanguage(ASrchSrvLanguage::Default));
  EXPECT_EQ(ASrchSrvLanguage::All, ASrchSrvLanguage::DefaultLanguage(true));
}

}  // namespace
