#pragma once
// Triangle-mesh bodies (type 5) and the triangle data shared with boxes.
//
// A mesh body's triangles come from the collision mesh of a scene node: the
// mesh's shared positions are the vertices and its first primitive, a
// physics primitive (draw type 17), holds the face stream:
//   groups, each {u16 n; u16 0; n faces}, ended by a group count of 0;
//   a face is the primitive's stride in bytes (at least 20): three u16
//   vertex indices, a u16 (unused), the face normal as three f32.
// BuildMesh checks the stream against the primitive's data and every index
// against the vertex count before it allocates anything, and refuses the
// mesh (0, one LogError naming the scene) when they do not fit. At most
// 65535 triangles and 65535 vertices.
//
// The body keeps its vertices and edge frames in body space and its
// triangles (RPolyColl, material 0x3000) in world space; RefreshShape
// computes the world data in software: vertex = (v scaled by the kept scale)
// x R + position, normals and edge vectors rotated by R, planeDist =
// normal . A. A mesh body has no triangle test of its own: it has no terrain
// contacts and two mesh bodies never collide.
#include <vector>

#include "engine/physics/MassCenter.h"
#include "engine/physics/RTerrain.h"

class MassMesh : public MassCenter {
 public:
  struct Face {
    u16 a, b, c;
    u16 surface;
    RVector normal;  // body space
  };

  MassMesh();
  ~MassMesh() override;

  // Triangles from the kept collision mesh, vertices scaled by scale when
  // given (kept for RefreshShape). 0 and no triangles when refused.
  int BuildMesh(const f32* scale);
  // The same from a given collision mesh (label names it in logs).
  int BuildMeshFrom(const RMesh* mesh, const char* label, const f32* scale);
  // Twelve triangles of the box pos/neg; 0 unless neg < 0 < pos per axis.
  int BuildBoxMesh(const RVector& axisPos, const RVector& axisNeg);
  void FreeTriangles();
  u16 GetTriangleCount() const { return static_cast<u16>(m_triangles.size()); }
  u16 GetVertexCount() const { return static_cast<u16>(m_vertices.size()); }
  const RPolyColl& GetTriangle(int i) const { return m_triangles[static_cast<size_t>(i)]; }
  const Face& GetFace(int i) const { return m_faces[static_cast<size_t>(i)]; }
  const RVector& GetVertex(int i) const { return m_vertices[static_cast<size_t>(i)]; }
  bool IsScaled() const { return m_scaled; }

  void RefreshShape(int transform, int keepPrevious) override;
  void Draw(const f32* scale, u32 colour) override;
  int CollideSphere(MassCenter* other) override;
  int CollideBox(MassCenter* other) override;
  int CollideCylinder(MassCenter* other) override;
  int CollideCarBody(MassCenter* other) override;
  int CollideCarPart(MassCenter* other) override;
  int BindShape(const ShapeSource& source) override;
  int FitScale(const f32* scale) override;

 protected:
  // Face i's triangle from vertices a, b, c (body space) with the face's
  // normal; fills the edge frame.
  void SetTriangle(int i, u16 a, u16 b, u16 c);

  const RMesh* m_mesh = nullptr;
  const char* m_label = "";
  bool m_scaled = false;
  RVector m_scale;
  std::vector<Face> m_faces;
  std::vector<RVector> m_vertices;       // body space
  std::vector<RVector> m_worldVertices;  // per body: any u16 vertex count
  std::vector<RVector> m_edgeFrames;     // 6 per triangle, body space
  std::vector<RPolyColl> m_triangles;    // world space
};
