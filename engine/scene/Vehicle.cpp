/*
 * Loads a vehicle model scene, cuts its meshes into parts by a part table, and draws those parts
 * under the renderer's model-view, with wheels and alloys turned by steer and spin. Loading has to
 * come before painting and SetAlloys, because those work on the parts and materials that LoadParts
 * sets up, and LoadParts drops any alloy copies made for an earlier scene. Paint writes colours
 * and textures into the scene's materials through the actor base. SetAlloys clones an alloy model
 * four times and points the alloy parts at the copies. A module-wide counter gives each vehicle
 * its serial, and a module-wide custom table serves LoadModelCustom.
 */
#include "engine/scene/Vehicle.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/core/RMatrix.h"
#include "engine/physics/MassCenter.h"
#include "engine/physics/RTerrain.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameLists.h"
#include "engine/render/Lights.h"
#include "engine/render/OTable.h"
#include "engine/render/Projection.h"
#include "engine/render/RFlare.h"
#include "engine/render/RImage.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RScene.h"
#include "engine/render/RTexture.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/ActorClasses.h"

namespace {

constexpr f32 kPi = 3.14159265f;

// The module's state: the serial numbers that name alloy copies and the
// custom part table.
struct VehicleModule {
  u32 nextSerial = 1;
  s8 customTable[VEHICLE_PART_COUNT + 1] = {};
};

// A function-local static, so all vehicles share one serial counter and one custom table.
VehicleModule& Module() {
  static VehicleModule m;
  return m;
}

// 9 parts of 5 meshes and 9 of 1, so a full model holds 45 + 9 = 54 meshes; the -1 is the 255 end
// marker read as s8.
const s8 kStandardTable[VEHICLE_PART_COUNT + 1] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1};

// Material flags a vehicle scene drops and takes on load.
enum : u32 { kVehicleDroppedMaterialFlags = 0x890, kVehicleMaterialFlags = 0x4000 };

// The shadow direction of the part 9 caster, and its colour.
const f32 kShadowDirection[3] = {0.707f, -0.707f, 0.0f};
constexpr u32 kShadowColour = 0x80000000u;

// Used both on scale vectors and on the size half of a mesh box (box[3..5]).
f32 LargestAbs(const f32 v[3]) {
  f32 m = std::fabs(v[0]);
  if (std::fabs(v[1]) > m) m = std::fabs(v[1]);
  if (std::fabs(v[2]) > m) m = std::fabs(v[2]);
  return m;
}

// Divides a mesh's texture animation speed by f (nothing for f 0 or not
// finite: the speed stays usable).
void DivideTexSpeed(RMesh* mesh, f32 f) {
  // Applied once per call, so calling it again on the same mesh repeats the effect.
  if (mesh && f != 0.0f && std::isfinite(f)) mesh->ScaleTexAnimSpeed(f);
}

bool HasPrimitives(const RMesh* mesh) { return mesh && mesh->primitiveCount > 0 && mesh->primitives; }

// Runs the body with "/vehicles" (or another folder) as the current folder
// and goes back to the previous one.
class FolderScope {
 public:
  explicit FolderScope(const char* path) {
    // The current folder is pushed before the change, and the destructor pops it, so every early
    // return restores the previous folder.
    RFile::PushDir(false);
    RFile::ChangeDir(path, false);
  }
  ~FolderScope() { RFile::PopDir(false); }
  FolderScope(const FolderScope&) = delete;
  FolderScope& operator=(const FolderScope&) = delete;
};

const char* const kVehicleFolder = "/vehicles";
const char* const kAmbientReflect = "ambient_reflect";

}  // namespace

// ---------------------------------------------------------------------------
// Template

NodeVehicle::NodeVehicle() { eventID = static_cast<u8>(CLASS_VEHICLE); }

void NodeVehicle::ReadClass(RDb& store, const char* section) {
  offsetZ = store.Get<f32, 1>("offsetZ", section, 0.0f);
}

// ---------------------------------------------------------------------------
// Parts

void VehiclePart::Clear() {
  meshes = nullptr;
  lodCount = 0;
  for (int i = 0; i < 3; ++i) {
    position[i] = 0.0f;
    scale[i] = 1.0f;
  }
}

