/*
 * Opens .pak archives from disk or from a caller's memory block, checks the header and directory
 * in ReadHeader, and serves entries to the file layer. Exists and OpenFile hash a name to its key
 * once, then walk the process-wide archive list under its lock and ask each archive's sorted
 * directory through Find. Read takes the archive's own lock and returns one of two things: a
 * borrowed view of an in-memory image, or a heap buffer recorded in ownedBuffers. FreeBuffer of
 * the same archive later frees that buffer.
 */
#include "engine/core/PakDAT.h"
#include "engine/core/ByteOrder.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/Assert.h"
#include "engine/core/HashSearch.h"
#include "engine/core/Log.h"
#include "engine/core/RFileName.h"
#include "engine/core/RTimer.h"

namespace {

// Kilobytes per second of bytes moved in ticks (at least one tick).
u32 Rate(u64 bytes, u64 ticks) {
  // A count of zero ticks becomes one so the division is defined. Ten times TicksPer100ms is ticks
  // per second, so 2048 bytes over TicksPer100ms ticks gives 10*2048/1024 = 20 kb/s.
  if (ticks == 0) ticks = 1;
  return u32(10ull * RTimer::TicksPer100ms() * bytes / ticks / 1024ull);
}

// The mounted archives, made on first use.
RResourceList<PakDAT*>& Archives() {
  static RResourceList<PakDAT*> archives(1024);
  return archives;
}


}  // namespace

PakDAT::PakDAT() : refCount(0) { lock.Init(); }

PakDAT::~PakDAT() { Close(); }

PakDAT* PakDAT::Create(const char* name) {
  PakDAT* pak = new PakDAT();
  if (!pak->Open(name)) {
    delete pak;
    return nullptr;
  }
  return pak;
}

PakDAT* PakDAT::Load(const Hash& key, u16) { return Create(key.GetName()); }

PakDAT* PakDAT::Clone(PakDAT*, u16) {
  R_ASSERT_MSG(false, "Clone not allowed for PakDAT");
  return nullptr;
}

PakDAT* PakDAT::CreateFromMemory(const char* name, const void* block, u32 size) {
  PakDAT* pak = new PakDAT();
  if (!pak->OpenMemory(name, block, size)) {
    delete pak;
    return nullptr;
  }
  return pak;
}

bool PakDAT::Open(const char* name) {
  if (!name) return false;
  // The disk file is name plus ".pak", while fileName keeps the bare name that every log line of
  // this archive prints.
  FastString<260> path(name);
  path += ".pak";
  if (file.Open(path, RFILE_READ) != 0) return false;
  fileName = name;
  return ReadHeader();
}

bool PakDAT::OpenMemory(const char* name, const void* block, u32 size) {
  if (!name || file.OpenMemory(block, size) != 0) return false;
  fileName = name;
  return ReadHeader();
}

bool PakDAT::ReadHeader() {
  const u32 length = file.Length();
  file.ClearError();
  // A file shorter than the 12-byte header reads as magic 0. It fails the same way as a wrong
  // magic, without reading past the end.
  u32 magic = length >= PAK_HEADER_SIZE ? file.Read32() : 0;
  if (magic != PAK_MAGIC) {
    LogError(LOG_FILES, "%s: incompatible DAT", fileName.c_str());
    file.Close();
    return false;
  }
  file.Seek(4, SEEKCUR);
  s32 count = s32(file.Read32());
  directory.Reset();
  // A count of 0 or less opens with no directory and succeeds unless a read failed. HasEntries
  // then skips this archive in every lookup.
  if (count < 1) return !file.HasError();
  // This is how many entries fit in the bytes after the header. A 48-byte file has room for (48 -
  // 12) / 12 = 3, so a count of 4 fails before anything is allocated.
  const u32 room = (length - PAK_HEADER_SIZE) / PAK_ENTRY_SIZE;
  if (u32(count) > room) {
    LogError(LOG_FILES, "%s: PakDAT: %d entries do not fit in %u bytes", fileName.c_str(), count,
             length);
    file.Close();
    return false;
  }
  IFile* entries = directory.AddN(count);
  if (!entries || !file.ReadExact(entries, u32(count) * PAK_ENTRY_SIZE)) {
    LogError(LOG_FILES, "%s: PakDAT: cannot read the directory", fileName.c_str());
    directory.Reset();
    file.Close();
    return false;
  }
  for (s32 i = 0; i < count; ++i) {
    // The file is little-endian; so is every host this runs on, but say it.
    const u8* raw = reinterpret_cast<const u8*>(&entries[i]);
    IFile e = {ReadLE32(raw), ReadLE32(raw + 4), ReadLE32(raw + 8)};
    entries[i] = e;
    // The sum is taken in 64 bits so an offset near 4 GB cannot wrap past the check against the
    // length.
    bool outside = u64(e.offset) + e.StoredSize() > length;
    // Equal neighbouring hashes pass and only a fall fails, which keeps the ascending order that
    // Find searches.
    bool unordered = i > 0 && entries[i - 1].hash > e.hash;
    if (outside || unordered) {
      LogError(LOG_FILES, "%s: PakDAT: entry %d is %s", fileName.c_str(), i,
               outside ? "outside the file" : "out of order");
      directory.Reset();
      file.Close();
      return false;
    }
  }
  return true;
}

