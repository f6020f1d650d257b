// The process's table of pointer tokens.
#include "platform/windows/message_param.h"

#include <mutex>
#include <unordered_map>

namespace lumora {

namespace {

constexpr uint32_t kTokenTag = 0x40000000;
constexpr uint32_t kTokenMask = 0x3FFFFFFF;

std::mutex g_mu;
std::unordered_map<uint32_t, void*>* g_table = new std::unordered_map<uint32_t, void*>;  // g_mu
uint32_t g_next = 0;                                                                     // g_mu

}  // namespace

LPARAM PointerToParam(const void* p) {
  if (p == nullptr) return 0;
  std::lock_guard<std::mutex> l(g_mu);
  uint32_t token;
  do {
    g_next = (g_next + 1) & kTokenMask;
    token = kTokenTag | g_next;
  } while (g_table->count(token) != 0);
  (*g_table)[token] = const_cast<void*>(p);
  return static_cast<LPARAM>(token);
}

void* ParamToPointer(LPARAM token) {
  std::lock_guard<std::mutex> l(g_mu);
  auto it = g_table->find(static_cast<uint32_t>(token));
  return it == g_table->end() ? nullptr : it->second;
}

void ReleaseParam(LPARAM token) {
  if (token == 0) return;
  std::lock_guard<std::mutex> l(g_mu);
  g_table->erase(static_cast<uint32_t>(token));
}

void* TakeParam(LPARAM token) {
  std::lock_guard<std::mutex> l(g_mu);
  auto it = g_table->find(static_cast<uint32_t>(token));
  if (it == g_table->end()) return nullptr;
  void* p = it->second;
  g_table->erase(it);
  return p;
}

}  // namespace lumora
