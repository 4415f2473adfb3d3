#pragma once
// Entities (actor class 0): a scene of meshes and nodes animated by
// timelines, one per animation of the template.
//
// Synchronous entities load every timeline of their template with the
// actor; starting an animation switches tables. Asynchronous ones (template
// flag 0x4, unless the platform keeps data little-endian, mode flag 0x1000)
// hold only the running animation and load another as a job of the job
// runner, which runs it at once on the caller; the switch and the
// cross-fade from the old table happen at the next Update, and the old
// table is freed when the fade ends. A request made while another is under
// way waits as the pending one.
//
// The current timeline is the actor's timeline; the tables belong to the
// entity. Its chained table is the scene animation imported from a ".ran"
// file.
#include <memory>
#include <vector>

#include "engine/core/Hash.h"
#include "engine/core/RMultithreading.h"
#include "engine/core/RVector.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"

class REventTable;

struct EntityAnimInfo {
  Hash name;
  f32 bboxPos[3] = {0, 0, 0};
  f32 bboxDim[3] = {0, 0, 0};
};

class NodeEntity : public NodeEvent {
 public:
  NodeEntity();
  // "AnimNum", "AnimName_<i>", "bbox.pos_<i>", "bbox.dim_<i>", "Color",
  // "reflectionAmount". The flag word stays as the section gives it: an
  // entity with a scene binds it to its node by its own actor flag 0x200.
  void ReadClass(RDb& store, const char* section) override;

  std::vector<EntityAnimInfo> anims;
  u32 Color = 0xFFFFFFFFu;
  u8 reflectionAmount = 50;
  u8 staticFlag = 0;
};

// Template flags of entities.
enum : u16 {
  TEMPLATE_ASYNC_ANIMS = 0x4,
  TEMPLATE_COLOR_SET = 0x40
};

// blendingFlags of an asynchronous entity.
enum : u16 {
  ENTITY_LOADING = 0x1,
  ENTITY_LOADED = 0x2,
  ENTITY_SWITCHED = 0x4,
  ENTITY_PENDING = 0x8
};

class Entity;

struct EntityThreadData {
  Entity* owner = nullptr;
  Hash name;
  const EntityAnimInfo* request = nullptr;
  f32 blend = 0.0f;
  s8 index = -1;
  u16 flags = 0;
  const EntityAnimInfo* pending = nullptr;
  f32 pendingBlend = 0.0f;
  s8 pendingIndex = -1;
  u16 pendingFlags = 0;
  RMutex mutex;
  u16 blendingFlags = 0;
};

// Damage a car takes from an entity it hits. The car layer installs its
// step (Car_InstallHooks, which InstallSceneHooks calls): the car adds the
// damage. Without a hook nothing happens; tests may install a recorder.
typedef void (*EntityCarDamageHook)(Actor* car, f32 damage);
EntityCarDamageHook Entity_SetCarDamageHook(EntityCarDamageHook hook);

// Class id of the car actor (the same number names the level in the
// behaviour registry).
enum : u32 { CLASS_CAR = 11 };

class Entity : public Actor {
 public:
  Entity(NodePool* pool, NodeEvent* t);
  ~Entity() override;

  void Update() override;
  void Draw() override;
  void SetMeshAlpha(u32 alpha) override;
  void OnCollide(Actor* other) override;

  // Reads the timelines (synchronous) when the template data is attached.
  void LoadTimelines(u32 ownerId);
  void AttachAnim(s32 index, f32 blend, u16 flags = 0);
  void SetAnim(s32 index, f32 blend);
  void AnimDel(s32 index);
  void AnimDel(REventTable* table);
  void AnimDel(const EntityAnimInfo* info);
  s32 AddAnimTable(const char* name);
  void SwapAnims(s32 i, s32 j);
  s32 GetAnimIndex(const char* name) const;
  void GetAnimBox(s32 index, f32 pos[3], f32 dim[3]) const;
  s32 IsAnimOver() const;
  s32 IsAnimLooped() const;
  s32 IsAnimPlaying() const;
  s32 IsAnimChanging() const;

  // 1 when a mesh of the scene lies under the centred screen pixel; distance
  // (may be null) is in/out, the nearest hit so far. 0 without a scene.
  s32 HitTest(const s32 pixel[2], f32* distance) const;
  // Turns the bones that carry the actor's mass centres toward target (world
  // space), or back to rest without one, each by its body's "kSpring" share
  // and at most 120 degrees per second of the frame time.
  void PlaceMassCenters(const RVector* target);
  // PlaceMassCenters toward the world point under the centred screen pixel
  // at the actor's view depth plus depthOffset.
  void AimAtScreenPoint(const s32 pixel[2], f32 depthOffset);
  bool IsAsync() const;

  s32 GetTableCount() const { return static_cast<s32>(m_tables.size()); }
  REventTable* GetTable(s32 i) const;
  NodeEntity* GetEntityTemplate() const;
  const EntityThreadData& GetThreadData() const { return m_th; }
  // Whether the last Draw found the entity on screen (actor flag 0x2).
  bool IsOnScreen() const { return (GetFlags() & 0x2) != 0; }

  // The job: loads the requested table (runs on the caller here).
  static u32 LoadAnimData(uintptr_t data);

 private:
  void RemoveTable(size_t at);
  void MuteSound(REventTable* t, bool mute);
  void StartJob();

  std::vector<std::unique_ptr<REventTable>> m_tables;
  EntityThreadData m_th;
  bool m_countedAsync = false;  // counted among the asynchronous entities alive
};
