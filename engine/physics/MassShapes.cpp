// Shapes of the bodies: sizing, binding to the actor's scene, the owner's
// scale, and the triangle data of mesh and box bodies.
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/physics/MassBox.h"
#include "engine/physics/MassCylinder.h"
#include "engine/physics/MassMesh.h"
#include "engine/physics/MassSphere.h"
#include "engine/physics/PhysicsMath.h"
#include "engine/render/Primitive.h"
#include "engine/render/RMesh.h"

using namespace physmath;

namespace {

// max(|corner|, corner + size) per axis of a box {corner, size}.
RVector BoxReach(const f32* box) {
  // Per axis, the larger of the corner's distance below zero and the far side's reach: corner -1
  // with size 3 gives max(1, 2) = 2, and corner -3 with size 2 gives max(3, -1) = 3.
  return Vec(std::fmax(std::fabs(box[0]), box[0] + box[3]), std::fmax(std::fabs(box[1]), box[1] + box[4]),
             std::fmax(std::fabs(box[2]), box[2] + box[5]));
}

// A scale that changes something: any component other than 1.
bool Differs(const f32* s) { return s && (s[0] != 1.0f || s[1] != 1.0f || s[2] != 1.0f); }

// True only when the box strictly contains the body origin on every axis and all six values are
// finite; a face lying at 0 fails.
bool Straddles(const RVector& neg, const RVector& pos) {
  return neg.x < 0.0f && neg.y < 0.0f && neg.z < 0.0f && pos.x > 0.0f && pos.y > 0.0f && pos.z > 0.0f &&
         IsFinite(neg) && IsFinite(pos);
}

// Reads a little-endian u16 byte by byte, so the result does not depend on host byte order or on
// the alignment of p.
u16 LE16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

}  // namespace

// ---------------------------------------------------------------------------
// Sphere

MassSphere::MassSphere() : m_radius(kDefaultExtent) { m_type = MC_TYPE_SPHERE; }

int MassSphere::SetRadius(f32 r) {
  // The negated comparison also refuses NaN, and isfinite refuses infinity, so on failure the body
  // keeps its old size.
  if (!(r > 0.0f) || !std::isfinite(r)) return 0;
  m_radius = r;
  m_boundingRadius = r;
  SetExtents(Vec(-r, -r, -r), Vec(r, r, r));
  ComputeInertia();
  return 1;
}

int MassSphere::BindShape(const ShapeSource& source) {
  if (!source.box) return 0;
  // The length of the reach vector, so the sphere covers the box: box {-1,-2,-1, 2,3,2} gives
  // reach (1,2,1) and r = sqrt(6), about 2.449.
  const f32 r = Len(BoxReach(source.box));
  if (!(r > 0.0f)) return 0;
  // Sets only the field; extents, bounding radius and inertia wait for FitScale, which passes the
  // radius through SetRadius.
  m_radius = r;
  return 1;
}

int MassSphere::FitScale(const f32* s) {
  if (!(m_radius > 0.0f)) return 0;
  f32 r = m_radius;
  // An all-zero scale counts as no scale; otherwise the largest absolute component applies, so
  // (1,-3,2) triples the radius.
  if (s && (s[0] != 0.0f || s[1] != 0.0f || s[2] != 0.0f))
    r *= std::fmax(std::fabs(s[0]), std::fmax(std::fabs(s[1]), std::fabs(s[2])));
  return SetRadius(r);
}

// ---------------------------------------------------------------------------
// Cylinder

MassCylinder::MassCylinder() : m_radius(kDefaultExtent), m_halfHeight(kDefaultExtent) { m_type = MC_TYPE_CYLINDER; }

