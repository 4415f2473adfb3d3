/*
 * Checks the matrix, quaternion and transform routines. Each test builds values through the public
 * setters, runs them through products, inverses, Euler conversions or decompositions, and compares
 * the result within a tolerance or to the exact bit. The anonymous-namespace helpers supply the
 * comparisons: element-wise checks on the nine rotation elements, a near-identity check that also
 * covers translation, and a byte compare for results that must match exactly. The tests pin down
 * three conventions: row vectors are multiplied on the left, MulMatrix(dst, a, b) applies a before
 * b, and products round in one fixed order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/RMatrix.h"
#include "tests/support/Recorders.h"

namespace {
// The float nearest pi/2. Its cosine is tiny but not zero, which is why the quarter-turn checks
// use a 1e-7 tolerance.
const f32 kHalfPi = 1.5707964f;

// Builds a rotation plus translation with no scale, used as a general test transform.
RMatrix Affine(const RVector& euler, f32 tx, f32 ty, f32 tz) {
  RMatrix m;
  m.SetEuler(euler);
  m.SetTranslation(tx, ty, tz);
  return m;
}

// Compares the 3x3 part in storage order, where element 3r+c is row r, column c. It takes a
// Rotmatrix reference, so RMatrix values pass in as their base.
void ExpectRows(const Rotmatrix& m, const f32 (&rows)[9], f32 eps) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], rows[i], eps) << "element " << i;
}

void ExpectNearIdentity(const RMatrix& m, f32 eps) {
  const f32 id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  ExpectRows(m, id, eps);
  // ExpectRows sees only the rotation part, so the translation is checked here.
  for (f32 t : m.t) EXPECT_NEAR(t, 0.0f, eps);
}

void ExpectVecNear(const RVector& a, const RVector& b, f32 eps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Byte comparison, unlike ==, tells +0 from -0, so the tests use it where results must be
// identical.
bool SameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }
}  // namespace

TEST(RMatrix, RowVectorConventionAndProductOrder) {
  Rotmatrix rz;
  rz.SetRotZ(kHalfPi);
  // Row 0 holds the image of the X axis. With row vectors, (1,0,0) times this matrix yields row 0,
  // which is (0,1,0).
  const f32 rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  ExpectRows(rz, rows, 1e-7f);
  RVector p{1, 0, 0}, out;
  MulVectorRotmatrix(&out, &p, &rz);  // X turns toward Y
  EXPECT_NEAR(out.x, 0.0f, 1e-7f);
  EXPECT_NEAR(out.y, 1.0f, 1e-7f);

  RMatrix a, b, dst;
  a.Identity();
  a.SetTranslation(1, 0, 0);
  b.Identity();
  b.SetRotZ(kHalfPi);
  // a's rotation is identity, so dst's rotation equals rz. a's translation (1,0,0) is then rotated
  // by b into (0,1,0).
  MulMatrix(&dst, &a, &b);  // a first, then b
  ExpectRows(dst, rows, 1e-7f);
  EXPECT_NEAR(dst.t[0], 0.0f, 1e-7f);
  EXPECT_NEAR(dst.t[1], 1.0f, 1e-7f);
  EXPECT_EQ(dst.t[2], 0.0f);
  RVector origin{0, 0, 0};
  MulVectorMatrix(&out, &origin, &dst);
  EXPECT_NEAR(out.y, 1.0f, 1e-7f);
  // Component 1 is the y of the full affine product, so the origin gives the translation's y.
  EXPECT_NEAR(MulVectorMatrixComponent(&origin, &dst, 1), 1.0f, 1e-7f);
}

// Every element of a product is (a[3r] b[c] + a[3r+1] b[3+c]) + a[3r+2]
// b[6+c], rounded in that order, to the bit: world matrices must not depend
// on how the product is computed. Values of mixed sizes and signs, zeros of
// both signs, and a denormal.
TEST(RMatrix, ProductsRoundEachElementInOrder) {
  // The mix includes -0.0 and a denormal below FLT_MIN, so any change in rounding or in zero sign
  // shows up in the bits.
  const f32 values[] = {0.1f, -3.7f, 1e-3f, 12345.678f, -0.0f, 0.0f, 1.0f, 2.5e-39f, -7.25f, 0.333333f, 9e5f, -1e-7f};
  const int n = static_cast<int>(sizeof values / sizeof values[0]);
  for (int round = 0; round < 40; ++round) {
    Rotmatrix a, b;
    RMatrix ma, mb;
    for (int k = 0; k < 9; ++k) {
      // With n = 12 the strides spread different values per round. In round 0, a gets values[0],
      // values[5], values[10] and so on, and ma and a get the same rotation.
      a.m[k] = ma.m[k] = values[(round * 7 + k * 5) % n];
      b.m[k] = mb.m[k] = values[(round * 3 + k * 11 + 1) % n];
    }
    ma.SetTranslation(values[round % n], values[(round + 4) % n], values[(round + 8) % n]);
    // mb's translation does not affect the rotation elements, which are the only ones compared.
    mb.SetTranslation(1, 2, 3);
    Rotmatrix got;
    MulRotmatrix(&got, &a, &b);
    RMatrix gotM;
    MulMatrix(&gotM, &ma, &mb);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        // volatile forces each product and the partial sum to be stored as f32. This rules out a
        // fused multiply-add or wider intermediates in the expected value.
        volatile f32 p0 = a.m[3 * r] * b.m[c];
        volatile f32 p1 = a.m[3 * r + 1] * b.m[3 + c];
        volatile f32 p2 = a.m[3 * r + 2] * b.m[6 + c];
        volatile f32 sum = p0 + p1;
        const f32 expected = sum + p2;
        // Compared with memcmp because == would accept +0 against -0.
        EXPECT_EQ(std::memcmp(&got.m[3 * r + c], &expected, sizeof expected), 0) << round << " " << r << c;
        EXPECT_EQ(std::memcmp(&gotM.m[3 * r + c], &expected, sizeof expected), 0) << round << " " << r << c;
      }
    }
  }
}

TEST(RMatrix, ProductsAcceptFirstOperandAsDestinationAndReportTheSecond) {
  const RMatrix A = Affine(RVector{0.3f, -0.5f, 1.2f}, 1, 2, 3);
  const RMatrix B = Affine(RVector{-1.1f, 0.4f, 0.2f}, -4, 5, 0.5f);
  RMatrix expected;
  Rotmatrix expectedRot, expectedCol;
  MulMatrix(&expected, &A, &B);
  MulRotmatrix(&expectedRot, &A, &B);
  MulColumnRotmatrix(&expectedCol, &A, &B);

  AssertRecorder rec;
  RMatrix d = A;
  // A destination aliased with the first operand must give the same bits and raise no assertion.
  MulMatrix(&d, &d, &B);
  EXPECT_TRUE(SameBits(&d, &expected, sizeof d));
  Rotmatrix r = A;
  MulRotmatrix(&r, &r, &B);
  EXPECT_TRUE(SameBits(&r, &expectedRot, sizeof r));
  r = A;
  MulColumnRotmatrix(&r, &r, &B);
  EXPECT_TRUE(SameBits(&r, &expectedCol, sizeof r));
  // The recorder collects assertions raised during its lifetime. Empty means aliasing the first
  // operand is allowed.
  EXPECT_TRUE(rec.empty());

  // The second operand as destination is a caller error: reported, and the
  // product is still right.
  d = B;
  // Aliasing the second operand raises the "dst!=m1" assertion, yet the result still matches.
  MulMatrix(&d, &A, &d);
  EXPECT_TRUE(SameBits(&d, &expected, sizeof d));
  r = B;
  MulRotmatrix(&r, &A, &r);
  EXPECT_TRUE(SameBits(&r, &expectedRot, sizeof r));
  r = B;
  MulColumnRotmatrix(&r, &A, &r);
  EXPECT_TRUE(SameBits(&r, &expectedCol, sizeof r));
  // One record for each of the three aliased calls.
  ASSERT_EQ(rec.count(), 3u);
  for (const AssertRecord& a : rec.records()) EXPECT_EQ(a.cond, "dst!=m1");

  // m0 * m1^T equals m0 times the transposed matrix.
  Rotmatrix bt;
  // Transposes B's rotation. Multiplying by the transpose must give the same bits as the column
  // product.
  bt.SetTranspose(B);
  MulRotmatrix(&r, &A, &bt);
  EXPECT_TRUE(SameBits(&r, &expectedCol, sizeof r));
}

TEST(RMatrix, VectorProductsWithAliasedDestination) {
  const RMatrix M = Affine(RVector{0.7f, 0.1f, -0.9f}, 3, -2, 1);
  const RVector v0{1.5f, -2.5f, 4.0f};
  RVector sep, v = v0;
  MulVectorMatrix(&sep, &v0, &M);
  // In-place and separate destinations must agree bit for bit.
  MulVectorMatrix(&v, &v, &M);
  EXPECT_TRUE(SameBits(&v, &sep, sizeof v));
  v = v0;
  MulVectorRotmatrix(&sep, &v0, &M);
  MulVectorRotmatrix(&v, &v, &M);
  EXPECT_TRUE(SameBits(&v, &sep, sizeof v));
  // The column product undoes an orthonormal rotation.
  MulVectorColumnRotmatrix(&v, &v, &M);
  ExpectVecNear(v, v0, 1e-5f);

  Rotmatrix s;
  // Scaling by 0.55 gives 10 -> 5.5 -> 5, -10 -> -5.5 -> -5 and 3 -> 1.65 -> 1.
  s.SetUniformScale(0.55f);
  const s16 in[3] = {10, -10, 3};
  s16 outShort[3];
  MulShortVectorRotmatrix(outShort, in, &s);
  EXPECT_EQ(outShort[0], 5);  // 5.5 truncated toward zero
  EXPECT_EQ(outShort[1], -5);
  EXPECT_EQ(outShort[2], 1);
}

TEST(RMatrix, EulerRoundTripsAndGimbalCase) {
  // Every x angle lies within +-pi/2, as the default order needs for X, its middle axis. Angles
  // past pi/2 go only in y and z.
  const RVector cases[] = {
      {0.3f, 0.5f, -0.2f}, {-1.2f, 2.9f, 3.0f}, {1.5f, -3.0f, 0.1f}, {0.0f, 0.0f, 0.0f}};
  for (const RVector& e : cases) {
    Rotmatrix m;
    RVector back;
    m.SetEuler(e);
    m.GetEuler(back);
    ExpectVecNear(back, e, 1e-5f);
    // The matrix is Z applied first, then X, then Y.
    Rotmatrix composed;
    composed.SetRotZ(e.z);
    composed.RotateX(e.x);
    composed.RotateY(e.y);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(composed.m[i], m.m[i], 2e-6f);

    // The middle axis of each order takes the angle that lies within +-pi/2.
    const RVector xyz{e.y, e.x, e.z};
    m.SetEulerXYZ(xyz);
    m.GetEulerXYZ(back);
    ExpectVecNear(back, xyz, 1e-5f);
    m.SetEulerYXZ(e);
    m.GetEulerYXZ(back);
    ExpectVecNear(back, e, 1e-5f);
  }
  Rotmatrix m;
  RVector back;
  // x = pi/2 locks the gimbal, so y and z cannot be separated. GetEuler returns y = 0 and puts
  // their difference in z: 0.7 - 0.3 = 0.4.
  m.SetEuler(RVector{kHalfPi, 0.3f, 0.7f});
  m.GetEuler(back);
  EXPECT_NEAR(back.x, kHalfPi, 2e-7f);
  EXPECT_EQ(back.y, 0.0f);  // the gimbal branch
  EXPECT_NEAR(back.z, 0.4f, 1e-6f);

  Rotmatrix xzy, expected;
  // Angles given as (x, y, z), applied X first, then Z, then Y.
  xzy.SetEulerXZY(RVector{0.2f, 0.4f, 0.6f});
  expected.SetRotX(0.2f);
  expected.RotateZ(0.6f);
  expected.RotateY(0.4f);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(xzy.m[i], expected.m[i], 1e-6f);
}

TEST(RMatrix, BuildersAndInPlaceOperations) {
  Rotmatrix a, b;
  a.SetAxisAngle(0.8f, RVector{1, 0, 0});
  b.SetRotX(0.8f);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-7f);
  a.SetAxisAngle(-0.4f, RVector{0, 1, 0});
  b.SetRotY(-0.4f);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-7f);

  // PreRotate applies before: R(a) * this.
  Rotmatrix m, r, expected;
  m.SetEuler(RVector{0.1f, 0.2f, 0.3f});
  r.SetRotZ(0.5f);
  MulRotmatrix(&expected, &r, &m);
  // PreRotateZ multiplies on the left, R(0.5) * m, and must match the explicit product to the bit.
  m.PreRotateZ(0.5f);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m.m[i], expected.m[i]);

  const f32 s[3] = {2, 3, 4};
  // After these two lines the rows are (1 1 0), (0 1 0), (0 0 1). m[1] sits in row 0, column 1.
  m.SetScale(1, 1, 1);
  m.m[1] = 1;
  Rotmatrix cols = m, rows = m;
  cols.Scale(s);
  rows.ScaleRows(s);
  EXPECT_EQ(cols.m[1], 3.0f);  // column 1 times 3
  EXPECT_EQ(rows.m[1], 2.0f);  // row 0 times 2
  // Element 8 was 1 * 4 after ScaleRows; halved it is 2.
  rows.ScaleAll(0.5f);
  EXPECT_EQ(rows.m[8], 2.0f);

  f32 scale[3];
  m.SetEuler(RVector{0.4f, 1.0f, -0.3f});
  m.ScaleRows(s);
  // GetScale reports row lengths: the unit rows of the rotation times 2, 3 and 4.
  m.GetScale(scale);
  EXPECT_NEAR(scale[0], 2.0f, 1e-6f);
  EXPECT_NEAR(scale[1], 3.0f, 1e-6f);
  EXPECT_NEAR(scale[2], 4.0f, 1e-6f);

  // General inverse undoes a scaled rotation.
  Rotmatrix inv, prod;
  // A general inverse is needed here because the scaled rows are no longer orthonormal. The
  // in-place Invert must match it bit for bit.
  inv.SetInverse(m);
  MulRotmatrix(&prod, &m, &inv);
  const f32 id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  ExpectRows(prod, id, 1e-6f);
  Rotmatrix copy = m;
  copy.Invert();
  EXPECT_TRUE(SameBits(&copy, &inv, sizeof copy));
  copy = m;
  copy.Transpose();
  EXPECT_EQ(copy.m[1], m.m[3]);
  EXPECT_EQ(copy.m[5], m.m[7]);
}

TEST(RMatrix, LookAndUpDirections) {
  Rotmatrix m;
  // The look direction becomes row 2, normalised to (0,1,0). Since it lies along world up, row 1
  // becomes +Z and row 0 becomes -X. All entries are exact, so the tolerance is 0.
  m.SetLookDir(RVector{0, 5, 0});  // along world up: falls back to +Z
  const f32 rows[9] = {-1, 0, 0, 0, 0, 1, 0, 1, 0};
  ExpectRows(m, rows, 0.0f);

  m.SetLookDir(RVector{3, 0, 4});
  // (3,0,4)/5 = (0.6,0,0.8) becomes row 2. Row 0 is the perpendicular (0.8,0,-0.6) in the XZ
  // plane, and row 1 stays world up.
  const f32 look[9] = {0.8f, 0, -0.6f, 0, 1, 0, 0.6f, 0, 0.8f};
  ExpectRows(m, look, 1e-7f);

  // The up direction goes into row 1. With it on +Z, row 2 becomes +Y and row 0 becomes -X.
  m.SetUpDir(RVector{0, 0, 1});  // along +Z: falls back to +Y for row 2
  const f32 up[9] = {-1, 0, 0, 0, 0, 1, 0, 1, 0};
  ExpectRows(m, up, 0.0f);
  RQuat q;
  q.SetUpDir(RVector{0, 1, 0});
  Rotmatrix fromQuat;
  q.ToRotmatrix(fromQuat);
  const f32 upY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  ExpectRows(fromQuat, upY, 1e-7f);
}

TEST(RMatrix, OrthonormalizeAndIdentityTolerance) {
  Rotmatrix m;
  m.SetEuler(RVector{0.5f, -0.3f, 1.0f});
  // Perturbing two elements breaks orthogonality. Afterwards the row dot products must form the
  // identity.
  m.m[1] += 0.05f;
  m.m[6] -= 0.08f;
  m.Orthonormalize();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      f32 d = m.m[3 * i] * m.m[3 * j] + m.m[3 * i + 1] * m.m[3 * j + 1] + m.m[3 * i + 2] * m.m[3 * j + 2];
      EXPECT_NEAR(d, i == j ? 1.0f : 0.0f, 1e-6f);
    }

  m.Identity();
  EXPECT_TRUE(m.IsIdentity());
  // IsIdentity's tolerance lies between 5e-8 and 2e-7.
  m.m[5] = 5e-8f;
  EXPECT_TRUE(m.IsIdentity());
  m.m[5] = 2e-7f;
  EXPECT_FALSE(m.IsIdentity());
}

TEST(RMatrix, AffineInversesAndGLForm) {
  RMatrix M = Affine(RVector{0.2f, 1.3f, -0.6f}, 7, 8, 9);
  RMatrix inv, prod;
  // The orthonormal inverse suits this unscaled rigid transform. After ScaleRows below, the
  // general SetInverse is used instead.
  inv.SetInverseOrtho(M);
  MulMatrix(&prod, &M, &inv);
  ExpectNearIdentity(prod, 2e-6f);
  RMatrix self = M;
  self.InvertOrtho();
  EXPECT_TRUE(SameBits(&self, &inv, sizeof self));

  const f32 s[3] = {2, 0.5f, 3};
  M.ScaleRows(s);
  inv.SetInverse(M);
  MulMatrix(&prod, &M, &inv);
  ExpectNearIdentity(prod, 1e-5f);
  self = M;
  self.Invert();
  EXPECT_TRUE(SameBits(&self, &inv, sizeof self));

  RMatrix R = Affine(RVector{0.2f, 1.3f, -0.6f}, 7, 8, 9);
  RVector p{1, 2, 3}, world, local;
  MulVectorMatrix(&world, &p, &R);
  // Maps the world point back through the inverse transform to the original local point.
  R.InverseTransformPoint(local, world);
  ExpectVecNear(local, p, 1e-5f);

  f32 gl[16];
  // The 4x4 form puts translation at 12..14 and 1 at 15, with 3, 7 and 11 zero. Rotation row 1
  // starts at index 4, so each row fills a group of four.
  R.ToGL(gl);
  EXPECT_EQ(gl[12], 7.0f);
  EXPECT_EQ(gl[13], 8.0f);
  EXPECT_EQ(gl[14], 9.0f);
  EXPECT_EQ(gl[15], 1.0f);
  EXPECT_EQ(gl[3], 0.0f);
  EXPECT_EQ(gl[7], 0.0f);
  EXPECT_EQ(gl[11], 0.0f);
  EXPECT_EQ(gl[4], R.m[3]);
  EXPECT_EQ(gl[10], R.m[8]);
  // The base-class version writes a zero translation.
  R.Rotmatrix::ToGL(gl);
  EXPECT_EQ(gl[12], 0.0f);
  EXPECT_EQ(gl[15], 1.0f);
}

TEST(RMatrix, PitchAndYawTowardPoints) {
  RMatrix M;
  M.Identity();
  M.SetTranslation(1, 1, 1);
  // From (1,1,1), the offset (0,1,1) is one up and one ahead along +Z, giving atan(1) = pi/4. For
  // yaw, (1,0,1) gives pi/4 and (0,0,4), straight ahead, gives 0.
  EXPECT_EQ(M.PitchTo(RVector{1, 2, 2}), 0.7853982f);  // up and ahead: 45 degrees
  EXPECT_EQ(M.YawTo(RVector{2, 1, 2}), 0.7853982f);
  EXPECT_EQ(M.YawTo(RVector{1, 1, 5}), 0.0f);
}

TEST(RMatrix, QuaternionConversionBranches) {
  // Rotations that reach each branch of the matrix-to-quaternion conversion.
  const f32 big = 3.0f;
  RQuat qs[4];
  qs[0].SetEuler(RVector{0.3f, 0.2f, 0.1f});  // trace >= 0
  qs[1].SetRotX(big);                          // x largest
  qs[2].SetRotY(big);                          // y largest
  qs[3].SetRotZ(big);                          // z largest
  for (const RQuat& q : qs) {
    Rotmatrix m;
    q.ToRotmatrix(m);
    RQuat back;
    back.SetRotmatrix(m);
    // q and -q are the same rotation, so the recovered quaternion is aligned to q's sign first.
    f32 sign = back.Dot(q) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(back.x, sign * q.x, 1e-6f);
    EXPECT_NEAR(back.y, sign * q.y, 1e-6f);
    EXPECT_NEAR(back.z, sign * q.z, 1e-6f);
    EXPECT_NEAR(back.w, sign * q.w, 1e-6f);
  }
}

// The scaled rotation is the rotation with row i times scale i, to the
// bit: world matrices made either way must not differ.
TEST(RMatrix, ScaledRotationIsRotationWithRowsScaled) {
  const RVector angles[] = {{0, 0, 0}, {0.4f, -1.1f, 2.0f}, {3.1f, 0.0f, -0.7f}, {-2.5f, 1.5f, 0.25f}};
  // Scales include negatives, zeros of both signs and extreme magnitudes. Any difference in
  // multiplication order or zero handling would show in the bits.
  const f32 scales[][3] = {{1, 1, 1}, {2, 3, 4}, {-1, 0.5f, 1e-3f}, {0, 7, -0.0f}, {1e20f, 1e-20f, 3}};
  std::vector<RQuat> quats;
  for (const RVector& e : angles) {
    RQuat q;
    q.SetEuler(e);
    quats.push_back(q);
  }
  // No rotation, and no rotation written with negative zeros.
  const f32 plainQuats[][4] = {{0, 0, 0, 1}, {-0.0f, 0, 0, 1}, {0, -0.0f, -0.0f, 1}, {0, 0, 0, -1}};
  for (const auto& v : plainQuats) {
    RQuat q;
    q.Set(v[0], v[1], v[2], v[3]);
    quats.push_back(q);
  }
  for (const RQuat& q : quats) {
    for (const auto& s : scales) {
      SCOPED_TRACE(testing::Message() << q.x << " " << q.y << " " << q.z << " " << q.w << " scale " << s[0] << " "
                                      << s[1] << " " << s[2]);
      Rotmatrix expected;
      q.ToRotmatrix(expected);
      expected.ScaleRows(s);
      Rotmatrix got;
      q.ToScaledRotmatrix(got, s);
      for (int k = 0; k < 9; ++k) EXPECT_EQ(std::memcmp(&got.m[k], &expected.m[k], sizeof(f32)), 0) << "element " << k;
    }
  }
}

TEST(RMatrix, TransformDecomposition) {
  RQuat q;
  q.SetEuler(RVector{0.4f, -1.1f, 2.0f});
  const f32 s[3] = {2, 3, 4};
  RMatrix M;
  q.ToScaledRotmatrix(M, s);
  M.SetTranslation(5, -6, 7);
  RTransform t;
  // SetMatrix splits the matrix into position, per-row scale and a rotation quaternion. The
  // position is copied exactly.
  t.SetMatrix(M);
  EXPECT_EQ(t.position.x, 5.0f);
  EXPECT_EQ(t.position.y, -6.0f);
  EXPECT_EQ(t.position.z, 7.0f);
  EXPECT_NEAR(t.scale.x, 2.0f, 1e-5f);
  EXPECT_NEAR(t.scale.y, 3.0f, 1e-5f);
  EXPECT_NEAR(t.scale.z, 4.0f, 1e-5f);
  f32 sign = t.rotation.Dot(q) < 0 ? -1.0f : 1.0f;
  EXPECT_NEAR(t.rotation.x, sign * q.x, 1e-5f);
  EXPECT_NEAR(t.rotation.y, sign * q.y, 1e-5f);
  EXPECT_NEAR(t.rotation.z, sign * q.z, 1e-5f);
  EXPECT_NEAR(t.rotation.w, sign * q.w, 1e-5f);

  RTransform n;
  // Scale stays 1, yet the rotation is still recovered from the scaled rows. |dot| near 1 accepts
  // either sign.
  n.SetMatrixNoScale(M);
  EXPECT_EQ(n.scale.x, 1.0f);
  EXPECT_EQ(n.scale.z, 1.0f);
  EXPECT_NEAR(std::fabs(n.rotation.Dot(q)), 1.0f, 1e-5f);
}

TEST(RMatrix, EulerTransform) {
  // Fields are given as position, Euler angles, then scale.
  EulerTransform e{{1, 2, 3}, {0.3f, -0.4f, 0.5f}, {2, 2, 2}};
  RMatrix m;
  e.ToMatrix(m);
  EXPECT_EQ(m.t[1], 2.0f);
  EulerTransform back{};
  back.SetMatrix(m);
  EXPECT_NEAR(back.euler.x, 0.3f, 1e-5f);
  EXPECT_NEAR(back.euler.y, -0.4f, 1e-5f);
  EXPECT_NEAR(back.scale.x, 2.0f, 1e-5f);
  EXPECT_EQ(back.position.z, 3.0f);

  EulerTransform r{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}};
  // Axis index 1 is y, so two quarter-radian turns add up to 0.5. PreRotate with axis 5 changes
  // nothing.
  r.Rotate(1, 0.25f);
  r.Rotate(1, 0.25f);
  EXPECT_NEAR(r.euler.y, 0.5f, 1e-6f);
  r.PreRotate(5, 1.0f);  // no such axis
  EXPECT_NEAR(r.euler.y, 0.5f, 1e-6f);
  r.SetUniformScale(3);
  EXPECT_EQ(r.scale.y, 3.0f);

  // Relative to itself a transform is the identity.
  EulerTransform rel = e;
  // Unit scale leaves only rotation and translation in the relative transform, and both cancel
  // against an identical copy.
  rel.scale = RVector{1, 1, 1};
  EulerTransform other = rel;
  rel.SetRelative(other);
  EXPECT_NEAR(rel.euler.x, 0.0f, 1e-5f);
  EXPECT_NEAR(rel.position.y, 0.0f, 1e-5f);

  EulerTransform at{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}};
  // From the origin with no rotation, the offset (1,0,1) gives a yaw of pi/4.
  EXPECT_EQ(at.YawTo(RVector{1, 0, 1}), 0.7853982f);
}
