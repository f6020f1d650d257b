// The DDE topics of the browsers' remote-control verbs and the process's
// topic table: one string handle per topic, made with the first DDE object
// and freed with the last (CDDEObject). DDE thread only.
#pragma once

#include "platform/windows/dde.h"

// The topics, by index in the table.
enum DdeTopic : int {
  kTopicActivate = 0,
  kTopicAlert = 1,
  kTopicBeginProgress = 2,
  kTopicEndProgress = 4,
  kTopicGetWindowInfo = 7,
  kTopicListWindows = 9,
  kTopicMakingProgress = 10,
  kTopicOpenURL = 11,
  kTopicQueryViewer = 14,
  kTopicRegisterURLEcho = 16,
  kTopicSetProgressRange = 19,
  kTopicUnRegisterURLEcho = 22,
  kTopicURLEcho = 25,
  kTopicViewDocFile = 27,
  kTopicWindowChange = 28,
  kTopicCount = 29,
};

// Makes every topic's handle in instance `inst`; FreeDdeTopics frees them.
void MakeDdeTopics(DWORD inst);
void FreeDdeTopics(DWORD inst);

// The handle of topic `index`; null when it names none.
HSZ DdeTopicHandle(int index);
// The index of the topic handle; -1 when it is none.
int DdeTopicIndex(HSZ topic);