void VehiclePart::Init(RMesh* mesh, s32 n) {
  Clear();
  // A negative count becomes 0, which leaves the part empty for GetMesh.
  lodCount = static_cast<u8>(n > 0 ? n : 0);
  meshes = mesh;
  if (!mesh) return;
  if (const RPivot* node = mesh->GetNode()) {
    position[0] = node->transform.position.x;
    position[1] = node->transform.position.y;
    position[2] = node->transform.position.z;
    scale[0] = node->transform.scale.x;
    scale[1] = node->transform.scale.y;
    scale[2] = node->transform.scale.z;
  } else if (const RVector* own = mesh->GetOwnPosition()) {
    position[0] = own->x;
    position[1] = own->y;
    position[2] = own->z;
  }
}

RMesh* VehiclePart::GetMesh(s32 level) const {
  if (!meshes || level < 0 || level >= lodCount) return nullptr;
  RMesh* mesh = meshes + level;
  // Levels are consecutive meshes: level 2 is meshes + 2. A level with no primitives reads as
  // empty, so callers skip it.
  return HasPrimitives(mesh) ? mesh : nullptr;
}

void VehicleNameTable::Clear() {
  bytesA.reset();
  names.reset();
  bytesB.reset();
  countA = countNames = countB = 0;
}

void VehicleNameTable::Free() { Clear(); }

// ---------------------------------------------------------------------------
// Construction

void Vehicle::SceneDeleter::operator()(RScene* s) const { delete s; }

Vehicle::Vehicle(NodePool* pool, NodeEvent* t) : Vehicle(pool, t, CLASS_VEHICLE) {}

Vehicle::Vehicle(NodePool* pool, NodeEvent* t, u32 classId) : Actor(pool) {
  Setup(t, GetClassSceneName(CLASS_VEHICLE, t), classId);
  m_serial = Module().nextSerial++;
  // The counter skips 0 when it wraps, so no vehicle gets serial 0.
  if (Module().nextSerial == 0) Module().nextSerial = 1;
  EmptyParts();
  // The previous position starts equal to the current one.
  SetPrevPos(&GetTransform().transform.position.x);
}

Vehicle::~Vehicle() {
  // The destructor runs Release, which drops the alloy copies and the owned scene.
  ClearCarState();
  Release();
}

void Vehicle::ClearCarState() {
  for (f32& v : m_carState) v = 0.0f;
}

void Vehicle::EmptyParts() {
  for (VehiclePart& p : m_modelParts) p.Clear();
  m_modelPartCount = VEHICLE_PART_COUNT;
}

void Vehicle::Init(bool keepTerrain) {
  if (!keepTerrain) SetCurrentTerrain(nullptr);
  SetId(0);
  NodeEvent* old = GetTemplate();
  // The shared template of the class with the empty name.
  NodeEvent* t = TemplateList_Get("", CLASS_VEHICLE << 16);
  Actor::Init(t, GetScene(), GetClassId());
  // The old template is released only after Actor::Init has taken the new one, and not when both
  // are the same template.
  if (old && old != t) TemplateList_Release(old);
  EmptyParts();
  m_body = nullptr;
  m_paint = 0;
  m_paint2 = 0;
  m_lightsColor = 0xFF000000u;
  SetParent(nullptr);
}

void Vehicle::Update() {}

void Vehicle::Draw() { DrawModel(0.0f, 0.0f, 0, false); }

// ---------------------------------------------------------------------------
// Loading

const s8* Vehicle::GetPartTable() { return kStandardTable; }

// Writable so callers can fill it before LoadModelCustom. While it is zeroed, every part gets 0
// levels, so a custom load gives a scene with all parts empty.
s8* Vehicle::GetCustomPartTable() { return Module().customTable; }

RScene* Vehicle::LoadScene(const Hash& name) {
  // An empty name yields null without touching the folder; LoadParts then logs the failure.
  if (name.IsEmpty()) return nullptr;
  FolderScope folder(kVehicleFolder);
  // Read from the file every time: a copy of a listed scene would take over
  // whatever paint another vehicle (a see-through ghost) gave it.
  RScene* scene = RScene::LoadFromName(name);
  if (!scene) return nullptr;
  scene->name.Copy(name);
  for (u16 i = 0; i < scene->materialCount; ++i) {
    RMaterial& m = scene->materials[i];
    // Clears the dropped flag bits and sets the vehicle flag on every material of the fresh scene.
    m.flags = (m.flags & ~static_cast<u32>(kVehicleDroppedMaterialFlags)) | kVehicleMaterialFlags;
  }
  return scene;
}

