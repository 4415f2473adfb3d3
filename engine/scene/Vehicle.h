#pragma once
// Vehicle actors (class 10): a model of 18 parts drawn with steerable,
// spinning wheels, a paint set and an optional ambient reflection map.
//
// Model layout. A vehicle scene (a ".r" file in "/vehicles", written by
// scenec) is a run of meshes taken part by part in the order of a part
// table: each entry is the number of consecutive meshes (levels of detail)
// the part owns, and the table ends with 255. The standard table gives nine
// parts of five levels, then nine of one level:
//
//   part    levels  drawn as
//   0       5       body
//   1, 2    5       front wheels, steered and spinning
//   3, 4    5       rear wheels, spinning
//   5 .. 8  5       fixed extras at their positions
//   9       1       shadow caster
//   10, 11  1       front alloys, steered and spinning (SetAlloys)
//   12, 13  1       rear alloys, spinning (SetAlloys)
//   14..16  1       fixed extras, level 0 only
//   17      1       lights, drawn in the lights colour
//
// A part is placed at its level 0 mesh's node position; a scene with fewer
// meshes than the table asks for leaves the remaining parts empty, and an
// empty part is skipped when drawing. Level 0 is the finest; the level of a
// draw comes from the projected size (LodFromScreenSize) or from the caller
// and is clamped to the body's levels.
//
// Ownership. LoadScene reads the model file into a scene of the vehicle's
// own, outside the scene list, so that paint given to one vehicle (a
// see-through ghost) never reaches another; a scene of the scene list given
// to LoadParts is held by one reference through the actor base instead. The
// vehicle owns its alloy copies outright: each is a private copy of the
// alloy model, named "#alloy_<vehicle serial>_<index>" so that no two
// vehicles (a player and its ghost among them) ever share or release each
// other's copies. The physics body (`GetBody`) is not owned. Release drops
// the scene and the alloy copies; the destructor calls it.
//
// Failure. A missing vehicle scene logs "Error finding resource '<name>'"
// and leaves the parts empty (nothing is drawn, DrawModel returns 0). A
// missing alloy model logs its name and keeps the current alloys. Drawing
// saves the model-view and puts it back on every exit.
//
// Drawing goes through the renderer's matrix calls: every queued mesh takes
// the model-view current when it is queued.
#include <memory>

#include "engine/core/Hash.h"
#include "engine/core/RQuat.h"
#include "engine/core/RVector.h"
#include "engine/core/Types.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"

class MassCenter;
class NodePool;
class RMesh;
class RScene;

// Part indices of the standard table.
enum : s32 {
  VEHICLE_PART_BODY = 0,
  VEHICLE_PART_WHEEL_FL = 1,
  VEHICLE_PART_WHEEL_FR = 2,
  VEHICLE_PART_WHEEL_RL = 3,
  VEHICLE_PART_WHEEL_RR = 4,
  VEHICLE_PART_EXTRA_FIRST = 5,  // 5 .. 8, five levels
  VEHICLE_PART_SHADOW = 9,
  VEHICLE_PART_ALLOY_FL = 10,
  VEHICLE_PART_ALLOY_FR = 11,
  VEHICLE_PART_ALLOY_RL = 12,
  VEHICLE_PART_ALLOY_RR = 13,
  VEHICLE_PART_LIGHTS = 17,
  VEHICLE_PART_COUNT = 18,
  VEHICLE_LOD_COUNT = 5,
  VEHICLE_ALLOY_COUNT = 4,
  VEHICLE_PAINT_SLOTS = 7,
  VEHICLE_CAR_STATE_COUNT = 5
};

// End marker of part tables and of material and part index lists.
enum : u8 { VEHICLE_LIST_END = 255 };

// Actor flags the vehicle uses.
enum : u32 {
  ACTOR_DRAWN = 0x2,            // drawn this frame (set by UpdateScreenSize)
  ACTOR_PART_SPECIAL = 0x80000  // DrawPartSpecial moves and enlarges the part
};

