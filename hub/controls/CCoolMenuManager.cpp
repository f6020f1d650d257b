// Owner-drawn menus with images; see CCoolMenuManager.h.
#include "hub/controls/CCoolMenuManager.h"

#include <algorithm>
#include <cctype>

#include "hub/controls/CDib.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"

namespace {

// Space around the text of an item, and between its text and accelerator.
constexpr LONG kTextMargin = 4;
constexpr LONG kAccelGap = 12;

std::string KeyName(const ACCEL& a) {
  const WORD k = a.key;
  if (!(a.fVirt & FVIRTKEY)) return std::string(1, static_cast<char>(std::toupper(k & 0xFF)));
  if ((k >= '0' && k <= '9') || (k >= 'A' && k <= 'Z')) return std::string(1, static_cast<char>(k));
  if (k >= 0x70 && k <= 0x87) return std::string("F").append(std::to_string(k - 0x6F));
  switch (k) {
    case 0x08:
      return "Backspace";
    case 0x09:
      return "Tab";
    case 0x0D:
      return "Enter";
    case 0x1B:
      return "Esc";
    case 0x20:
      return "Space";
    case 0x21:
      return "Page Up";
    case 0x22:
      return "Page Down";
    case 0x23:
      return "End";
    case 0x24:
      return "Home";
    case 0x25:
      return "Left";
    case 0x26:
      return "Up";
    case 0x27:
      return "Right";
    case 0x28:
      return "Down";
    case 0x2D:
      return "Ins";
    case 0x2E:
      return "Del";
    default:
      return std::string("#").append(std::to_string(k));
  }
}

// The letter after a single "&", 0 for none.
char MnemonicOf(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

LRESULT MakeResult(WORD low, WORD high) { return MAKELPARAM(low, high); }

}  // namespace

CCoolMenuManager::CCoolMenuManager(const KitResources& resources) : resources_(resources) {}

CCoolMenuManager::~CCoolMenuManager() {
  RestoreMenus();
  HookWindow(0);
}

BOOL CCoolMenuManager::LoadToolbar(UINT id) {
  const auto bytes = resources_.Find(RT_TOOLBAR, id);
  const auto tb = bytes ? DecodeToolBarResource(*bytes) : std::nullopt;
  if (!tb || tb->width == 0 || tb->height == 0) return FALSE;
  CDib bitmap;
  if (!bitmap.AttachResource(id, resources_)) return FALSE;
  const SIZE image{tb->width, tb->height};
  if (!images_.created()) {
    button_ = SIZE{image.cx + 4, image.cy + 4};
    images_.Create(image.cx, image.cy, ILC_MASK);
  } else if (images_.GetImageSize().cx != image.cx || images_.GetImageSize().cy != image.cy) {
    return FALSE;
  }
  int next = images_.Add(bitmap.CreateSection(), GetSysColor(COLOR_3DFACE));
  if (next < 0) return FALSE;
  for (UINT command : tb->commands) {
    if (command == 0) continue;
    button_index_.emplace(command, next);  // a command keeps its first image
    ++next;
  }
  if (std::find(toolbar_ids_.begin(), toolbar_ids_.end(), id) == toolbar_ids_.end()) {
    toolbar_ids_.push_back(id);
  }
  return TRUE;
}

void CCoolMenuManager::Refresh() {
  const std::vector<UINT> ids = toolbar_ids_;
  images_.DeleteImageList();
  button_index_.clear();
  toolbar_ids_.clear();
  button_ = SIZE{0, 0};
  for (UINT id : ids) LoadToolbar(id);
}

int CCoolMenuManager::GetButtonIndex(UINT command) const {
  const auto it = button_index_.find(command);
  return it == button_index_.end() ? -1 : it->second;
}

const CMenuItemData* CCoolMenuManager::Record(uintptr_t data) const {
  const auto* r = reinterpret_cast<const CMenuItemData*>(data);
  if (data == 0 || records_.count(r) == 0 || r->fMagic != CMenuItemData::kMagic) return nullptr;
  return r;
}

const CMenuItemData* CCoolMenuManager::GetRecord(const lumora::Menu& menu, int pos) const {
  return Record(menu.GetMenuItemData(pos));
}

std::string CCoolMenuManager::AcceleratorText(UINT command) const {
  for (const ACCEL& a : accelerators_) {
    if (a.cmd != command) continue;
    std::string text;
    if (a.fVirt & FCONTROL) text += "Ctrl+";
    if (a.fVirt & FSHIFT) text += "Shift+";
    if (a.fVirt & FALT) text += "Alt+";
    return text + KeyName(a);
  }
  return {};
}

void CCoolMenuManager::ConvertMenu(lumora::Menu* menu, BOOL system_menu, bool show) {
  const int count = menu->GetMenuItemCount();
  for (int pos = 0; pos < count; ++pos) {
    const uintptr_t data = menu->GetMenuItemData(pos);
    const CMenuItemData* record = Record(data);
    if (data != 0 && record == nullptr) continue;  // somebody else's item
    const UINT id = menu->GetMenuItemID(pos);
    if (system_menu && id >= kFirstSystemCommand && id != 0xFFFFFFFF) continue;
    if (show && record == nullptr) {
      auto r = std::make_unique<CMenuItemData>();
      const UINT type = menu->GetMenuItemType(pos);
      std::string text = menu->GetMenuString(static_cast<UINT>(pos), MF_BYPOSITION);
      r->original = text.c_str();
      if (!(type & MF_SEPARATOR) && text.find('\t') == std::string::npos) {
        const std::string accel = AcceleratorText(id);
        if (!accel.empty()) text += "\t" + accel;
      }
      r->text = text.c_str();
      r->fType = type;
      r->iButton = (type & (MF_SEPARATOR | MF_POPUP)) ? -1 : GetButtonIndex(id);
      // The item keeps its text in the model, so menu drivers still find it.
      menu->SetMenuItemType(pos, type | MF_OWNERDRAW, r->original,
                            reinterpret_cast<uintptr_t>(r.get()));
      records_.insert(r.get());
      owned_records_.push_back(std::move(r));
    } else if (!show && record != nullptr) {
      menu->SetMenuItemType(pos, record->fType, record->original, 0);
      records_.erase(record);
      owned_records_.erase(std::find_if(owned_records_.begin(), owned_records_.end(),
                                        [record](const auto& p) { return p.get() == record; }));
    }
  }
  if (show && std::find(menus_.begin(), menus_.end(), menu) == menus_.end()) {
    menus_.push_back(menu);
  }
}

void CCoolMenuManager::RestoreMenus() {
  for (lumora::Menu* menu : menus_) ConvertMenu(menu, FALSE, false);
  menus_.clear();
}

BOOL CCoolMenuManager::OnMeasureItem(MEASUREITEMSTRUCT* mis) {
  const CMenuItemData* r = mis->CtlType == ODT_MENU ? Record(mis->itemData) : nullptr;
  if (r == nullptr) return FALSE;
  if (r->fType & MF_SEPARATOR) {
    mis->itemHeight = lumora::kMenuBarHeight / 2;
    mis->itemWidth = 0;
    return TRUE;
  }
  mis->itemHeight = static_cast<UINT>(std::max(lumora::kMenuBarHeight, button_.cy));
  const std::string text(r->text);
  const size_t tab = text.find('\t');
  lumora::DeviceContext dc;
  LONG width = dc.GetTextExtent(text.substr(0, tab)).cx;
  if (tab != std::string::npos) width += kAccelGap + dc.GetTextExtent(text.substr(tab + 1)).cx;
  mis->itemWidth = static_cast<UINT>(width + 2 * button_.cx + 2 * kTextMargin);
  return TRUE;
}

BOOL CCoolMenuManager::OnDrawItem(DRAWITEMSTRUCT* dis) {
  const CMenuItemData* r = dis->CtlType == ODT_MENU ? Record(dis->itemData) : nullptr;
  if (r == nullptr || dis->hDC == nullptr) return FALSE;
  lumora::DeviceContext& dc = *dis->hDC;
  const RECT& rc = dis->rcItem;
  if (r->fType & MF_SEPARATOR) {
    const LONG mid = (rc.top + rc.bottom) / 2;
    dc.Record({"Edge", RECT{rc.left, mid, rc.right, rc.bottom}, EDGE_ETCHED, 0, "top"});
    return TRUE;
  }
  const bool selected = dis->itemState & ODS_SELECTED;
  const bool checked = dis->itemState & ODS_CHECKED;
  const bool disabled = dis->itemState & (ODS_GRAYED | ODS_DISABLED);
  const LONG by = rc.top + ((rc.bottom - rc.top) - button_.cy) / 2;
  const RECT button{rc.left, by, rc.left + button_.cx, by + button_.cy};
  if (r->iButton >= 0) {
    const LONG ix = button.left + 2, iy = button.top + 2;
    if (disabled) {
      if (m_bUseDrawState) {
        dc.Record({"DrawState", RECT{ix, iy, ix + button_.cx - 4, iy + button_.cy - 4}, 0, 0,
                   "disabled " + std::to_string(r->iButton)});
      } else {
        DrawEmbossed(dc, images_, r->iButton, ix, iy, m_bDrawDisabledButtonsInColor);
      }
    } else {
      if (checked) {
        dc.Record({"Edge", button, BDR_SUNKENOUTER, 0, "sunken"});
      } else if (selected) {
        dc.Record({"Edge", button, BDR_RAISEDINNER, 0, "raised"});
      }
      images_.Draw(&dc, r->iButton, POINT{ix, iy}, ILD_TRANSPARENT);
    }
  } else if (checked) {
    dc.Record({(r->fType & MFT_RADIOCHECK) ? "Radio" : "Check", button, 0, 0, {}});
  }
  const RECT text_rect{button.right + 1, rc.top, rc.right, rc.bottom};
  const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU);
  dc.Record({"Fill", text_rect, 0, back, {}});
  std::string label(r->text);
  std::replace(label.begin(), label.end(), '\t', ' ');
  const RECT at{text_rect.left + kTextMargin, rc.top, rc.right - kTextMargin, rc.bottom};
  if (disabled && !selected) {
    dc.Record({"Text", RECT{at.left + 1, at.top + 1, at.right + 1, at.bottom + 1}, 0,
               GetSysColor(COLOR_3DHILIGHT), label});
    dc.Record({"Text", at, 0, GetSysColor(COLOR_GRAYTEXT), label});
  } else {
    const INT color = disabled ? COLOR_GRAYTEXT : (selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    dc.Record({"Text", at, 0, GetSysColor(color), label});
  }
  return TRUE;
}

void CCoolMenuManager::DrawEmbossed(lumora::DeviceContext& dc, const lumora::ImageList& images,
                                    int index, LONG x, LONG y, BOOL color) {
  const SIZE size = images.GetImageSize();
  auto mem = lumora::DeviceContext::CreateCompatible(dc);
  const lumora::BitmapInfo bitmap =
      color ? dc.CompatibleBitmap(size.cx, size.cy) : lumora::BitmapInfo{size.cx, size.cy, 1, 1};
  const lumora::BitmapInfo old_bitmap = mem->SelectBitmap(bitmap);
  mem->PatBlt(0, 0, size.cx, size.cy, WHITENESS);
  images.Draw(mem.get(), index, POINT{0, 0}, ILD_TRANSPARENT);
  const COLORREF old_back = dc.SetBkColor(0xFFFFFF);
  const COLORREF shadow = GetSysColor(COLOR_3DSHADOW);
  const COLORREF highlight = GetSysColor(COLOR_3DHILIGHT);
  const COLORREF old_brush = dc.SelectBrush(highlight);
  dc.BitBlt(x + 1, y + 1, size.cx, size.cy, *mem, 0, 0, kEmbossRop);
  dc.SelectBrush(shadow);
  dc.BitBlt(x, y, size.cx, size.cy, *mem, 0, 0, kEmbossRop);
  dc.SelectBrush(old_brush);
  dc.SetBkColor(old_back);
  mem->SelectBitmap(old_bitmap);
}

LRESULT CCoolMenuManager::OnMenuChar(UINT ch, lumora::Menu* menu) {
  const char wanted = static_cast<char>(std::toupper(static_cast<int>(ch & 0xFF)));
  std::vector<int> matches;
  int current = -1;
  for (int pos = 0; pos < menu->GetMenuItemCount(); ++pos) {
    if (menu->GetMenuState(static_cast<UINT>(pos), MF_BYPOSITION) & MF_HILITE) current = pos;
    const CMenuItemData* r = GetRecord(*menu, pos);
    if (r != nullptr && MnemonicOf(std::string(r->text)) == wanted) matches.push_back(pos);
  }
  if (matches.empty()) return Default();
  if (matches.size() == 1) return MakeResult(static_cast<WORD>(matches[0]), MNC_EXECUTE);
  for (int pos : matches) {
    if (pos > current) return MakeResult(static_cast<WORD>(pos), MNC_SELECT);
  }
  return MakeResult(static_cast<WORD>(matches[0]), MNC_SELECT);
}

LRESULT CCoolMenuManager::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
      Refresh();
      break;
    case WM_MEASUREITEM:
      if (OnMeasureItem(static_cast<MEASUREITEMSTRUCT*>(lumora::ParamToPointer(lparam)))) {
        return TRUE;
      }
      break;
    case WM_DRAWITEM:
      if (OnDrawItem(static_cast<DRAWITEMSTRUCT*>(lumora::ParamToPointer(lparam)))) return TRUE;
      break;
    case WM_INITMENUPOPUP: {
      const LRESULT result = Default();
      auto* menu = static_cast<lumora::Menu*>(lumora::ParamToPointer(static_cast<LPARAM>(wparam)));
      if (menu != nullptr) ConvertMenu(menu, HIWORD(static_cast<DWORD>(lparam)), true);
      return result;
    }
    case WM_MENUSELECT:
      // The menu loop ends: flags 0xFFFF and no menu.
      if (HIWORD(wparam) == 0xFFFF && lparam == 0) RestoreMenus();
      break;
    case WM_MENUCHAR: {
      auto* menu = static_cast<lumora::Menu*>(lumora::ParamToPointer(lparam));
      if (menu != nullptr) return OnMenuChar(LOWORD(wparam), menu);
      break;
    }
    default:
      break;
  }
  return CSubclassWnd::WindowProc(message, wparam, lparam);
}
