#pragma once
// One cubic Bezier segment of a spline: P0, two control vertices and P3,
// bound to four consecutive vertices of a spline template's vertex array.
//
// SetSegment keeps the differences D0 = P1 - P0, D1 = P2 - P1, D2 = P3 - P2,
// the arc length (28 chords) and its inverse (positive infinity for a
// segment of length 0), and a copy of the curve in power form, so that a
// point or tangent costs a few multiplies and never reads the vertex array.
// The segment does not own the vertices: after any change to the array the
// spline binds its segments again (Spline::BuildSegments).
//
// The arc length is kept per chord as well (the distance from P0 to each
// sampled t), so that ParamAt turns a distance along the curve into its
// parameter: a follower that steps by distance then moves at the same speed
// where the control vertices crowd the curve's parameter as where they
// spread it.
//
// GetPoint is the Bezier point (1-t)^3 P0 + 3t(1-t)^2 P1 + 3t^2(1-t) P2 +
// t^3 P3; GetTangent is 2(1-t)^2 D0 + 6t(1-t) D1 + 2t^2 D2, not normalised
// (two thirds of the derivative: its direction is the curve's). Both clamp t
// to 0..1 and give P0 and P3 (2 D0 and 2 D2) exactly at the ends.
#include "engine/core/RVector.h"
#include "engine/core/Types.h"

struct sVertex;

class RBezier {
 public:
  // Debug lines and picking sample the curve at no finer step than this (15
  // chords); a smaller or non-positive step is raised to it, a larger one
  // clamped to 1.
  static constexpr f32 MIN_STEP = 0.06666667f;
  // Step of the arc-length sum (28 chords).
  static constexpr f32 LENGTH_STEP = 0.035714287f;

  // An unbound segment: no vertices, length 0.
  RBezier();

  // Binds the segment to p0 and the three vertices after it.
  void SetSegment(const sVertex* p0);

  void GetPoint(f32 t, RVector& out) const {
    if (!(t > 0.0f)) {
      out = p0_;
      return;
    }
    if (t >= 1.0f) {
      out = p3_;
      return;
    }
    out.x = ((a_.x * t + b_.x) * t + c_.x) * t + p0_.x;
    out.y = ((a_.y * t + b_.y) * t + c_.y) * t + p0_.y;
    out.z = ((a_.z * t + b_.z) * t + c_.z) * t + p0_.z;
  }
  void GetTangent(f32 t, RVector& out) const {
    if (!(t > 0.0f)) {
      out = g_;
      return;
    }
    if (t >= 1.0f) {
      out = tEnd_;
      return;
    }
    out.x = (e_.x * t + f_.x) * t + g_.x;
    out.y = (e_.y * t + f_.y) * t + g_.y;
    out.z = (e_.z * t + f_.z) * t + g_.z;
  }

  // The curve as queued debug lines in the colour, step as MIN_STEP says.
  void DrawDebug(u32 colour, f32 step) const;
  // Samples the curve as DrawDebug does and returns 1 at the first chord
  // that passes within 5 pixels of the screen point, filling the view depth
  // (Pick) or the picked point (PickPoint) there; 0 when none does.
  s32 Pick(const s32 screen[2], f32* depth, f32 step) const;
  s32 PickPoint(const s32 screen[2], f32 out[3], f32 step) const;

  const RVector& GetStart() const { return p0_; }
  const RVector& GetEnd() const { return p3_; }
  const RVector& GetD0() const { return d0_; }
  const RVector& GetD1() const { return d1_; }
  const RVector& GetD2() const { return d2_; }
  const sVertex* GetVertices() const { return vertices_; }
  f32 GetLength() const { return length_; }
  f32 GetInvLength() const { return invLength_; }
  // The parameter t of the point at the distance along the curve from P0
  // (through the chord lengths, linear inside a chord); 0 at or below 0
  // (and for not-a-number), 1 at or beyond the length.
  f32 ParamAt(f32 distance) const;

  // The step DrawDebug and the picks use for a requested one.
  static f32 ClampStep(f32 step);

 private:
  RVector d0_, d1_, d2_;
  const sVertex* vertices_;
  f32 length_;
  f32 invLength_;
  // Power form: point = ((a t + b) t + c) t + P0, tangent = (e t + f) t + g.
  RVector a_, b_, c_, e_, f_, g_;
  RVector p0_, p3_, tEnd_;
  // The arc-length samples: parameter and distance from P0 at each chord's
  // end (the first is t 0, distance 0; the last t 1, the length).
  static constexpr s32 kMaxSamples = 32;
  f32 sampleT_[kMaxSamples] = {};
  f32 sampleS_[kMaxSamples] = {};
  s32 samples_;
};