bool Vehicle::LoadParts(const Hash& name, u32, const s8* table, RScene* scene) {
  // Alloy copies point at materials of the scene they were made for.
  for (auto& copy : m_alloys) copy.reset();
  // The parts are emptied before the null check, so a failed load leaves nothing drawable and
  // DrawModel returns 0.
  EmptyParts();
  if (!scene) {
    LogError(LOG_LEVELS, "Error finding resource '%s'", name.GetName());
    return false;
  }
  if (scene != GetScene()) {
    // A scene of the scene list is held through the actor base; any other
    // is the vehicle's own.
    const bool listed = GetSceneList().Contains(scene);
    SetScene(scene);
    // SetScene comes first so the actor base has moved to the new scene before reset deletes any
    // previously owned one.
    m_ownScene.reset(listed ? nullptr : scene);
  }
  if (!table) table = kStandardTable;
  s32 c = 0;
  RMesh* cursor = scene->meshes;
  for (s32 i = 0; i < VEHICLE_PART_COUNT; ++i) {
    const s32 n = table[i];
    // The loop also ends at part 18 when the table has no marker.
    if (n < 0) break;  // the end marker (255)
    c += n;
    // A short scene stops the split. Example: 47 meshes fill parts 0..10 (45 + 1 + 1), and part 11
    // would need mesh 48, so parts 11..17 stay empty.
    if (c > scene->meshCount) break;
    m_modelParts[i].Init(cursor, n);
    cursor += n;
  }
  // box[3..5] are sizes, so the max ray is half the largest. Example: sizes 4, 1.5, 2 give 2.
  if (const RMesh* body = m_modelParts[VEHICLE_PART_BODY].GetMesh(0)) SetMaxRay(0.5f * LargestAbs(body->box + 3));
  // Example: scale (1, 1, 1) gives k = 1.2, passed to every mesh of the scene, including meshes
  // outside the parts.
  const f32 k = 1.2f * LargestAbs(&GetTransform().transform.scale.x);
  for (u16 i = 0; i < scene->meshCount; ++i) DivideTexSpeed(&scene->meshes[i], k);
  return true;
}

bool Vehicle::LoadModel(const Hash& name) { return LoadParts(name, 0, kStandardTable, LoadScene(name)); }

bool Vehicle::LoadModelCustom(const Hash& name) {
  return LoadParts(name, 0, Module().customTable, LoadScene(name));
}

bool Vehicle::Load(const Hash& name, const VehiclePaint* paint, u32, u32, u8 paintByte) {
  const bool loaded = LoadParts(name, 0, kStandardTable, LoadScene(name));
  // The paint byte is stored and the paint applied even when the load failed.
  m_paint = paintByte;
  ApplyPaint(paint);
  return loaded;
}

void Vehicle::Release() {
  // The alloy parts are emptied before their copies are destroyed, so no part points into a freed
  // scene.
  for (s32 k = VEHICLE_PART_ALLOY_FL; k <= VEHICLE_PART_ALLOY_RR; ++k) m_modelParts[k].Clear();
  for (auto& copy : m_alloys) copy.reset();
  EmptyParts();
  // The actor base lets go of the scene before the owned one is deleted.
  SetScene(nullptr);
  m_ownScene.reset();
}

const char* Vehicle::GetAlloyName(s32 index) const {
  static char buffer[Hash::NAME_CAPACITY];
  // Writes into one static buffer, so each call overwrites the previous result. Example: serial
  // 26, index 6 gives "#alloy_1a_2" (index & 3).
  std::snprintf(buffer, sizeof buffer, "#alloy_%x_%d", m_serial, static_cast<int>(index & 3));
  return buffer;
}

RScene* Vehicle::GetAlloyScene(s32 index) const {
  return index >= 0 && index < VEHICLE_ALLOY_COUNT ? m_alloys[index].get() : nullptr;
}

