/*
 * Quaternion arithmetic for rotations: products, inversion, axis and Euler builders, blends, a
 * rate-limited approach step and the 6-byte packing. All single-axis builders go through
 * AxisRotation, and the Rotate and PreRotate families differ only in which side of the product the
 * new rotation takes. Lerp, Slerp and ApproachLimited choose the sign of the target from the dot
 * product so that the blend goes the short way. Pack and Unpack undo each other up to truncation
 * to steps of 1/16384, with w rebuilt from unit length.
 */
#include "engine/core/RQuat.h"

#include <cmath>

#include "engine/core/Assert.h"
#include "engine/core/RTimer.h"

namespace {
// Uses the half angle -angle/2. Angle π gives w = cos(-π/2) = 0 and the chosen axis component
// sin(-π/2) = -1; the other two stay 0.
RQuat AxisRotation(int axis, f32 angle) {
  RQuat r;
  f32 half = -angle * 0.5f;
  r.Set(0.0f, 0.0f, 0.0f, std::cos(half));
  *r.Component(axis) = std::sin(half);
  return r;
}

void Blend(RQuat& out, const RQuat& a, f32 ka, const RQuat& b, f32 kb) {
  out.Set(a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.z * ka + b.z * kb, a.w * ka + b.w * kb);
}

// out = a + (b - a) * t
void LinearTo(RQuat& out, const RQuat& a, const RQuat& b, f32 t) {
  out.Set(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
          a.w + (b.w - a.w) * t);
}

// out = a - (a + b) * t: toward -b
void LinearToNegated(RQuat& out, const RQuat& a, const RQuat& b, f32 t) {
  out.Set(a.x - (a.x + b.x) * t, a.y - (a.y + b.y) * t, a.z - (a.z + b.z) * t,
          a.w - (a.w + b.w) * t);
}

s32 PackComponent(f32 v) {
  s32 i = (s32)std::floor(std::fabs(v) * 16384.0f);
  return v < 0.0f ? -i : i;
}
}  // namespace

void RQuat::SetConjugate(const RQuat& q) { Set(-q.x, -q.y, -q.z, q.w); }

f32 RQuat::Dot(const RQuat& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }

void RQuat::AddScaled(RQuat& q, const RQuat& r, f32 s) {
  q.x += r.x * s;
  q.y += r.y * s;
  q.z += r.z * s;
  q.w += r.w * s;
}

void RQuat::ScaleBy(f32 s) {
  x *= s;
  y *= s;
  z *= s;
  w *= s;
}

f32 RQuat::NormSq() const { return Dot(*this); }

void RQuat::Normalize() { ScaleBy(1.0f / std::sqrt(NormSq())); }

RQuat* RQuat::Normalize(RQuat* q) {
  q->Normalize();
  return q;
}

void RQuat::Invert() { Invert(*this); }

void RQuat::Invert(const RQuat& q) {
  f32 norm = q.NormSq();
  R_ASSERT_MSG(norm > 0, "RQuat::Inverse: Invalid Quaternion");
  SetConjugate(q);
  // The exact-1 test skips the division only for a quaternion that is already unit; any other norm
  // divides the conjugate by it.
  if (norm != 1.0f) ScaleBy(1.0f / norm);
}

// All four products land in locals before Set, which is why out may be a or b.
void RQuat::Mul(RQuat& out, const RQuat& a, const RQuat& b) {
  f32 x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
  f32 y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
  f32 z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
  f32 w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
  out.Set(x, y, z, w);
}

