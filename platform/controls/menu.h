// Menus as headless models: items with an id, a text, grey, disabled and
// checked state, separators, sub-menus and a default item. TrackPopupMenu
// shows nothing: the process's menu driver (a test) may choose an item;
// without one, while a person watches (platform/windows/person.h), the menu stays
// open (OpenMenus) until the person chooses or dismisses it or watching
// ends, running the thread's messages meanwhile; else nobody chooses and
// the menu is dismissed. A choice of an item
// a person could not pick (greyed, disabled, a separator, a sub-menu, or
// unknown) counts as none.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/win_geometry.h"
#include "platform/win_types.h"

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_DEFAULT = 0x1000;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_UNHILITE = 0x0000;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_SYSMENU = 0x2000;
constexpr UINT MFT_RADIOCHECK = 0x0200;

// The menu loop's messages to the menu's owner. A menu travels as a pointer
// token (platform/windows/message_param.h) of its lumora::Menu; so does it in
// WM_INITMENUPOPUP's wParam (lParam: MAKELPARAM(index, system menu)).
constexpr UINT WM_MENUSELECT = 0x011F;  // wParam: MAKEWPARAM(item, flags); lParam: menu
constexpr UINT WM_MENUCHAR = 0x0120;    // wParam: MAKEWPARAM(char, flags); lParam: menu
// WM_MENUCHAR answers, in the result's high word; the low word is a position.
constexpr WORD MNC_IGNORE = 0;
constexpr WORD MNC_CLOSE = 1;
constexpr WORD MNC_EXECUTE = 2;
constexpr WORD MNC_SELECT = 3;

constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

namespace lumora {

class PLATFORM_EXPORT Menu {
 public:
  Menu() = default;
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  // flags: MF_STRING or MF_SEPARATOR, with MF_GRAYED, MF_DISABLED,
  // MF_CHECKED.
  void AppendMenu(UINT flags, UINT id, const char* text);
  // Appends a sub-menu and returns it (owned by this menu).
  Menu* AppendPopup(const char* text);
  // Inserts an empty sub-menu before position `pos` (at the end when pos is
  // past it) and returns it.
  Menu* InsertPopup(UINT pos, const char* text);
  // Inserts an item before position `pos` (MF_BYPOSITION in `flags`; at the
  // end when pos is past it); FALSE without MF_BYPOSITION.
  BOOL InsertMenu(UINT pos, UINT flags, UINT id, const char* text);
  // Removes the item `item` (an id with MF_BYCOMMAND, this menu only, or a
  // position with MF_BYPOSITION) and its sub-menu. FALSE for no item.
  BOOL DeleteMenu(UINT item, UINT flags);

  int GetMenuItemCount() const { return static_cast<int>(items_.size()); }
  // The id at a position; 0 for a separator, 0xFFFFFFFF for a sub-menu or
  // no item.
  UINT GetMenuItemID(int pos) const;
  Menu* GetSubMenu(int pos) const;
  std::string GetMenuString(UINT item, UINT flags) const;

  // Return the item's previous state bits, or 0xFFFFFFFF for no item.
  // `item` is an id with MF_BYCOMMAND (searching sub-menus too) or a
  // position with MF_BYPOSITION.
  UINT EnableMenuItem(UINT item, UINT flags);
  UINT CheckMenuItem(UINT item, UINT flags);
  UINT GetMenuState(UINT item, UINT flags) const;
  BOOL SetDefaultItem(UINT item, BOOL by_position);
  // The default item's id (or position with by_position), 0xFFFFFFFF for
  // none.
  UINT GetDefaultItem(BOOL by_position) const;

  // With TPM_RETURNCMD returns the chosen id (0 for none); otherwise posts
  // WM_COMMAND with the id to `owner` and returns whether an item was
  // chosen. Unless TPM_NONOTIFY is given, an owner of this process hears
  // the menu loop around the choice: WM_INITMENUPOPUP (wParam: this menu)
  // before it and WM_MENUSELECT with flags 0xFFFF and no menu after it, and
  // may change the menu's items meanwhile.
  BOOL TrackPopupMenu(UINT flags, INT x, INT y, HWND owner) const;

  // Owner drawing. An item's type: MF_STRING, MF_SEPARATOR or MF_POPUP,
  // with MF_OWNERDRAW and MFT_RADIOCHECK; 0xFFFFFFFF for no item.
  UINT GetMenuItemType(int pos) const;
  // Sets MF_OWNERDRAW and MFT_RADIOCHECK from `type`, the text and the
  // item's datum; separators and sub-menus stay what they are.
  BOOL SetMenuItemType(int pos, UINT type, const char* text, uintptr_t data);
  // The datum of an item, 0 when none was set.
  uintptr_t GetMenuItemData(int pos) const;
  // The item the menu loop has highlighted: MF_HILITE or MF_UNHILITE, which
  // GetMenuState reports.
  BOOL HiliteMenuItem(UINT item, UINT flags);

 private:
  struct Item {
    UINT id = 0;
    std::string text;
    UINT state = 0;  // MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT | MF_HILITE
    UINT type = 0;   // MF_OWNERDRAW | MFT_RADIOCHECK
    uintptr_t data = 0;
    bool separator = false;
    std::unique_ptr<Menu> popup;
  };

  Item* Find(UINT item, UINT flags);
  const Item* Find(UINT item, UINT flags) const;

  std::vector<Item> items_;
};

// The window's system menu (a top-level window of this process), empty when
// first asked for; the window keeps it until it is destroyed. `revert`
// drops what was added and returns null. Null for no such window.
PLATFORM_EXPORT Menu* GetSystemMenu(HWND hwnd, BOOL revert);

// For a thread other than the window's, which must not make one: the
// window's system menu, alive for as long as the caller holds it even if
// the window is destroyed meanwhile; null where the window has none.
PLATFORM_EXPORT std::shared_ptr<const Menu> FindSystemMenu(HWND hwnd);

// The process's menu driver: given the menu TrackPopupMenu shows, returns
// the id a person would choose, or 0. Empty: nobody chooses.
using MenuDriver = std::function<UINT(const Menu&)>;
PLATFORM_EXPORT void SetMenuDriver(MenuDriver driver);
// Where the process's latest TrackPopupMenu was asked to show its menu.
PLATFORM_EXPORT POINT LastMenuTrackPoint();

// A popup menu open for a person, as it was when it opened: its items in
// order, those of sub-menus after their sub-menu's item one level deeper.
struct OpenMenuItem {
  UINT id = 0;  // 0 for a separator or a sub-menu
  std::string text;
  UINT state = 0;  // MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT
  bool separator = false;
  bool popup = false;
  int depth = 0;
};
struct OpenMenu {
  uint32_t serial = 0;  // unique within the process
  HWND owner = 0;
  DWORD thread_id = 0;
  std::vector<OpenMenuItem> items;
};
PLATFORM_EXPORT std::vector<OpenMenu> OpenMenus();
// The person chooses item `id` of open menu `serial`, or dismisses it with
// 0. False when no such menu is open; a choice a person could not make
// counts as none.
PLATFORM_EXPORT bool ChooseInOpenMenu(uint32_t serial, UINT id);

}  // namespace lumora