// Ground clearance with no wheel on the ground.
constexpr f32 kVehicleNoGround = 520093696.0f;

// The template of class 10.
class NodeVehicle : public NodeEvent {
 public:
  NodeVehicle();
  // "offsetZ" f32 (code 1), default 0.
  void ReadClass(RDb& store, const char* section) override;
  f32 offsetZ = 0.0f;
};

// One part of the model: its level 0 mesh inside the vehicle's scene (the
// other levels are the meshes that follow it), where it is drawn and how
// many levels it owns.
struct VehiclePart {
  RMesh* meshes = nullptr;
  f32 position[3] = {0, 0, 0};
  f32 scale[3] = {1, 1, 1};
  u8 lodCount = 0;

  // n levels from mesh; placed at the mesh node's position and scale (scale
  // 1 for a mesh with a position of its own); empty placement for no mesh.
  void Init(RMesh* mesh, s32 n);
  // No meshes, no levels, position 0, scale 1.
  void Clear();
  // The mesh of that level when it is below the level count and has
  // primitives; null otherwise.
  RMesh* GetMesh(s32 level) const;
};

// A paint set: seven slots of {material index list ending with 255, texture
// name, colour}. Slots 0, 2, 6 colour only; 1 colour and a texture in
// texture slot 2; 3 colour and a texture in texture slot 0; 4 the lights
// colour; 5 colour and the alloy model named by the texture name.
struct VehiclePaintSlot {
  const u8* materials = nullptr;
  Hash texture;
  u32 colour = 0;
};
struct VehiclePaint {
  VehiclePaintSlot slots[VEHICLE_PAINT_SLOTS];
};

// Three owned arrays (bytes, names, bytes) with their counts; nothing fills
// it yet.
struct VehicleNameTable {
  std::unique_ptr<u8[]> bytesA;
  std::unique_ptr<Hash[]> names;
  std::unique_ptr<u8[]> bytesB;
  u8 countA = 0;
  u8 countNames = 0;
  u8 countB = 0;
  void Clear();
  void Free();
};

class Vehicle : public Actor {
 public:
  Vehicle(NodePool* pool, NodeEvent* t);
  ~Vehicle() override;
  // A vehicle runs no behaviour or timeline of its own.
  void Update() override;
  // DrawModel(0, 0, 0, 0).
  void Draw() override;

  // For a vehicle not made from a level template: the current terrain
  // cleared unless kept, id 0, the shared empty-name template of the class,
  // empty parts, no body, paint bytes 0, lights colour 0xFF000000, no
  // parent actor.
  void Init(bool keepTerrain);

  // The named scene read from "/vehicles" (material flags 0x890 cleared,
  // 0x4000 set), or null (logged). Not listed: the caller owns it until it
  // hands it to LoadParts.
  static RScene* LoadScene(const Hash& name);
  // Takes scene (may be null: logged, parts left empty) as the actor's scene
  // (owning it unless it is listed) and splits its meshes into parts by
  // table. False without a scene.
  bool LoadParts(const Hash& name, u32 unused, const s8* table, RScene* scene);
  bool LoadModel(const Hash& name);
  bool LoadModelCustom(const Hash& name);
  // LoadParts with the standard table, the paint byte, then ApplyPaint.
  bool Load(const Hash& name, const VehiclePaint* paint, u32 unused1, u32 unused2, u8 paintByte);
  // The level's "ambient_reflect" image into texture slot 3 of every material
  // that has one (the empty name clears the slot).
  void SetAmbientReflect(const Hash& levelName);
  // Drops the scene and the alloy copies; parts that pointed into them are
  // emptied.
  void Release();

