/*
 * Turns the bytes of a ".ran" file into the event chains of an REventTable and keeps the loaded
 * tables in a shared list keyed by name hash. LoadAnimFile reads the whole file into memory and
 * hands it to ReadAnimFile, which checks the header and leaves the per-block parsing to
 * ReadBlocks. The list's loader, RResourceOps<REventTable>::Load, runs LoadAnimFile inside the
 * data folder of the class carried in the key's high half.
 */
#include "engine/scene/AnimFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/Half.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/core/RResourceList.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/REventTable.h"

namespace {

const u8 kSignature[4] = {'V', 't', 's', 'k'};

// Bounds-checked little-endian reading of a block of bytes.
class ByteReader {
 public:
  ByteReader(const u8* data, u32 size) : p_(data), left_(size) {}
  bool Has(u64 n) const { return n <= left_; }
  // A read past the end gives 0 (or null from Bytes) and moves nothing; callers check Has first,
  // so these fallbacks are not hit while parsing.
  u8 U8() { return Take(1) ? p_[-1] : 0; }
  u16 U16() {
    if (!Take(2)) return 0;
    return static_cast<u16>(p_[-2] | p_[-1] << 8);
  }
  const u8* Bytes(u32 n) {
    if (!Take(n)) return nullptr;
    return p_ - n;
  }
  u32 Left() const { return left_; }

 private:
  bool Take(u32 n) {
    if (n > left_) return false;
    p_ += n;
    left_ -= n;
    return true;
  }
  const u8* p_;
  u32 left_;
};

// Parallel to kBlockTypes, in the file's block order; the names only label errors.
const char* const kBlockNames[5] = {"rotation", "position", "scale", "morph", "visibility"};
const u8 kBlockTypes[5] = {EvtNodeRot, EvtNodePos, EvtNodeScale, EvtNodeMorph, EvtNodeVisible};

f32 HalfToFloat(u16 bits) {
  RHalf h;
  h.bits = bits;
  return h.ToFloat();
}

// Always false, so a caller can return its result directly.
bool Fail(const char* label, const char* block, s32 track, const char* why) {
  LogError(LOG_LEVELS, "'%s': %s track %d: %s", label, block, track, why);
  return false;
}

bool ReadBlocks(ByteReader& in, const char* label, REventTable& out) {
  for (int b = 0; b < 5; ++b) {
    const char* block = kBlockNames[b];
    const u8 type = kBlockTypes[b];
    if (!in.Has(1)) return Fail(label, block, -1, "file ends before the block's track count");
    const u8 tracks = in.U8();
    if (tracks == 0) continue;
    REvent* chain = out.NewEvent(type, tracks);
    REvent* e = chain;
    for (s32 t = 0; t < tracks; ++t, e = e->next) {
      if (!in.Has(3)) return Fail(label, block, t, "file ends inside the track's head");
      const u16 n = in.U16();
      const u8 index = in.U8();
      u32 entry = 0;
      u32 width = 0;
      if (type == EvtNodeMorph) {
        if (!in.Has(2)) return Fail(label, block, t, "file ends inside the track's head");
        const u16 w = in.U16();
        if (w % 4 != 0) return Fail(label, block, t, "morph width is not a multiple of 4");
        width = w / 4u;
        entry = width + 2;
      } else if (type == EvtNodeVisible) {
        entry = 3;
      } else {
        entry = 8;
      }
      // One check for all of the track's keys, made in 64 bits so n times entry cannot wrap; the
      // key loop below then reads without further checks. Example: 10 rotation keys need 80 bytes,
      // 6 of payload and 2 of time each.
      if (!in.Has(static_cast<u64>(n) * entry)) return Fail(label, block, t, "key count runs past the end of the file");
      e->targetId = index;
      e->target = nullptr;
      e->loopStart = e->loopStop = -1;
      // Set before the keys are cleared, so the memset covers every weight of the wider morph key.
      if (type == EvtNodeMorph) e->stride = static_cast<u16>(MORPH_WEIGHTS_OFFSET + 4 * width);
      if (!e->Reserve(n)) return Fail(label, block, t, "too many keys");
      s16 time = 0;
      for (u32 k = 0; k < n; ++k) {
        u8* key = e->KeyAt(static_cast<s32>(k));
        std::memset(key, 0, e->stride);
        u8* payload = key + EventKeyPayload(type);
        if (type == EvtNodeRot) {
          const s16 s0 = static_cast<s16>(in.U16()), s1 = static_cast<s16>(in.U16()), s2 = static_cast<s16>(in.U16());
          RQuat q;
          // Example: s0 = 16385 gives x = 8192 / 16384 = 0.5; with s1 = s2 = 0, w = sqrt(0.75),
          // about 0.866, made negative because bit 0 of s0 is set.
          q.x = static_cast<f32>(s0 >> 1) / 16384.0f;
          q.y = static_cast<f32>(s1) / 16384.0f;
          q.z = static_cast<f32>(s2) / 16384.0f;
          const f32 ww = 1.0f - q.x * q.x - q.y * q.y - q.z * q.z;
          // Rounding can push the sum of squares just over 1; clamping keeps sqrt from giving NaN.
          q.w = std::sqrt(ww > 0.0f ? ww : 0.0f);
          if (s0 & 1) q.w = -q.w;
          std::memcpy(payload, &q, sizeof q);
        } else if (type == EvtNodePos || type == EvtNodeScale) {
          f32 v[3];
          for (f32& x : v) x = HalfToFloat(in.U16());
          std::memcpy(payload, v, sizeof v);
        } else if (type == EvtNodeMorph) {
          const u8* bytes = in.Bytes(width);
          for (u32 i = 0; i < width; ++i) {
            const f32 w = static_cast<f32>(bytes[i]) / 255.0f;
            std::memcpy(payload + 4 * i, &w, 4);
          }
        } else {
          payload[0] = in.U8();
          // Visibility keys carry their own time after the flag, so no next-key time follows.
          time = static_cast<s16>(in.U16());  // the time of this key
        }
        std::memcpy(key, &time, sizeof time);
        if (type != EvtNodeVisible) time = static_cast<s16>(in.U16());  // the time of the next key
      }
      // The count is stored only after every key of the track is written.
      e->count = n;
    }
  }
  return true;
}

}  // namespace