void Vehicle::SetAmbientReflect(const Hash& levelName) {
  RScene* scene = GetScene();
  if (!scene) return;
  Hash texture;
  // Held by pointer so the level folder stays current until the textures are set and is popped on
  // every return.
  std::unique_ptr<FolderScope> folder;
  if (!levelName.IsEmpty()) {
    char path[96];
    std::snprintf(path, sizeof path, "%s/%s", "/levels_data", levelName.GetName());
    folder.reset(new FolderScope(path));
    // When the level has no such image, nothing changes and the slot keeps its texture.
    if (!RImage::IsPresentInAssets(kAmbientReflect)) return;
    texture = kAmbientReflect;
  }
  u8 list[256];
  s32 n = 0;
  // At most 255 indices, leaving list[255] for the end marker.
  for (u16 i = 0; i < scene->materialCount && n < 255; ++i)
    if (scene->materials[i].maps[MATERIAL_MAP_SPHERE]) list[n++] = static_cast<u8>(i);
  list[n] = VEHICLE_LIST_END;
  SetMaterialTexture(texture, list, MATERIAL_MAP_SPHERE);
}

// ---------------------------------------------------------------------------
// Pose and drawing

void Vehicle::SetPose(const RVector& position, const RQuat& rotation) {
  RPivot& node = GetTransform();
  node.transform.position = position;
  node.transform.rotation = rotation;
  SetPrevPos(&position.x);
  // Clearing these flags makes UpdateWorld recompute the world matrix instead of keeping the stale
  // one.
  node.flags &= static_cast<u16>(~(PIVOT_WORLD_VALID | PIVOT_UPDATED));
  node.UpdateWorld();
  if (m_body) {
    Rotmatrix r;
    rotation.ToRotmatrix(r);
    m_body->SetRotation(r);
  }
}

u32 Vehicle::UpdateScreenSize() {
  RScene* scene = GetScene();
  if (scene && scene->meshCount > 0) {
    u32 size = BlueRoses::GetLogicalHeight();
    const f32 depth = BlueRoses::GetViewDepthOffset();
    // When the depth is not past the near plane, the size stays the full logical height and the
    // vehicle counts as drawn.
    if (depth > BlueRoses::GetNearPlane()) {
      const f32 s = GetMaxRay() * BlueRoses::GetProjectionScale() / depth;
      // Example: max ray 2, projection scale 300, depth 20 give 30 pixels. Anything below 3, or
      // not finite, gives 0, and huge values stop at 1e9.
      size = s >= 3.0f && std::isfinite(s) ? (s < 1e9f ? static_cast<u32>(s) : 1000000000u) : 0u;
      if (size < 3) {
        SetFlags(GetFlags() & ~static_cast<u32>(ACTOR_DRAWN));
        return 0;
      }
    }
    SetFlags(GetFlags() | ACTOR_DRAWN);
    return size;
  }
  // A scene without meshes kicks off any pending asset load and counts as not drawn.
  if (AreAssetsPending()) LoadAssets();
  SetFlags(GetFlags() & ~static_cast<u32>(ACTOR_DRAWN));
  return 0;
}

s32 Vehicle::LodFromScreenSize(u32 s) {
  // Example: 30 pixels is below 36 but not 26, so level 1. 8 pixels gives level 4.
  if (s < 11) return 4;
  if (s < 19) return 3;
  if (s < 26) return 2;
  if (s < 36) return 1;
  return 0;
}

f32 Vehicle::HalfExtent(const RMesh* mesh, s32 axis) {
  if (!mesh || axis < 0 || axis > 2) return 0.0f;
  return mesh->box[3 + axis] * 0.5f;
}

