#pragma once
// Rigid physics bodies ("mass centres").
//
// A MassCenter is a mass with an orientation, linear and angular momentum, a
// collision shape and material coefficients (contact spring stiffness and
// damping, kinetic friction, elasticity, air drag), up to five contact
// records against the terrain and one against another body. Bodies are read
// from the "MassCenter_%d" sections of an actor template (MassCenter::Load);
// the actor owns them and deletes them with itself. A PhysicsWorld
// (PhysicsWorld.h) moves the bodies it lists; without a world nothing moves
// and every world-dependent operation returns at once.
//
// Shapes by type: 2 box (MassBox.h), 3 sphere (MassSphere.h), 4 cylinder
// (MassCylinder.h), 5 triangle mesh (MassMesh.h). The physics layer knows no
// actors: a body's owner is the RPivot that places its actor, and the scene
// side hands BindShape what it needs of the actor's scene (ShapeSource).
//
// Units: 256 world units to the metre, seconds, kilograms; y is up. A body
// vector v goes to world space as v x R + position (row vectors); the
// velocity of the body at a point p is v + (p - position) x w, and a force F
// acting at p adds F x (p - position) to the torque.
//
// Failure: Load refuses a missing or unknown "Primitive", extents that do not
// straddle 0, sizes at or below 0 and any non-finite or non-positive mass or
// non-finite coefficient, with one LogError naming the template and section.
#include "engine/core/RMatrix.h"
#include "engine/core/RQuat.h"
#include "engine/core/RVector.h"
#include "engine/core/Types.h"

class RDb;
class RMesh;
class RTerrain;
struct RPivot;
struct RPolyColl;
class MassCenter;

// Body flags (the frame flags use the same bits).
enum : u32 {
  MASSCENTER_ENABLED = 0x1,  // taking part in the world's update
  MC_ACTIVE = 0x1,
  MC_IN_AIR = 0x2,
  MC_OWN_GRAVITY = 0x4,
  MC_OWN_MODE = 0x8,
  MC_GRAVITY_MODE = 0xF0,
  MC_ON_TERRAIN = 0x100,
  MC_MOVED = 0x200,
  MC_SHAPE_READY = 0x400,
  MC_TERRAIN_COLLIDE = 0x800,
  MC_TERRAIN_PENETRATE = 0x1000,
  MC_BODY_IMPACT = 0x2000,
  MC_BODY_TOUCH = 0x4000,
  MC_DYNAMIC = 0x8000,
  MC_LINKED = 0x10000,
  MC_GRAVITY_SLIDE = 0x20000,
  MC_NO_COLLISION = 0x40000,
  MC_NO_RESPONSE = 0x80000,
  MC_NO_TERRAIN = 0x100000,
  MC_TOUCH_GROUND = 0x200000,
  MC_TOUCHED_GROUND_CLASS = 0x800000,
  MC_TOUCHED_OTHER_CLASS = 0x1000000,
  MC_DEFAULT_FLAGS = 0x8003
};

// Body types.
enum : u16 {
  MC_TYPE_PLAIN = 0,
  MC_TYPE_COMPOUND = 1,
  MC_TYPE_BOX = 2,
  MC_TYPE_SPHERE = 3,
  MC_TYPE_CYLINDER = 4,
  MC_TYPE_MESH = 5,
  MC_TYPE_CAR = 6
};

// Surface word of body contacts, and of a cleared record.
enum : u16 { SURFACE_BODY = 0x3000, SURFACE_CLEARED = 0x2000 };

// Physics constants.
extern const f32 kPhysicsNoHit;       // 520093696.0: no distance, nothing found
extern const f32 kDefaultExtent;      // 76.8
extern const f32 kDefaultDrag;        // 0.0018392578
extern const f32 kEarthGravity;       // 2511.36 units/s^2

// One contact.
struct CollisionPoint {
  RVector point;      // on the other surface (the triangle or the other body)
  RVector deepPoint;  // deepest point of this body's shape at the contact
  RVector normal;     // unit, out of the other surface towards this body
  f32 depth;          // penetration along the normal, 0 or more
  f32 impactVelocity; // normal relative velocity (negative when approaching)
  u16 surface;        // the triangle's material, SURFACE_BODY for bodies
  MassCenter* other;  // the body hit, or this body for terrain contacts