int MassCylinder::SetSize(f32 radius, f32 halfHeight) {
  if (!(radius > 0.0f) || !(halfHeight > 0.0f) || !std::isfinite(radius) || !std::isfinite(halfHeight)) return 0;
  m_radius = radius;
  m_halfHeight = halfHeight;
  // The distance from the centre to a rim corner: radius 3 and half height 4 give 5.
  m_boundingRadius = std::sqrt(halfHeight * halfHeight + radius * radius);
  SetExtents(Vec(-radius, -halfHeight, -radius), Vec(radius, halfHeight, radius));
  ComputeInertia();
  return 1;
}

int MassCylinder::BindShape(const ShapeSource& source) {
  if (!source.box) return 0;
  const RVector m = BoxReach(source.box);
  // The radius must cover both horizontal axes, so it takes the larger of the X and Z reaches; Y
  // gives the half height.
  const f32 radius = std::fmax(m.x, m.z);
  if (!(radius > 0.0f) || !(m.y > 0.0f)) return 0;
  m_radius = radius;
  m_halfHeight = m.y;
  return 1;
}

int MassCylinder::FitScale(const f32* s) {
  f32 radius = m_radius, half = m_halfHeight;
  if (Differs(s)) {
    // Only Y scales the height. A negative Y component makes the half height negative, and SetSize
    // then returns 0 without changing anything.
    half *= s[1];
    // The radius takes the larger of the X and Z scale components, compared as signed values.
    radius *= s[2] < s[0] ? s[0] : s[2];
  }
  // Runs even for an identity scale, so the sizes from BindShape reach the bounding radius,
  // extents and inertia here.
  return SetSize(radius, half);
}

// ---------------------------------------------------------------------------
// Mesh

MassMesh::MassMesh() {
  m_type = MC_TYPE_MESH;
  m_scale = Vec(1.0f, 1.0f, 1.0f);
}

MassMesh::~MassMesh() { FreeTriangles(); }

void MassMesh::FreeTriangles() {
  m_faces.clear();
  m_vertices.clear();
  m_worldVertices.clear();
  m_edgeFrames.clear();
  m_triangles.clear();
}

int MassMesh::BindShape(const ShapeSource& source) {
  if (!source.mesh || !source.mesh->GetPhysicsPrimitive()) return 0;
  // Drops triangles built from an earlier mesh; none exist again until FitScale or BuildMesh runs.
  FreeTriangles();
  m_mesh = source.mesh;
  m_label = source.label ? source.label : "";
  return 1;
}

// An all-ones scale is passed as null, so the body is built unscaled and m_scaled stays false.
int MassMesh::FitScale(const f32* s) { return BuildMesh(Differs(s) ? s : nullptr); }

int MassMesh::BuildMesh(const f32* scale) { return BuildMeshFrom(m_mesh, m_label, scale); }

