#pragma once
// Mounted ".pak" archives. Every read open of the file layer asks them before
// the disk. An archive is a header (magic, a skipped word, the entry count), a
// directory of IFile entries sorted by the unsigned name hash of each file's
// key (its path relative to the data root), and the entries' stored bytes:
// plain, or a deflate stream (zlib or gzip header) whose last four bytes give
// the inflated size.
//
// Everything read from an archive file is checked: the entry count against
// the file's length, the directory's order, every entry's bytes against the
// file, and a compressed entry's size trailer against a cap; an inflation that
// does not give exactly the promised bytes fails. Failures are logged with the
// archive's name and give null.
#include "engine/core/Array.h"
#include "engine/core/FastString.h"
#include "engine/core/Hash.h"
#include "engine/core/RFile.h"
#include "engine/core/RMultithreading.h"
#include "engine/core/RResourceList.h"
#include "engine/core/Types.h"

constexpr u32 PAK_MAGIC = 0x504B3033;  // "30KP" in file order
constexpr u32 PAK_HEADER_SIZE = 12;
constexpr u32 PAK_ENTRY_SIZE = 12;
constexpr u32 PAK_SIZE_MASK = 0x00FFFFFF;
// Upper bound of an inflated entry; deflate never packs more than 1032:1.
constexpr u32 PAK_MAX_INFLATED = 256u << 20;
constexpr u32 PAK_MAX_RATIO = 1032;

struct IFile {
  u32 hash;
  u32 offset;
  u32 sizeAndFlag;  // bits 0-23 stored size, bits 24-31 compression flag
  u32 StoredSize() const { return sizeAndFlag & PAK_SIZE_MASK; }
  bool IsCompressed() const { return (sizeAndFlag >> 24) != 0; }
};
static_assert(sizeof(IFile) == PAK_ENTRY_SIZE, "directory entries are 12 bytes in the file");

class PakDAT {
 public:
  Hash name;        // the archive's name as mounted
  u16 refCount;     // references held through the archive list

  PakDAT();
  ~PakDAT();
  PakDAT(const PakDAT&) = delete;
  PakDAT& operator=(const PakDAT&) = delete;

  // A new open archive name + ".pak", or null; Load is the same for the
  // archive list.
  static PakDAT* Create(const char* name);
  static PakDAT* Load(const Hash& key, u16 flags);
  static PakDAT* Clone(PakDAT* source, u16 flags);
  // An archive over a caller's block (kept by the caller while mounted).
  static PakDAT* CreateFromMemory(const char* name, const void* block, u32 size);

  bool Open(const char* name);
  bool OpenMemory(const char* name, const void* block, u32 size);
  bool ReadHeader();
  void Close();

  // Mounting: the archive list holds every mounted archive, ordered by the
  // archives' name hashes, which is the order lookups walk.
  static RResourceList<PakDAT*>& GetList();
  static PakDAT* Mount(const char* name);  // the list's Get
  static void UnmountAll();                 // closes and deletes them all
  static s32 GetMountedCount();

  // Lookups of the file layer.
  static bool Exists(const char* name);
  // The entry of name from the first mounted archive that holds it: a buffer
  // of size bytes that goes back through (*server)->FreeBuffer. Null when no
  // archive holds it or its entry cannot be read.
  static u8* OpenFile(const char* name, u32& size, PakDAT** server);
  const IFile* Find(u32 hash) const;
  const IFile* FindByName(const char* name) const;
  // Reads (and inflates) one entry; null with size 0 on any failure. The
  // buffer is either owned (a copy read from disk, or inflated): the
  // archive records it as handed out and FreeBuffer frees it; or borrowed
  // (a plain entry of an archive held in memory): a view of the image that
  // FreeBuffer leaves alone. owned, when given, receives which.
  u8* Read(const IFile* entry, u32& size, const char* name, bool* owned = nullptr);
  // Gives back a buffer of Read: frees it when it was handed out owned.
  bool FreeBuffer(u8* buffer);
  // Owned buffers handed out and not yet given back.
  s32 GetOwnedBufferCount() const { return ownedBuffers.Count(); }
  bool HasEntries() const { return directory.Count() > 0; }
  s32 GetEntryCount() const { return directory.Count(); }
  const IFile* GetEntry(s32 index) const { return directory.At(index); }
  const char* GetFileName() const { return fileName.c_str(); }
  bool IsHeldInMemory() const;

  static PakDAT* GetFirst();
  static bool IsFirstAttached();
  bool CloseFile();
  void CloseDirectory();

  // The key of a name: its path relative to the data root.
  static u32 KeyOf(const char* name, FastString<260>& key);

 private:
  bool InflateEntry(const u8* stored, u32 storedSize, u8*& out, u32& outSize,
                    const char* name, u64 startTicks);
  // Records an owned buffer as handed out (false, buffer freed, when it
  // cannot be recorded).
  bool HandOut(u8* buffer);

  FastString<260> fileName;
  RFileMEM file;
  RMutex lock;
  Array<IFile> directory;
  Array<u8*> ownedBuffers;  // owned buffers handed out by Read, under lock
};