  void Clear();
  // The contact as seen from the other body: points exchanged, normal
  // negated, other = first.
  void SetMirror(const CollisionPoint& c, MassCenter* first);
};

// What the scene side hands a body to size or bind its shape: the actor's
// scene box (corner and size) and the node's collision mesh (the first
// primitive of which has the physics bit). label names the scene in logs.
struct ShapeSource {
  const f32* box = nullptr;
  const RMesh* mesh = nullptr;
  const char* label = "";
};

class MassCenter {
 public:
  MassCenter();
  virtual ~MassCenter();
  MassCenter(const MassCenter&) = delete;
  MassCenter& operator=(const MassCenter&) = delete;

  // A body of the section's "Primitive" (2 box, 3 sphere, 4 cylinder, 5
  // mesh), or null with a log naming label (the template) and the section.
  static MassCenter* Load(RDb& store, const char* section, const char* label = "");

  // ---- per-class operations ----
  virtual void RespondTerrain();
  // Brings world-space shape data up to date (mesh and box).
  virtual void RefreshShape(int transform, int keepPrevious);
  virtual void PreIntegrate() {}
  virtual void ApplyDrag();
  virtual void WriteBack();
  virtual void FollowOwner();
  // Debug drawing (GL); colour for a body not on the terrain.
  virtual void Draw(const f32* scale, u32 colour);
  virtual int CollideSphere(MassCenter* other);
  virtual int CollideBox(MassCenter* other);
  virtual int CollideCylinder(MassCenter* other);
  virtual int CollideCarBody(MassCenter* other);
  virtual int CollideCarPart(MassCenter* other);
  virtual int CollideTerrain(const RTerrain* terrain);
  virtual int BindShape(const ShapeSource& source);
  virtual int FitScale(const f32* scale);
  // One triangle against this body's shape into c; 0 without a contact.
  virtual int TestTriangle(const RPolyColl& tri, CollisionPoint& c) const;

  // ---- placement ----
  // BindShape for a mesh body; 1 for every other type.
  int AttachMesh(const ShapeSource& source);
  void SetTransform(const RPivot& pivot);
  // Only for an active body: the pose of a node's world matrix.
  void FollowTransform(const RMatrix& world);
  void ClearMotion();
  // The owner of the body contact's other body while the frame flags hold
  // MC_BODY_TOUCH; null otherwise.
  RPivot* GetHitOwner() const;
  // Camera collision: a temporary sphere of radius at m's translation,
  // coming from previous, pushed out of the current terrain; m's
  // translation takes the result. 1 when pushed, 0 otherwise (m unchanged).
  static int ResolveSphere(const RVector& previous, RMatrix& m, f32 radius);

  // ---- contacts ----
  int Collide(MassCenter* other);
  int PenetrationMesh(MassCenter* mesh);
  void ResolvePenetration();
  // Terrain contacts against a triangle list (tests and the gathered list).
  int CollideTriangles(const RPolyColl* const* triangles, s32 count, s32 maxContacts);
  CollisionPoint* FindContact(u16 surfaceMask);
  // The terrain contact against the gathered collision list (filled by the
  // caller through RTerrain::CollectSegment / CollectPoints), 2 contacts at most.
  int CollideGathered();
  // Rests the body on the current terrain's ground under p (or under the
  // ground triangle's centroid), its lowest extent on the plane, up along
  // the triangle's normal and facing forward when given; motion cleared.
  void PlaceOnGround(const RVector* p, const RVector* forward);
  // Sphere against sphere (this a sphere).
  int SphereSphere(MassCenter* other);
  // For a compound (types 1 and 6): places each part, adds the parts'
  // masses to the compound's, grows the compound's extents (from their
  // current values) to hold every part's extents corners (turned by the
  // part's rotation, at the part's offset); bounding radius, centre offset,
  // face areas and inertia follow. Nothing for other types.
  void BuildCompound();

