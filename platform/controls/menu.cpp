// The headless menu model.
#include "platform/controls/menu.h"

#include <map>
#include <mutex>

#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/person.h"
#include "platform/windows/window.h"
#include "platform/windows/window_endpoint.h"
#include "platform/windows/window_internal.h"

namespace lumora {

namespace {

constexpr UINT kNoItem = 0xFFFFFFFF;
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT | MF_HILITE;
constexpr UINT kTypeBits = MF_OWNERDRAW | MFT_RADIOCHECK;

std::mutex g_mu;
MenuDriver* g_driver = new MenuDriver;  // guarded by g_mu
POINT g_track_point{};                  // guarded by g_mu

struct Open {
  OpenMenu menu;
  bool chosen = false;
  UINT id = 0;
};
uint32_t g_serial = 0;                                            // guarded by g_mu
std::map<uint32_t, Open>* g_open = new std::map<uint32_t, Open>;  // guarded by g_mu

void Flatten(const Menu& menu, int depth, std::vector<OpenMenuItem>* out) {
  for (int pos = 0; pos < menu.GetMenuItemCount(); ++pos) {
    OpenMenuItem item;
    const UINT state = menu.GetMenuState(static_cast<UINT>(pos), MF_BYPOSITION);
    const Menu* sub = menu.GetSubMenu(pos);
    item.popup = sub != nullptr;
    item.separator = (menu.GetMenuItemType(pos) & MF_SEPARATOR) != 0;
    item.id = item.popup || item.separator ? 0 : menu.GetMenuItemID(pos);
    item.text = item.separator ? "" : menu.GetMenuString(static_cast<UINT>(pos), MF_BYPOSITION);
    item.state = state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
    item.depth = depth;
    out->push_back(item);
    if (sub != nullptr) Flatten(*sub, depth + 1, out);
  }
}

// A menu watched only from another process's view is shown there as a
// window of its own: a published top-level window of the menu class
// "#32768", titled "Menu", with a button per item (its command as id, grey
// items disabled, a checked item marked "* "), a text per sub-menu and a
// button "Dismiss" (id 0). A click on a button chooses in the open menu.
HWND MakeMenuWindow(uint32_t serial, const std::vector<OpenMenuItem>& items) {
  const HWND window = CreateWindowWithHandler(
      "#32768", "Menu", WS_VISIBLE, 0, 0, [serial](HWND hwnd, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_COMMAND && HIWORD(static_cast<DWORD>(w)) == BN_CLICKED) {
          ChooseInOpenMenu(serial, LOWORD(static_cast<DWORD>(w)));
          return LRESULT{0};
        }
        return DefWindowProc(hwnd, m, w, l);
      });
  if (window == 0) return 0;
  for (const OpenMenuItem& item : items) {
    if (item.separator) continue;
    if (item.popup) {
      CreateWindowEx(0, "Static", item.text.c_str(), WS_VISIBLE, 0, 0, 0, 0, window, 0);
      continue;
    }
    const std::string text = (item.state & MF_CHECKED ? "* " : "") + item.text;
    const HWND button =
        CreateWindowEx(0, "Button", text.c_str(), WS_VISIBLE, 0, 0, 0, 0, window, item.id);
    if ((item.state & (MF_GRAYED | MF_DISABLED)) != 0) EnableWindow(button, FALSE);
  }
  CreateWindowEx(0, "Button", "Dismiss", WS_VISIBLE, 0, 0, 0, 0, window, 0);
  if (!PublishWindow(window)) {
    DestroyWindow(window);
    return 0;
  }
  return window;
}

// Keeps the menu open until the person chooses or watching ends; the id
// chosen, or 0.
UINT WaitForChoice(const Menu& menu, HWND owner) {
  PersonWait wait;
  uint32_t serial;
  std::vector<OpenMenuItem> items;
  {
    std::lock_guard<std::mutex> l(g_mu);
    serial = ++g_serial;
    Open& open = (*g_open)[serial];
    open.menu.serial = serial;
    open.menu.owner = owner;
    open.menu.thread_id = CurrentThreadId();
    Flatten(menu, 0, &open.menu.items);
    items = open.menu.items;
  }
  // This process's own view shows its open menus on its desktop page.
  const HWND window = WatchedHere() ? 0 : MakeMenuWindow(serial, items);
  UINT chosen = 0;
  for (;;) {
    {
      std::lock_guard<std::mutex> l(g_mu);
      const Open& open = g_open->at(serial);
      if (open.chosen || !PersonWatching()) {
        chosen = open.id;
        break;
      }
    }
    MSG msg;
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<INT>(msg.wParam));
        break;
      }
      DispatchMessage(&msg);
      continue;
    }
    WaitMessageOrPerson();
  }
  if (window != 0) DestroyWindow(window);
  std::lock_guard<std::mutex> l(g_mu);
  g_open->erase(serial);
  return chosen;
}

}  // namespace

