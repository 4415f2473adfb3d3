// pakls: lists a ".pak" archive.
//   pakls [-x] <archive.pak> [folder]
// One line per entry in directory order: name hash, offset, stored size,
// "zlib" or "plain", the inflated size, and the key. Archives store only
// hashes; the keys are found by hashing the files below the folder given
// (the one the archive was packed from), "?" otherwise. -x also reads and
// inflates every entry and reports those that fail. Exit code 1 when the
// archive is refused or an entry fails.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/core/PakDAT.h"
#include "tools/lib/PakWriter.h"
#include "engine/core/RFile.h"
#include "tools/PakToolArgs.h"
#include "tools/lib/ToolOutput.h"

namespace {
int Usage() {
  std::fprintf(stderr, "usage: pakls [-x] <archive.pak> [folder]\n");
  return 2;
}

// One line per engine message: the messages carry no newline of their own.
void PrintError(const char* format, va_list args) {
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
}
}  // namespace

int main(int argc, char** argv) {
  ToolStartUp();
  PakToolArgs cmd;
  if (!cmd.Parse(argc, argv, "x") || cmd.count < 1) return Usage();
  const char* const* args = cmd.words;
  const bool verify = cmd.Has('x');
  SetLogOutputs(nullptr, nullptr, PrintError);
  SetLogMask(LOG_FILES);

  std::string path = std::string("host:") + args[0];
  RFileMEM file;
  if (file.Open(path.c_str(), RFILE_READ | RFILE_WHOLE) != 0) {
    std::fprintf(stderr, "pakls: cannot read %s\n", args[0]);
    return 1;
  }
  PakDAT* pak = PakDAT::CreateFromMemory(args[0], file.GetData(), file.Length());
  if (!pak) return 1;

  std::map<u32, std::string> names;
  if (args[1]) {
    std::vector<std::pair<std::string, std::string>> files;
    if (!PakWriter::ListFolder(args[1], files)) std::fprintf(stderr, "pakls: cannot list %s\n", args[1]);
    for (const auto& f : files) names[Hash::Compute(f.first.c_str())] = f.first;
  }

  int failures = 0;
  const u8* image = file.GetData();
  std::printf("%s: %d entries\n", args[0], pak->GetEntryCount());
  for (s32 i = 0; i < pak->GetEntryCount(); ++i) {
    const IFile* e = pak->GetEntry(i);
    u32 stored = e->StoredSize();
    u32 inflated = stored;
    if (e->IsCompressed() && stored >= 4) std::memcpy(&inflated, image + e->offset + stored - 4, 4);
    auto name = names.find(e->hash);
    const char* key = name != names.end() ? name->second.c_str() : "?";
    std::printf("%08x %10u %9u %s %9u %s\n", e->hash, e->offset, stored,
                e->IsCompressed() ? "zlib " : "plain", inflated, key);
    if (verify) {
      u32 size = 0;
      u8* data = pak->Read(e, size, key);
      if (!data) ++failures;
      pak->FreeBuffer(data);
    }
  }
  delete pak;
  file.Close();
  if (failures) std::fprintf(stderr, "pakls: %d entries cannot be read\n", failures);
  return FlushToolStandardOutput("pakls") && !failures ? 0 : 1;
}
