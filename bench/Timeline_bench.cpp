// Timeline playback.
//
// 2. 1000 actors with a 30-node scene each play their own copy (ImportAnim)
//    of one 30-track ".ran" animation (10 rotation, 10 position and 10 scale
//    tracks of 4 keys, looping over 60 frames): one REventTable::Update per
//    actor and frame. The baseline is a plain loop over the same borrowed
//    key arrays that keeps each track's time and key, wraps the time with
//    fmod, slerps or lerps the same key pairs and writes the same nodes with
//    the same flags.
// (Case 1, Bezier curves, is in Bezier_bench.cpp.)
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/render/RPivot.h"
#include "engine/render/RScene.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/REventTable.h"
#include "tools/lib/AnimWriter.h"
#include "tools/lib/SceneWriter.h"

namespace {

// Each actor has its own scene and timeline, so one timed iteration makes 1000 Update calls.
constexpr int kActors = 1000;
constexpr int kNodes = 30;
// One update advances one sixtieth of a second.
constexpr f32 kDt = 1.0f / 60.0f;

std::string Folder() {
  // mkdtemp replaces the Xs and creates the folder; on failure it returns null and /tmp is used
  // instead.
  char templ[] = "/tmp/dvkbench.XXXXXX";
  const char* dir = ::mkdtemp(templ);
  return dir ? dir : "/tmp";
}

std::vector<u8> AnimBytes() {
  AnimSpec spec;
  for (int kind = 0; kind < 3; ++kind) {
    for (int n = 0; n < 10; ++n) {
      AnimTrackSpec t;
      t.kind = static_cast<u8>(kind);
      // Track indices run 0 to 29: kind 0 takes 0..9, kind 1 takes 10..19 and kind 2 takes 20..29.
      t.index = static_cast<u32>(kind * 10 + n);
      for (int k = 0; k < 4; ++k) {
        AnimKeySpec key;
        // Four keys at times 0, 20, 40 and 60.
        key.time = k * 20;
        const f32 a = 0.3f * static_cast<f32>(k + n);
        // Kind 0 keys get four values, a quaternion turning about Y by a; the other kinds get
        // three.
        if (kind == 0)
          key.values = {0.0f, std::sin(a), 0.0f, std::cos(a)};
        else
          key.values = {static_cast<f32>(k), static_cast<f32>(n), 1.0f + 0.25f * static_cast<f32>(k)};
        t.keys.push_back(key);
      }
      spec.tracks.push_back(t);
    }
  }
  return EncodeAnim(spec);
}

std::vector<u8> SceneBytes() {
  SceneDesc d;
  d.materials.resize(1);
  for (int i = 0; i < kNodes; ++i) {
    SceneNodeDesc n;
    n.name = "n" + std::to_string(i);
    // Node 0 is the only root (parent -1); every other node is a direct child of node 0.
    n.parent = i ? 0 : -1;
    d.nodes.push_back(n);
  }
  SceneMeshDesc m;
  m.node = 0;
  ScenePrimitiveDesc p;
  p.type = 3;
  const f32 tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  p.vertexCount = 3;
  // 12 bytes per vertex: three f32 coordinates of the triangle.
  p.stride = 12;
  p.vertexBytes = SceneVertexBlock(tri, 3, 12);
  m.primitives.push_back(p);
  d.meshes.push_back(m);
  return WriteScene(d);
}

struct World {
  // Initialised before the constructor body runs, so the temporary folder exists when the
  // animation file is written.
  std::string root = Folder();
  std::vector<std::unique_ptr<RScene>> scenes;
  std::vector<std::unique_ptr<Actor>> actors;
  std::vector<REventTable*> tables;  // owned by the actors