// Checks a collision mesh's face stream (groups of faces, each group led by
// its face count, a zero count ending the stream) against the primitive's
// bytes and the mesh's vertices; gives the number of faces, or 0 after one
// error naming the label.
static u32 CheckFaceStream(const u8* data, u32 size, u32 stride, const RVector* positions, u32 vertexCount,
                           const char* label) {
  // A face needs 20 bytes: three u16 indices and one spare u16 (8 bytes), then three f32 for the
  // normal (12 bytes).
  if (stride < 20) {
    LogError(LOG_LEVELS, "%s: collision mesh face stride %u is below 20 bytes", label, stride);
    return 0;
  }
  u32 total = 0, pos = 0;
  for (;;) {
    // The sum is taken in 64 bits so that a position near the u32 limit cannot wrap past the size
    // test. The second u16 of the header is not checked.
    if (static_cast<u64>(pos) + 4 > size) {
      LogError(LOG_LEVELS, "%s: collision mesh face stream runs past its %u bytes", label, size);
      return 0;
    }
    const u32 n = LE16(data + pos);
    if (n == 0) break;
    // Example: size 48, stride 20, n = 2 gives end 44; the next header fits at 44 to 48 and reads
    // 0, which ends the stream.
    const u64 end = static_cast<u64>(pos) + 4 + static_cast<u64>(n) * stride;
    if (end > size) {
      LogError(LOG_LEVELS, "%s: collision mesh group of %u faces runs past its %u bytes", label, n, size);
      return 0;
    }
    for (u32 f = 0; f < n; ++f) {
      const u8* face = data + pos + 4 + f * stride;
      for (int k = 0; k < 3; ++k) {
        const u32 index = LE16(face + 2 * k);
        if (index >= vertexCount) {
          LogError(LOG_LEVELS, "%s: collision mesh face %u names vertex %u of %u", label, total + f, index,
                   vertexCount);
          return 0;
        }
      }
      f32 normal[3];
      std::memcpy(normal, face + 8, sizeof normal);
      if (!std::isfinite(normal[0]) || !std::isfinite(normal[1]) || !std::isfinite(normal[2])) {
        LogError(LOG_LEVELS, "%s: collision mesh face %u has a normal that is not finite", label, total + f);
        return 0;
      }
    }
    total += n;
    // The cap keeps the count within the u16 that GetTriangleCount returns.
    if (total > 65535) {
      LogError(LOG_LEVELS, "%s: collision mesh has more than 65535 faces", label);
      return 0;
    }
    pos = static_cast<u32>(end);
  }
  if (total == 0) {
    LogError(LOG_LEVELS, "%s: collision mesh has no faces", label);
    return 0;
  }
  // Every vertex is checked, including ones that no face uses, because all of them enter the
  // extents and the bounding radius.
  for (u32 i = 0; i < vertexCount; ++i) {
    if (!IsFinite(positions[i])) {
      LogError(LOG_LEVELS, "%s: collision mesh vertex %u is not finite", label, i);
      return 0;
    }
  }
  return total;
}

int MassMesh::BuildMeshFrom(const RMesh* mesh, const char* label, const f32* scale) {
  // The scale is reset first, so a refused build leaves the body unscaled.
  m_scaled = false;
  m_scale = Vec(1.0f, 1.0f, 1.0f);
  if (!label) label = "";
  const Primitive* prim = mesh ? mesh->GetPhysicsPrimitive() : nullptr;
  if (!prim) return 0;
  m_mesh = mesh;
  m_label = label;
  const u8* data = prim->vertices;
  const u32 size = data ? prim->vertexBytes : 0;
  const u32 stride = prim->stride;
  // Without positions the count is 0, so any face index is refused by the check.
  const u32 vertexCount = mesh->positions ? mesh->positionCount : 0;
  const u32 total = CheckFaceStream(data, size, stride, mesh->positions, vertexCount, label);
  // Nothing is allocated until the whole stream has passed the check, so the parse loop below can
  // trust every header and index.
  if (total == 0) {
    FreeTriangles();
    return 0;
  }
  FreeTriangles();
  m_vertices.assign(mesh->positions, mesh->positions + vertexCount);
  if (scale) {
    m_scaled = true;
    m_scale = Vec(scale[0], scale[1], scale[2]);
  }
  m_worldVertices.resize(vertexCount);
  m_faces.resize(total);
  m_triangles.resize(total);
  m_edgeFrames.resize(static_cast<size_t>(total) * 6);
  // The scaled body-space vertices the triangles are built from.
  std::vector<RVector>& scaled = m_worldVertices;
  for (u32 i = 0; i < vertexCount; ++i) scaled[i] = m_scaled ? Mul(m_vertices[i], m_scale) : m_vertices[i];
  u32 t = 0;
  u32 pos = 0;
  for (u32 n = LE16(data); n != 0; n = LE16(data + pos)) {
    for (u32 f = 0; f < n; ++f, ++t) {
      const u8* face = data + pos + 4 + f * stride;
      Face& out = m_faces[t];
      out.a = LE16(face);
      out.b = LE16(face + 2);
      out.c = LE16(face + 4);
      out.surface = SURFACE_BODY;
      // The normal is copied from the file as it is, not derived from the vertices; RefreshShape
      // later only rotates it.
      std::memcpy(&out.normal, face + 8, 12);
      RPolyColl& tri = m_triangles[t];
      tri.A = scaled[out.a];
      tri.B = scaled[out.b];
      tri.C = scaled[out.c];
      tri.normal = out.normal;
      tri.planeDist = Dot(tri.normal, tri.A);
      tri.PrepareEdges();
      tri.material = SURFACE_BODY;
      tri.colour = 0xFFFFFFFF;
      RVector* frame = &m_edgeFrames[static_cast<size_t>(t) * 6];
      frame[0] = tri.edge[0];
      frame[1] = tri.edge[1];
      frame[2] = tri.edge[2];
      frame[3] = tri.edgeNormal[0];
      frame[4] = tri.edgeNormal[1];
      frame[5] = tri.edgeNormal[2];
    }
    pos += 4 + n * stride;
  }
  // The extents start at the origin, so they always contain it, even when every vertex lies on one
  // side.
  RVector neg = Zero(), posExt = Zero();
  f32 radius = 0.0f;
  for (u32 i = 0; i < vertexCount; ++i) {
    const RVector& v = scaled[i];
    for (int k = 0; k < 3; ++k) {
      Comp(neg, k) = std::fmin(Comp(neg, k), Comp(v, k));
      Comp(posExt, k) = std::fmax(Comp(posExt, k), Comp(v, k));
    }
    radius = std::fmax(radius, Len(v));
  }
  m_boundingRadius = radius;
  // neg.y is never above 0 here, so this makes it at most -0.1. A mesh whose lowest point is at y
  // = 0 still passes the strict test in Straddles.
  neg.y -= 0.1f;
  // On the X and Z axes, a mesh with no vertex strictly on both sides of the origin is refused,
  // and its triangles are freed.
  if (!Straddles(neg, posExt)) {
    FreeTriangles();
    return 0;
  }
  SetExtents(neg, posExt);
  ComputeInertia();
  // Fills the world triangles from the current position and rotation, so they are usable right
  // after the build.
  RefreshShape(1, 0);
  return 1;
}

