/*
 * Implements row-vector 3x3 rotations, rotation-plus-translation matrices, quaternion conversions
 * and two transform records. Products go through Product, which multiplies raw row-major arrays,
 * with an SSE2 path that rounds exactly like the scalar loop. The Mul* wrappers compute into a
 * temporary, so the destination may be the first operand. The Euler getters invert their matching
 * builders and handle the gimbal pole separately. Transforms are set from matrices by
 * orthonormalising the rows first, so scale held in the row lengths does not distort the recovered
 * angles or quaternions.
 */
#include "engine/core/RMatrix.h"

#include <cmath>
#include <climits>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/Assert.h"
#include "engine/core/FastMath.h"

namespace {
// When the row length that carries the cosine of the middle angle falls to this value or below,
// the middle angle is at plus or minus pi/2. The other two angles then merge into one, and the
// first of them is reported as 0.
const f32 kEulerEpsilon = 1e-7f;

// The arguments go in row order, so row r, column c is the argument at position 3*r + c.
void SetRows(f32* m, f32 a0, f32 a1, f32 a2, f32 b0, f32 b1, f32 b2, f32 c0, f32 c1, f32 c2) {
  m[0] = a0, m[1] = a1, m[2] = a2;
  m[3] = b0, m[4] = b1, m[5] = b2;
  m[6] = c0, m[7] = c1, m[8] = c2;
}

RVector Row(const Rotmatrix& r, int i) {
  RVector v;
  v.Set(r.m[3 * i], r.m[3 * i + 1], r.m[3 * i + 2]);
  return v;
}

void SetRow(Rotmatrix& r, int i, const RVector& v) {
  r.m[3 * i] = v.x;
  r.m[3 * i + 1] = v.y;
  r.m[3 * i + 2] = v.z;
}

f32 Dot(const RVector& a, const RVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// out = v - (v . n) * n
RVector RemoveComponent(const RVector& v, const RVector& n) {
  // For the result to be exactly perpendicular to n, n must be unit length.
  RVector out;
  RVector::MulAdd(out, v, n, -Dot(v, n));
  return out;
}

// The rotation product on raw rows: out = a * b (out must not alias a or b).
// Each element is (a[3r] b[c] + a[3r+1] b[3+c]) + a[3r+2] b[6+c], rounded in
// that order: the SSE form takes a whole row of b per product and gives the
// same bits as the element-by-element form.
void Product(f32* out, const f32* a, const f32* b) {
#if defined(__SSE2__)
  // b's rows as lanes 0-2 (lane 3 unused); nothing is read or written
  // beyond the nine elements.
  const __m128 b0 = _mm_loadu_ps(b);
  // b2 is built without reading b[9]. loadl_pi puts b[6] and b[7] into lanes 0 and 1. load_ss puts
  // b[8] into lane 0 with zeros above, and movelh moves it into lane 2, giving (b6, b7, b8, 0).
  const __m128 b1 = _mm_loadu_ps(b + 3);
  const __m128 b2 = _mm_movelh_ps(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(b + 6)),
                                  _mm_load_ss(b + 8));
  auto row = [&](int r) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(a[3 * r]), b0), _mm_mul_ps(_mm_set1_ps(a[3 * r + 1]), b1)),
                      _mm_mul_ps(_mm_set1_ps(a[3 * r + 2]), b2));
  };
  const __m128 r0 = row(0), r1 = row(1), r2 = row(2);
  // Rows 0 and 1 four wide (the fourth lane is overwritten by the next
  // row), row 2 three wide.
  _mm_storeu_ps(out, r0);
  // The store order matters. Row 1 overwrites the stray fourth lane that row 0 left at out[3], and
  // row 2 is written as two floats plus one so nothing lands past out[8].
  _mm_storeu_ps(out + 3, r1);
  _mm_storel_pi(reinterpret_cast<__m64*>(out + 6), r2);
  _mm_store_ss(out + 8, _mm_movehl_ps(r2, r2));
#else
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      out[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
#endif
}

