#pragma once
// Compound bodies (type 1): a body made of part bodies, each at an offset
// and a relative rotation in the compound's frame.
//
// The compound owns its parts: clearing the list (or deleting the compound)
// deletes every part. Parts are not listed in the world; the compound moves
// them after its own moves (RefreshShape) and tests them for it: against a
// triangle the part whose contact is fastest into the surface (and deepest)
// wins; against another body the same rule over the parts' tests; terrain
// contacts are gathered from the parts' own terrain tests, at most five.
// BuildCompound (MassCenter.h) sums the parts' masses and grows the
// compound's extents to hold every part; the car body (MassCar.h) derives
// from it.
#include <vector>

#include "engine/physics/MassCenter.h"

// One part of a compound.
struct MassConstraint {
  RVector offset;     // the part's position in the compound's frame
  RQuat rotation;     // relative to the compound; identity at creation
  MassCenter* body;   // owned by the compound once added
};

class MassCompound : public MassCenter {
 public:
  MassCompound();
  ~MassCompound() override;

  // Appends a copy of the record and makes the compound the parent of its
  // body (AddPartKeepParent leaves the parent alone). The compound owns the
  // body from here on.
  void AddPart(const MassConstraint& part);
  void AddPartKeepParent(const MassConstraint& part);
  // Deletes every part and empties the list.
  void ClearParts();
  void ReserveParts(u32 n) { m_parts.reserve(n); }
  s32 GetPartCount() const { return static_cast<s32>(m_parts.size()); }
  const MassConstraint& GetPart(s32 i) const { return m_parts[static_cast<size_t>(i)]; }
  MassConstraint& Part(s32 i) { return m_parts[static_cast<size_t>(i)]; }

  void RefreshShape(int transform, int keepPrevious) override;
  void Draw(const f32* scale, u32 colour) override;
  int CollideSphere(MassCenter* other) override;
  int CollideBox(MassCenter* other) override;
  int CollideCylinder(MassCenter* other) override;
  int CollideCarBody(MassCenter* other) override;
  int CollideCarPart(MassCenter* other) override;
  int CollideTerrain(const RTerrain* terrain) override;
  int TestTriangle(const RPolyColl& tri, CollisionPoint& c) const override;

  // Places part i: position = offset x R + position (its previous position
  // first when keepPrevious), rotation = part rotation x compound rotation.
  void PlacePart(MassConstraint& part, int keepPrevious);

 protected:
  // The parts' test of one pair slot against other, best part contact
  // taken into the body contacts of both; 0 without a contact.
  int CollideParts(MassCenter* other, int slot);

  std::vector<MassConstraint> m_parts;
};