s32 Vehicle::DrawModel(f32 spin, f32 steer, s32 level, bool shadow) {
  BlueRoses::ModelViewScope scope;
  BlueRoses::MultMatrix43(&GetTransform().world);
  const VehiclePart& bodyPart = m_modelParts[VEHICLE_PART_BODY];
  RMesh* body = bodyPart.GetMesh(0);
  if (!body) return 0;
  // Moves the body's box centre in x and z to the actor's origin. In y the model is raised by half
  // the front-left wheel's height minus that wheel's y position, or by half the body height
  // without that wheel.
  const f32 cx = body->box[0] + body->box[3] * 0.5f;
  const f32 cz = body->box[2] + body->box[5] * 0.5f;
  const VehiclePart& wheel = m_modelParts[VEHICLE_PART_WHEEL_FL];
  const RMesh* wheelMesh = wheel.GetMesh(0);
  const f32 y = wheelMesh ? HalfExtent(wheelMesh, 1) - wheel.position[1] : HalfExtent(body, 1);
  BlueRoses::Translate3(-cx, y, -cz);
  const u32 size = UpdateScreenSize();
  // Returns before anything is queued when the projected size is too small. The scope then
  // restores the model-view.
  if (!size) return 0;
  if (level == -1) level = LodFromScreenSize(size);
  // The body has level 0 here, so its lodCount is at least 1 and the clamp never goes below 0.
  if (level >= bodyPart.lodCount) level = bodyPart.lodCount - 1;
  if (level < 0) level = 0;
  BlueRoses::SetTint(0);
  if (RMesh* m = bodyPart.GetMesh(level)) BlueRoses::Render(m, 0);
  // Lights are always drawn at level 0 with no dimming, whatever level was chosen.
  DrawLights(0, 0.0f);
  // Front wheels and front alloys turn by twice the steer; rear ones only spin.
  const f32 yaw = 2.0f * steer;
  DrawPartRotated(VEHICLE_PART_WHEEL_FL, level, yaw, spin);
  DrawPartRotated(VEHICLE_PART_WHEEL_FR, level, yaw, spin);
  DrawPartRotated(VEHICLE_PART_WHEEL_RL, level, 0.0f, spin);
  DrawPartRotated(VEHICLE_PART_WHEEL_RR, level, 0.0f, spin);
  // Parts 5..8 at the chosen level. Part 9 is left to DrawShadow.
  for (s32 p = VEHICLE_PART_EXTRA_FIRST; p < VEHICLE_PART_SHADOW; ++p) DrawPart(p, level);
  DrawPartRotated(VEHICLE_PART_ALLOY_FL, level, yaw, spin);
  DrawPartRotated(VEHICLE_PART_ALLOY_FR, level, yaw, spin);
  DrawPartRotated(VEHICLE_PART_ALLOY_RL, level, 0.0f, spin);
  DrawPartRotated(VEHICLE_PART_ALLOY_RR, level, 0.0f, spin);
  // Parts 14..16 exist only at level 0.
  DrawPart(14, 0);
  DrawPart(16, 0);
  DrawPart(15, 0);
  if (shadow) DrawShadow(level);
  return 1;
}

void Vehicle::QueuePart(s32 part, s32 level, f32 yaw, f32 pitch, bool rotated, bool special) {
  if (part < 0 || part >= VEHICLE_PART_COUNT) return;
  const VehiclePart& p = m_modelParts[part];
  RMesh* mesh = p.GetMesh(level);
  if (!mesh) return;
  // Each part gets its own scope, so one part's translation and rotation never reach the next.
  BlueRoses::ModelViewScope scope;
  BlueRoses::Translate(p.position);
  if (rotated) {
    Rotmatrix r;
    r.SetRotY(yaw);
    BlueRoses::MultMatrix33(&r);
    r.SetRotX(pitch);
    BlueRoses::MultMatrix33(&r);
  }
  if (special && (GetFlags() & ACTOR_PART_SPECIAL)) {
    // The offset is applied after the part's own translation.
    BlueRoses::Translate3(0.0f, 0.0f, -2.56f);
    BlueRoses::Scale(1.2f);
  }
  BlueRoses::Render(mesh, 0);
}

void Vehicle::DrawPart(s32 part, s32 level) { QueuePart(part, level, 0.0f, 0.0f, false, false); }

void Vehicle::DrawPartRotated(s32 part, s32 level, f32 yaw, f32 pitch) {
  QueuePart(part, level, yaw, pitch, true, false);
}

void Vehicle::DrawPartSpecial(s32 part, s32 level) { QueuePart(part, level, 0.0f, 0.0f, false, true); }

void Vehicle::DrawLights(s32 level, f32 dim) {
  if (level >= 4) return;
  RMesh* mesh = m_modelParts[VEHICLE_PART_LIGHTS].GetMesh(0);
  if (!mesh) return;
  // Maps dim 0..1024 onto 255..0. Example: dim 512 gives 127.5, which is stored as 127.
  f32 kf = 255.0f - dim * 0.24902344f;
  if (!(kf > 0.0f)) kf = 0.0f;  // also for a dim that is not a number
  if (kf > 255.0f) kf = 255.0f;
  const u32 c = ScaleColorRGB(m_lightsColor, static_cast<u32>(kf));
  // The lights colour is written into the first primitive's material before the mesh is queued.
  if (RMaterial* m = mesh->primitives[0].material) {
    ColorToFloat4(m->diffuse, c);
    ColorToFloat4(m->emission, c);
  }
  BlueRoses::Render(mesh, 0);
}