  World() {
    ::mkdir((root + "/objects").c_str(), 0755);
    const std::vector<u8> anim = AnimBytes();
    FILE* f = std::fopen((root + "/objects/bench.ran").c_str(), "wb");
    if (f) {
      std::fwrite(anim.data(), 1, anim.size(), f);
      std::fclose(f);
    }
    RFile::SetRootDir(root.c_str());
    RFile::InitDirStack();
    const std::vector<u8> scene = SceneBytes();
    for (int i = 0; i < kActors; ++i) {
      std::unique_ptr<RScene> s(new RScene);
      // Each actor gets its own scene, loaded from the same bytes.
      s->LoadMemory(scene.data(), static_cast<u32>(scene.size()), "bench.r");
      std::unique_ptr<Actor> a(new Actor(nullptr));
      a->Init(nullptr, s.get(), CLASS_ENTITY);
      REventTable* t = REventTable::ImportAnim("bench", a.get());
      if (t) {
        for (s32 c = 0; c < t->GetChainCount(); ++c)
          for (REvent* e = t->GetChain(c); e; e = e->next) {
            // Every track loops over frames 0 to 60.
            e->loopStart = 0;
            e->loopStop = 60;
          }
        t->SetPlayMode(1);
        // Start times are staggered, with actor i at frame i % 60, so the actors sit at different
        // keys.
        t->SetTime(static_cast<f32>(i % 60), false, false);
        a->SetTimeline(t);
        tables.push_back(t);
      }
      scenes.push_back(std::move(s));
      actors.push_back(std::move(a));
    }
  }
  ~World() {
    for (auto& a : actors) {
      REventTable* t = a->GetTimeline();
      // The actor drops the timeline before it is deleted.
      a->SetTimeline(nullptr);
      delete t;
      AnimList_Release(Hash::Compute("bench"));
      a.reset();
    }
    scenes.clear();
    std::string cmd = "rm -rf '" + root + "'";
    // A failed removal of the temporary folder is ignored.
    if (std::system(cmd.c_str()) != 0) {
    }
  }
};

void BM_TimelineUpdate(benchmark::State& state) {
  World w;
  // A failed import leaves fewer tables than actors, and the timing would then be skewed.
  if (w.tables.size() != static_cast<size_t>(kActors)) {
    state.SkipWithError("the animation could not be imported");
    return;
  }
  for (auto _ : state) {
    for (REventTable* t : w.tables) benchmark::DoNotOptimize(t->Update(kDt));
  }
  // Items are actor updates.
  state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(BM_TimelineUpdate)->Unit(benchmark::kMicrosecond);

// The same work written plainly: per track its time and key index.
struct PlainTrack {
  const u8* keys;
  u16 stride, count;
  u8 type;
  RPivot* node;
  f32 time;
  s32 key;
};

void BM_PlainSlerpLerpLoop(benchmark::State& state) {
  World w;
  if (w.tables.size() != static_cast<size_t>(kActors)) {
    state.SkipWithError("the animation could not be imported");
    return;
  }
  // Each event's key pointer, stride, count, type, target and current time are copied once, before
  // timing starts; the key index starts at 0.
  std::vector<PlainTrack> tracks;
  for (REventTable* t : w.tables)
    for (s32 c = 0; c < t->GetChainCount(); ++c)
      for (REvent* e = t->GetChain(c); e; e = e->next)
        tracks.push_back({e->keys, e->stride, e->count, e->type, static_cast<RPivot*>(e->target), e->time, 0});
  // 60 × (1/60) gives one frame per update.
  const f32 frames = 60.0f * kDt;
  for (auto _ : state) {
    for (PlainTrack& p : tracks) {
      if (!p.node || !p.count) continue;
      f32 t = p.time + frames;
      // Past 60 the time wraps. For example, 59.5 + 1 = 60.5 becomes fmod(0.5, 60) = 0.5.
      if (t > 60.0f) t = 60.0f - 60.0f + std::fmod(t - 60.0f, 60.0f);
      // After a wrap the key search starts again from key 0; otherwise it goes on from the key
      // found last time.
      s32 k = (t < p.time) ? 0 : p.key;
      // Each key record starts with its time as a 16-bit signed value, read with memcpy so
      // alignment does not matter.
      auto timeAt = [&](s32 i) {
        s16 v;
        std::memcpy(&v, p.keys + static_cast<size_t>(i) * p.stride, 2);
        return static_cast<f32>(v);
      };
      while (k < p.count - 1 && t > timeAt(k)) ++k;
      // With keys at 0, 20, 40 and 60 and t = 30, k ends at 2, prev is 1 and f = (30 − 20) / (40 −
      // 20) = 0.5. At t = 0, k is 0 and prev wraps to key 3, so f = (0 − 60) / (0 − 60) = 1, which
      // lands on key 0.
      const s32 prev = k > 0 ? k - 1 : p.count - 1;
      const f32 ta = timeAt(prev), tb = timeAt(k);
      const f32 f = tb == ta ? 0.0f : (t - ta) / (tb - ta);
      // Key values start 4 bytes into each record.
      const u8* ka = p.keys + static_cast<size_t>(prev) * p.stride + 4;
      const u8* kb = p.keys + static_cast<size_t>(k) * p.stride + 4;
      if (p.type == EvtNodeRot) {
        RQuat a, b;
        std::memcpy(&a, ka, sizeof a);
        std::memcpy(&b, kb, sizeof b);
        RQuat::Slerp(p.node->transform.rotation, a, b, f);
        // A rotation change clears both the world and the local valid flags.
        p.node->flags &= static_cast<u16>(~(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID));
      } else {
        f32 a[3], b[3];
        std::memcpy(a, ka, sizeof a);
        std::memcpy(b, kb, sizeof b);
        RVector& v = p.type == EvtNodePos ? p.node->transform.position : p.node->transform.scale;
        v.Set(a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f);
        p.node->flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
        // Scale also clears the local valid flag and sets PIVOT_SCALED; position clears only the
        // world flag.
        if (p.type == EvtNodeScale) p.node->flags = static_cast<u16>((p.node->flags & ~PIVOT_LOCAL_VALID) | PIVOT_SCALED);
      }
      p.time = t;
      p.key = k;
    }
    // ClobberMemory makes the node writes count as observable, so the loop cannot be dropped.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(BM_PlainSlerpLerpLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
