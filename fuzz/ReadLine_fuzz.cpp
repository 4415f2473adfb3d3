// Line reading of the file layer's reader, from memory and from a file on
// disk (through the read window). The first byte chooses the line buffer's
// size (1..256); the rest is the file. Both readers must give the same lines.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/RFile.h"
#include "fuzz/FuzzScratch.h"

namespace {
std::vector<std::string> Lines(RFileMEM& f, u32 max) {
  std::vector<std::string> lines;
  std::vector<char> buf(max + 16, '\x5A');
  for (int guard = 0; guard < (1 << 20); ++guard) {
    const bool more = f.ReadLine(buf.data(), max);
    const size_t len = std::strlen(buf.data());
    if (len >= max) __builtin_trap();  // the text and its terminator fit
    if (buf[max] != '\x5A') __builtin_trap();  // nothing written past max
    lines.push_back(std::string(buf.data(), len) + (more ? "+" : "-"));
    if (!more && f.Tell() >= f.Length()) break;
  }
  return lines;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const u32 max = 1u + data[0];
  const u8* body = data + 1;
  const u32 bodySize = static_cast<u32>(size - 1);

  RFileMEM mem;
  if (mem.OpenMemory(body, bodySize) != 0) return 0;
  const std::vector<std::string> fromMemory = Lines(mem, max);
  mem.Close();

  RFile::SetRootDir(fuzz_scratch::Folder().c_str());
  RFile::InitDirStack();
  fuzz_scratch::Write("lines.txt", body, bodySize);
  RFileMEM disk;
  if (disk.Open("lines.txt", RFILE_READ) == 0) {
    if (Lines(disk, max) != fromMemory) __builtin_trap();
    disk.Close();
  }
  fuzz_scratch::Clear();
  return 0;
}