bool ReadAnimFile(const u8* data, u32 size, const char* label, REventTable& out) {
  const char* file = label ? label : "animation";
  out.Clear();
  ByteReader in(data, size);
  if (!in.Has(9) || std::memcmp(data, kSignature, 4) != 0) {
    LogError(LOG_LEVELS, "'%s': obsolete animation format", file);
    return false;
  }
  // Skips the signature, the u32 and the u8, which were all checked by Has(9) above.
  in.Bytes(9);
  if (!ReadBlocks(in, file, out)) {
    out.Clear();
    return false;
  }
  return true;
}

bool LoadAnimFile(const char* name, REventTable& out) {
  char fileName[300];
  // A null name still opens ".ran".
  std::snprintf(fileName, sizeof fileName, "%s.ran", name ? name : "");
  RFileMEM file;
  if (file.Open(fileName, 1) != 0) {
    LogError(LOG_LEVELS, "'%s': cannot open the animation file", fileName);
    return false;
  }
  const u32 length = file.Length();
  std::vector<u8> bytes(length);
  if (length && !file.ReadExact(bytes.data(), length)) {
    LogError(LOG_LEVELS, "'%s': short read", fileName);
    return false;
  }
  file.Close();
  return ReadAnimFile(bytes.data(), length, fileName, out);
}

// ---------------------------------------------------------------------------
// The shared animation list.

template <>
struct RResourceOps<REventTable> {
  static REventTable* Load(const Hash& key, u32 flags) {
    std::unique_ptr<REventTable> table(new REventTable());
    // The previous folder is restored before ok is checked, so a failed load leaves the file
    // layer's folder as it was; the unique_ptr frees the table on failure.
    RFile::PushDir(false);
    RFile::ChangeDir(NodePool::GetDirData(flags >> 16), false);
    const bool ok = LoadAnimFile(key.GetName(), *table);
    RFile::PopDir(false);
    if (!ok) return nullptr;
    return table.release();
  }
  // Only the low 16 bits of flags reach the table's Clone.
  static REventTable* Clone(REventTable* source, u32 flags) { return REventTable::Clone(source, static_cast<u16>(flags)); }
};

namespace {
RResourceList<REventTable*>& AnimList() {
  static RResourceList<REventTable*> list(1024);
  return list;
}
}  // namespace

REventTable* AnimList_Get(const char* name, u32 key) {
  // A null or empty name returns null without touching the list.
  if (!name || !*name) return nullptr;
  return AnimList().Get(Hash(name), key);
}

int AnimList_Release(u32 nameHash) { return AnimList().ReleaseByName(Hash(nameHash)); }
REventTable* AnimList_Find(u32 nameHash) { return AnimList().FindHash(nameHash); }
s32 AnimList_Count() { return AnimList().Count(); }
