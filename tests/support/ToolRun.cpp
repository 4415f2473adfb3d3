/*
 * Runs the tool through the shell with "2>&1" joining both streams, reads all output before
 * pclose, and maps any exit that is not normal to -1.
 */
#include "tests/support/ToolRun.h"

#include <sys/wait.h>

#include <cstdio>

ToolRun RunTool(const std::string& args) {
  const std::string cmd = std::string(DVK_TOOLS_DIR) + "/" + args + " 2>&1";
  ToolRun r{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}
