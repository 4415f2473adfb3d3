#pragma once
// Box bodies (type 2): a mesh body whose twelve triangles are built from
// its extents (axisNeg below 0, axisPos above 0 on every axis). Tested
// against triangles as a box; against spheres, cylinders, boxes and meshes
// through the mesh test.
#include "engine/physics/MassMesh.h"

class MassBox : public MassMesh {
 public:
  MassBox();

  int CollideSphere(MassCenter* other) override;
  int CollideBox(MassCenter* other) override;
  int CollideCylinder(MassCenter* other) override;
  int BindShape(const ShapeSource& source) override;
  int FitScale(const f32* scale) override;
  int TestTriangle(const RPolyColl& tri, CollisionPoint& c) const override;
  void Draw(const f32* scale, u32 colour) override;
};
