// Transform-node world updates and screen picking.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Geometry.h"
#include "engine/render/ScreenPick.h"
#include "engine/core/RRandom.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/Projection.h"
#include "engine/render/RPivot.h"

namespace {

// 1000 nodes in array order, each parented to an earlier node (or a root),
// with rotations and a few scales, as a loaded scene lays them out.
std::vector<RPivot> MakeTree(size_t count) {
  std::vector<RPivot> nodes(count);
  // A fixed seed gives the same tree on every run.
  RRandom random(1234);
  for (size_t i = 0; i < count; ++i) {
    RPivot& node = nodes[i];
    node.Reset();
    node.SetPosition(random.GetRange(-100, 100), random.GetRange(-100, 100), random.GetRange(-100, 100));
    node.transform.rotation.SetRotY(random.GetRange(-3, 3));
    if (i % 7 == 0) node.SetScale(1.5f);
    // Node 0 and every tenth node stay roots. Every other node takes a parent below index i, so a
    // parent always comes earlier in the array.
    if (i > 0 && i % 10 != 0) node.parent = &nodes[random.Get(0xFFFF) % i];
  }
  return nodes;
}

void BM_PivotWorldUpdateAllStale(benchmark::State& state) {
  std::vector<RPivot> nodes = MakeTree(1000);
  for (auto _ : state) {
    // All three flags are cleared so that every node starts each iteration stale.
    for (RPivot& node : nodes) node.flags &= ~(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID | PIVOT_UPDATED);
    for (RPivot& node : nodes) node.UpdateWorld();
    benchmark::DoNotOptimize(nodes.back().world.t[0]);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PivotWorldUpdateAllStale);

// Positions moved, rotation caches valid: the usual per-frame case.
void BM_PivotWorldUpdateMoved(benchmark::State& state) {
  std::vector<RPivot> nodes = MakeTree(1000);
  // A first update outside the timed loop fills the world transforms once.
  for (RPivot& node : nodes) node.UpdateWorld();
  for (auto _ : state) {
    for (RPivot& node : nodes) {
      node.flags &= ~PIVOT_UPDATED;
      // Each position is re-set to its own value, so the numbers stay the same from one iteration
      // to the next.
      node.SetPosition(node.transform.position.x, node.transform.position.y, node.transform.position.z);
    }
    for (RPivot& node : nodes) node.UpdateWorld();
    benchmark::DoNotOptimize(nodes.back().world.t[0]);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PivotWorldUpdateMoved);

void SetUpCamera() {
  BlueRoses::SetScreenWidth(640);
  BlueRoses::SetScreenHeight(480);
  BlueRoses::SetFov(0.7853982f);
  RMatrix camera;
  camera.Identity();
  camera.SetTranslation(0, 0, -2000);
  // The camera has identity rotation and sits at z = −2000.
  BlueRoses::GetCamera().Init(&camera);
  BlueRoses::SetNearFar(25.6f, 2.56e6f);
  BlueRoses::ComputeProjection(0.75f);
}

std::vector<RBox> MakeBoxes(size_t count) {
  std::vector<RBox> boxes(count);
  RRandom random(99);
  for (RBox& box : boxes) {
    box.pos[0] = random.GetRange(-1500, 1500);
    box.pos[1] = random.GetRange(-1000, 1000);
    box.pos[2] = random.GetRange(-1500, 1500);
    for (f32& s : box.size) s = random.GetRange(10, 200);
  }
  return boxes;
}

// The twelve edges of each of 1000 boxes picked at the screen centre.
void BM_PickSegmentBoxEdges(benchmark::State& state) {
  SetUpCamera();
  const std::vector<RBox> boxes = MakeBoxes(1000);
  // Bit a of a corner index adds the box size along axis a. Each pair differs in one bit, which
  // gives four edges per axis.
  static const u8 kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                   {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  const s32 screen[2] = {3, -2};
  for (auto _ : state) {
    u32 hits = 0;
    for (const RBox& box : boxes) {
      f32 corner[8][3];
      for (int c = 0; c < 8; ++c)
        for (int a = 0; a < 3; ++a) corner[c][a] = box.pos[a] + ((c >> a) & 1 ? box.size[a] : 0.0f);
      for (const auto& e : kEdges) {
        f32 depth;
        hits += PickSegment(corner[e[0]], corner[e[1]], screen, &depth, 5.0f);
      }
    }
    benchmark::DoNotOptimize(hits);
  }
  // 12 edges × 1000 boxes per iteration.
  state.SetItemsProcessed(state.iterations() * 12000);
}
BENCHMARK(BM_PickSegmentBoxEdges);

// The pick line against 1000 boxes.
void BM_RayHitBoxes(benchmark::State& state) {
  const std::vector<RBox> boxes = MakeBoxes(1000);
  RMatrix tm;
  tm.Identity();
  // The ray starts at the camera position and points mostly along +z.
  const f32 origin[3] = {0, 0, -2000}, dir[3] = {0.01f, -0.02f, 1};
  for (auto _ : state) {
    // nearest starts very large and is passed to every box, and the result bits of all boxes are
    // OR'd together.
    f32 nearest = 1e30f;
    u32 bits = 0;
    for (const RBox& box : boxes) bits |= box.RayHit(origin, dir, &nearest, nullptr, &tm, nullptr);
    benchmark::DoNotOptimize(bits);
    benchmark::DoNotOptimize(nearest);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RayHitBoxes);

}  // namespace
