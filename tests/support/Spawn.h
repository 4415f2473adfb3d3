#pragma once
// A program started by a test as a process of its own: its folder, its
// environment (the test's own plus the entries given, which replace entries
// of the same name; an entry "NAME" without '=' removes NAME), and its two
// output streams written into files. The test waits for its exit with a time
// limit; a process still running when the object goes is killed and reaped.
#include <sys/types.h>

#include <string>
#include <vector>

class Spawned {
 public:
  Spawned() = default;
  ~Spawned();
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;

  // argv[0] is the program's path. False when it could not be started.
  bool Start(const std::vector<std::string>& argv, const std::string& folder,
             const std::vector<std::string>& env, const std::string& outFile, const std::string& errFile);
  // Waits up to timeoutMs for the exit: its exit status (0..255), -1 when it
  // was killed by a signal, -2 when it still runs after the time.
  int Wait(int timeoutMs);
  bool Running();
  // SIGKILL and reap (nothing when it is not running).
  void Kill();
  pid_t Pid() const { return m_pid; }
  // Takes over a child started otherwise (waited for and killed as ours).
  void Adopt(pid_t pid) {
    Kill();
    m_pid = pid;
    m_status = -3;
  }

 private:
  pid_t m_pid = -1;
  int m_status = -3;
};