void Vehicle::DrawShadow(s32 level) {
  if (level >= 4) return;
  RMesh* mesh = m_modelParts[VEHICLE_PART_SHADOW].GetMesh(0);
  if (!mesh) return;
  ShadowPrimitive* e = BlueRoses::GetShadowList().entries.AddNew();
  // No entry available: no shadow is drawn.
  if (!e) return;
  e->owner = mesh;
  e->casterId = 0;
  std::memcpy(e->direction, kShadowDirection, sizeof e->direction);
  e->colour = kShadowColour;
  f32 m[12];
  BlueRoses::GetMatrix43(m);
  // The shadow takes the model-view current at this point, which includes DrawModel's body
  // placement.
  Matrix43ToGL(m, e->modelview);
}

// ---------------------------------------------------------------------------
// Paint

void Vehicle::ApplyPaint(const VehiclePaint* paint) {
  if (!paint) return;
  for (s32 s = 0; s < VEHICLE_PAINT_SLOTS; ++s) {
    const VehiclePaintSlot& slot = paint->slots[s];
    switch (s) {
      case 1: {
        // Textures of slots 1 and 3 are looked up in "/vehicles".
        SetMaterialColor(slot.colour, slot.materials, 0x2);
        FolderScope folder(kVehicleFolder);
        SetMaterialTexture(slot.texture, slot.materials, 2);
        break;
      }
      case 3: {
        SetMaterialColor(slot.colour, slot.materials, 0x2);
        FolderScope folder(kVehicleFolder);
        SetMaterialTexture(slot.texture, slot.materials, MATERIAL_MAP_BASE);
        break;
      }
      case 4:
        m_lightsColor = slot.colour;
        SetMaterialColor(slot.colour, slot.materials, 0x6);
        break;
      case 5:
        SetMaterialColor(slot.colour, slot.materials, 0x2);
        if (!slot.texture.IsEmpty()) SetAlloys(slot.texture, slot.materials);
        break;
      // Slots 0, 2 and 6 set colour only.
      default: SetMaterialColor(slot.colour, slot.materials, 0x2); break;
    }
  }
  for (s32 w = VEHICLE_PART_WHEEL_FL; w <= VEHICLE_PART_WHEEL_RR; ++w) {
    const VehiclePart& p = m_modelParts[w];
    if (!p.GetMesh(0)) continue;
    // Every level of each wheel with a level 0 mesh is passed 1.5.
    for (s32 l = 0; l < p.lodCount; ++l) DivideTexSpeed(p.meshes + l, 1.5f);
  }
}

void Vehicle::ApplyGhostPaint(const VehiclePaint* paint) {
  if (!paint) return;
  for (s32 s = 0; s < VEHICLE_PAINT_SLOTS; ++s) {
    const VehiclePaintSlot& slot = paint->slots[s];
    switch (s) {
      case 1: {
        SetMaterialColor(slot.colour, slot.materials, 0x2);
        FolderScope folder(kVehicleFolder);
        // The empty name clears texture slot 2 for the ghost.
        SetMaterialTexture(Hash(), slot.materials, 2);
        break;
      }
      case 4:
        // Lights get a fixed colour for the ghost. Slot 3 falls to the default case: colour
        // without texture.
        m_lightsColor = 0x00FFFFFFu;
        SetMaterialColor(0x00FFFFFFu, slot.materials, 0x6);
        break;
      case 5:
        SetMaterialColor(slot.colour, slot.materials, 0x2);
        if (!slot.texture.IsEmpty()) SetAlloys(slot.texture, slot.materials);
        break;
      default: SetMaterialColor(slot.colour, slot.materials, 0x2); break;
    }
  }
  if (RScene* scene = GetScene()) {
    // The whole scene turns see-through with alpha 30. This works only because LoadScene gives
    // each vehicle its own scene.
    scene->SetMaterialFlag(MATERIAL_ALPHA);
    scene->SetAlpha(30);
  }
}

