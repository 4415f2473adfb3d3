/*
 * Writes each output to its own AtomicFile, finishes every one, then commits every one, so a
 * failure before the commits replaces no target. It also ignores SIGXFSZ and reports a failed
 * flush of stdout.
 */
#include "tools/lib/ToolOutput.h"

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/AtomicFile.h"

void ToolStartUp() { std::signal(SIGXFSZ, SIG_IGN); }

void RemoveToolLeftovers(const std::vector<std::string>& outputs) {
  for (const std::string& path : outputs) AtomicFile::RemoveLeftovers(path.c_str());
}

bool WriteToolOutputs(const std::vector<ToolOutputFile>& files, std::string& error) {
  std::vector<std::unique_ptr<AtomicFile>> pending;
  auto fail = [&](const AtomicFile& file) {
    error = file.GetError();
    return false;
  };
  for (const ToolOutputFile& f : files) {
    pending.emplace_back(new AtomicFile(false));
    AtomicFile& file = *pending.back();
    // A size of zero skips Write, so the file is only opened.
    if (!file.Open(f.path.c_str()) || (f.size && !file.Write(f.data, f.size))) return fail(file);
  }
  for (auto& file : pending)
    if (!file->Finish()) return fail(*file);
  // Commits start only after every Finish has succeeded.
  for (auto& file : pending)
    if (!file->Commit()) return fail(*file);
  return true;
}

bool FlushToolStandardOutput(const char* tool) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  // Saved before fprintf, which may change errno.
  const int err = errno;
  std::fprintf(stderr, "%s: cannot write the standard output: %s\n", tool, std::strerror(err));
  return false;
}
