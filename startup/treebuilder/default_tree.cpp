#include "startup/treebuilder/default_tree.h"

#include <cstdlib>
#include <initializer_list>

#include "applib/ASearchService.h"
#include "common/reg_helpers.h"
#include "platform/mfc/CException.h"

namespace scopetree {

namespace {

struct Node {
  LINK_IDENT parent;  // 0: the root itself
  const char* name;   // null: a sports service, named by its setting
  LINK_IDENT ident;
  bool folder;
};

// In the order of creation.
constexpr Node kNodes[] = {
    {102, "World Wide Web", 1005, false},
    {102, "My Browsed Pages", 1004, false},
    {102, "My Documents and Mail", kThisComputerSpace, false},
    {102, "My Documents", 204, true},
    {102, "My Mail", 205, true},
    {102, "Discussion Groups", 203, true},
    {102, "Special", 206, true},
    {102, "Lumora International", 207, true},
    {204, "All Documents", 1017, false},
    {204, "MS Word Documents (doc)", 1018, false},
    {204, "MS Excel Documents (xls)", 1019, false},
    {204, "MS PowerPoint Documents (ppt)", 1020, false},
    {204, "Text Documents (txt)", 1021, false},
    {205, "All Mail", 1016, false},
    {205, "Exchange Mail", 1022, false},
    {205, "Netscape Mail", 1023, false},
    {205, "Eudora Mail", 1024, false},
    {205, "Internet Mail", 1025, false},
    {205, "Pegasus Mail", 1026, false},
    {203, "UseNet", 1027, false},
    {206, nullptr, 1028, false},
    {206, nullptr, 1029, false},
    {207, "Asia", 1011, false},
    {207, "Australasia", 1012, false},
    {207, "Canada", 1030, false},
    {207, "Canada - Francais", 1031, false},
    {207, "Northern Europe", 1013, false},
    {207, "Southern Europe", 1014, false},
    {207, "South America", 1014, false},
};

struct LocalService {
  LINK_IDENT ident;
  std::initializer_list<unsigned> agent_services;
  const char* query_snippet;  // null: none
  const char* agent;          // null: always enabled
};

const LocalService kLocal[] = {
    {1004, {71}, nullptr, "Zenta Bar"},
    {kThisComputerSpace, {64, 65, 66, 67, 68, 69}, nullptr, nullptr},
    {1016, {65, 66, 67, 68, 69}, nullptr, nullptr},
    {1017, {64}, nullptr, "File"},
    {1018, {64}, "(location:.doc)", "File"},
    {1019, {64}, "(location:.xls)", "File"},
    {1020, {64}, "(location:.ppt)", "File"},
    {1021, {64}, "(location:.txt)", "File"},
    {1022, {65}, nullptr, "MAPI"},
    {1023, {68}, nullptr, "MHNetscape"},
    {1024, {66}, nullptr, "MHEudora"},
    {1025, {67}, nullptr, "MHInternet"},
    {1026, {69}, nullptr, "MHPegasus"},
};

// Languages offered by the services that do not offer them all.
constexpr std::initializer_list<ASrchSrvLanguage::LANGUAGES> kSportsLanguages = {
    ASrchSrvLanguage::All,    ASrchSrvLanguage::English, ASrchSrvLanguage::French,
    ASrchSrvLanguage::German, ASrchSrvLanguage::Italian, ASrchSrvLanguage::Portuguese,
    ASrchSrvLanguage::Spanish};

struct WebService {
  LINK_IDENT ident;
  SERVICE_TYPES type;
  unsigned agent_service;
  const char* cgi_snippet;
  const char* page_after_host;
  bool all_languages;
  std::initializer_list<ASrchSrvLanguage::LANGUAGES> languages;  // when not all
  uint16_t per_page;
  int32_t refine;
};

const WebService kWeb[] = {
    {1005, kServiceWeb, 0, "what=web&TIV=", "/cgi-bin/query?TIV=", true, {}, 10, 1},
    {1027, kServiceNews, 1, "what=news&TIV=", "/cgi-bin/query?TIV=", true, {}, 30, 0},
    {1028, kServiceWeb, 0, "TIV=&mss=soccer_port%2Fsimple_soccer", "/cgi-bin/query/?TIV=", false,
     kSportsLanguages, 10, 0},
    {1029, kServiceWeb, 0, "mss=football_port%2Fsimple_football&TIV=", "/cgi-bin/query/?TIV=",
     false, kSportsLanguages, 10, 0},
    {1011, kServiceWeb, 0, "what=web&TIV=", "/cgi-bin/query?TIV=", true, {}, 10, 0},
    {1012, kServiceWeb, 0, "what=web&TIV=", "/cgi-bin/query?TIV=", true, {}, 10, 0},
    {1030,
     kServiceWeb,
     0,
     "what=web&TIV=&mss=advanced",
     "/cgi-bin/query?TIV=",
     false,
     {ASrchSrvLanguage::All, ASrchSrvLanguage::English, ASrchSrvLanguage::French},
     10,
     0},
    {1031,
     kServiceWeb,
     0,
     "what=web&TIV=&mss=advanced&lang=fr",
     "/cgi-bin/query?lang=fr&TIV=",
     false,
     {ASrchSrvLanguage::French},
     10,
     0},
    {1013,
     kServiceWeb,
     0,
     "what=web&TIV=&mss=gb%2Fsearch&country=global",
     "/cgi-bin/query?TIV=&mss=gb%2Fsearch&country=global",
     true,
     {},
     10,
     0},
    {1014,
     kServiceWeb,
     0,
     "what=web&TIV=&country=Ot&lang=eng&mss=advanced",
     "/cgi-bin/query?TIV=&country=Ot&lang=eng&mss=simple",
     true,
     {},
     10,
     0},
};

CString Setting(const char* key, const char* value, const char* fallback) {
  CString text;
  if (!GetRegValue(key, value, text)) return fallback;
  return text;
}

bool AgentEnabled(const char* agent) {
  int enable = 0;
  if (!GetRegValue(CString(kAgentsKey) + "\\" + agent, "Enable", &enable)) return false;
  return enable != 0;
}

void ConfigureLocal(ASearchService& s, const LocalService& c) {
  s.Type(kServiceLocal);
  s.LINKAttribute(3);
  s.Languages().Set(ASrchSrvLanguage::All);
  for (unsigned bit : c.agent_services) s.AgentServices().BSET(bit);
  if (c.query_snippet != nullptr) s.QuerySnippet() = c.query_snippet;
  if (c.agent != nullptr) s.LINKEnable(AgentEnabled(c.agent) ? 1 : 0);
}

void ConfigureWeb(ASearchService& s, const WebService& c) {
  const CString key = CString(kSettingsKey) + "\\Hosts";
  char ident[16];
  snprintf(ident, sizeof ident, "%d", c.ident);
  const CString host = Setting(key, ident, "");
  s.Type(c.type);
  s.LINKAttribute(1);
  s.AgentServices().BSET(c.agent_service);
  // "name:port" names a port other than 80; the default page keeps both.
  int colon = host.ReverseFind(':');
  int port = colon > 0 ? atoi(host.Mid(colon + 1)) : 0;
  if (port > 0 && port <= 65535) {
    s.HostServer() = host.Left(colon);
    s.HostPort(static_cast<uint16_t>(port));
  } else {
    s.HostServer() = host;
  }
  s.HostScript() = "/cgi-bin/query";
  s.CgiSnippet() = c.cgi_snippet;
  s.DefaultPage() = host + c.page_after_host;
  if (c.all_languages) {
    s.Languages().SetAll();
  } else {
    for (auto L : c.languages) s.Languages().Set(L);
  }
  s.MaxResultPage(c.per_page);
  s.Refine(c.refine);
}

void Configure(ALink* link, void*) {
  auto* s = dynamic_cast<ASearchService*>(link);
  if (s == nullptr || (s->LINKType() != 1 && s->LINKType() != 2)) return;
  for (const LocalService& c : kLocal) {
    if (c.ident == s->LINKIdent()) return ConfigureLocal(*s, c);
  }
  for (const WebService& c : kWeb) {
    if (c.ident == s->LINKIdent()) return ConfigureWeb(*s, c);
  }
}

}  // namespace

void BuildDefaultTree(AFolderTree& tree) {
  for (const Node& n : kNodes) {
    auto* parent = dynamic_cast<AFolder*>(tree.FindIdent(n.parent));
    CString name = n.name != nullptr ? CString(n.name)
                   : n.ident == 1028 ? Setting(kSettingsKey, "Sports1", "Soccer Search")
                                     : Setting(kSettingsKey, "Sports2", "Football Search");
    ALink* link = n.folder ? static_cast<ALink*>(new AFolder(name, n.ident))
                           : new ASearchService(name, n.ident);
    if (parent == nullptr || !parent->Add(link, 1)) delete link;
  }
  tree.NodeSelect(tree.FindIdent(1005));
  tree.ForEach(
      [](ALink* link, void* context) {
        Configure(link, context);
        return 1;
      },
      nullptr);
}

int Run() {
  try {
    AFolderTree tree("Search Space", 102);
    BuildDefaultTree(tree);
    if (!tree.Save(AFolderTree::kValueName)) return 1;
    AFolderTree check;
    if (!check.Load(AFolderTree::kValueName)) return 1;
  } catch (const CException&) {
    return 1;
  }
  return 0;
}

}  // namespace scopetree
