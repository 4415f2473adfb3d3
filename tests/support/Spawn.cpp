/*
 * Starts a child through posix_spawn with a merged environment and redirected streams, and tracks
 * it by pid until it is reaped. m_pid is positive only while the child is unreaped. m_status is -3
 * from a start until Running or Kill reaps the child, then holds its exit status or -1. Wait polls
 * Running, and Kill (also run by the destructor) reaps with a blocking waitpid.
 */
#include "tests/support/Spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

Spawned::~Spawned() { Kill(); }

bool Spawned::Start(const std::vector<std::string>& argv, const std::string& folder,
                    const std::vector<std::string>& env, const std::string& outFile, const std::string& errFile) {
  if (m_pid > 0 || argv.empty()) return false;
  std::vector<std::string> entries;
  // An inherited entry is dropped when any given entry has the same name, with '=' or without. So
  // "HOME" only removes HOME, while "HOME=/x" replaces it.
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    bool replaced = false;
    for (const std::string& given : env) replaced = replaced || NameOf(given) == NameOf(v);
    if (!replaced) entries.push_back(v);
  }
  for (const std::string& given : env)
    if (given.find('=') != std::string::npos) entries.push_back(given);
  std::vector<char*> envp;
  // The char* arrays point into these non-const copies, which live until posix_spawn has returned.
  for (std::string& v : entries) envp.push_back(&v[0]);
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& a : args) argp.push_back(&a[0]);
  argp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Input always comes from /dev/null. An empty output file name sends that stream there too.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.empty() ? "/dev/null" : outFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.empty() ? "/dev/null" : errFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  m_pid = pid;
  m_status = -3;
  return true;
}

bool Spawned::Running() {
  if (m_pid <= 0) return false;
  int status = 0;
  // A result of 0 means the child is still running. Any other result, an error included, ends
  // tracking, so the child is never waited on twice.
  const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
  if (r == 0) return true;
  m_status = (r == m_pid && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  m_pid = -1;
  return false;
}

int Spawned::Wait(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Running()) {
    // On timeout the child keeps running and m_pid is kept.
    if (std::chrono::steady_clock::now() >= end) return -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return m_status;
}

void Spawned::Kill() {
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGKILL);
  int status = 0;
  ::waitpid(m_pid, &status, 0);
  m_pid = -1;
  m_status = -1;
}