void RQuat::SetAxisAngle(f32 angle, const RVector& axis) {
  f32 s = std::sin(angle * 0.5f);
  Set(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

void RQuat::ToAxisAngle(f32& angle, RVector& axis) const {
  f32 lenSq = x * x + y * y + z * z;
  if (lenSq > 0.0f) {
    angle = 2.0f * std::acos(w);
    f32 inv = 1.0f / std::sqrt(lenSq);
    axis.Set(x * inv, y * inv, z * inv);
  } else {
    angle = 0.0f;
    axis.Set(1.0f, 0.0f, 0.0f);
  }
}

// The axis is v scaled to unit length and the angle is its length times dt: v = (0, 0, 2) with dt
// 0.5 gives axis (0, 0, 1) and angle 1 radian.
void RQuat::SetAngularVelocity(const RVector& v, f32 dt) {
  f32 len = std::sqrt(RVector::LengthSq(v));
  RVector axis;
  RVector::Scale(axis, v, 1.0f / len);
  SetAxisAngle(len * dt, axis);
}

void RQuat::SetRotX(f32 angle) { *this = AxisRotation(0, angle); }
void RQuat::SetRotY(f32 angle) { *this = AxisRotation(1, angle); }
void RQuat::SetRotZ(f32 angle) { *this = AxisRotation(2, angle); }

void RQuat::RotateX(f32 angle) { Mul(*this, *this, AxisRotation(0, angle)); }
void RQuat::RotateY(f32 angle) { Mul(*this, *this, AxisRotation(1, angle)); }
void RQuat::RotateZ(f32 angle) { Mul(*this, *this, AxisRotation(2, angle)); }

void RQuat::PreRotateX(f32 angle) { Mul(*this, AxisRotation(0, angle), *this); }
void RQuat::PreRotateY(f32 angle) { Mul(*this, AxisRotation(1, angle), *this); }
void RQuat::PreRotateZ(f32 angle) { Mul(*this, AxisRotation(2, angle), *this); }

void RQuat::Rotate(f32 angle, int axis) {
  if (axis >= 0 && axis <= 2) Mul(*this, *this, AxisRotation(axis, angle));
}

// Each step post-multiplies, so the result is this*rX*rY*rZ: the old rotation is applied first,
// then X, then Y, then Z.
void RQuat::RotateXYZ(f32 ax, f32 ay, f32 az) {
  RotateX(ax);
  RotateY(ay);
  RotateZ(az);
}

// Each step pre-multiplies, giving rZ*rY*rX*this: Z is applied first, then Y, then X, and the old
// rotation last.
void RQuat::PreRotateXYZ(f32 ax, f32 ay, f32 az) {
  PreRotateX(ax);
  PreRotateY(ay);
  PreRotateZ(az);
}

void RQuat::SetEuler(const RVector& e) {
  // Half-angle sines carry the builders' -angle/2.
  f32 sx = std::sin(-e.x * 0.5f), cx = std::cos(-e.x * 0.5f);
  f32 sy = std::sin(-e.y * 0.5f), cy = std::cos(-e.y * 0.5f);
  f32 sz = std::sin(-e.z * 0.5f), cz = std::cos(-e.z * 0.5f);
  Set(cz * sx * cy - sz * cx * sy, cz * cx * sy + sz * sx * cy, cz * sx * sy + sz * cx * cy,
      cz * cx * cy - sz * sx * sy);
}

void RQuat::SetEulerXYZ(const RVector& e) {
  SetRotX(e.x);
  RotateY(e.y);
  RotateZ(e.z);
}

void RQuat::Lerp(RQuat& out, const RQuat& a, const RQuat& b, f32 t) {
  if (a.Dot(b) >= 0.0f)
    LinearTo(out, a, b, t);
  else
    LinearToNegated(out, a, b, t);
}

void RQuat::Slerp(RQuat& out, const RQuat& a, const RQuat& b, f32 t) {
  f32 d = a.Dot(b);
  // Near |d| = 1, sin(theta) approaches 0 and 1/sin would blow up. d = 0.995 already gives theta
  // of about 0.1 rad, so both ends blend linearly.
  if (d >= 0.99f) {
    LinearTo(out, a, b, t);
  } else if (d <= -0.99f) {
    LinearToNegated(out, a, b, t);
  } else {
    // Theta uses |d|, and b's weight flips sign for d < 0, which takes the short way. With d = 0.5
    // and t = 0.5, theta is π/3 and both weights are sin(π/6)/sin(π/3), about 0.577.
    f32 theta = std::acos(d >= 0.0f ? d : -d);
    f32 k = 1.0f / std::sin(theta);
    f32 kb = std::sin(theta * t) * k;
    Blend(out, a, std::sin(theta - theta * t) * k, b, d >= 0.0f ? kb : -kb);
  }
}

RQuat& RQuat::Unpack(const RQuatPacked& packed) {
  // a = 16385 gives x = 8192/16384 = 0.5; with b = c = 0, w is sqrt(0.75), negated because bit 0
  // is set.
  x = (f32)(packed.a >> 1) / 16384.0f;
  y = (f32)packed.b / 16384.0f;
  z = (f32)packed.c / 16384.0f;
  // Damaged keys may overshoot the unit sphere: w is then 0, never NaN.
  f32 rest = 1.0f - x * x - y * y - z * z;
  w = rest > 0.0f ? std::sqrt(rest) : 0.0f;
  if (packed.a & 1) w = -w;
  return *this;
}

RQuatPacked RQuat::Pack(const RQuat& q) {
  RQuat n = q;
  n.Normalize();
  RQuatPacked p;
  s32 ix = PackComponent(n.x);
  // x is stored doubled, with w's sign in bit 0: x = 0.5 gives ix 8192 and a = 16384, or 16385
  // when w < 0.
  p.a = (s16)(u16)(u32)(ix * 2 + (n.w < 0.0f ? 1 : 0));
  p.b = (s16)(u16)(u32)PackComponent(n.y);
  p.c = (s16)(u16)(u32)PackComponent(n.z);
  return p;
}

RQuat RQuat::ApproachLimited(const RQuat& from, const RQuat& to, f32 rate, f32 dt) {
  // The negated test also returns from for a NaN dt.
  if (!(dt > 0.0f)) return from;
  const f32 maxStep = dt * 2.0943952f;  // 120 degrees per second
  const f32 d = from.Dot(to);
  RQuat move;
  // On the same side, the move toward to is scaled by maxStep / angle once the angle acos(d)
  // exceeds maxStep. At dt = 1/60, maxStep is about 0.0349 rad.
  if (d >= 0.0f) {
    move.Set((to.x - from.x) * rate, (to.y - from.y) * rate, (to.z - from.z) * rate, (to.w - from.w) * rate);
    const f32 angle = std::acos(d > 1.0f ? 1.0f : d);
    if (angle > maxStep) move.ScaleBy(maxStep / angle);
  } else {
    move.Set((from.x + to.x) * -rate, (from.y + to.y) * -rate, (from.z + to.z) * -rate, (from.w + to.w) * -rate);
  }
  RQuat out = from;
  AddScaled(out, move, dt);
  if (out.NormSq() > 0.0f) out.Normalize();
  return out;
}

RQuat RQuat::ApproachLimited(const RQuat& from, const RQuat& to, f32 rate) {
  return ApproachLimited(from, to, rate, RTimer::frameTime);
}