std::vector<OpenMenu> OpenMenus() {
  std::lock_guard<std::mutex> l(g_mu);
  std::vector<OpenMenu> out;
  for (const auto& [serial, open] : *g_open) {
    if (!open.chosen) out.push_back(open.menu);
  }
  return out;
}

bool ChooseInOpenMenu(uint32_t serial, UINT id) {
  {
    std::lock_guard<std::mutex> l(g_mu);
    auto it = g_open->find(serial);
    if (it == g_open->end() || it->second.chosen) return false;
    it->second.chosen = true;
    it->second.id = id;
  }
  WakePersonWaits();
  return true;
}

void SetMenuDriver(MenuDriver driver) {
  std::lock_guard<std::mutex> l(g_mu);
  *g_driver = std::move(driver);
}

void Menu::AppendMenu(UINT flags, UINT id, const char* text) {
  Item item;
  item.separator = (flags & MF_SEPARATOR) != 0;
  item.id = item.separator ? 0 : id;
  item.text = text != nullptr && !item.separator ? text : "";
  item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
  items_.push_back(std::move(item));
}

POINT LastMenuTrackPoint() {
  std::lock_guard<std::mutex> l(g_mu);
  return g_track_point;
}

BOOL Menu::InsertMenu(UINT pos, UINT flags, UINT id, const char* text) {
  if ((flags & MF_BYPOSITION) == 0) return FALSE;
  AppendMenu(flags & ~MF_BYPOSITION, id, text);
  if (pos < items_.size() - 1) {
    Item item = std::move(items_.back());
    items_.pop_back();
    items_.insert(items_.begin() + pos, std::move(item));
  }
  return TRUE;
}

BOOL Menu::DeleteMenu(UINT item, UINT flags) {
  size_t pos = items_.size();
  if (flags & MF_BYPOSITION) {
    pos = item;
  } else {
    for (size_t i = 0; i < items_.size(); ++i) {
      if (!items_[i].popup && !items_[i].separator && items_[i].id == item) {
        pos = i;
        break;
      }
    }
  }
  if (pos >= items_.size()) return FALSE;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(pos));
  return TRUE;
}

Menu* Menu::AppendPopup(const char* text) {
  Item item;
  item.text = text != nullptr ? text : "";
  item.popup = std::make_unique<Menu>();
  items_.push_back(std::move(item));
  return items_.back().popup.get();
}

Menu* Menu::InsertPopup(UINT pos, const char* text) {
  Menu* popup = AppendPopup(text);
  if (pos < items_.size() - 1) {
    Item item = std::move(items_.back());
    items_.pop_back();
    items_.insert(items_.begin() + pos, std::move(item));
  }
  return popup;
}

UINT Menu::GetMenuItemID(int pos) const {
  if (pos < 0 || static_cast<size_t>(pos) >= items_.size()) return kNoItem;
  const Item& it = items_[static_cast<size_t>(pos)];
  return it.popup ? kNoItem : it.id;
}

Menu* Menu::GetSubMenu(int pos) const {
  if (pos < 0 || static_cast<size_t>(pos) >= items_.size()) return nullptr;
  return items_[static_cast<size_t>(pos)].popup.get();
}

const Menu::Item* Menu::Find(UINT item, UINT flags) const {
  if (flags & MF_BYPOSITION) {
    return item < items_.size() ? &items_[item] : nullptr;
  }
  for (const Item& it : items_) {
    if (!it.separator && !it.popup && it.id == item) return &it;
    if (it.popup) {
      if (const Item* inner = it.popup->Find(item, flags)) return inner;
    }
  }
  return nullptr;
}

Menu::Item* Menu::Find(UINT item, UINT flags) {
  return const_cast<Item*>(static_cast<const Menu*>(this)->Find(item, flags));
}

std::string Menu::GetMenuString(UINT item, UINT flags) const {
  const Item* it = Find(item, flags);
  return it != nullptr ? it->text : std::string();
}

