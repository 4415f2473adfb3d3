#pragma once
// Rotation quaternion (x, y, z, w; w last) and its 6-byte packed form.
//
// Conventions: Mul(out, a, b) is the Hamilton product a*b, and the matrix of
// a*b is M(a)*M(b) for row vectors, so a is applied first. The single-axis
// builders use the half angle -angle/2 so that their matrices equal the
// matrix axis builders of the same angle; SetAxisAngle uses +angle/2.
#include "engine/core/RVector.h"
#include "engine/core/Types.h"

struct Rotmatrix;

// Packed rotation key: x = (a >> 1) / 16384, y = b / 16384, z = c / 16384,
// w implied by unit length, its sign in bit 0 of a.
struct RQuatPacked {
  s16 a, b, c;
};
static_assert(sizeof(RQuatPacked) == 6, "packed quaternion is 6 bytes");

struct RQuat {
  f32 x, y, z, w;

  // Plain data: a default quaternion holds whatever was last stored.
  RQuat() = default;
  // The rotation of a matrix (SetRotmatrix).
  explicit RQuat(const Rotmatrix& m) { SetRotmatrix(m); }

  void Identity() { Set(0.0f, 0.0f, 0.0f, 1.0f); }
  void Set(f32 qx, f32 qy, f32 qz, f32 qw) {
    x = qx;
    y = qy;
    z = qz;
    w = qw;
  }
  // Address of component i (0 x, 1 y, 2 z, 3 w).
  f32* Component(int i) { return &x + i; }
  const f32* Component(int i) const { return &x + i; }

  void SetConjugate(const RQuat& q);
  f32 Dot(const RQuat& q) const;
  void ScaleBy(f32 s);
  f32 NormSq() const;
  // Divides by the norm; no guard against 0.
  void Normalize();
  static RQuat* Normalize(RQuat* q);
  // Inverse: conjugate divided by the squared norm (exactly 1: the conjugate).
  void Invert();
  void Invert(const RQuat& q);

  // out = a * b; out may be a or b.
  static void Mul(RQuat& out, const RQuat& a, const RQuat& b);
  // q += r * s over the four components.
  static void AddScaled(RQuat& q, const RQuat& r, f32 s);

  void SetAxisAngle(f32 angle, const RVector& axis);
  void ToAxisAngle(f32& angle, RVector& axis) const;
  // Rotation by |v| * dt about v; v must not be zero.
  void SetAngularVelocity(const RVector& v, f32 dt);

  void SetRotX(f32 angle);
  void SetRotY(f32 angle);
  void SetRotZ(f32 angle);
  // this = this * r (r applied after this).
  void RotateX(f32 angle);
  void RotateY(f32 angle);
  void RotateZ(f32 angle);
  // this = r * this (r applied before this).
  void PreRotateX(f32 angle);
  void PreRotateY(f32 angle);
  void PreRotateZ(f32 angle);
  // RotateX, RotateY or RotateZ by axis index; another index does nothing.
  void Rotate(f32 angle, int axis);
  void RotateXYZ(f32 ax, f32 ay, f32 az);
  void PreRotateXYZ(f32 ax, f32 ay, f32 az);

  // this = rZ(e.z) * rX(e.x) * rY(e.y): Z applied first, then X, then Y.
  void SetEuler(const RVector& e);
  // this = rX(e.x) * rY(e.y) * rZ(e.z).
  void SetEulerXYZ(const RVector& e);

  // Linear blend toward b or -b, not normalised. out may be a or b.
  static void Lerp(RQuat& out, const RQuat& a, const RQuat& b, f32 t);
  // Spherical blend the short way; linear near the ends.
  static void Slerp(RQuat& out, const RQuat& a, const RQuat& b, f32 t);
  // One step of from toward to at the given rate over dt seconds, turning
  // at most 120 degrees per second while the two lie on the same side
  // (dot >= 0); on opposite sides the step heads for -to, unlimited. The
  // result is normalised; dt <= 0 gives from. The frame form takes dt from
  // the frame time.
  static RQuat ApproachLimited(const RQuat& from, const RQuat& to, f32 rate, f32 dt);
  static RQuat ApproachLimited(const RQuat& from, const RQuat& to, f32 rate);

  RQuat& Unpack(const RQuatPacked& packed);
  static RQuatPacked Pack(const RQuat& q);

  // Conversions to and from matrices and Euler angles.
  void ToRotmatrix(Rotmatrix& out) const;
  // Row i multiplied by s[i] (scale before rotation).
  void ToScaledRotmatrix(Rotmatrix& out, const f32* s) const;
  void SetRotmatrix(const Rotmatrix& m);
  void ToEuler(RVector& e) const;
  void ToEulerXYZ(RVector& e) const;
  void SetUpDir(const RVector& dir);
};