// v * m (+ t when given), reading v whole before writing.
RVector Transform(const RVector& v, const f32* m, const f32* t) {
  // The result goes to a local before anything is written, so callers may pass the destination as
  // v.
  RVector out;
  out.Set(v.x * m[0] + v.y * m[3] + v.z * m[6], v.x * m[1] + v.y * m[4] + v.z * m[7],
          v.x * m[2] + v.y * m[5] + v.z * m[8]);
  if (t) out.Set(out.x + t[0], out.y + t[1], out.z + t[2]);
  return out;
}

Rotmatrix AxisMatrix(int axis, f32 a) {
  Rotmatrix r;
  // Any axis value other than 0 or 1 gives a Z rotation.
  if (axis == 0)
    r.SetRotX(a);
  else if (axis == 1)
    r.SetRotY(a);
  else
    r.SetRotZ(a);
  return r;
}

// Builds a rotation from three axis rotations applied in the given order.
void ComposeAxes(Rotmatrix& out, int first, f32 a0, int second, f32 a1, int third, f32 a2) {
  // With row vectors, the product is applied first to last: SetEulerXYZ yields Rx * Ry * Rz,
  // applying X first.
  Rotmatrix r0 = AxisMatrix(first, a0), r1 = AxisMatrix(second, a1), r2 = AxisMatrix(third, a2);
  Rotmatrix tmp;
  MulRotmatrix(&tmp, &r0, &r1);
  MulRotmatrix(&out, &tmp, &r2);
}

void RotateAfter(Rotmatrix& m, int axis, f32 a) {
  Rotmatrix r = AxisMatrix(axis, a);
  // MulRotmatrix accepts the destination as its first operand, so m is updated in place.
  MulRotmatrix(&m, &m, &r);
}

void RotateBefore(Rotmatrix& m, int axis, f32 a) {
  Rotmatrix r = AxisMatrix(axis, a), out;
  // m is the second operand here, which MulRotmatrix refuses as destination, so the product goes
  // through out.
  MulRotmatrix(&out, &r, &m);
  m = out;
}

// The second row of a look/up frame: the first candidate up axis that is not
// (nearly) parallel to known, made orthogonal to it and normalised.
RVector PerpendicularUp(const RVector& known, const RVector* candidates) {
  // Example: if known is (0,1,0) and the first candidate is (0,1,0), the remainder is zero (below
  // 1e-6), so the next candidate (0,0,1) is used unchanged.
  RVector row = RemoveComponent(candidates[0], known);
  if (row.LengthSq() < 1e-6f) {
    row = RemoveComponent(candidates[1], known);
    if (row.LengthSq() < 1e-6f) row = RemoveComponent(candidates[2], known);
  }
  row.NormalizeInPlace();
  return row;
}

// Column-major 4x4 form: each rotation row becomes four floats with a zero fourth, the translation
// fills 12-14, and element 15 is 1.
void WriteGL(f32* out, const f32* m, const f32* t) {
  for (int r = 0; r < 3; ++r) {
    out[4 * r] = m[3 * r];
    out[4 * r + 1] = m[3 * r + 1];
    out[4 * r + 2] = m[3 * r + 2];
    out[4 * r + 3] = 0.0f;
  }
  out[12] = t ? t[0] : 0.0f;
  out[13] = t ? t[1] : 0.0f;
  out[14] = t ? t[2] : 0.0f;
  out[15] = 1.0f;
}

// dst.m must already hold the inverse rotation, because the result is t' = -(t * R'). The
// translation comes in a separate array so it can be read after the source is rewritten.
void InvertTranslation(RMatrix& dst, const f32* t) {
  RVector tv;
  tv.Set(t[0], t[1], t[2]);
  RVector r = Transform(tv, dst.m, nullptr);
  dst.t[0] = -r.x;
  dst.t[1] = -r.y;
  dst.t[2] = -r.z;
}
}  // namespace

// ---------------------------------------------------------------------------
// Rotmatrix builders

void Rotmatrix::Identity() { SetRows(m, 1, 0, 0, 0, 1, 0, 0, 0, 1); }

void Rotmatrix::SetRotX(f32 a) {
  f32 c = std::cos(a), s = std::sin(a);
  // With row vectors, row 1 (0, c, s) is the image of Y, so a = pi/2 sends Y to Z.
  SetRows(m, 1, 0, 0, 0, c, s, 0, -s, c);
}

