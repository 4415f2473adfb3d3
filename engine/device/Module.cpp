/*
 * Parses a module file held in memory. A sample-number list sits at its start and pattern data
 * follows at a 4-byte-aligned offset. A header, a pattern offset table and instrument records sit
 * at its end, with their counts in the last two bytes. Mod_Parse checks every offset and row
 * before the player sees them. Mod_Load reads the file, Mod_LoadMemory copies and parses it, and
 * LoadParsed loads the samples and swaps the module in under the player's lock. A failed load
 * drops the current module, so no module stays loaded.
 */
#include "engine/device/Module.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/device/MusicPlayer.h"
#include "engine/device/Sample.h"

namespace {

// Little-endian reads, byte by byte, with no alignment needed.
u32 Le32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
u16 Le16(const u8* p) { return u16(p[0] | p[1] << 8); }

struct ModuleState {
  std::unique_ptr<Module> current;
  SamplePtr samples[MODULE_SAMPLE_TABLE];
};

ModuleState& S() {
  static ModuleState s;
  return s;
}

// Walks one row from p within [.., end): the byte after its terminating zero,
// or null when it runs off the end or names a channel beyond the module's.
const u8* CheckRow(const u8* p, const u8* end, u32 channels) {
  while (p < end) {
    const u8 b = *p++;
    if (b == 0) return p;
    // The low 5 bits of the mask byte are the channel.
    if ((b & 31) >= channels) return nullptr;
    // A note byte with bit 7 set is followed by a two-byte instrument; otherwise by a one-byte
    // instrument.
    if (b & 0x20) {
      if (p >= end) return nullptr;
      const u8 note = *p++;
      p += (note & 0x80) ? 2 : 1;
    }
    if (b & 0x40) p += 1;
    if (b & 0x80) p += 2;
    // Checked after the skips, so an entry that ends exactly at the end passes here, but the row
    // then has no terminator and fails.
    if (p > end) return nullptr;
  }
  return nullptr;
}

// Reads 12 nodes of 4 bytes. The first word holds the level in its top 7 bits and the tick in its
// low 8. Node indexes are checked only when flag bit 0 is set.
bool ReadEnvelope(const u8* r, const u8* tail, ModuleEnvelope& e) {
  for (u32 i = 0; i < 12; ++i) {
    const u16 w = Le16(r + 4 * i);
    e.level[i] = u16(w >> 9);
    e.tick[i] = u8(w & 0xFF);
    e.slope[i] = s16(Le16(r + 4 * i + 2));
  }
  e.last = tail[0];
  e.sustain = tail[1];
  e.loopStart = tail[2];
  e.flags = tail[3];
  if (!(e.flags & 1)) return true;
  return e.last < 12 && e.sustain < 12 && e.loopStart <= e.last;
}

// Empties every sample slot and the module; callers hold the player's lock.
void FreeCurrent() {
  ModuleState& s = S();
  if (s.current)
    for (u8 n : s.current->sampleNumbers)
      if (n < MODULE_SAMPLE_TABLE) s.samples[n].reset();
  for (SamplePtr& p : s.samples) p.reset();
  s.current.reset();
}

// The previous module detached and freed, under the player's lock.
void DropCurrent() {
  RMutexLock lock(MusicPlayer::GetLock());
  Music_DetachModule();
  FreeCurrent();
}

// The module's samples are read and decoded first, without the player's
// lock (nobody else sees them yet), so that the mixer thread keeps
// streaming however long the files take; the lock is taken only to put the
// new module and its samples in place of the previous one. The stream's
// four buffers hold 125 ms, less than a slow disk may take to read a module.
const Module* LoadParsed(std::unique_ptr<Module> m) {
  // A separate table, so that the current module's samples stay in place until the swap. A sample
  // number listed twice is loaded once.
  std::unique_ptr<SamplePtr[]> loaded(new SamplePtr[MODULE_SAMPLE_TABLE]);
  for (u8 n : m->sampleNumbers) {
    char name[16];
    std::snprintf(name, sizeof name, "%u.sfx", unsigned(n));
    if (!loaded[n]) loaded[n] = Sample_Load(name);
  }
  RMutexLock lock(MusicPlayer::GetLock());
  Music_DetachModule();
  FreeCurrent();
  ModuleState& s = S();
  for (u32 n = 0; n < MODULE_SAMPLE_TABLE; ++n) s.samples[n] = std::move(loaded[n]);
  s.current = std::move(m);
  return s.current.get();
}

}  // namespace