void PakDAT::Close() {
  if (HasEntries()) file.Close();
  directory.Reset();
  lock.Destroy();
  file.Close();
  fileName = "";
  name = Hash();
}

bool PakDAT::IsHeldInMemory() const {
  // True only when the image sits in memory (read whole or attached) and its data pointer is set.
  // Read then serves entries from it without seeking.
  return (file.GetFlags() & (RFILE_WHOLE | RFILE_ATTACHED)) != 0 && file.GetData();
}

bool PakDAT::HandOut(u8* buffer) {
  if (ownedBuffers.Add(buffer)) return true;
  std::free(buffer);
  LogError(LOG_FILES, "%s: PakDAT: out of memory", fileName.c_str());
  return false;
}

// ---------------------------------------------------------------------------
// The archive list

RResourceList<PakDAT*>& PakDAT::GetList() { return Archives(); }

PakDAT* PakDAT::Mount(const char* archiveName) { return Archives().Get(Hash(archiveName), 0); }

void PakDAT::UnmountAll() {
  RMutexLock guard(Archives().Lock());
  while (PakDAT* p = Archives().At(0)) {
    // Forcing the count to 1 lets a single Release drop the archive however many references were
    // held.
    p->refCount = 1;
    Archives().Release(p);  // closes and deletes it
  }
}

s32 PakDAT::GetMountedCount() { return Archives().Count(); }

PakDAT* PakDAT::GetFirst() {
  RMutexLock guard(Archives().Lock());
  return Archives().At(0);
}

bool PakDAT::IsFirstAttached() {
  PakDAT* first = GetFirst();
  return first && (first->file.GetFlags() & RFILE_ATTACHED) != 0;
}

bool PakDAT::CloseFile() { return file.Close(); }

void PakDAT::CloseDirectory() {
  if (HasEntries()) file.Close();
  directory.Reset();
}

// ---------------------------------------------------------------------------
// Lookups

u32 PakDAT::KeyOf(const char* n, FastString<260>& key) {
  // Fills key with the name's full relative path and hashes that text. The caller keeps key so
  // Read can name the entry in its logs.
  RFileName::GetFullFilename(key, n, true);
  return Hash::Compute(key);
}

const IFile* PakDAT::Find(u32 hash) const {
  const IFile* entries = directory.Data();
  const s32 at = FindHashIndex(directory.Count(), hash, [entries](s32 i) { return entries[i].hash; });
  return at >= 0 ? entries + at : nullptr;
}

const IFile* PakDAT::FindByName(const char* n) const {
  FastString<260> key;
  return Find(KeyOf(n, key));
}

bool PakDAT::Exists(const char* n) {
  if (!n || Archives().Count() == 0) return false;
  FastString<260> key;
  u32 hash = KeyOf(n, key);
  RMutexLock guard(Archives().Lock());
  for (s32 i = 0; PakDAT* p = Archives().At(i); ++i)
    if (p->HasEntries() && p->Find(hash)) return true;
  return false;
}

