// Whether a person is at the screen. Nothing is drawn here, so a person is
// there only while a view of the windows (platform/view/) has a page open;
// then modal windows (dialogs with a default answer, message boxes, popup
// menus) wait for the person as they do on Windows, with no time-out.
// Without one they answer at once with the answer they give to nobody.
//
// A view in one process stands for the person in every process of this
// user on the same installation: while it watches it holds a shared lock
// on the installation's "person" file in the runtime folder, which dies
// with it.
//
// A thread that waits for the person registers itself (PersonWait) before
// it checks, so that the end of watching, or any change a view of this
// process makes for it, wakes it with a WM_NULL thread message; a waiter
// watched from another process looks again every kPersonPollMs.
#pragma once

#include "platform/export.h"
#include "platform/win_types.h"

namespace lumora {

constexpr DWORD kPersonPollMs = 200;

// For this process's view.
PLATFORM_EXPORT void SetPersonWatching(bool watching);
// True while a view of this process or of another of this installation
// watches, except on a thread inside a NoPersonOnThisThread scope.
PLATFORM_EXPORT bool PersonWatching();
// True while this process's own view watches.
PLATFORM_EXPORT bool WatchedHere();

// WaitMessage for a thread that waits for the person: returns also when
// watching may have ended in another process.
PLATFORM_EXPORT void WaitMessageOrPerson();

// Wakes every registered waiting thread to look again.
PLATFORM_EXPORT void WakePersonWaits();

// Marks the calling thread, for its scope, as one that no person answers:
// a thread serving a peer of the local servers never waits on the screen,
// so while it runs its modal windows take the answer they give to nobody
// and PersonWatching() is false on it, whoever watches.
class PLATFORM_EXPORT NoPersonOnThisThread {
 public:
  NoPersonOnThisThread();
  ~NoPersonOnThisThread();
  NoPersonOnThisThread(const NoPersonOnThisThread&) = delete;
  NoPersonOnThisThread& operator=(const NoPersonOnThisThread&) = delete;

 private:
  bool was_;
};

// Registers the calling thread as waiting for the person, for its scope.
class PLATFORM_EXPORT PersonWait {
 public:
  PersonWait();
  ~PersonWait();
  PersonWait(const PersonWait&) = delete;
  PersonWait& operator=(const PersonWait&) = delete;

 private:
  DWORD tid_;
};

}  // namespace lumora