void MassMesh::SetTriangle(int i, u16 a, u16 b, u16 c) {
  RPolyColl& tri = m_triangles[static_cast<size_t>(i)];
  tri.A = m_vertices[a];
  tri.B = m_vertices[b];
  tri.C = m_vertices[c];
  // The normal and edges come from Prepare here, not from a file; the face then stores that normal
  // for RefreshShape.
  tri.Prepare();
  tri.material = SURFACE_BODY;
  tri.colour = 0xFFFFFFFF;
  Face& f = m_faces[static_cast<size_t>(i)];
  f.a = a;
  f.b = b;
  f.c = c;
  f.surface = SURFACE_BODY;
  f.normal = tri.normal;
  RVector* frame = &m_edgeFrames[static_cast<size_t>(i) * 6];
  frame[0] = tri.edge[0];
  frame[1] = tri.edge[1];
  frame[2] = tri.edge[2];
  frame[3] = tri.edgeNormal[0];
  frame[4] = tri.edgeNormal[1];
  frame[5] = tri.edgeNormal[2];
}

int MassMesh::BuildBoxMesh(const RVector& P, const RVector& N) {
  if (!Straddles(N, P)) return 0;
  FreeTriangles();
  m_scaled = false;
  SetExtents(N, P);
  // Vertices 0 to 3 lie on the +Z side and 4 to 7 on the -Z side, each set ordered (-x,+y),
  // (-x,-y), (+x,-y), (+x,+y).
  m_vertices = {Vec(N.x, P.y, P.z), Vec(N.x, N.y, P.z), Vec(P.x, N.y, P.z), Vec(P.x, P.y, P.z),
                Vec(N.x, P.y, N.z), Vec(N.x, N.y, N.z), Vec(P.x, N.y, N.z), Vec(P.x, P.y, N.z)};
  f32 radius = 0.0f;
  for (const RVector& v : m_vertices) radius = std::fmax(radius, Len(v));
  m_boundingRadius = radius;
  // Two triangles per box side, with indices into the eight vertices above.
  static const u16 kFaces[12][3] = {{0, 1, 2}, {0, 2, 3}, {1, 6, 2}, {1, 5, 6}, {2, 6, 7}, {2, 7, 3},
                                    {3, 7, 4}, {3, 4, 0}, {4, 5, 1}, {4, 1, 0}, {5, 4, 7}, {5, 7, 6}};
  // The box uses no scale (m_scaled is false), so RefreshShape places the given corners directly.
  m_worldVertices.resize(8);
  m_faces.resize(12);
  m_triangles.resize(12);
  m_edgeFrames.resize(72);
  for (int i = 0; i < 12; ++i) SetTriangle(i, kFaces[i][0], kFaces[i][1], kFaces[i][2]);
  ComputeInertia();
  RefreshShape(1, 0);
  return 1;
}