// Each group start covers 4 rows. Row 6 starts at group 1 and skips 2 rows, reading entries up to
// each row's zero.
const u8* Mod_FindRow(const ModulePattern& pattern, u32 row) {
  const u8* p = pattern.rowGroup[(row >> 2) & 15];
  for (u32 i = 0; i < (row & 3); ++i) {
    ModuleEntry e;
    while (const u8* next = Mod_ReadEntry(p, e)) p = next;
    ++p;  // the row's terminating zero
  }
  return p;
}

// Returns null at the row's zero byte, without moving past it.
const u8* Mod_ReadEntry(const u8* p, ModuleEntry& e) {
  const u8 b = *p++;
  if (b == 0) return nullptr;
  e = ModuleEntry();
  e.channel = b & 31;
  if (b & 0x20) {
    e.hasNote = true;
    const u8 note = *p++;
    if (note & 0x80) {
      e.note = note & 0x7F;
      e.instrument = Le16(p);
      p += 2;
    } else {
      e.note = note;
      e.instrument = *p++;
    }
  }
  if (b & 0x40) {
    e.hasVolume = true;
    e.volume = *p++;
  }
  if (b & 0x80) {
    e.hasEffect = true;
    e.effect = *p++;
    e.param = *p++;
  }
  return p;
}

bool Mod_Parse(const u8* b, size_t size, Module& m, const char** why) {
  const char* dummy;
  if (!why) why = &dummy;
  if (!b || size < 3) return (*why = "too short"), false;
  if (size > 0x7FFFFFFF) return (*why = "too large"), false;
  const u32 n = b[0];
  if (1 + n > size) return (*why = "sample list beyond the file"), false;
  m.sampleNumbers.assign(b + 1, b + 1 + n);
  for (u8 k : m.sampleNumbers)
    if (k >= MODULE_SAMPLE_TABLE) return (*why = "sample number of 128 or more"), false;
  // Skips the count byte and the list, rounded up to 4 bytes: n = 5 gives 8, n = 3 gives 4.
  const u32 dataStart = (n + 4) & ~3u;
  const u32 instruments = b[size - 2];
  const u32 patterns = b[size - 1];
  // Computed in 64 bits, so that large counts cannot wrap. The check below also keeps the tail
  // clear of the pattern data start.
  const u64 tail = 370 + 4 * u64(patterns) + u64(MODULE_INSTRUMENT_SIZE) * instruments;
  if (tail > size || size - tail < dataStart) return (*why = "counts at its end do not fit the file"), false;
  const u8* h = b + (size - tail);
  const u8* end = b + size;

  m.channels = h[0];
  m.songLength = h[1];
  m.restart = h[2];
  std::memcpy(m.orders, h + 3, 256);
  std::memcpy(m.channelPan, h + 259, 32);
  std::memcpy(m.songs, h + 291, 64);
  m.volume = h[355];
  m.speed = h[356];
  m.tempo = h[357];
  m.instrumentMode = s8(h[358]);
  m.linear = h[359];
  m.firstTickSlides = h[360];
  if (m.channels == 0 || m.channels > MODULE_MAX_CHANNELS) return (*why = "channel count not 1..32"), false;
  if (m.songLength == 0) return (*why = "empty order list"), false;
  for (u32 i = 0; i < m.songLength; ++i)
    if (m.orders[i] != 254 && m.orders[i] >= patterns) return (*why = "order names a missing pattern"), false;
  for (u8 song : m.songs)
    if (song >= m.songLength) return (*why = "song table entry beyond the order list"), false;
  for (s8& pan : m.channelPan) pan = s8(pan < -64 ? -64 : pan > 64 ? 64 : pan);

  m.patterns.resize(patterns);
  for (u32 i = 0; i < patterns; ++i) {
    const u64 off = u64(dataStart) + Le32(h + MODULE_HEADER_SIZE + 4 * i);
    // Needs 34 bytes: 16 two-byte row-group offsets, then the two-byte row count.
    if (off + 34 > size) return (*why = "pattern offset beyond the file"), false;
    ModulePattern& p = m.patterns[i];
    p.base = b + off;
    p.rows = Le16(p.base + 32);
    if (p.rows == 0 || p.rows > MODULE_MAX_ROWS) return (*why = "pattern row count not 1..64"), false;
    // 10 rows give groups 0, 1 and 2, and the last group checks 2 rows.
    for (u32 g = 0; g * 4 < p.rows; ++g) {
      const u64 rowOff = off + 34 + Le16(p.base + 2 * g);
      if (rowOff >= size) return (*why = "row offset beyond the file"), false;
      p.rowGroup[g] = b + rowOff;
      const u8* r = p.rowGroup[g];
      // Each row in a group starts where the previous one ended, the same walk Mod_FindRow makes.
      for (u32 k = 0; k < 4 && g * 4 + k < p.rows; ++k)
        if (!(r = CheckRow(r, end, m.channels))) return (*why = "pattern row runs off the file or names a bad channel"), false;
    }
  }

  const u8* inst = h + MODULE_HEADER_SIZE + 4 * patterns;
  m.instruments.resize(instruments);
  for (u32 i = 0; i < instruments; ++i) {
    const u8* r = inst + MODULE_INSTRUMENT_SIZE * i;
    ModuleInstrument& in = m.instruments[i];
    for (u32 k = 0; k < 96; ++k) {
      in.noteMap[k] = Le16(r + 2 * k);
      if (in.noteMap[k] >= MODULE_SAMPLE_TABLE) return (*why = "note map names a sample of 128 or more"), false;
    }
    // The volume envelope's nodes are at 192 with its tail at 240. The pan envelope's nodes are at
    // 244 with its tail at 292.
    if (!ReadEnvelope(r + 192, r + 240, in.volume) || !ReadEnvelope(r + 244, r + 292, in.pan))
      return (*why = "envelope node beyond 0..11"), false;
    in.fadeOut = s16(Le16(r + 296));
    in.vibratoDepth = r[300];
    in.vibratoSpeed = r[301];
  }
  return true;
}