void Rotmatrix::SetRotY(f32 a) {
  f32 c = std::cos(a), s = std::sin(a);
  SetRows(m, c, 0, -s, 0, 1, 0, s, 0, c);
}

void Rotmatrix::SetRotZ(f32 a) {
  f32 c = std::cos(a), s = std::sin(a);
  SetRows(m, c, s, 0, -s, c, 0, 0, 0, 1);
}

void Rotmatrix::SetScale(f32 sx, f32 sy, f32 sz) { SetRows(m, sx, 0, 0, 0, sy, 0, 0, 0, sz); }

void Rotmatrix::SetUniformScale(f32 s) { SetScale(s, s, s); }

void Rotmatrix::SetAxisAngle(f32 a, const RVector& n) {
  // n must be unit length. Each element is n_i n_j (1 - cos a), plus cos a on the diagonal and
  // plus or minus n_k sin a off it.
  f32 c = std::cos(a), s = std::sin(a), C = 1.0f - c;
  SetRows(m, n.x * n.x * C + c, n.x * n.y * C + n.z * s, n.x * n.z * C - n.y * s,
          n.x * n.y * C - n.z * s, n.y * n.y * C + c, n.y * n.z * C + n.x * s,
          n.x * n.z * C + n.y * s, n.y * n.z * C - n.x * s, n.z * n.z * C + c);
}

void Rotmatrix::SetEuler(const RVector& e) {
  f32 cx = std::cos(e.x), sx = std::sin(e.x);
  f32 cy = std::cos(e.y), sy = std::sin(e.y);
  f32 cz = std::cos(e.z), sz = std::sin(e.z);
  // This is the expanded SetRotZ * SetRotX * SetRotY. Row 2 (sy cx, -sx, cy cx) is where GetEuler
  // reads x and y.
  SetRows(m, sz * sy * sx + cz * cy, sz * cx, sz * cy * sx - cz * sy,
          cz * sy * sx - sz * cy, cz * cx, cz * cy * sx + sz * sy,
          sy * cx, -sx, cy * cx);
}

void Rotmatrix::SetEulerXYZ(const RVector& e) { ComposeAxes(*this, 0, e.x, 1, e.y, 2, e.z); }
void Rotmatrix::SetEulerYXZ(const RVector& e) { ComposeAxes(*this, 1, e.y, 0, e.x, 2, e.z); }
void Rotmatrix::SetEulerXZY(const RVector& e) { ComposeAxes(*this, 0, e.x, 2, e.z, 1, e.y); }

