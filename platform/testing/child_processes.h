// Test support: this process's children as /proc shows them, so that a test
// can tell which of them have ended and still wait to be reaped (zombies).
// Children are listed per thread (/proc/self/task/<tid>/children): a child
// belongs to the thread that started it. Header-only.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <fstream>
#include <string>
#include <vector>

namespace lumora::testing {

struct ChildProcess {
  pid_t pid = 0;
  std::string name;  // the kernel's short name of its program
  char state = '?';  // 'Z' once ended and not yet reaped
};

inline std::vector<ChildProcess> ChildProcesses() {
  std::vector<ChildProcess> children;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return children;
  while (dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    std::ifstream list(std::string("/proc/self/task/") + task->d_name + "/children");
    long pid;
    while (list >> pid) {
      // "pid (name) state ...": the name may hold blanks and parentheses.
      std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
      std::string stat;
      if (!std::getline(stat_file, stat)) continue;  // gone meanwhile
      const size_t open = stat.find('(');
      const size_t close = stat.rfind(')');
      if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size())
        continue;
      children.push_back(
          {static_cast<pid_t>(pid), stat.substr(open + 1, close - open - 1), stat[close + 2]});
    }
  }
  closedir(tasks);
  return children;
}

// The children of this process that have ended and wait to be reaped.
inline std::vector<ChildProcess> ZombieChildren() {
  std::vector<ChildProcess> zombies;
  for (const ChildProcess& c : ChildProcesses()) {
    if (c.state == 'Z') zombies.push_back(c);
  }
  return zombies;
}

}  // namespace lumora::testing
