// The person's presence and the threads waiting for the person.
#include "platform/windows/person.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files/paths.h"
#include "platform/mfc/CException.h"
#include "platform/windows/message.h"

namespace lumora {

namespace {

std::atomic<bool> g_watching{false};
// Set while the calling thread is inside a NoPersonOnThisThread scope.
thread_local bool t_no_person = false;
std::mutex g_mu;
// The person file, open and read-locked while this process watches.
// The file is never removed: a new one would not carry the others' locks.
int g_person_fd = -1;  // guarded by g_mu
// Waiting threads and how many waits each has open (nested modal loops).
std::map<DWORD, int>* g_waiting = new std::map<DWORD, int>;  // guarded by g_mu

// A view holds a read lock on the person file. Asking whether a write lock
// could be taken takes nothing, so that askers never see one another.
bool WatchedElsewhere() {
  std::string path;
  try {
    path = InstallationRuntimePath("person");
  } catch (const CFileException&) {
    return false;  // no runtime folder: no view can watch through it
  }
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  const bool held = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  close(fd);
  return held;
}

}  // namespace

void SetPersonWatching(bool watching) {
  {
    std::lock_guard<std::mutex> l(g_mu);
    if (watching && g_person_fd < 0) {
      // Without the file only this process's windows wait for the person.
      std::string path;
      try {
        path = InstallationRuntimePath("person");
      } catch (const CFileException&) {
      }
      if (!path.empty()) g_person_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      struct flock lock {};
      lock.l_type = F_RDLCK;
      lock.l_whence = SEEK_SET;
      if (g_person_fd >= 0 && fcntl(g_person_fd, F_OFD_SETLK, &lock) != 0) {
        close(g_person_fd);
        g_person_fd = -1;
      }
    } else if (!watching && g_person_fd >= 0) {
      close(g_person_fd);
      g_person_fd = -1;
    }
  }
  if (g_watching.exchange(watching) != watching) WakePersonWaits();
}

bool WatchedHere() { return g_watching.load(); }

bool PersonWatching() { return !t_no_person && (g_watching.load() || WatchedElsewhere()); }

NoPersonOnThisThread::NoPersonOnThisThread() : was_(t_no_person) { t_no_person = true; }

NoPersonOnThisThread::~NoPersonOnThisThread() { t_no_person = was_; }

void WaitMessageOrPerson() {
  if (g_watching.load()) {
    WaitMessage();
  } else {
    WaitForQueueInput(kPersonPollMs);
  }
}

void WakePersonWaits() {
  std::vector<DWORD> threads;
  {
    std::lock_guard<std::mutex> l(g_mu);
    for (const auto& [tid, count] : *g_waiting) threads.push_back(tid);
  }
  for (DWORD tid : threads) PostThreadMessage(tid, WM_NULL, 0, 0);
}

PersonWait::PersonWait() : tid_(CurrentThreadId()) {
  std::lock_guard<std::mutex> l(g_mu);
  ++(*g_waiting)[tid_];
}

PersonWait::~PersonWait() {
  std::lock_guard<std::mutex> l(g_mu);
  auto it = g_waiting->find(tid_);
  if (it != g_waiting->end() && --it->second == 0) g_waiting->erase(it);
}

}  // namespace lumora
