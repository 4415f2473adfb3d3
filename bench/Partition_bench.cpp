// Partition drawing of a level: a binary tree over a 64 x 64 grid of leaf
// boxes (4096 leaves of one primitive each, 200 units apart) seen from the
// middle of the grid, queued into the 3D ordering table; without occluders,
// and with 16 occluder walls in view.
#include <benchmark/benchmark.h>

#include "engine/render/BlueRoses.h"
#include "engine/render/Occluders.h"
#include "engine/render/Projection.h"
#include "engine/render/RPartitionTree.h"
#include "engine/render/RenderState.h"
#include "tests/render/OccluderWalls.h"

namespace {

constexpr int kGrid = 64;
constexpr f32 kCell = 200.0f;

// Node for the cells [x0, x1) x [z0, z1); returns its index.
u16 BuildNode(RPartitionTree& tree, int x0, int x1, int z0, int z1) {
  const u16 index = static_cast<u16>(tree.nodes.Count());
  tree.nodes.AddNew();
  f32 box[6] = {(x0 + x1) * 0.5f * kCell - kGrid * kCell * 0.5f, 0.0f, (z0 + z1) * 0.5f * kCell - kGrid * kCell * 0.5f,
                (x1 - x0) * 0.5f * kCell, 50.0f, (z1 - z0) * 0.5f * kCell};
  u16 child[2] = {PARTITION_NO_CHILD, PARTITION_NO_CHILD};
  u16 first = 0, count = 0;
  if (x1 - x0 == 1 && z1 - z0 == 1) {
    first = static_cast<u16>(tree.primitives.Count());
    count = 1;
    Primitive* p = tree.primitives.AddNew();
    p->format = 0x10000012;
    p->stride = 16;
    p->centre[0] = box[0];
    p->centre[2] = box[2];
  } else if (x1 - x0 >= z1 - z0) {
    const int m = (x0 + x1) / 2;
    child[0] = BuildNode(tree, x0, m, z0, z1);
    child[1] = BuildNode(tree, m, x1, z0, z1);
  } else {
    const int m = (z0 + z1) / 2;
    child[0] = BuildNode(tree, x0, x1, z0, m);
    child[1] = BuildNode(tree, x0, x1, m, z1);
  }
  node_t& n = tree.nodes[index];
  for (int k = 0; k < 6; ++k) n.box[k] = box[k];
  n.child[0] = child[0];
  n.child[1] = child[1];
  n.first = first;
  n.count = count;
  return index;
}

struct Level {
  RPartitionTree tree;
  Level() {
    tree.nodes.Realloc(2 * kGrid * kGrid);
    tree.primitives.Realloc(kGrid * kGrid);
    BuildNode(tree, 0, kGrid, 0, kGrid);
    BlueRoses::GetCamera().Init(nullptr);
    BlueRoses::ComputeProjection(0.75f);
    BlueRoses::SetFrustumPlanes(320, 240, CLIP_SCREEN);
    BlueRoses::SetFrustumPlanes(2047, 2047, CLIP_GUARDBAND);
    BlueRoses::GetTable3D().Init(4096, 1024);
    BlueRoses::SetActiveTable(&BlueRoses::GetTable3D());
  }
  ~Level() {
    BlueRoses::ClearOccluders();
    BlueRoses::GetTable3D().Free();
  }
};

void AddWalls(int n) {
  for (int i = 0; i < n; ++i) {
    BlueRoses::AddOccluder(NewWall((i - n / 2) * 300.0f, 0.0f, 1500.0f + (i % 4) * 500.0f, 100.0f));
  }
}

void BM_PartitionDraw4096Leaves(benchmark::State& state) {
  Level level;
  AddWalls(static_cast<int>(state.range(0)));
  BlueRoses::SetOcclusion(state.range(0) > 0);
  for (auto _ : state) {
    BlueRoses::GetTable3D().Clear();
    RPartitionTree::Draw(&level.tree);
    benchmark::DoNotOptimize(BlueRoses::GetTable3D().GetPacketCount());
  }
  state.counters["packets"] = BlueRoses::GetTable3D().GetPacketCount();
  BlueRoses::SetOcclusion(true);
}
BENCHMARK(BM_PartitionDraw4096Leaves)->Arg(0)->Arg(16);

}  // namespace