  // ---- step ----
  void Integrate();
  void ApplyWeight(const RTerrain* terrain, u32 worldMode, f32 worldGravity);
  void RespondBody(MassCenter* other);
  void Rotate(const RVector& w, f32 step);
  // Velocity of the body at a world point, and at an offset from the
  // position (a part of a compound answers with its compound's).
  RVector PointVelocity(const RVector& p) const;
  RVector OffsetVelocity(const RVector& o) const;
  void Totals();

  // ---- parameters ----
  void SetCoefficients(f32 damping, f32 spring, f32 kinetic, f32 elastic);
  void GetCoefficients(f32 out[4]) const;
  // The four contact coefficients of another body.
  void CopyCoefficients(const MassCenter& other);
  void SetDrag(f32 value, bool scaled);
  f32 GetDrag() const { return m_kDrag; }
  f32 GetMass() const { return m_mass; }
  void SetMass(f32 mass, bool recompute);
  u16 GetType() const { return m_type; }
  s16 GetCoordIndex() const { return m_coordIndex; }
  void SetCoordIndex(s16 index) { m_coordIndex = index; }
  RPivot* GetOwner() const { return m_owner; }
  void SetOwner(RPivot* owner) { m_owner = owner; }
  bool HasOwner() const { return m_owner != nullptr; }
  MassCenter* GetParent() const { return m_parent; }
  void SetPosition(const RVector& p);
  const RVector& GetPosition() const { return m_position; }
  const RVector& GetPrevPosition() const { return m_prevPosition; }
  const Rotmatrix& GetRotation() const { return m_rotation; }
  const RQuat& GetQuat() const { return m_quat; }
  void SetRotation(const Rotmatrix& r);
  // The turn an owner keeps for the scene node the body is bound to (a
  // bone aimed at a point); identity until set. Not the body's pose.
  const RQuat& GetAimRotation() const { return m_aim; }
  void SetAimRotation(const RQuat& q) { m_aim = q; }
  const RVector& GetVelocity() const { return m_velocity; }
  const RVector& GetAngularVelocity() const { return m_angularVelocity; }
  const RVector& GetMomentum() const { return m_momentum; }
  void SetVelocity(const RVector& v);
  const RVector& GetForce() const { return m_force; }
  const RVector& GetTorque() const { return m_torque; }
  const RVector& GetAxisPos() const { return m_axisPos; }
  const RVector& GetAxisNeg() const { return m_axisNeg; }
  const RVector& GetCentreOffset() const { return m_centreOffset; }
  const RVector& GetFaceAreas() const { return m_faceAreas; }
  const RVector& GetInertia() const { return m_inertia; }
  const RVector& GetGravityDir() const { return m_gravityDir; }
  f32 GetBoundingRadius() const { return m_boundingRadius; }
  f32 GetWeight() const { return m_weight; }
  void GetFootPoint(RVector& out) const;
  const RPolyColl* GetGroundTriangle() const { return m_ground; }
  const CollisionPoint& GetBodyContact() const { return m_bodyContact; }
  CollisionPoint& BodyContact() { return m_bodyContact; }
  const CollisionPoint& GetTerrainContact(int i) const { return m_contacts[i]; }
  const CollisionPoint& GetBestContact() const { return m_contacts[m_bestContact]; }
  u8 GetContactCount() const { return m_contactCount; }
  u8 GetBestIndex() const { return m_bestContact; }
  void SetExternalForce(const RVector& f) { m_extForce = f; }
  void SetExternalTorque(const RVector& t) { m_extTorque = t; }
  const RVector& GetExternalForce() const { return m_extForce; }
  const RVector& GetExternalTorque() const { return m_extTorque; }
  const RVector& GetInternalForce() const { return m_intForce; }
  const RVector& GetInternalTorque() const { return m_intTorque; }
  const RVector& GetAngularMomentum() const { return m_angMomentum; }
  // ---- forces ----
  // r is a world point, o an offset from the position, k a body axis
  // (0 x, 1 y, 2 z: row k of the rotation); a force F at r adds
  // F x (r - position) to the torque. An axis outside 0..2 changes nothing.
  void SetExternalForceAtPoint(const RVector& r, const RVector& f);
  void AddExternalForceAtPoint(const RVector& r, const RVector& f);
  void SetExternalForceAtOffset(const RVector& o, const RVector& f);
  void AddExternalForceAtOffset(const RVector& o, const RVector& f);
  void AddForceAtPoint(const RVector& r, const RVector& f);
  void AddForceAtOffset(const RVector& o, const RVector& f);
  // The torque of a force, the force itself not added.
  void AddTorqueAtPoint(const RVector& r, const RVector& f);
  void AddTorqueAtOffset(const RVector& o, const RVector& f);
  // s along (force) or about (torque) body axis k.
  void AddExternalForceAlong(f32 s, int k);
  void SetExternalForceAlong(f32 s, int k);
  void AddExternalTorqueAbout(f32 s, int k);
  void SetExternalTorqueAbout(f32 s, int k);
  // A body-space vector turned into world space (v x R) and added.
  void AddExternalForceBody(const RVector& v);
  void AddExternalTorqueBody(const RVector& v);
  // Each pair back to 0.
  void ClearExternal();
  void ClearInternal();
  void ClearTotals();
  void ClearLinear();   // momentum and velocity
  void ClearAngular();  // angular momentum and angular velocity
  void Translate(const RVector& v, f32 s);
  f32 GetOwnGravity() const { return m_ownGravity; }
  void SetOwnGravity(f32 g) { m_ownGravity = g; }

