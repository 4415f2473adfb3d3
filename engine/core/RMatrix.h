#pragma once
// Matrices and transforms.
//
// Rotmatrix: 3x3, stored row by row (m[3*r + c]). The engine multiplies row
// vectors, v' = v * M, so row r is the image of the r-th unit axis and a
// product A * B applies A first. RMatrix adds a translation row t: a point p
// maps to p * R + t. Read column-major, the same memory is OpenGL's matrix.
#include "engine/core/RQuat.h"
#include "engine/core/RVector.h"
#include "engine/core/Types.h"

struct Rotmatrix {
  f32 m[9];

  void Identity();
  // Right-handed rotations by +a of row vectors.
  void SetRotX(f32 a);
  void SetRotY(f32 a);
  void SetRotZ(f32 a);
  void SetScale(f32 sx, f32 sy, f32 sz);
  void SetUniformScale(f32 s);
  // Rotation by +a about the unit axis n (n = X gives SetRotX(a)).
  void SetAxisAngle(f32 a, const RVector& n);
  // SetRotZ(e.z) * SetRotX(e.x) * SetRotY(e.y): Z first, then X, then Y.
  void SetEuler(const RVector& e);
  // Further orders, named by the order the axes apply in.
  void SetEulerXYZ(const RVector& e);
  void SetEulerYXZ(const RVector& e);
  void SetEulerXZY(const RVector& e);
  // Row 2 = dir normalised, row 1 as close to world up as possible.
  void SetLookDir(const RVector& dir);
  // Row 1 = dir (a unit vector), row 2 as close to +Z as possible.
  void SetUpDir(const RVector& dir);

  // this = this * R(a): applied after this.
  void RotateX(f32 a);
  void RotateY(f32 a);
  void RotateZ(f32 a);
  // this = R(a) * this: applied before this.
  void PreRotateX(f32 a);
  void PreRotateY(f32 a);
  void PreRotateZ(f32 a);

  // Column j times s[j] (scale after the matrix).
  void Scale(const f32* s);
  // Row i times s[i] (scale before the matrix).
  void ScaleRows(const f32* s);
  void ScaleColumn(int j, f32 s);
  void ScaleRow(int i, f32 s);
  void ScaleAll(f32 s);

  void Transpose();
  void SetTranspose(const Rotmatrix& src);
  // General inverse by the adjugate; singular matrices are not detected.
  void Invert();
  void SetInverse(const Rotmatrix& src);
  // s[i] = length of row i.
  void GetScale(f32* s) const;
  // Gram-Schmidt on the rows.
  void Orthonormalize();
  void SetOrthonormal(const Rotmatrix& src);
  // Every element within 1e-7 of the identity's.
  bool IsIdentity() const;
  // Inverse of SetEuler: x in [-pi/2, pi/2]; y is 0 at x = +-pi/2.
  void GetEuler(RVector& e) const;
  void GetEulerXYZ(RVector& e) const;
  void GetEulerYXZ(RVector& e) const;
  // OpenGL 4x4 form, zero translation.
  void ToGL(f32* out) const;
  // this = this * other (MulRotmatrix with this as destination and first
  // operand); other may be this.
  void MulBy(const Rotmatrix& other);
};

struct RMatrix : Rotmatrix {
  f32 t[3];

  // Identity rotation and zero translation.
  void Identity();
  void SetTranslation(f32 x, f32 y, f32 z);
  // R' = R^-1, t' = -(t * R^-1).
  void SetInverse(const RMatrix& src);
  void Invert();
  // For an orthonormal R: R' = R^T, t' = -(t * R^T).
  void SetInverseOrtho(const RMatrix& src);
  void InvertOrtho();
  // out = (p - t) * R^T
  void InverseTransformPoint(RVector& out, const RVector& p) const;
  void ToGL(f32* out) const;
  // Angle of p about the local X axis (FastAtan2 of d.row1, d.row2).
  f32 PitchTo(const RVector& p) const;
  // Angle of p about the local Y axis (FastAtan2 of d.row0, d.row2).
  f32 YawTo(const RVector& p) const;
  // this = this then other (MulMatrix with this as destination and first
  // operand); other may be this.
  void MulBy(const RMatrix& other);
  // (p - t) . row 0, 1 or 2: the x, y or z coordinate of a world point p in
  // the frame of a camera matrix m.
  static f32 GetLocalX(const RMatrix* m, const f32 p[3]);
  static f32 GetLocalY(const RMatrix* m, const f32 p[3]);
  static f32 GetLocalZ(const RMatrix* m, const f32 p[3]);
};
static_assert(sizeof(Rotmatrix) == 36, "Rotmatrix is 9 floats");
static_assert(sizeof(RMatrix) == 48, "RMatrix is 12 floats");

// Products. The destination may be any operand (inputs are read before the
// result is written), but callers must not pass the second matrix operand as
// destination: that is reported as "dst!=m1".
void MulRotmatrix(Rotmatrix* dst, const Rotmatrix* m0, const Rotmatrix* m1);
// dst = m0 * m1^T
void MulColumnRotmatrix(Rotmatrix* dst, const Rotmatrix* m0, const Rotmatrix* m1);
// m0 then m1: dst.R = m0.R * m1.R, dst.t = m0.t * m1.R + m1.t
void MulMatrix(RMatrix* dst, const RMatrix* m0, const RMatrix* m1);
// Vector products; dst may be v.
void MulVectorMatrix(RVector* dst, const RVector* v, const RMatrix* m);
void MulVectorRotmatrix(RVector* dst, const RVector* v, const Rotmatrix* m);
// dst = v * m^T: the inverse rotation when m is orthonormal.
void MulVectorColumnRotmatrix(RVector* dst, const RVector* v, const Rotmatrix* m);
f32 MulVectorMatrixComponent(const RVector* v, const RMatrix* m, int i);
// Three s16, each result truncated toward zero.
void MulShortVectorRotmatrix(s16* dst, const s16* v, const Rotmatrix* m);

// Position, rotation and scale: the head of every transform node.
struct RTransform {
  RVector position;
  RQuat rotation;
  RVector scale;

  // Position 0, rotation (0, 0, 0, 1), scale 1.
  void Identity();
  void SetMatrix(const RMatrix& m);
  void SetMatrixNoScale(const RMatrix& m);
};

// Position, Euler angles (SetEuler order, radians) and scale.
struct EulerTransform {
  RVector position;
  RVector euler;
  RVector scale;

  void ToRotmatrix(Rotmatrix& out) const;
  void ToMatrix(RMatrix& out) const;
  void SetMatrix(const RMatrix& m);
  void SetMatrixNoScale(const RMatrix& m);
  void SetUniformScale(f32 s);
  // Rotation about axis 0, 1 or 2 after (Rotate) or before (PreRotate) this.
  void Rotate(int axis, f32 a);
  void PreRotate(int axis, f32 a);
  // This transform expressed relative to other: this * other^-1.
  void SetRelative(const EulerTransform& other);
  // Yaw of point p seen from the transform.
  f32 YawTo(const RVector& p) const;
};
