#pragma once
// The threads of this process that still run, for the tests that check that
// an owner joins its threads.
//
// A thread stays listed in /proc/self/task for a short while after
// pthread_join returned: the kernel wakes the joiner when it clears the
// thread's id word, early in the thread's exit, and drops the task from the
// list only when that exit is over (long enough, on a loaded machine, for a
// count taken right after the join to see it). Before it clears that word
// the kernel marks the task as exiting (flag 0x4 of the flags field of its
// stat); such a task runs none of the program's code any more, so it is not
// counted here. A thread that was not joined and still runs is counted, with
// no waiting that would let it slip out in the meantime.
#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace live_threads_detail {
constexpr unsigned kExitingFlag = 0x4;

// Reads one task's stat: its name and whether it still runs. False when the
// task is gone.
inline bool ReadTask(const char* tid, std::string* name, bool* running) {
  const std::string path = std::string("/proc/self/task/") + tid + "/stat";
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  char buffer[1024];
  const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  buffer[n] = 0;
  // "tid (name) state ppid pgrp session tty_nr tpgid flags ...": the name
  // may hold spaces and parentheses, so the fields count from the last ')'.
  const char* open = std::strchr(buffer, '(');
  const char* close = std::strrchr(buffer, ')');
  if (!open || !close || close < open) return false;
  char state = 0;
  unsigned flags = 0;
  if (std::sscanf(close + 1, " %c %*d %*d %*d %*d %*d %u", &state, &flags) != 2) return false;
  name->assign(open + 1, close);
  *running = (flags & kExitingFlag) == 0 && state != 'X' && state != 'Z';
  return true;
}
}  // namespace live_threads_detail

// Running threads of this process; only those named name (their 15-character
// name) when one is given.
inline int LiveThreadCount(const char* name = nullptr) {
  int count = 0;
  DIR* d = opendir("/proc/self/task");
  if (!d) return -1;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string taskName;
    bool running = false;
    if (!live_threads_detail::ReadTask(e->d_name, &taskName, &running) || !running) continue;
    if (!name || taskName == name) ++count;
  }
  closedir(d);
  return count;
}
