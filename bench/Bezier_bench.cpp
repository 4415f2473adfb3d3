// Points and tangents of a Bezier segment over 1M parameters: the segment
// (RBezier::GetPoint + RBezier::GetTangent) against a plain loop that
// evaluates the same cubic (Bernstein weights of the same four points,
// shared between point and tangent) for the same parameters. Both sum the
// same points and tangents.
#include <benchmark/benchmark.h>

#include "engine/scene/RBezier.h"
#include "engine/scene/Spline.h"

namespace {

constexpr int kParameters = 1000000;

const f32 kPoints[4][3] = {{-5000, 200, 7}, {-1200, 4000, 900}, {2600, -3000, 50}, {8000, 10, -400}};

struct Sums {
  f32 p[3] = {0, 0, 0};
  f32 t[3] = {0, 0, 0};
};

}  // namespace

static void BM_BezierSegment(benchmark::State& state) {
  sVertex v[4];
  for (int i = 0; i < 4; ++i) v[i].Pos.Set(kPoints[i][0], kPoints[i][1], kPoints[i][2]);
  RBezier seg;
  seg.SetSegment(v);
  const f32 dt = 1.0f / kParameters;
  for (auto _ : state) {
    Sums s;
    for (int i = 0; i < kParameters; ++i) {
      const f32 t = static_cast<f32>(i) * dt;
      RVector p, d;
      seg.GetPoint(t, p);
      seg.GetTangent(t, d);
      s.p[0] += p.x, s.p[1] += p.y, s.p[2] += p.z;
      s.t[0] += d.x, s.t[1] += d.y, s.t[2] += d.z;
    }
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kParameters);
}
BENCHMARK(BM_BezierSegment)->Unit(benchmark::kMillisecond);

static void BM_PlainCubic(benchmark::State& state) {
  f32 P[4][3];
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) P[i][k] = kPoints[i][k];
  benchmark::DoNotOptimize(P);
  const f32 dt = 1.0f / kParameters;
  for (auto _ : state) {
    Sums s;
    for (int i = 0; i < kParameters; ++i) {
      const f32 t = static_cast<f32>(i) * dt;
      const f32 u = 1.0f - t;
      const f32 uu = u * u, tt = t * t, tu = t * u;
      const f32 b0 = uu * u, b1 = 3.0f * tu * u, b2 = 3.0f * tu * t, b3 = tt * t;
      const f32 c0 = 2.0f * uu, c1 = 6.0f * tu, c2 = 2.0f * tt;
      for (int k = 0; k < 3; ++k) {
        s.p[k] += b0 * P[0][k] + b1 * P[1][k] + b2 * P[2][k] + b3 * P[3][k];
        s.t[k] += c0 * (P[1][k] - P[0][k]) + c1 * (P[2][k] - P[1][k]) + c2 * (P[3][k] - P[2][k]);
      }
    }
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kParameters);
}
BENCHMARK(BM_PlainCubic)->Unit(benchmark::kMillisecond);