const Module* Mod_LoadMemory(const void* bytes, size_t size, const char* name) {
  // A null name unloads the current module.
  if (!name) {
    DropCurrent();
    return nullptr;
  }
  std::unique_ptr<Module> m(new (std::nothrow) Module);
  if (!m) {
    DropCurrent();
    LogError(LOG_SOUND, "%s: bad module file: out of memory", name);
    return nullptr;
  }
  const u8* b = static_cast<const u8*>(bytes);
  // Null bytes give an empty copy, which fails as too short. The patterns point into this copy, so
  // they live as long as the Module.
  m->bytes.assign(b, b + (b ? size : 0));
  const char* why = "";
  if (!Mod_Parse(m->bytes.data(), m->bytes.size(), *m, &why)) {
    DropCurrent();
    LogError(LOG_SOUND, "%s: bad module file: %s", name, why);
    return nullptr;
  }
  return LoadParsed(std::move(m));
}

const Module* Mod_Load(const char* name) {
  if (!name) return Mod_LoadMemory(nullptr, 0, nullptr);
  // The file is read without the player's lock (see LoadParsed).
  RFileMEM file;
  std::vector<u8> bytes;
  bool ok = file.Open(name, RFILE_READ) == 0;
  if (ok) {
    bytes.resize(file.Length());
    // An empty file reads fine and then fails to parse.
    ok = bytes.empty() || file.ReadExact(bytes.data(), u32(bytes.size()));
  }
  if (!ok) {
    DropCurrent();
    LogError(LOG_SOUND, "%s: cannot read module file", name);
    return nullptr;
  }
  return Mod_LoadMemory(bytes.data(), bytes.size(), name);
}

// The pointer stays valid only until the next load or unload replaces the module.
const Module* Mod_Current() {
  RMutexLock lock(MusicPlayer::GetLock());
  return S().current.get();
}

const Sample* Mod_GetSample(u32 number) {
  RMutexLock lock(MusicPlayer::GetLock());
  return number < MODULE_SAMPLE_TABLE ? S().samples[number].get() : nullptr;
}