bool Vehicle::SetAlloys(const Hash& model, const u8* materials) {
  FolderScope folder(kVehicleFolder);
  VehiclePart& front = m_modelParts[VEHICLE_PART_ALLOY_FL];
  // Alloy parts exist only after a load that reached part 10.
  if (!front.meshes) return false;
  // The front alloy's material in the vehicle's scene. The copies are later pointed at it so that
  // paint reaches them.
  RMaterial* frontMaterial = HasPrimitives(front.meshes) ? front.meshes->primitives[0].material : nullptr;
  // The new copies are made whole before anything points at them; the old
  // ones go only after the parts have left them.
  RScene* source = model.IsEmpty() ? nullptr : GetSceneList().Get(model);
  if (!source) {
    LogWarning(LOG_LEVELS, "%s: alloy model '%s' not found in %s, alloys kept", GetName(), model.GetName(),
               kVehicleFolder);
    return false;
  }
  std::unique_ptr<RScene, SceneDeleter> fresh[VEHICLE_ALLOY_COUNT];
  for (s32 i = 0; i < VEHICLE_ALLOY_COUNT; ++i) {
    fresh[i].reset(source->Clone(0));
    if (!fresh[i]) {
      // The source taken from the scene list is released on the failure path too, and the old
      // alloys stay as they were.
      GetSceneList().Release(source);
      LogError(LOG_LEVELS, "%s: alloy model '%s': out of memory, alloys kept", GetName(), model.GetName());
      return false;
    }
  }
  GetSceneList().Release(source);
  for (s32 i = 0; i < VEHICLE_ALLOY_COUNT; ++i) {
    RScene* copy = fresh[i].get();
    copy->name = GetAlloyName(i);
    RMesh* mesh = copy->meshCount ? &copy->meshes[0] : nullptr;
    if (!HasPrimitives(mesh)) continue;
    RMaterial* own = mesh->primitives[0].material;
    // Only copy 0's base image is given to the listed materials.
    if (i == 0 && own && own->maps[MATERIAL_MAP_BASE] && own->maps[MATERIAL_MAP_BASE]->GetImage())
      SetMaterialTexture(own->maps[MATERIAL_MAP_BASE]->GetImage()->name, materials, MATERIAL_MAP_BASE);
    if (frontMaterial) mesh->primitives[0].material = frontMaterial;
  }
  for (s32 k = VEHICLE_PART_ALLOY_FL; k <= VEHICLE_PART_ALLOY_RR; ++k) {
    RScene* copy = fresh[k - VEHICLE_PART_ALLOY_FL].get();
    RMesh* mesh = copy->meshCount ? &copy->meshes[0] : nullptr;
    if (!mesh) continue;
    VehiclePart& part = m_modelParts[k];
    RMatrix m;
    m.Identity();
    m.SetScale(part.scale[0], part.scale[1], part.scale[2]);
    // The FL and RL copies are turned by pi about Y; the FR and RR copies are only scaled.
    if (k == VEHICLE_PART_ALLOY_FL || k == VEHICLE_PART_ALLOY_RL) m.RotateY(kPi);
    mesh->Transform(m);
    // lodCount stays as loaded (1 for alloys), so only level 0 shows the copy.
    part.meshes = mesh;
    DivideTexSpeed(mesh, LargestAbs(part.scale));
  }
  // The old copies are destroyed here, after every part has moved to the new ones.
  for (s32 i = 0; i < VEHICLE_ALLOY_COUNT; ++i) m_alloys[i] = std::move(fresh[i]);
  return true;
}

void Vehicle::ResetPaint() {
  for (VehiclePart& p : m_modelParts) {
    // Only level 0 meshes of parts are reset; finer levels keep their paint.
    RMesh* mesh = p.GetMesh(0);
    if (!mesh) continue;
    mesh->SetColor(0xFF000000u);
    for (u16 i = 0; i < mesh->primitiveCount; ++i) {
      RMaterial* m = mesh->primitives[i].material;
      if (!m) continue;
      m->flags &= ~static_cast<u32>(MATERIAL_OWN_FOG);
      // Texture slots 2 through 5 are cleared with the empty name.
      for (u32 slot = 2; slot <= 5; ++slot) m->SetTexture(Hash(), slot);
    }
  }
  m_lightsColor = 0xFF000000u;
}

void Vehicle::AssignPartMesh(RMesh* mesh, const u8* parts) {
  if (!parts) return;
  for (const u8* p = parts; *p != VEHICLE_LIST_END; ++p) {
    // Indices 18 and up are skipped. lodCount is left as it was, so a part with no levels still
    // shows nothing.
    if (*p >= VEHICLE_PART_COUNT) continue;
    VehiclePart& part = m_modelParts[*p];
    part.meshes = mesh;
    if (mesh) DivideTexSpeed(mesh, LargestAbs(part.scale));
  }
}
