// A spline template read from a key/record store made in memory from the
// input, then used: the spline actor's segments and queries, the editing
// operations and a follower running along it.
//
// Input: byte 0 the store's revision (signed), byte 1 the frame time in
// 1/64 s, byte 2 the index given to InsertPoint (signed); then keys, each a
// selector byte (the key's name from the table below and its vertex
// 0..15), a length byte (0..31) and that many value bytes. A later key of
// the same name replaces the earlier one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "engine/core/Hash.h"
#include "engine/core/RDb.h"
#include "engine/core/RTimer.h"
#include "engine/render/RPivot.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/RPathFollow.h"
#include "engine/scene/Spline.h"

namespace {

const char* const kNames[] = {"Normal",        "Pos",          "Euler",       "Dist",         "isWeight",
                              "Info Type",     "Info Speed",   "Info Max Speed", "Info Ace", "Info Command",
                              "Info PlayEffect", "FPS",        "percCPU",     "statBsp_1"};
constexpr u32 kNameCount = sizeof kNames / sizeof kNames[0];

struct Value {
  u8 type;
  std::vector<u8> bytes;
};

void Put32(std::vector<u8>& out, u32 v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}

// The ".bin" image of records (hash -> keys by hash).
std::vector<u8> Image(const std::map<u32, std::map<u32, Value>>& records) {
  std::vector<u8> out;
  Put32(out, static_cast<u32>(records.size()));
  u32 keyAt = 4 + 16 * static_cast<u32>(records.size());
  u32 keyCount = 0;
  for (const auto& r : records) keyCount += static_cast<u32>(r.second.size());
  u32 valueAt = keyAt + 12 * keyCount;
  std::vector<u8> keys, values;
  for (const auto& r : records) {
    Put32(out, r.first);
    Put32(out, keyAt);
    Put32(out, static_cast<u32>(r.second.size()));
    Put32(out, static_cast<u32>(r.second.size()));
    keyAt += 12 * static_cast<u32>(r.second.size());
    for (const auto& k : r.second) {
      Put32(keys, k.first);
      Put32(keys, valueAt + static_cast<u32>(values.size()));
      keys.push_back(static_cast<u8>(k.second.bytes.size()));
      keys.push_back(static_cast<u8>(k.second.bytes.size() >> 8));
      keys.push_back(k.second.type);
      keys.push_back(0);
      values.insert(values.end(), k.second.bytes.begin(), k.second.bytes.end());
      while (values.size() % 4) values.push_back(0);
    }
  }
  out.insert(out.end(), keys.begin(), keys.end());
  out.insert(out.end(), values.begin(), values.end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const s32 revision = static_cast<s8>(data[0]);
  const f32 frame = static_cast<f32>(data[1]) / 64.0f;
  const s32 insertAt = static_cast<s8>(data[2]);
  std::map<u32, Value> section;
  for (size_t at = 3; at + 2 <= size;) {
    const u8 sel = data[at];
    const size_t n = data[at + 1] & 31u;
    at += 2;
    if (at + n > size) break;
    char name[64];
    if (sel == 0xFF)
      std::snprintf(name, sizeof name, "Vtx Num");
    else
      std::snprintf(name, sizeof name, "Vtx %u %s", (sel / kNameCount) % 16u, kNames[sel % kNameCount]);
    section[Hash::Compute(name)] = Value{29, std::vector<u8>(data + at, data + at + n)};
    at += n;
  }
  std::map<u32, std::map<u32, Value>> records;
  records[Hash::Compute("spl")] = section;
  std::vector<u8> rev(4);
  std::memcpy(rev.data(), &revision, 4);
  records[Hash::Compute("FILE_INFO")][Hash::Compute("__rev")] = Value{13, rev};
  const std::vector<u8> image = Image(records);

  RDb store;
  if (!store.LoadFromMemory(image.data(), static_cast<u32>(image.size()), "fuzz.bin")) __builtin_trap();
  NodeEvent* t = NodeEvent::Create(CLASS_SPLINE);
  NodeEvent::Read(t, store, "spl", CLASS_SPLINE, "fuzz.bin");
  store.Unload();
  t->refCount = 1;
  Spline spline(nullptr, t);
  const s32 n = spline.GetVertexCount();
  if (spline.GetBuiltSegmentCount() != spline.GetSegmentCount()) __builtin_trap();

  volatile f32 sink = spline.GetLength();
  for (s32 i = 0; i < n; ++i) sink = sink + spline.GetLengthTo(spline.GetVertex(i));
  for (s32 k = 0; k < spline.GetBuiltSegmentCount(); ++k) {
    RVector p, d;
    spline.GetSegment(k)->GetPoint(0.5f, p);
    spline.GetSegment(k)->GetTangent(0.25f, d);
    sink = sink + p.x + d.z;
  }
  RPivot node;
  node.Reset();
  sink = sink + static_cast<f32>(spline.FindNearestVertex(node, true));

  // A follower along the path, over a few frames and past its end.
  FollowParams params;
  params.pctRot.Set(0.5f, 0.5f, 0.5f);
  RPathFollow pf;
  pf.Init(&node, &params);
  pf.SetPath(&spline);
  pf.GoToVertex(0, true);
  const f32 saved = RTimer::frameTime;
  RTimer::frameTime = frame;
  sVertexInfo out;
  for (int i = 0; i < 16; ++i) pf.Update(&out);
  RTimer::frameTime = saved;
  RVector p, d;
  pf.GetPointAt(0.5f, p, d);
  pf.SetPosition(0.75f);

  // Editing keeps the segments consistent after a rebuild.
  RVector at;
  at.Set(1.0f, 2.0f, 3.0f);
  spline.GetSplineTemplate()->InsertPoint(at, true, insertAt);
  spline.BuildSegments();
  spline.Reverse();
  if (spline.GetBuiltSegmentCount() != spline.GetSegmentCount()) __builtin_trap();
  spline.Clear();
  return 0;
}