UINT Menu::EnableMenuItem(UINT item, UINT flags) {
  Item* it = Find(item, flags);
  if (it == nullptr) return kNoItem;
  const UINT previous = it->state & (MF_GRAYED | MF_DISABLED);
  it->state = (it->state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return previous;
}

UINT Menu::CheckMenuItem(UINT item, UINT flags) {
  Item* it = Find(item, flags);
  if (it == nullptr) return kNoItem;
  const UINT previous = it->state & MF_CHECKED;
  it->state = (it->state & ~MF_CHECKED) | (flags & MF_CHECKED);
  return previous;
}

UINT Menu::GetMenuState(UINT item, UINT flags) const {
  const Item* it = Find(item, flags);
  if (it == nullptr) return kNoItem;
  return (it->state & kStateBits) | it->type | (it->separator ? MF_SEPARATOR : 0) |
         (it->popup ? MF_POPUP : 0);
}

BOOL Menu::SetDefaultItem(UINT item, BOOL by_position) {
  Item* target = Find(item, by_position ? MF_BYPOSITION : MF_BYCOMMAND);
  if (target == nullptr && item != kNoItem) return FALSE;
  for (Item& it : items_) it.state &= ~MF_DEFAULT;
  if (target != nullptr) target->state |= MF_DEFAULT;
  return TRUE;
}

UINT Menu::GetDefaultItem(BOOL by_position) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].state & MF_DEFAULT) return by_position ? static_cast<UINT>(i) : items_[i].id;
  }
  return kNoItem;
}

BOOL Menu::TrackPopupMenu(UINT flags, INT x, INT y, HWND owner) const {
  MenuDriver driver;
  {
    std::lock_guard<std::mutex> l(g_mu);
    driver = *g_driver;
    g_track_point = POINT{x, y};
  }
  // Menu tokens mean nothing in another process, so only an owner of ours
  // hears the loop.
  const bool notify = (flags & TPM_NONOTIFY) == 0 && DescribeWindow(owner).has_value();
  if (notify) {
    // The owner may make the items owner-drawn while the menu is open.
    ScopedParam menu(const_cast<Menu*>(this));
    SendMessage(owner, WM_INITMENUPOPUP, menu.wparam(), 0);
  }
  UINT chosen = driver ? driver(*this) : PersonWatching() ? WaitForChoice(*this, owner) : 0;
  if (notify) SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  if (chosen != 0) {
    const Item* it = Find(chosen, MF_BYCOMMAND);
    if (it == nullptr || (it->state & (MF_GRAYED | MF_DISABLED)) != 0) chosen = 0;
  }
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (chosen != 0 && (flags & TPM_NONOTIFY) == 0) {
    PostMessage(owner, WM_COMMAND, chosen, 0);
  }
  return chosen != 0 ? TRUE : FALSE;
}

UINT Menu::GetMenuItemType(int pos) const {
  const Item* it = Find(static_cast<UINT>(pos), MF_BYPOSITION);
  if (pos < 0 || it == nullptr) return kNoItem;
  return it->type | (it->separator ? MF_SEPARATOR : 0) | (it->popup ? MF_POPUP : 0);
}

BOOL Menu::SetMenuItemType(int pos, UINT type, const char* text, uintptr_t data) {
  Item* it = Find(static_cast<UINT>(pos), MF_BYPOSITION);
  if (pos < 0 || it == nullptr) return FALSE;
  it->type = type & kTypeBits;
  it->text = text != nullptr ? text : "";
  it->data = data;
  return TRUE;
}

uintptr_t Menu::GetMenuItemData(int pos) const {
  const Item* it = Find(static_cast<UINT>(pos), MF_BYPOSITION);
  return pos < 0 || it == nullptr ? 0 : it->data;
}

BOOL Menu::HiliteMenuItem(UINT item, UINT flags) {
  Item* it = Find(item, flags);
  if (it == nullptr) return FALSE;
  it->state = (it->state & ~MF_HILITE) | (flags & MF_HILITE);
  return TRUE;
}

Menu* GetSystemMenu(HWND hwnd, BOOL revert) {
  std::shared_ptr<internal::WindowRecord> rec = internal::FindRecord(hwnd);
  if (!rec || rec->parent != 0) return nullptr;
  std::lock_guard<std::mutex> l(internal::g_windows_mu);
  if (revert) {
    rec->system_menu.reset();
    return nullptr;
  }
  if (!rec->system_menu) rec->system_menu = std::make_shared<Menu>();
  return rec->system_menu.get();
}

std::shared_ptr<const Menu> FindSystemMenu(HWND hwnd) {
  std::shared_ptr<internal::WindowRecord> rec = internal::FindRecord(hwnd);
  if (!rec || rec->parent != 0) return nullptr;
  std::lock_guard<std::mutex> l(internal::g_windows_mu);
  return rec->system_menu;
}

}  // namespace lumora
