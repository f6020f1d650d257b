// The bar's history of simple queries; see CQueryHistory.h.
#include "hub/bar/CQueryHistory.h"

#include <algorithm>
#include <string>

#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CMemFile.h"
#include "platform/settings/registry.h"
#include "platform/win_geometry.h"
#include "platform/windows/gdi.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "platform/windows/window_look.h"

std::string CQueryHistory::Encode(const std::deque<CString>& entries) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar.WriteCount(static_cast<DWORD>(entries.size()));
    for (const CString& entry : entries) ar << entry;
    ar.Close();
  }
  return file.Detach();
}

std::optional<std::deque<CString>> CQueryHistory::Decode(std::string_view bytes) {
  if (bytes.size() > kMaxValueBytes) return std::nullopt;
  CMemFile file(bytes);
  std::deque<CString> entries;
  try {
    CArchive ar(&file, CArchive::load);
    // Every string takes at least its length byte, so a count beyond the
    // bytes there are is a lie; nothing is reserved from it either way.
    const DWORD count = ar.ReadCount();
    if (count > bytes.size()) return std::nullopt;
    for (DWORD i = 0; i < count; ++i) {
      CString entry;
      ar >> entry;
      if (entries.size() < kMaxEntries &&
          std::find(entries.begin(), entries.end(), entry) == entries.end()) {
        entries.push_back(entry);
      }
    }
  } catch (const CException&) {
    return std::nullopt;
  }
  return entries;
}

void CQueryHistory::Load() {
  entries_.clear();
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kBarKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD type = 0;
  DWORD size = 0;
  LONG rc = RegQueryValueEx(key, kValueName, nullptr, &type, nullptr, &size);
  if (rc == ERROR_SUCCESS && type == REG_BINARY && size > 0 && size <= kMaxValueBytes) {
    std::string bytes(size, '\0');
    rc = RegQueryValueEx(key, kValueName, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()),
                         &size);
    if (rc == ERROR_SUCCESS && type == REG_BINARY) {
      bytes.resize(std::min<size_t>(size, bytes.size()));
      if (auto decoded = Decode(bytes)) entries_ = std::move(*decoded);
    }
  }
  RegCloseKey(key);
}

void CQueryHistory::Save() const {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kBarKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                     nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  const std::string bytes = Encode(entries_);
  RegSetValueEx(key, kValueName, 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
}

void CQueryHistory::Attach(HWND combo) {
  combo_ = combo;
  // A drop-down starts as wide as its combo box.
  RECT r{};
  if (GetWindowRect(combo, &r)) dropped_width_ = r.right - r.left;
  FillCombo();
  for (const CString& entry : entries_) WidenFor(entry);
}

bool CQueryHistory::Contains(const CString& query) const {
  return std::find(entries_.begin(), entries_.end(), query) != entries_.end();
}

bool CQueryHistory::Add(const CString& query) {
  if (query.IsEmpty()) return false;
  auto it = std::find(entries_.begin(), entries_.end(), query);
  if (it != entries_.end()) entries_.erase(it);
  entries_.push_front(query);
  if (entries_.size() > kMaxEntries) entries_.pop_back();
  FillCombo();
  if (combo_ != 0) {
    lumora::SetListSelection(combo_, 0);
    SetWindowText(combo_, query);
  }
  WidenFor(query);
  return true;
}

void CQueryHistory::FillCombo() {
  if (combo_ == 0) return;
  lumora::ResetList(combo_);
  for (const CString& entry : entries_) lumora::AddListItem(combo_, entry.str());
}

void CQueryHistory::WidenFor(const CString& text) {
  const lumora::DeviceContext dc;
  const LONG wanted = std::min(dc.GetTextExtent(text.str()).cx, kMaxTextWidth) + kDropExtra;
  dropped_width_ = std::max(dropped_width_, wanted);
  // The combo's own list only ever widens, as the history's figure does.
  if (combo_ != 0 && SendMessage(combo_, CB_GETDROPPEDWIDTH, 0, 0) < dropped_width_) {
    SendMessage(combo_, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(dropped_width_), 0);
  }
}
