// The DDE topic table; see dde_topics.h.
#include "hub/dde/dde_topics.h"

namespace {

constexpr const char* kTopicNames[kTopicCount] = {"WWW_Activate",
                                                  "WWW_Alert",
                                                  "WWW_BeginProgress",
                                                  "WWW_CancelProgress",
                                                  "WWW_EndProgress",
                                                  "WWW_Exit",
                                                  "WWW_GetFrameParent",
                                                  "WWW_GetWindowInfo",
                                                  "WWW_ListFrameChildren",
                                                  "WWW_ListWindows",
                                                  "WWW_MakingProgress",
                                                  "WWW_OpenURL",
                                                  "WWW_ParseAnchor",
                                                  "WWW_QueryURLFile",
                                                  "WWW_QueryViewer",
                                                  "WWW_RegisterProtocol",
                                                  "WWW_RegisterURLEcho",
                                                  "WWW_RegisterViewer",
                                                  "WWW_RegisterWindowChange",
                                                  "WWW_SetProgressRange",
                                                  "WWW_ShowFile",
                                                  "WWW_UnRegisterProtocol",
                                                  "WWW_UnRegisterURLEcho",
                                                  "WWW_UnRegisterViewer",
                                                  "WWW_UnRegisterWindowChange",
                                                  "WWW_URLEcho",
                                                  "WWW_Version",
                                                  "WWW_ViewDocFile",
                                                  "WWW_WindowChange"};

// On the DDE thread only.
HSZ g_topics[kTopicCount] = {};

}  // namespace

void MakeDdeTopics(DWORD inst) {
  for (int i = 0; i < kTopicCount; ++i) {
    g_topics[i] = DdeCreateStringHandle(inst, kTopicNames[i], CP_WINANSI);
  }
}

void FreeDdeTopics(DWORD inst) {
  for (HSZ& topic : g_topics) {
    DdeFreeStringHandle(inst, topic);
    topic = nullptr;
  }
}

HSZ DdeTopicHandle(int index) {
  return index >= 0 && index < kTopicCount ? g_topics[index] : nullptr;
}

int DdeTopicIndex(HSZ topic) {
  if (topic == nullptr) return -1;
  for (int i = 0; i < kTopicCount; ++i) {
    if (g_topics[i] == topic) return i;
  }
  return -1;
}