  // Position, rotation and previous position; world values recomputed; an
  // attached body takes the rotation.
  void SetPose(const RVector& position, const RQuat& rotation);
  // Projected size in pixels (sets or clears ACTOR_DRAWN); 0 when not drawn.
  u32 UpdateScreenSize();
  // 4 below 11 pixels, 3 below 19, 2 below 26, 1 below 36, else 0.
  static s32 LodFromScreenSize(u32 size);
  // Spin and steer in radians; level -1 picks it from the screen size.
  // 1 when drawn, 0 when not; the model-view is as it was on return.
  s32 DrawModel(f32 spin, f32 steer, s32 level, bool shadow);
  void DrawPart(s32 part, s32 level);
  // After the part's translation: yaw about Y, then pitch about X (radians).
  void DrawPartRotated(s32 part, s32 level, f32 yaw, f32 pitch);
  // With ACTOR_PART_SPECIAL: moved by (0, 0, -2.56) and scaled by 1.2.
  void DrawPartSpecial(s32 part, s32 level);
  // Part 17 in the lights colour dimmed by dim (0: full, 1024 and up: black),
  // levels below 4 only.
  void DrawLights(s32 level, f32 dim);
  // Part 9 as a shadow caster, levels below 4 only.
  void DrawShadow(s32 level);

  void ApplyPaint(const VehiclePaint* paint);
  void ApplyGhostPaint(const VehiclePaint* paint);
  // Replaces the four alloy parts by fresh copies of the model: the copies
  // are made first, so a missing model logs and keeps the current alloys.
  // False when nothing was replaced.
  bool SetAlloys(const Hash& model, const u8* materials);
  void ResetPaint();
  // Each listed part (list ending with 255) shows mesh.
  void AssignPartMesh(RMesh* mesh, const u8* parts);

  // Half the mesh box size on axis 0..2 (0 for no mesh).
  static f32 HalfExtent(const RMesh* mesh, s32 axis);
  static const s8* GetPartTable();
  static s32 GetPartCount() { return VEHICLE_PART_COUNT; }
  // Zeroed until someone fills it.
  static s8* GetCustomPartTable();
  void ClearCarState();

  // "#alloy_<serial>_<index>", unique to this vehicle (index 0..3).
  const char* GetAlloyName(s32 index) const;
  // The alloy copy of that index, or null.
  RScene* GetAlloyScene(s32 index) const;

  const VehiclePart& GetModelPart(s32 i) const { return m_modelParts[i]; }
  VehiclePart& GetModelPart(s32 i) { return m_modelParts[i]; }
  u16 GetModelPartCount() const { return m_modelPartCount; }
  MassCenter* GetBody() const { return m_body; }
  void SetBody(MassCenter* body) { m_body = body; }
  u32 GetLightsColor() const { return m_lightsColor; }
  void SetLightsColor(u32 colour) { m_lightsColor = colour; }
  f32 GetGroundClearance() const { return m_groundClearance; }
  void SetGroundClearance(f32 h) { m_groundClearance = h; }
  u8 GetPaintByte() const { return m_paint; }
  f32* GetCarState() { return m_carState; }
  const f32* GetCarState() const { return m_carState; }
  u32 GetSerial() const { return m_serial; }

 protected:
  // For classes deriving from the vehicle (the car): set up with their own
  // class id.
  Vehicle(NodePool* pool, NodeEvent* t, u32 classId);

 private:
  void EmptyParts();
  // Queues a part's mesh of the level under the current model-view moved by
  // the part's position; nothing for an empty level.
  void QueuePart(s32 part, s32 level, f32 yaw, f32 pitch, bool rotated, bool special);

  u8 m_paint = 0;
  u8 m_paint2 = 0;
  f32 m_groundClearance = 0.0f;
  MassCenter* m_body = nullptr;
  VehiclePart m_modelParts[VEHICLE_PART_COUNT];
  u16 m_modelPartCount = VEHICLE_PART_COUNT;
  u32 m_lightsColor = 0;
  f32 m_carState[VEHICLE_CAR_STATE_COUNT] = {0, 0, 0, 0, 0};
  u32 m_serial = 0;
  struct SceneDeleter {
    void operator()(RScene* s) const;
  };
  std::unique_ptr<RScene, SceneDeleter> m_alloys[VEHICLE_ALLOY_COUNT];
  // The scene when it is the vehicle's own (read by LoadScene), else null.
  std::unique_ptr<RScene, SceneDeleter> m_ownScene;
};
