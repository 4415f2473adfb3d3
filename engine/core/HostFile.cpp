/*
 * Reads the file in 64 KiB chunks. A read error is only checked after the loop, so on -2 out keeps
 * what was read.
 */
#include "engine/core/HostFile.h"

#include <cstdio>

int ReadHostFile(const char* path, std::string& out) {
  out.clear();
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return -1;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed || out.size() > 0xFFFFFFFFu) return -2;
  return 0;
}