void MassMesh::RefreshShape(int transform, int) {
  // keepPrevious is ignored. With transform 0, or before any build, the world triangles keep their
  // last values.
  if (!transform || m_triangles.empty()) return;
  const size_t nv = m_vertices.size();
  m_worldVertices.resize(nv);
  for (size_t i = 0; i < nv; ++i) {
    const RVector v = m_scaled ? Mul(m_vertices[i], m_scale) : m_vertices[i];
    m_worldVertices[i] = ToWorld(v, m_rotation) + m_position;
  }
  for (size_t t = 0; t < m_triangles.size(); ++t) {
    const Face& f = m_faces[t];
    RPolyColl& tri = m_triangles[t];
    tri.A = m_worldVertices[f.a];
    tri.B = m_worldVertices[f.b];
    tri.C = m_worldVertices[f.c];
    tri.normal = ToWorld(f.normal, m_rotation);
    tri.planeDist = Dot(tri.normal, tri.A);
    // Edge vectors and edge normals are directions, so they are rotated but not offset by the
    // position.
    const RVector* frame = &m_edgeFrames[t * 6];
    tri.edge[0] = ToWorld(frame[0], m_rotation);
    tri.edge[1] = ToWorld(frame[1], m_rotation);
    tri.edge[2] = ToWorld(frame[2], m_rotation);
    tri.edgeNormal[0] = ToWorld(frame[3], m_rotation);
    tri.edgeNormal[1] = ToWorld(frame[4], m_rotation);
    tri.edgeNormal[2] = ToWorld(frame[5], m_rotation);
    tri.material = SURFACE_BODY;
  }
}

// ---------------------------------------------------------------------------
// Box

MassBox::MassBox() { m_type = MC_TYPE_BOX; }

int MassBox::BindShape(const ShapeSource& source) {
  if (!source.box) return 0;
  const f32* b = source.box;
  const RVector neg = Vec(b[0], b[1], b[2]);
  // The box is {corner, size}: {-1,-2,-1, 2,3,2} gives neg (-1,-2,-1) and pos (1,1,1).
  const RVector pos = Vec(b[0] + b[3], b[1] + b[4], b[2] + b[5]);
  if (!Straddles(neg, pos)) return 0;
  FreeTriangles();
  SetExtents(neg, pos);
  return 1;
}

int MassBox::FitScale(const f32* s) {
  RVector neg = m_axisNeg, pos = m_axisPos;
  if (Differs(s)) {
    const RVector sv = Vec(s[0], s[1], s[2]);
    // A negative component swaps the signs on that axis, so Straddles refuses the result and the
    // box keeps its old triangles.
    neg = Mul(neg, sv);
    pos = Mul(pos, sv);
  }
  if (!Straddles(neg, pos)) return 0;
  // Box bodies share their triangle data with mesh bodies through BuildBoxMesh, which takes the
  // positive corner first.
  return BuildBoxMesh(pos, neg);
}
