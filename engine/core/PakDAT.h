#pragma once
// Mounted ".pak" archives. Every read open of the file layer asks them before
// the disk. An archive is a header (magic, a skipped word, the entry count), a
// directory of IFile entries sorted by the unsigned name hash of each file's
// key (its path relative to the data root), and the entries' stored bytes:
// plain, or a deflate stream (zlib or gzip header) whose last four bytes give
// the inflated size.
#include "engine/core/Types.h"

constexpr u32 PAK_MAGIC = 0x504B3033;  // "30KP" in file order
constexpr u32 PAK_HEADER_SIZE = 12;
constexpr u32 PAK_SIZE_MASK = 0x00FFFFFF;
// Upper bound of an inflated entry.
constexpr u32 PAK_MAX_INFLATED = 256u << 20;

struct IFile {
  u32 hash;
  u32 offset;
  u32 sizeAndFlag;  // bits 0-23 stored size, bits 24-31 compression flag
  u32 StoredSize() const { return sizeAndFlag & PAK_SIZE_MASK; }
  bool IsCompressed() const { return (sizeAndFlag >> 24) != 0; }
};
static_assert(sizeof(IFile) == 12, "directory entries are 12 bytes in the file");

class PakDAT {
 public:
  // The entry of name from the first mounted archive that holds it: a buffer
  // of size bytes that goes back through server->FreeBuffer. Null when no
  // archive holds it (or its entry cannot be read).
  static u8* OpenFile(const char* name, u32& size, PakDAT** server);
  static bool Exists(const char* name);
  bool FreeBuffer(u8* buffer);
};
