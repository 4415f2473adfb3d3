// Per-frame mesh work: skinning a character-sized mesh into the frame's
// vertex cache, and a rigid morph with one target.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"

namespace {

// One strip primitive of n float vertices with normals.
void FillStrip(Primitive& p, u32 n, bool slots) {
  // The block is a 4-byte header holding the vertex count as a u16, then n records of 16 bytes
  // each, then 4 more bytes; for n = 2000 that gives 4 + 32000 + 4 = 32008 bytes.
  p.format = 0x10000010;
  p.stride = 16;
  p.vertexBytes = 4 + n * 16 + 4;
  // calloc zeroes every byte that the loop below does not write.
  p.vertices = static_cast<u8*>(std::calloc(1, p.vertexBytes));
  const u16 header[2] = {static_cast<u16>(n), 0};
  std::memcpy(p.vertices, header, 4);
  for (u32 i = 0; i < n; ++i) {
    const f32 q[3] = {static_cast<f32>(i % 17), static_cast<f32>(i % 5), static_cast<f32>(i)};
    // Each position takes 12 bytes and starts 4 bytes into its 16-byte record.
    std::memcpy(p.vertices + 4 + i * 16 + 4, q, 12);
  }
  p.vertexCount = static_cast<u16>(n);
  // Only skinned meshes get slot indices, one u16 per vertex, where slot i is simply i.
  if (slots) {
    p.indexBytes = n * 2;
    p.indices = static_cast<u8*>(std::malloc(p.indexBytes));
    for (u32 i = 0; i < n; ++i) {
      const u16 slot = static_cast<u16>(i);
      std::memcpy(p.indices + i * 2, &slot, 2);
    }
  }
}

struct Cache {
  u8* block;
  Cache() {
    // The block becomes the global vertex cache, with half 0 and the cursor at its start.
    block = static_cast<u8*>(std::malloc(VERTEX_CACHE_SIZE));
    BlueRoses::SetVertexCache(block);
    BlueRoses::SetVertexHalf(0);
    BlueRoses::SetVertexCursor(block);
  }
  ~Cache() {
    // The global pointers are cleared before the block is freed, so none of them is left pointing
    // at freed memory.
    BlueRoses::SetVertexCache(nullptr);
    BlueRoses::SetVertexCursor(nullptr);
    std::free(block);
  }
};

void BM_Skinning(benchmark::State& state) {
  const u32 vertices = static_cast<u32>(state.range(0));
  const u32 bones = 24;
  Cache cache;
  // The skin points into this stack array, so the mesh must only be updated while this function
  // runs.
  RPivot nodes[bones];
  for (u32 i = 0; i < bones; ++i) {
    nodes[i].Reset();
    nodes[i].world.Identity();
    nodes[i].world.SetRotZ(0.1f * static_cast<f32>(i));
    nodes[i].world.SetTranslation(static_cast<f32>(i), 0, 0);
  }
  RMesh mesh;
  mesh.primitives = new Primitive[1];
  mesh.primitiveCount = 1;
  FillStrip(mesh.primitives[0], vertices, true);
  mesh.skin = new RMesh::Skin;
  mesh.skin->nodes = nodes;
  mesh.skin->nodeCount = bones;
  mesh.skin->bufferSize = static_cast<u16>(vertices);
  mesh.skin->boneCount = bones;
  mesh.skin->bones = new RMesh::Bone[bones];
  // Every vertex follows two bones.
  for (u32 b = 0; b < bones; ++b) {
    RMesh::Bone& bone = mesh.skin->bones[b];
    bone.node = static_cast<u16>(b);
    // The count is rounded down: for 2000 vertices it is 4000 / 24 = 166, which gives 3984 entries
    // rather than exactly two per vertex.
    bone.count = static_cast<u16>(vertices * 2 / bones);
    bone.vertices = static_cast<RMesh::SkinVertex*>(std::calloc(bone.count, sizeof(RMesh::SkinVertex)));
    for (u32 i = 0; i < bone.count; ++i) {
      bone.vertices[i].position[0] = 1.0f;
      bone.vertices[i].normal[1] = 127.0f;
      bone.vertices[i].weight = 0.5f;
      // Entries walk the vertices in order across bones and wrap: with 2000 vertices, bone 12
      // starts at 1992 and bone 13 at 2158 % 2000 = 158.
      bone.vertices[i].slot = static_cast<u16>((b * bone.count + i) % vertices);
    }
  }
  for (auto _ : state) {
    // The cursor is reset so that each iteration writes from the start of the block.
    BlueRoses::SetVertexCursor(cache.block);
    benchmark::DoNotOptimize(mesh.UpdateSkinning());
  }
  state.SetItemsProcessed(state.iterations() * vertices);
}
BENCHMARK(BM_Skinning)->Arg(2000)->Arg(16000);

void BM_RigidMorph(benchmark::State& state) {
  const u32 vertices = static_cast<u32>(state.range(0));
  RMesh mesh;
  // Three meshes are linked through next; only the last one gets a weight.
  RMesh* chain[3] = {&mesh, new RMesh, new RMesh};
  mesh.next = chain[1];
  chain[1]->next = chain[2];
  for (RMesh* m : chain) {
    m->primitives = new Primitive[1];
    m->primitiveCount = 1;
    FillStrip(m->primitives[0], vertices, false);
  }
  chain[2]->weight = 0.5f;
  for (auto _ : state) mesh.UpdateMorph();
  state.SetItemsProcessed(state.iterations() * vertices);
}
BENCHMARK(BM_RigidMorph)->Arg(2000)->Arg(16000);

}  // namespace