u8* PakDAT::OpenFile(const char* n, u32& size, PakDAT** server) {
  size = 0;
  if (server) *server = nullptr;
  if (!n || Archives().Count() == 0) return nullptr;
  FastString<260> key;
  u32 hash = KeyOf(n, key);
  RMutexLock guard(Archives().Lock());
  // Archives are asked in list order. The first whose directory holds the hash answers, and later
  // ones are not asked even if its Read fails.
  for (s32 i = 0; PakDAT* p = Archives().At(i); ++i) {
    const IFile* entry = p->HasEntries() ? p->Find(hash) : nullptr;
    if (!entry) continue;
    u8* buffer = p->Read(entry, size, key);
    if (buffer && server) *server = p;
    return buffer;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Reading entries

u8* PakDAT::Read(const IFile* entry, u32& size, const char* n, bool* owned) {
  RMutexLock guard(lock);
  size = 0;
  if (owned) *owned = false;
  if (!entry) {
    LogError(LOG_FILES, "------------------------------------- %s: PakDAT: file not found",
             fileName.c_str());
    return nullptr;
  }
  const u32 stored = entry->StoredSize();
  // entry is whatever the caller passes, so its bounds are checked against this archive's length
  // before any byte is used.
  if (u64(entry->offset) + stored > file.Length()) {
    LogError(LOG_FILES, "%s: PakDAT: %s lies outside the archive", fileName.c_str(), n);
    return nullptr;
  }
  const u64 start = RTimer::ReadTicks();
  if (IsHeldInMemory()) {
    const u8* image = file.GetData() + entry->offset;
    if (!entry->IsCompressed()) {
      size = stored;
      // This view is not recorded, so FreeBuffer ignores it. It stays valid only while the image
      // does.
      return const_cast<u8*>(image);  // borrowed
    }
    u8* out = nullptr;
    if (!InflateEntry(image, stored, out, size, n, start) || !HandOut(out)) {
      size = 0;
      return nullptr;
    }
    if (owned) *owned = true;
    return out;
  }

  u8* buffer = static_cast<u8*>(std::malloc(stored ? stored : 1));
  if (!buffer) return nullptr;
  file.Seek(s32(entry->offset), SEEKSTART);
  if (u32(file.TryRead(buffer, stored)) != stored) {
    std::free(buffer);
    LogError(LOG_FILES, "%s: PakDAT: short read of %s", fileName.c_str(), n);
    return nullptr;
  }
  const bool stats = IsLogMaskSet(LOG_PAK_STATS);
  if (stats)
    LogInfo(LOG_PAK_STATS, "%s: reading %d bytes at %d kb/s", n, s32(stored),
            s32(Rate(stored, RTimer::ReadTicks() - start)));
  if (!entry->IsCompressed()) {
    if (!HandOut(buffer)) return nullptr;
    if (owned) *owned = true;
    size = stored;
    return buffer;
  }
  u8* out = nullptr;
  // The start tick is taken after the read, so the logged inflation rate leaves out disk time. The
  // raw bytes are freed whatever inflation gives.
  bool ok = InflateEntry(buffer, stored, out, size, n, RTimer::ReadTicks());
  std::free(buffer);
  if (!ok || !HandOut(out)) {
    size = 0;
    return nullptr;
  }
  if (owned) *owned = true;
  return out;
}

bool PakDAT::InflateEntry(const u8* stored, u32 storedSize, u8*& out, u32& outSize,
                          const char* n, u64 startTicks) {
  out = nullptr;
  outSize = 0;
  // Four bytes of size trailer plus at least two bytes of stream are needed.
  if (storedSize < 4 + 2) {
    LogError(LOG_FILES, "%s: PakDAT: %s is too short to be compressed", fileName.c_str(), n);
    return false;
  }
  const u32 size = ReadLE32(stored + storedSize - 4);
  // The claimed size is capped outright and at 1032 times the stored size. A 100-byte entry may
  // claim at most 103200 bytes; a larger claim is refused before allocating.
  if (size > PAK_MAX_INFLATED || u64(size) > u64(storedSize) * PAK_MAX_RATIO) {
    LogError(LOG_FILES, "%s: PakDAT: %s claims %u inflated bytes from %u", fileName.c_str(), n,
             size, storedSize);
    return false;
  }
  u8* buffer = static_cast<u8*>(std::malloc(size ? size : 1));
  if (!buffer) return false;
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  bool ok = inflateInit2(&zs, 15 + 32) == Z_OK;  // zlib or gzip header
  if (ok) {
    zs.next_in = const_cast<Bytef*>(stored);
    zs.avail_in = storedSize;
    zs.next_out = buffer;
    zs.avail_out = size;
    // One Z_FINISH call must end the stream with exactly size bytes out. A short stream, one
    // needing more output room, or a corrupt one fails, and inflateEnd runs either way.
    int rc = inflate(&zs, Z_FINISH);
    ok = rc == Z_STREAM_END && zs.total_out == size;
    inflateEnd(&zs);
  }
  if (!ok) {
    std::free(buffer);
    LogError(LOG_FILES, "%s: PakDAT: %s does not inflate to %u bytes", fileName.c_str(), n, size);
    return false;
  }
  if (IsLogMaskSet(LOG_PAK_STATS))
    LogInfo(LOG_PAK_STATS, " | decompressing %d bytes at %d kb/s", s32(storedSize),
            s32(Rate(size, RTimer::ReadTicks() - startTicks)));
  out = buffer;
  outSize = size;
  return true;
}

bool PakDAT::FreeBuffer(u8* buffer) {
  // A pointer not in ownedBuffers, such as a borrowed view or another archive's buffer, is left
  // untouched. The result is true in every case.
  if (!buffer) return true;
  RMutexLock guard(lock);
  const s32 at = ownedBuffers.IndexOf(buffer);
  if (at >= 0) {
    ownedBuffers.RemoveAt(at);
    std::free(buffer);
  }
  return true;
}