void Rotmatrix::SetLookDir(const RVector& dir) {
  // Y is the preferred up axis, then Z, then X, each used when dir lies nearly along the earlier
  // ones. Row 0 = row1 x row2 completes the frame.
  static const RVector kUps[3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
  RVector row2, row0;
  RVector::Normalize(row2, dir);
  RVector row1 = PerpendicularUp(row2, kUps);
  RVector::Cross(row0, row1, row2);
  SetRow(*this, 0, row0);
  SetRow(*this, 1, row1);
  SetRow(*this, 2, row2);
}

void Rotmatrix::SetUpDir(const RVector& dir) {
  // Row 1 is stored as dir exactly, without normalising. Row 2 prefers Z, then falls back to Y and
  // then X.
  static const RVector kUps[3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
  RVector row2 = PerpendicularUp(dir, kUps), row0;
  RVector::Cross(row0, dir, row2);
  SetRow(*this, 0, row0);
  SetRow(*this, 1, dir);
  SetRow(*this, 2, row2);
}

// ---------------------------------------------------------------------------
// Rotmatrix in-place operations

void Rotmatrix::RotateX(f32 a) { RotateAfter(*this, 0, a); }
void Rotmatrix::RotateY(f32 a) { RotateAfter(*this, 1, a); }
void Rotmatrix::RotateZ(f32 a) { RotateAfter(*this, 2, a); }
void Rotmatrix::PreRotateX(f32 a) { RotateBefore(*this, 0, a); }
void Rotmatrix::PreRotateY(f32 a) { RotateBefore(*this, 1, a); }
void Rotmatrix::PreRotateZ(f32 a) { RotateBefore(*this, 2, a); }

void Rotmatrix::Scale(const f32* s) {
  // Column j scales the j-th output coordinate after the rotation, while ScaleRows scales the
  // input axes before it.
  for (int j = 0; j < 3; ++j) ScaleColumn(j, s[j]);
}

void Rotmatrix::ScaleRows(const f32* s) {
  for (int i = 0; i < 3; ++i) ScaleRow(i, s[i]);
}

void Rotmatrix::ScaleColumn(int j, f32 s) {
  m[j] *= s;
  m[3 + j] *= s;
  m[6 + j] *= s;
}

void Rotmatrix::ScaleRow(int i, f32 s) {
  m[3 * i] *= s;
  m[3 * i + 1] *= s;
  m[3 * i + 2] *= s;
}

void Rotmatrix::ScaleAll(f32 s) {
  for (f32& v : m) v *= s;
}

void Rotmatrix::Transpose() { SetTranspose(*this); }

void Rotmatrix::SetTranspose(const Rotmatrix& src) {
  const f32* a = src.m;
  // The result is built in a local array because Transpose passes *this as src.
  f32 out[9] = {a[0], a[3], a[6], a[1], a[4], a[7], a[2], a[5], a[8]};
  std::memcpy(m, out, sizeof m);
}

void Rotmatrix::Invert() { SetInverse(*this); }

void Rotmatrix::SetInverse(const Rotmatrix& src) {
  const f32* a = src.m;
  // The determinant comes from cofactor expansion along column 0. Each output element is a
  // cofactor times 1/det, collected locally so src may be this.
  f32 det = a[0] * (a[4] * a[8] - a[7] * a[5]) + a[3] * (a[7] * a[2] - a[8] * a[1]) +
            a[6] * (a[5] * a[1] - a[4] * a[2]);
  f32 id = 1.0f / det;
  f32 out[9] = {
      (a[4] * a[8] - a[7] * a[5]) * id, (a[7] * a[2] - a[8] * a[1]) * id,
      (a[5] * a[1] - a[4] * a[2]) * id, (a[5] * a[6] - a[3] * a[8]) * id,
      (a[0] * a[8] - a[2] * a[6]) * id, (a[2] * a[3] - a[0] * a[5]) * id,
      (a[3] * a[7] - a[4] * a[6]) * id, (a[1] * a[6] - a[0] * a[7]) * id,
      (a[0] * a[4] - a[1] * a[3]) * id,
  };
  std::memcpy(m, out, sizeof m);
}

void Rotmatrix::GetScale(f32* s) const {
  // For a rotation scaled by ScaleRows, the row lengths return those factors: rows scaled by
  // (2,3,4) give s = (2,3,4).
  for (int i = 0; i < 3; ++i) s[i] = std::sqrt(RVector::LengthSq(Row(*this, i)));
}

void Rotmatrix::Orthonormalize() { SetOrthonormal(*this); }

void Rotmatrix::SetOrthonormal(const Rotmatrix& src) {
  // The rows are copied first so src may be this. Row 0 keeps its direction. Row 1 loses its part
  // along row 0. Row 2 loses its parts along both, each measured on the original row 2.
  RVector r0 = Row(src, 0), r1 = Row(src, 1), r2 = Row(src, 2);
  r0.NormalizeInPlace();
  r1 = RemoveComponent(r1, r0);
  r1.NormalizeInPlace();
  RVector t;
  RVector::MulAdd(t, r2, r0, -Dot(r2, r0));
  RVector::MulAdd(t, t, r1, -Dot(r2, r1));
  t.NormalizeInPlace();
  SetRow(*this, 0, r0);
  SetRow(*this, 1, r1);
  SetRow(*this, 2, t);
}

bool Rotmatrix::IsIdentity() const {
  for (int i = 0; i < 9; ++i)
    if (!NearlyEqual(m[i], (i % 4) == 0 ? 1.0f : 0.0f, 1e-7f)) return false;
  return true;
}

void Rotmatrix::GetEuler(RVector& e) const {
  // In the SetEuler layout, m[7] = -sin x, while m[6] and m[8] are sin y cos x and cos y cos x. So
  // r = |cos x| and x falls in [-pi/2, pi/2]. At the pole, y is set to 0, which leaves m[3] = -sin
  // z and m[0] = cos z.
  f32 r = std::sqrt(m[8] * m[8] + m[6] * m[6]);
  e.x = std::atan2(-m[7], r);
  if (r > kEulerEpsilon) {
    e.y = std::atan2(m[6], m[8]);
    e.z = std::atan2(m[1], m[4]);
  } else {
    e.y = 0.0f;
    e.z = std::atan2(-m[3], m[0]);
  }
}

void Rotmatrix::GetEulerXYZ(RVector& e) const {
  // Row 0 is (cy cz, cy sz, -sy).
  f32 r = std::sqrt(m[0] * m[0] + m[1] * m[1]);
  e.y = std::atan2(-m[2], r);
  if (r > kEulerEpsilon) {
    e.x = std::atan2(m[5], m[8]);
    e.z = std::atan2(m[1], m[0]);
  } else {
    e.x = 0.0f;
    // At the pole, row 1 of Rx(0) Ry(+-pi/2) Rz(z) is (-sin z, cos z, 0), so z is read from m[3]
    // and m[4].
    e.z = std::atan2(-m[3], m[4]);
  }
}

void Rotmatrix::GetEulerYXZ(RVector& e) const {
  // Row 1 is (-cx sz, cx cz, sx).
  f32 r = std::sqrt(m[3] * m[3] + m[4] * m[4]);
  e.x = std::atan2(m[5], r);
  if (r > kEulerEpsilon) {
    e.y = std::atan2(-m[2], m[8]);
    e.z = std::atan2(-m[3], m[4]);
  } else {
    e.y = 0.0f;
    // At the pole with y = 0, row 0 of Rx(+-pi/2) Rz(z) is (cos z, sin z, 0).
    e.z = std::atan2(m[1], m[0]);
  }
}

void Rotmatrix::ToGL(f32* out) const { WriteGL(out, m, nullptr); }

// ---------------------------------------------------------------------------
// Products

void MulRotmatrix(Rotmatrix* dst, const Rotmatrix* m0, const Rotmatrix* m1) {
  R_ASSERT(dst!=m1);
  // The product goes to a local before the copy, so dst may be m0.
  f32 out[9];
  Product(out, m0->m, m1->m);
  std::memcpy(dst->m, out, sizeof out);
}

void MulColumnRotmatrix(Rotmatrix* dst, const Rotmatrix* m0, const Rotmatrix* m1) {
  R_ASSERT(dst!=m1);
  Rotmatrix t;
  // m1 is transposed into a local so the same Product serves the transposed case.
  t.SetTranspose(*m1);
  f32 out[9];
  Product(out, m0->m, t.m);
  std::memcpy(dst->m, out, sizeof out);
}

void MulMatrix(RMatrix* dst, const RMatrix* m0, const RMatrix* m1) {
  R_ASSERT(dst!=m1);
  RMatrix out;
  Product(out.m, m0->m, m1->m);
  RVector t;
  t.Set(m0->t[0], m0->t[1], m0->t[2]);
  // m0->t is copied before use, and the result is built in out, so dst may be m0. Example: m0.t =
  // (1,0,0), with m1 a 90 degree Z rotation and t = (0,0,5), gives dst.t = (0,1,5).
  t = Transform(t, m1->m, m1->t);
  out.SetTranslation(t.x, t.y, t.z);
  *dst = out;
}

void MulVectorMatrix(RVector* dst, const RVector* v, const RMatrix* m) {
  *dst = Transform(*v, m->m, m->t);
}

void MulVectorRotmatrix(RVector* dst, const RVector* v, const Rotmatrix* m) {
  *dst = Transform(*v, m->m, nullptr);
}

void MulVectorColumnRotmatrix(RVector* dst, const RVector* v, const Rotmatrix* m) {
  // Taking the dot product with each row multiplies v by the transpose.
  dst->Set(Dot(*v, Row(*m, 0)), Dot(*v, Row(*m, 1)), Dot(*v, Row(*m, 2)));
}

f32 MulVectorMatrixComponent(const RVector* v, const RMatrix* m, int i) {
  // This is component i of MulVectorMatrix: v times column i of the rotation, plus t[i].
  return v->x * m->m[i] + v->y * m->m[3 + i] + v->z * m->m[6 + i] + m->t[i];
}

void MulShortVectorRotmatrix(s16* dst, const s16* v, const Rotmatrix* m) {
  RVector f;
  f.Set(v[0], v[1], v[2]);
  RVector r = Transform(f, m->m, nullptr);
  const f32 comps[3] = {r.x, r.y, r.z};
  for (int i = 0; i < 3; ++i) {
    f32 c = comps[i];
    // Truncate toward zero; values beyond 32 bits saturate instead of
    // being undefined.
    s32 n = c >= 2147483520.0f ? INT_MAX : c <= -2147483648.0f ? INT_MIN : (s32)c;
    dst[i] = (s16)(u16)(u32)n;
  }
}

// ---------------------------------------------------------------------------
// RMatrix

void RMatrix::Identity() {
  // The Rotmatrix part sets only the nine rotation elements, so the translation is cleared
  // separately.
  Rotmatrix::Identity();
  SetTranslation(0, 0, 0);
}

void RMatrix::SetTranslation(f32 x, f32 y, f32 z) {
  t[0] = x;
  t[1] = y;
  t[2] = z;
}

void RMatrix::SetInverse(const RMatrix& src) {
  // src may be this (through Invert), so its translation is copied to st before any part of this
  // is rewritten.
  f32 st[3] = {src.t[0], src.t[1], src.t[2]};
  Rotmatrix::SetInverse(src);
  InvertTranslation(*this, st);
}

void RMatrix::Invert() { SetInverse(*this); }

void RMatrix::SetInverseOrtho(const RMatrix& src) {
  f32 st[3] = {src.t[0], src.t[1], src.t[2]};
  // The transpose equals the inverse only for orthonormal rows; no determinant is used.
  SetTranspose(src);
  InvertTranslation(*this, st);
}

void RMatrix::InvertOrtho() { SetInverseOrtho(*this); }

void RMatrix::InverseTransformPoint(RVector& out, const RVector& p) const {
  RVector d;
  // Removing t and then multiplying by R^T undoes p * R + t when R is orthonormal.
  d.Set(p.x - t[0], p.y - t[1], p.z - t[2]);
  MulVectorColumnRotmatrix(&out, &d, this);
}

void RMatrix::ToGL(f32* out) const { WriteGL(out, m, t); }

f32 RMatrix::PitchTo(const RVector& p) const {
  RVector d;
  d.Set(p.x - t[0], p.y - t[1], p.z - t[2]);
  // Example: with an identity rotation at the origin, p = (0,1,1) gives FastAtan2(1,1), close to
  // pi/4.
  return FastAtan2(Dot(d, Row(*this, 1)), Dot(d, Row(*this, 2)));
}

f32 RMatrix::YawTo(const RVector& p) const {
  RVector d;
  d.Set(p.x - t[0], p.y - t[1], p.z - t[2]);
  return FastAtan2(Dot(d, Row(*this, 0)), Dot(d, Row(*this, 2)));
}

// ---------------------------------------------------------------------------
// Quaternions and matrices

void RQuat::ToRotmatrix(Rotmatrix& out) const {
  // This is the row-vector form of the quaternion's rotation. A non-unit quaternion gives rows
  // that are not unit length.
  SetRows(out.m, 1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y),
          2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
          2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y));
}

