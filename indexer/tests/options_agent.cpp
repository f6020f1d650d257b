// An agent for the documents page's tests. Built with a settings page (two
// copies, so two agents each have their own) and without one
// (OPTIONS_AGENT_PAGE=0). What the page is asked is counted in the agent's
// key: "Validated0", "Validated1", "Activated", "Destroyed"; its validation
// refuses while the key's "Refuse" is 1. Each initialisation without the
// indexer's callback counts in "InitsWithoutCallback". Its debug flag is
// the key's "Debug".
#include <cstdio>
#include <string>

#include "common/agent_contract.h"
#include "common/reg_helpers.h"
#include "platform/controls/dialog.h"

namespace {

CString g_key;
char g_name[128];

void Count(const char* value) {
  uint32_t n = 0;
  GetRegValue(g_key, value, &n);
  SetRegValue(g_key, value, n + 1);
}

int32_t FindFirst(const char*, HANDLE*, OBJECT_HANDLE*, uint32_t*) { return ERROR_NO_MORE_FILES; }
int32_t FindNext(HANDLE, OBJECT_HANDLE*, uint32_t*) { return ERROR_NO_MORE_FILES; }
int32_t CloseFind(HANDLE) { return 0; }
int32_t Keep(OBJECT_HANDLE*, uint32_t) { return 1; }
int32_t Terminate() { return 0; }
int32_t GetDebug() {
  uint32_t on = 0;
  GetRegValue(g_key, "Debug", &on);
  return on != 0 ? 1 : 0;
}
void SetDebug(int32_t on) { SetRegValue(g_key, "Debug", on != 0 ? 1u : 0u); }

#if OPTIONS_AGENT_PAGE
lumora::DialogModel* g_page = nullptr;

int32_t PageInit(HWND parent, const char*, HWND* page) {
  delete g_page;
  g_page = new lumora::DialogModel(500, g_name);
  if (!g_page->Create(parent, true)) return ERROR_INVALID_HANDLE;
  *page = g_page->hwnd();
  return 0;
}
int32_t PageValidate(int32_t save) {
  Count(save != 0 ? "Validated1" : "Validated0");
  uint32_t refuse = 0;
  GetRegValue(g_key, "Refuse", &refuse);
  return refuse == 1 ? 0 : 1;
}
void PageDestroy() {
  Count("Destroyed");
  delete g_page;
  g_page = nullptr;
}
void PageActivate() { Count("Activated"); }
#endif

AGENT_VECTORS MakeVectors() {
  AGENT_VECTORS v{};
  v.findFirstObjectHandle = FindFirst;
  v.findNextObjectHandle = FindNext;
  v.closeFindObjectHandle = CloseFind;
  v.keepObject = Keep;
#if OPTIONS_AGENT_PAGE
  v.propPageInit = PageInit;
  v.propPageValidate = PageValidate;
  v.propPageDestroy = PageDestroy;
  v.propPageActivate = PageActivate;
#endif
  v.getDebugFlag = GetDebug;
  v.setDebugFlag = SetDebug;
  v.terminateAgent = Terminate;
  return v;
}

AGENT_VECTORS g_vectors = MakeVectors();

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t initAgent(AGENT_INIT_IN* in,
                                                                    AGENT_INIT_OUT* out) {
  if (in->interfaceVersion != kAgentInterfaceVersion) return 1;
  g_key = in->agentKey;
  CString name;
  if (!GetRegValue(g_key, "Name", name)) name = "Options agent";
  std::snprintf(g_name, sizeof g_name, "%s", static_cast<const char*>(name));
  if (in->indexObjectProc == nullptr) Count("InitsWithoutCallback");
  out->vectors = &g_vectors;
  out->displayName = g_name;
  out->agentVersion = 0x10001;
  out->reserved1 = 1;
  return 0;
}
