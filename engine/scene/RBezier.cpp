#include "engine/scene/RBezier.h"

#include <cmath>

#include "engine/render/QueuedDraw.h"
#include "engine/render/ScreenPick.h"
#include "engine/scene/Spline.h"

namespace {

void Set(RVector& v, f32 x, f32 y, f32 z) { v.Set(x, y, z); }

// Tolerance of the picks, in pixels.
constexpr f32 kPickTolerance = 5.0f;

// Samples the curve in chords of the (clamped) step from t = 0 until t
// reaches 1 and hands each chord to visit; stops at the first chord for
// which visit returns true and returns whether one did.
template <class Visit>
bool VisitChords(const RBezier& curve, f32 step, Visit visit) {
  step = RBezier::ClampStep(step);
  RVector q, p;
  curve.GetPoint(0.0f, q);
  f32 t = 0.0f;
  do {
    t += step;
    curve.GetPoint(t, p);
    if (visit(q, p)) return true;
    q = p;
  } while (t < 1.0f);
  return false;
}

}  // namespace

RBezier::RBezier() : vertices_(nullptr), length_(0.0f), invLength_(INFINITY), samples_(1) {
  const RVector zero = {0.0f, 0.0f, 0.0f};
  d0_ = d1_ = d2_ = a_ = b_ = c_ = e_ = f_ = g_ = p0_ = p3_ = tEnd_ = zero;
  sampleT_[0] = 0.0f;
  sampleS_[0] = 0.0f;
}

void RBezier::SetSegment(const sVertex* p0) {
  vertices_ = p0;
  if (!p0) {
    *this = RBezier();
    return;
  }
  const RVector& P0 = p0[0].Pos;
  const RVector& P1 = p0[1].Pos;
  const RVector& P2 = p0[2].Pos;
  const RVector& P3 = p0[3].Pos;
  RVector::Sub(d0_, P1, P0);
  RVector::Sub(d1_, P2, P1);
  RVector::Sub(d2_, P3, P2);
  p0_ = P0;
  p3_ = P3;
  // Point: P0 + 3 D0 t + 3 (D1 - D0) t^2 + (D2 - 2 D1 + D0) t^3.
  Set(c_, 3.0f * d0_.x, 3.0f * d0_.y, 3.0f * d0_.z);
  Set(b_, 3.0f * (d1_.x - d0_.x), 3.0f * (d1_.y - d0_.y), 3.0f * (d1_.z - d0_.z));
  Set(a_, d2_.x - 2.0f * d1_.x + d0_.x, d2_.y - 2.0f * d1_.y + d0_.y, d2_.z - 2.0f * d1_.z + d0_.z);
  // Tangent: 2 D0 + (6 D1 - 4 D0) t + (2 D0 - 6 D1 + 2 D2) t^2.
  Set(g_, 2.0f * d0_.x, 2.0f * d0_.y, 2.0f * d0_.z);
  Set(f_, 6.0f * d1_.x - 4.0f * d0_.x, 6.0f * d1_.y - 4.0f * d0_.y, 6.0f * d1_.z - 4.0f * d0_.z);
  Set(e_, 2.0f * d0_.x - 6.0f * d1_.x + 2.0f * d2_.x, 2.0f * d0_.y - 6.0f * d1_.y + 2.0f * d2_.y,
      2.0f * d0_.z - 6.0f * d1_.z + 2.0f * d2_.z);
  Set(tEnd_, 2.0f * d2_.x, 2.0f * d2_.y, 2.0f * d2_.z);

  // Arc length: chords at t = 1/28, 2/28, ... (t summed in single precision)
  // until t reaches 1, the last point taken at 1.
  // Each chord's end is kept as a sample (the sum of t may take one chord
  // more than 28; the table has room for it).
  f32 length = 0.0f;
  RVector q;
  GetPoint(0.0f, q);
  f32 t = 0.0f;
  sampleT_[0] = 0.0f;
  sampleS_[0] = 0.0f;
  samples_ = 1;
  do {
    t += LENGTH_STEP;
    const f32 at = t < 1.0f ? t : 1.0f;
    RVector p;
    GetPoint(at, p);
    const f32 dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    length += std::sqrt(dx * dx + dy * dy + dz * dz);
    q = p;
    if (samples_ < kMaxSamples) {
      sampleT_[samples_] = at;
      sampleS_[samples_] = length;
      ++samples_;
    }
  } while (t < 1.0f);
  length_ = length;
  invLength_ = 1.0f / length;
}

f32 RBezier::ParamAt(f32 distance) const {
  if (!(distance > 0.0f)) return 0.0f;
  if (distance >= length_) return 1.0f;
  // The chord holding the distance: the first sample at or beyond it (there
  // is one: the last holds the length).
  s32 lo = 0, hi = samples_ - 1;
  while (hi - lo > 1) {
    const s32 mid = (lo + hi) / 2;
    if (sampleS_[mid] < distance)
      lo = mid;
    else
      hi = mid;
  }
  const f32 t0 = sampleT_[lo], t1 = sampleT_[hi];
  const f32 chord = sampleS_[hi] - sampleS_[lo];
  if (!(chord > 0.0f)) return t1;
  // Inside the chord the curve's parameter may run far from evenly (control
  // vertices crowding an end): from the linear guess, Newton steps on the
  // straight distance from the chord's start, which the chord's own length
  // ends at t1.
  const f32 want = distance - sampleS_[lo];
  f32 t = t0 + (t1 - t0) * (want / chord);
  RVector start;
  GetPoint(t0, start);
  for (int i = 0; i < 4; ++i) {
    RVector p, tangent;
    GetPoint(t, p);
    GetTangent(t, tangent);
    const f32 dx = p.x - start.x, dy = p.y - start.y, dz = p.z - start.z;
    const f32 got = std::sqrt(dx * dx + dy * dy + dz * dz);
    // d(got)/dt: the derivative (1.5 x the tangent) along the chord.
    const f32 slope = got > 0.0f ? 1.5f * (dx * tangent.x + dy * tangent.y + dz * tangent.z) / got : 0.0f;
    if (!(slope > 0.0f)) break;
    f32 next = t - (got - want) / slope;
    next = next < t0 ? t0 : (next > t1 ? t1 : next);
    if (next == t) break;
    t = next;
  }
  return t;
}

f32 RBezier::ClampStep(f32 step) {
  if (!(step >= MIN_STEP)) return MIN_STEP;  // also not-a-number
  return step > 1.0f ? 1.0f : step;
}

void RBezier::DrawDebug(u32 colour, f32 step) const {
  VisitChords(*this, step, [colour](const RVector& q, const RVector& p) {
    BlueRoses::AddLine(&q.x, &p.x, colour, 0, 1);
    return false;
  });
}

s32 RBezier::Pick(const s32 screen[2], f32* depth, f32 step) const {
  return VisitChords(*this, step,
                     [&](const RVector& q, const RVector& p) {
                       return PickSegment(&q.x, &p.x, screen, depth, kPickTolerance);
                     })
             ? 1
             : 0;
}

s32 RBezier::PickPoint(const s32 screen[2], f32 out[3], f32 step) const {
  return VisitChords(*this, step,
                     [&](const RVector& q, const RVector& p) {
                       return PickSegmentPoint(&q.x, &p.x, screen, out, kPickTolerance);
                     })
             ? 1
             : 0;
}