void RQuat::ToScaledRotmatrix(Rotmatrix& out, const f32* s) const {
  // Each element rounded as the rotation's and then scaled by its row's
  // factor: what ToRotmatrix and ScaleRows give, in one pass.
  const f32 a = s[0], b = s[1], c = s[2];
  // No rotation (x, y and z +0, w 1; most placed objects): the same values,
  // the products with zero keeping the sign of their row's factor.
  u32 bits[4];
  static_assert(sizeof(RQuat) == sizeof bits, "four packed floats");
  std::memcpy(bits, this, sizeof bits);
  // 0x3F800000 is the bit pattern of 1.0f. Because bits are compared, a -0.0 in x, y or z takes
  // the general path.
  if ((bits[0] | bits[1] | bits[2]) == 0 && bits[3] == 0x3F800000u) {
    SetRows(out.m, a, 0.0f * a, 0.0f * a, 0.0f * b, b, 0.0f * b, 0.0f * c, 0.0f * c, c);
    return;
  }
  SetRows(out.m, (1 - 2 * (y * y + z * z)) * a, (2 * (x * y - w * z)) * a, (2 * (x * z + w * y)) * a,
          (2 * (x * y + w * z)) * b, (1 - 2 * (x * x + z * z)) * b, (2 * (y * z - w * x)) * b,
          (2 * (x * z - w * y)) * c, (2 * (y * z + w * x)) * c, (1 - 2 * (x * x + y * y)) * c);
}

