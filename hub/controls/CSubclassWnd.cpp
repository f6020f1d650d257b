// Hook chains on window procedures; see CSubclassWnd.h.
#include "hub/controls/CSubclassWnd.h"

#include "platform/windows/message.h"

namespace {

// The message each thread is handling, for Default().
struct CurrentMessage {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
};
thread_local CurrentMessage t_current;

}  // namespace

CSubclassWnd::CSubclassWnd() = default;

CSubclassWnd::~CSubclassWnd() {
  if (m_hWnd != 0) HookWindow(0);
}

BOOL CSubclassWnd::HookWindow(HWND hwnd) {
  CSubclassWndMap& map = CSubclassWndMap::GetHookMap();
  if (hwnd != 0) {
    if (m_hWnd != 0 && m_hWnd != hwnd) return FALSE;
    if (m_hWnd == hwnd) return TRUE;
    if (!lumora::DescribeWindow(hwnd)) return FALSE;  // not a window of this process
    map.Add(hwnd, this);
    return TRUE;
  }
  if (m_hWnd != 0) map.Remove(this);
  m_hWnd = 0;
  m_pOldWndProc = nullptr;
  m_pNext = nullptr;
  return TRUE;
}

LRESULT CSubclassWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (m_pNext != nullptr) return m_pNext->WindowProc(message, wparam, lparam);
  return CallSaved(message, wparam, lparam);
}

LRESULT CSubclassWnd::CallSaved(UINT message, WPARAM wparam, LPARAM lparam) {
  if (m_pOldWndProc) return m_pOldWndProc(m_hWnd, message, wparam, lparam);
  return DefWindowProc(m_hWnd, message, wparam, lparam);
}

LRESULT CSubclassWnd::Default() {
  const CurrentMessage& m = t_current;
  return CSubclassWnd::WindowProc(m.message, m.wparam, m.lparam);
}

LRESULT CSubclassWnd::HookWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  const CurrentMessage saved = t_current;
  t_current = CurrentMessage{hwnd, message, wparam, lparam};
  CSubclassWndMap& map = CSubclassWndMap::GetHookMap();
  LRESULT result = 0;
  if (CSubclassWnd* first = map.Lookup(hwnd)) {
    if (message == WM_NCDESTROY) {
      lumora::WindowHandler old = first->m_pOldWndProc;
      map.RemoveAll(hwnd);
      result =
          old ? old(hwnd, message, wparam, lparam) : DefWindowProc(hwnd, message, wparam, lparam);
    } else {
      result = first->WindowProc(message, wparam, lparam);
    }
  } else {
    result = DefWindowProc(hwnd, message, wparam, lparam);
  }
  t_current = saved;
  return result;
}

CSubclassWndMap& CSubclassWndMap::GetHookMap() {
  static CSubclassWndMap* map = new CSubclassWndMap();
  return *map;
}

CSubclassWnd* CSubclassWndMap::Lookup(HWND hwnd) {
  std::lock_guard<std::mutex> l(mu_);
  const auto it = map_.find(hwnd);
  return it == map_.end() ? nullptr : it->second;
}

void CSubclassWndMap::Add(HWND hwnd, CSubclassWnd* hook) {
  hook->m_hWnd = hwnd;
  std::unique_lock<std::mutex> l(mu_);
  auto it = map_.find(hwnd);
  if (it != map_.end()) {
    CSubclassWnd* first = it->second;
    hook->m_pNext = first;
    hook->m_pOldWndProc = first->m_pOldWndProc;
    it->second = hook;
    return;
  }
  map_[hwnd] = hook;
  l.unlock();
  hook->m_pOldWndProc = lumora::SetWindowHandler(hwnd, [](HWND h, UINT m, WPARAM w, LPARAM p) {
    return CSubclassWnd::HookWndProc(h, m, w, p);
  });
}

void CSubclassWndMap::Remove(CSubclassWnd* hook) {
  std::unique_lock<std::mutex> l(mu_);
  const HWND hwnd = hook->m_hWnd;
  auto it = map_.find(hwnd);
  if (it == map_.end()) return;
  CSubclassWnd* first = it->second;
  if (first == hook) {
    if (hook->m_pNext != nullptr) {
      it->second = hook->m_pNext;
      return;
    }
    map_.erase(it);
    l.unlock();
    if (IsWindow(hwnd)) lumora::SetWindowHandler(hwnd, hook->m_pOldWndProc);
    return;
  }
  for (CSubclassWnd* h = first; h->m_pNext != nullptr; h = h->m_pNext) {
    if (h->m_pNext == hook) {
      h->m_pNext = hook->m_pNext;
      return;
    }
  }
}

void CSubclassWndMap::RemoveAll(HWND hwnd) {
  CSubclassWnd* h = Lookup(hwnd);
  while (h != nullptr) {
    CSubclassWnd* next = h->m_pNext;
    h->HookWindow(0);
    h = next;
  }
}
