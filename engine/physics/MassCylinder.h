#pragma once
// Cylinder bodies (type 4): a radius ("ray") about body-space Y and a half
// height ("semiHeight"). Tested against triangles by the nearest point of
// the triangle's slice between the caps to the axis; against spheres and
// other cylinders there is no test.
#include "engine/physics/MassCenter.h"

class MassCylinder : public MassCenter {
 public:
  MassCylinder();

  // Radius and half height above 0 (else 0, nothing changed): bounding
  // radius, extents, inertia and areas.
  int SetSize(f32 radius, f32 halfHeight);
  f32 GetRadius() const { return m_radius; }
  f32 GetHalfHeight() const { return m_halfHeight; }
  void SetSizeFields(f32 radius, f32 halfHeight) {
    m_radius = radius;
    m_halfHeight = halfHeight;
  }

  void Draw(const f32* scale, u32 colour) override;
  int CollideBox(MassCenter* other) override;
  int CollideCarBody(MassCenter* other) override;
  int CollideCarPart(MassCenter* other) override;
  int BindShape(const ShapeSource& source) override;
  int FitScale(const f32* scale) override;
  int TestTriangle(const RPolyColl& tri, CollisionPoint& c) const override;

 private:
  f32 m_radius;
  f32 m_halfHeight;
};