void RQuat::SetRotmatrix(const Rotmatrix& r) {
  const f32* m = r.m;
  f32 trace = m[0] + m[4] + m[8];
  if (trace >= 0.0f) {
    // Example: for the identity, trace is 3, s = 2, w = 1 and f = 0.25, and x, y and z come out 0.
    f32 s = std::sqrt(trace + 1.0f);
    w = 0.5f * s;
    f32 f = 1.0f / (2.0f * s);
    x = (m[7] - m[5]) * f;
    y = (m[2] - m[6]) * f;
    z = (m[3] - m[1]) * f;
    return;
  }
  int axis;
  // With a negative trace, the largest diagonal element picks the component taken from the square
  // root, which keeps s away from zero.
  if (m[0] < m[4])
    axis = m[4] < m[8] ? 2 : 1;
  else
    axis = m[0] < m[8] ? 2 : 0;
  if (axis == 0) {
    f32 s = std::sqrt(m[0] - m[4] - m[8] + 1.0f);
    x = 0.5f * s;
    f32 f = 1.0f / (2.0f * s);
    w = (m[7] - m[5]) * f;
    y = (m[3] + m[1]) * f;
    z = (m[6] + m[2]) * f;
  } else if (axis == 1) {
    f32 s = std::sqrt(m[4] - m[8] - m[0] + 1.0f);
    y = 0.5f * s;
    f32 f = 1.0f / (2.0f * s);
    w = (m[2] - m[6]) * f;
    x = (m[3] + m[1]) * f;
    z = (m[7] + m[5]) * f;
  } else {
    f32 s = std::sqrt(m[8] - m[0] - m[4] + 1.0f);
    z = 0.5f * s;
    f32 f = 1.0f / (2.0f * s);
    w = (m[3] - m[1]) * f;
    x = (m[6] + m[2]) * f;
    y = (m[7] + m[5]) * f;
  }
}

