// CCoolMenuManager: owner-drawn menus with tool-bar images beside their
// items. Installed on a frame window (through CSubclassWnd), it converts
// each popup menu as it opens: every item becomes owner-drawn and carries a
// CMenuItemData record (signature "mid0", the item's text with its
// accelerator after a tab, its type from before, its image index); when
// the menu loop ends, every converted menu gets its items back and the
// records are freed. Menu characters match the "&" letters of the records.
//
// Item data is only ever taken for a record when it is one of this
// manager's live records: data that other code put on an item is never
// read as one.
// REQUIRES: a converted menu outlives the end of its menu loop (or the
// manager, which gives back what is still converted).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "hub/controls/CSubclassWnd.h"
#include "hub/controls/kit_resources.h"
#include "platform/controls/menu.h"
#include "platform/mfc/CString.h"
#include "platform/windows/accelerator.h"
#include "platform/windows/gdi.h"

struct CMenuItemData {
  static constexpr DWORD kMagic = 0x3064696D;  // "mid0" in memory order
  DWORD fMagic = kMagic;
  CString text;
  UINT fType = 0;
  int iButton = -1;
  // The item's text as it was, without the accelerator added to `text`.
  CString original;
};

class CCoolMenuManager : public CSubclassWnd {
 public:
  // The raster operation that paints the brush where the source is black.
  static constexpr DWORD kEmbossRop = 0x00B8074A;
  static constexpr UINT kFirstSystemCommand = 0xF000;  // 61440

  explicit CCoolMenuManager(const KitResources& resources = KitResources::Builtin());
  ~CCoolMenuManager() override;

  void Install(HWND frame) { HookWindow(frame); }
  // A tool bar resource and its bitmap: its commands' images join the list.
  // False when either is missing or its image size differs from the first.
  BOOL LoadToolbar(UINT id);
  // The frame's accelerator table.
  void SetAccelerators(std::vector<ACCEL> table) { accelerators_ = std::move(table); }

  // The image of a command, -1 for none.
  int GetButtonIndex(UINT command) const;
  SIZE GetButtonSize() const { return button_; }
  const lumora::ImageList& GetImageList() const { return images_; }
  // The record on an item, or null when the item carries none of ours.
  const CMenuItemData* GetRecord(const lumora::Menu& menu, int pos) const;
  size_t converted_menus() const { return menus_.size(); }
  // Gives every converted menu its items back, as the end of the menu loop
  // does; for an owner about to destroy a menu while one may be converted.
  void RestoreMenus();

  // Draws the image of a disabled item embossed: a white and a shadow copy
  // of the image's shape (monochrome unless `color`).
  static void DrawEmbossed(lumora::DeviceContext& dc, const lumora::ImageList& images, int index,
                           LONG x, LONG y, BOOL color);

  // The system's own drawing of disabled images, and colour embossing.
  BOOL m_bUseDrawState = FALSE;
  BOOL m_bDrawDisabledButtonsInColor = FALSE;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void Refresh();
  void ConvertMenu(lumora::Menu* menu, BOOL system_menu, bool show);
  std::string AcceleratorText(UINT command) const;
  BOOL OnMeasureItem(MEASUREITEMSTRUCT* mis);
  BOOL OnDrawItem(DRAWITEMSTRUCT* dis);
  LRESULT OnMenuChar(UINT ch, lumora::Menu* menu);
  const CMenuItemData* Record(uintptr_t data) const;

  const KitResources& resources_;
  lumora::ImageList images_;
  std::map<UINT, int> button_index_;
  std::vector<UINT> toolbar_ids_;
  std::vector<ACCEL> accelerators_;
  SIZE button_{0, 0};
  std::vector<lumora::Menu*> menus_;
  std::set<const CMenuItemData*> records_;
  std::vector<std::unique_ptr<CMenuItemData>> owned_records_;
};