  u32 GetFlags() const { return m_flags; }
  void SetFlags(u32 flags) { m_flags = flags; }
  bool TestFlag(u32 bits) const { return (m_flags & bits) != 0; }
  void SetFlag(u32 bits, bool on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
  u32 GetFrameFlags() const { return m_frameFlags; }
  void SetFrameFlags(u32 flags) { m_frameFlags = flags; }
  void MarkShapeReady(bool force);
  bool IsTouchingGround() const;

 protected:
  friend class PhysicsWorld;
  friend class MassCompound;
  friend class MassCar;
  // Inertia, centre offset and face areas from the extents (scale 1).
  void ComputeInertia();
  void UpdateWorldInertia();
  void SetExtents(const RVector& neg, const RVector& pos);
  // Bounding radius of the extents.
  void BoundFromExtents();
  // The best contact and terrain flags after gathering k records.
  int FinishTerrain(int k, f32 bestVn, s32 bestIndex, bool materialHit);
  // Front side of a triangle for a terrain (strict) or mesh test.
  bool InFront(const RPolyColl& tri, const RVector& previous, bool strict) const;
  // Marks both bodies after a body contact of normal velocity vn.
  void MarkBodyContact(MassCenter* other, f32 vn);

  RQuat m_quat;
  Rotmatrix m_rotation;
  RVector m_position;
  RVector m_prevPosition;
  const RPolyColl* m_ground = nullptr;
  u8 m_contactCount = 0;
  u8 m_bestContact = 0;
  f32 m_kDamping, m_kSpring, m_uKinetic, m_kElastic, m_kDrag, m_mass;
  f32 m_boundingRadius;
  RVector m_axisPos, m_axisNeg;
  f32 m_ownGravity;
  u32 m_flags;
  u32 m_frameFlags;
  RVector m_centreOffset;
  RVector m_faceAreas;
  RVector m_gravityDir;
  f32 m_weight;
  u16 m_type = MC_TYPE_PLAIN;
  s16 m_coordIndex = -1;
  RPivot* m_owner = nullptr;
  MassCenter* m_parent = nullptr;
  RVector m_inertia;  // body-space diagonal
  RVector m_extForce, m_extTorque;
  Rotmatrix m_worldInertia;
  RVector m_intForce, m_intTorque;
  RVector m_invInertia;  // body-space diagonal
  RVector m_force, m_torque;
  Rotmatrix m_worldInvInertia;
  RVector m_momentum, m_velocity, m_angMomentum, m_angularVelocity;
  CollisionPoint m_bodyContact;
  CollisionPoint m_contacts[5];
  RQuat m_aim;
};
