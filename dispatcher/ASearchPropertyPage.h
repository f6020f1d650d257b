// ASearchPropertyPage: the options sheet's "Configure" page (dialog 132):
// which search spaces are offered (a check-box tree over the page's own
// copy of the search tree), the default query type, date range and
// language, the result formats, local results per page and the colours of
// hit highlighting. OK writes the settings, saves the tree under
// "TIVScopeTree" and tells the running server and the toolbar.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "applib/AFolderTree.h"
#include "applib/CChkBoxTreeCtrl.h"
#include "common/context_help.h"
#include "dispatcher/export.h"

namespace search_page {
// Controls of dialog 132.
inline constexpr UINT kTree = 1029;
inline constexpr UINT kSimple = 1056;
inline constexpr UINT kAdvanced = 1057;
inline constexpr UINT kNaturalLanguage = 1053;
inline constexpr UINT kDate = 1058;
inline constexpr UINT kLanguage = 1060;
inline constexpr UINT kCompactLocal = 1033;
inline constexpr UINT kCompactWeb = 1034;
inline constexpr UINT kCompactNews = 1035;
inline constexpr UINT kPerPage = 1037;
inline constexpr UINT kPerPageSpin = 1052;
inline constexpr UINT kHighlight = 1038;
inline constexpr UINT kForeground = 1042;
inline constexpr UINT kBackground = 1044;
inline constexpr UINT kExample = 1045;
inline constexpr UINT kRestoreDefaults = 1051;

// Texts of the dispatcher's string table (strings.h).
inline constexpr unsigned kStrNoSpace = 414;
inline constexpr unsigned kStrSameColours = 470;
inline constexpr char kExampleText[] = "Lumora Trovix";

// The colour list: the string of its name and red, green, blue as 0xRRGGBB.
struct Colour {
  unsigned name;
  uint32_t rgb;
};
inline constexpr Colour kColours[] = {
    {454, 0x0000ff}, {455, 0xff00ff}, {456, 0x008000}, {457, 0xffff00},
    {458, 0x000000}, {459, 0x00ff00}, {460, 0x808000}, {461, 0x800080},
    {462, 0x008080}, {469, 0xffffff}, {463, 0x00ffff}, {464, 0x808080},
    {465, 0x800000}, {466, 0x000080}, {467, 0xff0000}, {468, 0xc0c0c0}};
inline constexpr int kBlack = 4;
inline constexpr int kYellow = 3;

// The bar key's thread id of the toolbar and its reload message.
inline constexpr char kThreadIdValue[] = "ZBThreadID";
inline constexpr UINT kToolbarReload = WM_USER + 300;
inline constexpr char kTreeUpdateMessage[] = "DispatcherScopeTreeUpdateMsg";
}  // namespace search_page

class ServerContext;

class DISPATCHER_EXPORT ASearchPropertyPage : public CCSPropertyPage {
 public:
  // Shows and changes the settings and the search tree of `server` (which
  // must outlive the page).
  explicit ASearchPropertyPage(ServerContext& server);
  const char* ClassName() const override { return "ASearchPropertyPage"; }

  // The page's copy of the search tree.
  AFolderTree& tree() { return tree_; }
  CChkBoxTreeCtrl& tree_control() { return tree_ctrl_; }
  // The example's text and background colours (0xRRGGBB) as painted;
  // none while highlighting is off.
  std::optional<std::pair<uint32_t, uint32_t>> ExampleColours() const;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  LRESULT OnNotify(UINT id, const NMHDR& header) override;
  BOOL OnKillActive() override;
  void OnOK() override;
  const DWORD* GetHelpIDs() override;

 private:
  void FillTree(AFolder& folder, HTREEITEM parent);
  void EnableColours(bool on);
  bool Validate();

  ServerContext& server_;
  AFolderTree tree_;
  CChkBoxTreeCtrl tree_ctrl_;
  HTREEITEM root_item_ = 0;
  int query_type_ = -1;
  size_t per_page_digits_ = 3;
  // The images of the last link item inserted, for links of other kinds.
  int last_image_ = 0;
  int last_selected_image_ = 0;
};
