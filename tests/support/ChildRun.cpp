/*
 * Starts this test program again through /proc/self/exe, filtered to one test, with the caller's
 * entries, the role entry and the inherited environment minus three prefixes, and waits for it;
 * IsChildRole reads the role entry back in the child.
 */
#include "tests/support/ChildRun.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace {
const char kRole[] = "DVK_CHILD_ROLE";
}  // namespace

int RunTestInChild(const char* test, const char* role, std::vector<std::string> env) {
  // Only inherited entries are filtered, so an "ALSOFT_" entry passed in env still reaches the
  // child.
  env.push_back(std::string(kRole) + "=" + role);
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("ALSOFT_", 0) != 0 && v.rfind(kRole, 0) != 0 && v.rfind("GTEST_", 0) != 0) env.push_back(v);
  }
  std::vector<char*> envp;
  // envp points into env's strings, so env must stay unchanged until posix_spawn returns.
  for (std::string& v : env) envp.push_back(&v[0]);
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe", filter = std::string("--gtest_filter=") + test;
  char* argv[] = {&self[0], &filter[0], nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  // A child killed by a signal also gives -1.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool IsChildRole(const char* role) {
  const char* v = std::getenv(kRole);
  return v && std::string(v) == role;
}
