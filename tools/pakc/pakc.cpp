// pakc: packs a folder into a ".pak" archive.
//   pakc [-0] [-v] <folder> <archive.pak>
// Every file below the folder becomes one entry keyed "/" + its path relative
// to the folder (the name the game opens it by, relative to the data root).
// Entries are stored as zlib streams when that is smaller, plain otherwise;
// -0 stores every entry plain. -v lists the entries as they are packed.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/lib/PakWriter.h"
#include "tools/lib/ToolOutput.h"
#include "tools/PakToolArgs.h"

namespace {
int Usage() {
  std::fprintf(stderr, "usage: pakc [-0] [-v] <folder> <archive.pak>\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  ToolStartUp();
  PakToolArgs cmd;
  if (!cmd.Parse(argc, argv, "0v") || cmd.count != 2) return Usage();
  const char* const* args = cmd.words;
  const bool plain = cmd.Has('0'), verbose = cmd.Has('v');
  RemoveToolLeftovers({args[1]});

  PakWriter writer;
  if (!writer.AddFolder(args[0], plain ? PakWriter::STORE_PLAIN : PakWriter::COMPRESS_WHEN_SMALLER)) {
    std::fprintf(stderr, "pakc: %s: %s\n", args[0], writer.GetError().c_str());
    return 1;
  }
  if (!writer.WriteFile(args[1])) {
    std::fprintf(stderr, "pakc: %s\n", writer.GetError().c_str());
    return 1;
  }
  if (verbose) {
    for (const PakWriter::Entry& e : writer.Entries())
      std::printf("%08x %9u -> %9zu %s %s\n", e.hash, e.size, e.stored.size(),
                  e.compressed ? "zlib " : "plain", e.key.c_str());
  }
  std::printf("%s: %zu entries\n", args[1], writer.Entries().size());
  return FlushToolStandardOutput("pakc") ? 0 : 1;
}
