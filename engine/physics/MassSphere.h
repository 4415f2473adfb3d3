#pragma once
// Sphere bodies (type 3): a radius about the position. Sized from the
// template's "ray", from the actor's scene box (BindShape) and by the
// owner's largest absolute scale component (FitScale). Its inertia follows
// the box rule of its extents (+-radius); on the ground its spin follows its
// rolling (ApplyDrag).
#include "engine/physics/MassCenter.h"

class MassSphere : public MassCenter {
 public:
  MassSphere();

  // Radius r, bounding radius r, extents +-r, inertia and areas; 0 (and
  // nothing changed) for r at or below 0 or not finite.
  int SetRadius(f32 r);
  f32 GetRadius() const { return m_radius; }
  void SetRadiusField(f32 r) { m_radius = r; }

  void ApplyDrag() override;
  void Draw(const f32* scale, u32 colour) override;
  int CollideSphere(MassCenter* other) override;
  int CollideBox(MassCenter* other) override;
  int CollideCarBody(MassCenter* other) override;
  int CollideCarPart(MassCenter* other) override;
  int BindShape(const ShapeSource& source) override;
  int FitScale(const f32* scale) override;
  int TestTriangle(const RPolyColl& tri, CollisionPoint& c) const override;

 private:
  f32 m_radius;
};

// Sphere of centre c and radius r against one triangle (face, edge or
// vertex region); the contact goes to out. 0 without a contact.
int SphereTriangle(const RVector& c, f32 r, const RPolyColl& tri, CollisionPoint& out);