void RQuat::ToEuler(RVector& e) const {
  Rotmatrix m;
  ToRotmatrix(m);
  m.GetEuler(e);
}

void RQuat::ToEulerXYZ(RVector& e) const {
  Rotmatrix m;
  ToRotmatrix(m);
  m.GetEulerXYZ(e);
}

void RQuat::SetUpDir(const RVector& dir) {
  Rotmatrix m;
  m.SetUpDir(dir);
  SetRotmatrix(m);
}

// ---------------------------------------------------------------------------
// Transforms

void RTransform::SetMatrix(const RMatrix& m) {
  SetMatrixNoScale(m);
  // SetMatrixNoScale resets scale to 1, so GetScale must come after it. GetScale writes three
  // floats starting at &scale.x.
  m.GetScale(&scale.x);
}

void RTransform::SetMatrixNoScale(const RMatrix& m) {
  position.Set(m.t[0], m.t[1], m.t[2]);
  Rotmatrix ortho;
  // The rows are orthonormalised first, so scale in the row lengths does not reach the quaternion.
  ortho.SetOrthonormal(m);
  rotation.SetRotmatrix(ortho);
  scale.Set(1.0f, 1.0f, 1.0f);
}

void EulerTransform::ToRotmatrix(Rotmatrix& out) const {
  out.SetEuler(euler);
  // Scale sits in the row lengths, which is what SetMatrix's GetScale reads back.
  out.ScaleRows(&scale.x);
}

void EulerTransform::ToMatrix(RMatrix& out) const {
  ToRotmatrix(out);
  out.SetTranslation(position.x, position.y, position.z);
}

void EulerTransform::SetMatrix(const RMatrix& m) {
  Rotmatrix ortho;
  ortho.SetOrthonormal(m);
  // The angles come from the orthonormalised copy and the scale from the original rows.
  ortho.GetEuler(euler);
  m.GetScale(&scale.x);
  position.Set(m.t[0], m.t[1], m.t[2]);
}

void EulerTransform::SetMatrixNoScale(const RMatrix& m) {
  // The angles are read straight from m, so its rows are taken as unit length.
  m.GetEuler(euler);
  scale.Set(1.0f, 1.0f, 1.0f);
  position.Set(m.t[0], m.t[1], m.t[2]);
}

void EulerTransform::SetUniformScale(f32 s) { scale.Set(s, s, s); }

void EulerTransform::Rotate(int axis, f32 a) {
  // Axis values outside 0..2 are ignored here; AxisMatrix alone would turn them into a Z rotation.
  if (axis < 0 || axis > 2) return;
  Rotmatrix m;
  // The angles pass through a matrix and back, so the result lands in GetEuler's ranges rather
  // than being euler plus a.
  m.SetEuler(euler);
  RotateAfter(m, axis, a);
  m.GetEuler(euler);
}

void EulerTransform::PreRotate(int axis, f32 a) {
  if (axis < 0 || axis > 2) return;
  Rotmatrix m;
  m.SetEuler(euler);
  RotateBefore(m, axis, a);
  m.GetEuler(euler);
}

void EulerTransform::SetRelative(const EulerTransform& other) {
  RMatrix mine, theirs, rel;
  mine.SetEuler(euler);
  mine.SetTranslation(position.x, position.y, position.z);
  theirs.SetEuler(other.euler);
  theirs.SetTranslation(other.position.x, other.position.y, other.position.z);
  // Scale is left out of both matrices, so the orthonormal inverse is exact for theirs. The result
  // is mine * theirs^-1.
  theirs.InvertOrtho();
  MulMatrix(&rel, &mine, &theirs);
  rel.GetEuler(euler);
  position.Set(rel.t[0], rel.t[1], rel.t[2]);
}

f32 EulerTransform::YawTo(const RVector& p) const {
  f32 dx = p.x - position.x, dz = p.z - position.z;
  // Only euler.y is used: the offset is turned in the XZ plane, so x and z rotations do not change
  // the yaw.
  f32 c = std::cos(euler.y), s = std::sin(euler.y);
  return FastAtan2(dx * c - dz * s, dz * c + dx * s);
}

void Rotmatrix::MulBy(const Rotmatrix& other) {
  // MulRotmatrix refuses its second operand as destination; a copy serves
  // when this is multiplied by itself.
  if (&other == this) {
    const Rotmatrix copy = other;
    MulRotmatrix(this, this, &copy);
  } else {
    MulRotmatrix(this, this, &other);
  }
}

void RMatrix::MulBy(const RMatrix& other) {
  if (&other == this) {
    const RMatrix copy = other;
    MulMatrix(this, this, &copy);
  } else {
    MulMatrix(this, this, &other);
  }
}

namespace {
// The offset from the translation is dotted with row 0, 1 or 2, which for an orthonormal rotation
// is that local axis in world space.
f32 LocalAxis(const RMatrix* m, const f32 p[3], int row) {
  const f32 d[3] = {p[0] - m->t[0], p[1] - m->t[1], p[2] - m->t[2]};
  return RVector::Dot(d, &m->m[3 * row]);
}
}  // namespace

f32 RMatrix::GetLocalX(const RMatrix* m, const f32 p[3]) { return LocalAxis(m, p, 0); }
f32 RMatrix::GetLocalY(const RMatrix* m, const f32 p[3]) { return LocalAxis(m, p, 1); }
f32 RMatrix::GetLocalZ(const RMatrix* m, const f32 p[3]) { return LocalAxis(m, p, 2); }

void RTransform::Identity() {
  position.Set(0.0f, 0.0f, 0.0f);
  // The rotation is reset through RQuat::Identity; position and scale are set directly.
  rotation.Identity();
  scale.Set(1.0f, 1.0f, 1.0f);
}
