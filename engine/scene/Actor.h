#pragma once
// Actors: the run-time objects of a level.
//
// An actor is a transform node placed in the level's hierarchy, a reference
// on its template (shared, read-only), optionally a scene, a behaviour (owned,
// with its data object), a timeline (owned), physics bodies (owned) and a
// channel. Eleven classes derive from it by class id (ActorClasses.h). Actors
// belong to one node pool, which creates, links, updates, draws and deletes
// them; an actor is never deleted inside its own update (it deactivates
// itself and the pool's update walk deletes it, unless it keeps flag 0x400).
//
// Links made while a level loads are held in fields of their own until
// Link resolves them: the coordinate link (parent node: level id in the low
// 24 bits, bone offset in the top 8, 255 for the target's own node) and the
// raw "superID" of the logical parent. A coordinate link that would close a
// cycle in the node hierarchy is refused with an error.
//
// Actors whose template defers its assets (flag0 0x20) keep a pending flag of
// their own; the template is never changed.
//
// Actors are HunkObjects: the level loader builds a load's actors in its
// pool's hunk, actors made later (and outside pools) live on the heap, and
// `delete` ends either (a hunk's room goes back when its pool is cleared).
#include "engine/core/ActorList.h"
#include "engine/core/Array.h"
#include "engine/core/Hash.h"
#include "engine/core/Hunk.h"
#include "engine/core/RMatrix.h"
#include "engine/core/Types.h"
#include "engine/render/RPivot.h"
#include "engine/scene/ActorTemplate.h"

class CBehavior;
class Channel;
class MassCenter;
class NodePool;
class RDb;
class REventTable;
class RScene;
struct ActorSectionValues;

// Actor flags.
enum : u32 {
  ACTOR_ACTIVE = 0x1,
  ACTOR_NO_LINK = 0x100,     // never taken as a link target
  ACTOR_SCENE_ON_NODE = 0x200,
  ACTOR_KEEP = 0x400,        // survives leaving the update list
  ACTOR_HIDDEN = 0x8000
};

// Node flag of a coordinate link still to resolve (parent pointer null).
enum : u16 { PIVOT_LINK_PENDING = 0x8000 };

// Timeline state bit: the timeline advances.
enum : u8 { TIMELINE_RUNNING = 0x10 };

class Actor : public HunkObject {
 public:
  // Builds the node (identity placement) and enters the pool's all-actors
  // list (a null pool: none).
  explicit Actor(NodePool* pool);
  virtual ~Actor();
  Actor(const Actor&) = delete;
  Actor& operator=(const Actor&) = delete;

  // Per-frame step while active: timeline, behaviour, world placement.
  virtual void Update();
  virtual void Draw() {}
  virtual void SetMeshAlpha(u32 alpha);
  virtual void SetMeshColor(u32 colour);
  virtual void OnCollide(Actor*) {}

  // Setup from the class constructors: the scene by name (left for later
  // when the template defers its assets), then Init.
  void Setup(NodeEvent* t, const Hash& sceneName, u32 classId);
  void Init(NodeEvent* t, RScene* scene, u32 classId);
  // Bodies and timeline from the template's store (id: run-time id of a
  // named template's actor, 0 for an inline one).
  void InitFromTemplate(u32 id);
  // Resolves id, coordinate link and parent actor against the pool.
  void Link();
  // Loads what the template deferred (once); false when nothing was pending.
  bool LoadAssets();

  // Placement keys of a level section into the node and fields.
  void ReadPlacement(RDb& db, const char* section);
  // The same from the section's record (null: every key missing).
  void ReadPlacement(const RDb::Record* section);
  // The same from the section's keys as the level loader's walk read them.
  void ReadPlacement(const ActorSectionValues& keys);
  // Identity node and rest pose, no parent, flags and id 0, box and radius 0.
  void InitTransform();
  void GetPosDelta(f32 out[3]) const;
  void GetScaleDelta(f32 out[3]) const;
  void GetRotDelta(RQuat& out) const;
  void GetPoseDelta(RTransform& out) const;

  void Activate() { m_flags |= ACTOR_ACTIVE; }
  // Clears the active flag; a sound actor that was active stops its sound
  // at once (Sound::Stop with 0 s). The pool drops it from its update list
  // at its next update.
  void Deactivate();
  bool IsActive() const { return (m_flags & ACTOR_ACTIVE) != 0; }
  void Show(bool show, bool children);
  void Hide(bool children) { Show(false, children); }
  void EnableBehavior(bool value, bool children);

  // Replaces the behaviour by the registered one of that name for the
  // actor's class (none for an empty or unknown name).
  void SetBehavior(const Hash& name);
  // Refused with a warning for an index outside the state table.
  bool SetBehaviorState(u32 index);

  void SetParent(Actor* parent);
  // 1 when a parent in the pool was cleared, 0 otherwise.
  s32 UnlinkParent();
  // Re-parents the node keeping the world placement; 0 for the present
  // parent and for a node below this actor (a cycle).
  s32 LinkToNode(RPivot* node);
  // Puts the actor at the node's world placement (its local placement
  // derived through its parent's world matrix when it has a parent) and
  // makes that its rest placement. Nothing for null.
  void PlaceAtNode(RPivot* node);
  // The actor whose node (or scene node) the level's coordinate link hung
  // this one on, as Link resolved it; null when none, and again once that
  // actor is deleted through its pool. The game may point it elsewhere.
  Actor* GetLinkedActor() const { return m_linked; }
  void SetLinkedActor(Actor* actor) { m_linked = actor; }

  // "<Name> <id>" or "<Class> <id>", in a buffer the next call overwrites.
  const char* GetName() const;
  static bool IsHelper(const Actor* actor);

  RPivot& GetTransform() { return m_transform; }
  const RPivot& GetTransform() const { return m_transform; }
  // The node that places the actor (what the camera follows).
  const RPivot* GetPivot() const { return &m_transform; }
  const RTransform& GetRest() const { return m_rest; }
  void SetRest(const RTransform& rest) { m_rest = rest; }
  u32 GetId() const { return m_transform.user; }
  void SetId(u32 id);
  u32 GetClassId() const { return m_classId; }
  u32 GetFlags() const { return m_flags; }
  void SetFlags(u32 flags) { m_flags = flags; }
  NodeEvent* GetTemplate() const { return m_template; }
  NodePool* GetPool() const { return m_pool; }
  CBehavior* GetBehavior() const { return m_behavior; }
  // Walks up the logical parents stop after this many steps: cameras may be
  // each other's parent.
  static constexpr s32 kParentChainLimit = 64;
  Actor* GetParent() const { return m_parent; }
  Channel* GetChannel() const { return m_channel; }
  RScene* GetScene() const { return m_scene; }
  // Replaces the scene; the old one goes back to the scene list.
  void SetScene(RScene* scene);
  // Shows the scene of that name, taken from the scene list in the current
  // folder: nothing when the scene already has that name; the empty name
  // (or a scene that cannot be had) leaves none. With flag 0x200 the scene is
  // a private copy whose root nodes hang on the actor's node and whose nodes
  // carry the actor's id. Node flags 0x403 are cleared and the nodes updated.
  // What pointed into the old scene's nodes and meshes (the actor's timeline
  // tracks, actors hung on its nodes) moves to the same index of the new
  // scene, or is let go when the new scene has no such index. A menu drops
  // its images and takes the scene from "/objects" (Menu::SetMesh).
  virtual void SetMesh(const Hash& sceneName);
  // RMaterial::SetTexture (texture name, slot) on each listed material of
  // the scene: the list ends with 255; indexes past the scene's materials
  // are skipped; nothing without a scene or list.
  void SetMaterialTexture(const Hash& textureName, const u8* materials, u32 slot);
  // For each listed material (the list ends with 255): with mask bit 0x2 the
  // diffuse, with 0x4 the emission colour becomes the colour (red in bits
  // 0..7); the ambient colour becomes (0, 0, 0, 1) in any case.
  void SetMaterialColor(u32 colour, const u8* materials, u32 mask);
  REventTable* GetTimeline() const { return m_timeline; }
  // For classes that own their timelines (entities): the current one, not
  // freed by the actor base.
  void SetTimeline(REventTable* timeline) { m_timeline = timeline; }
  s32 GetMassCenterCount() const { return m_massCenters.Count(); }
  // Physics bodies (ActorPhysics.cpp). The actor owns them.
  MassCenter* GetMassCenter(s32 i) const { return i >= 0 && i < m_massCenters.Count() ? m_massCenters[i] : nullptr; }
  s32 AddMassCenter(MassCenter* body);
  // Deletes the body and takes it out of the list; false when not the actor's.
  bool RemoveMassCenter(MassCenter* body);
  void EnableMassCenters(bool on);
  void SetMassCentersFlag(bool on);
  // The body bound to a scene node index below the scene's node count.
  MassCenter* FindMassCenter(s32 nodeIndex) const;
  void FollowNodes();
  // Binds, sizes and places each body and lists it in the physics world
  // (active when asked); a body whose node index is outside the scene is
  // removed and deleted. Returns the bodies listed; 0 without a world or when
  // the first body is listed already.
  s32 AttachMassCenters(bool active);
  // The actor (of the current pool) whose node is pivot, or null.
  static Actor* FromPivot(const RPivot* pivot);
  // The actor whose body the given body touched in the last update, or null.
  static Actor* GetHitActor(const MassCenter* body);
  // Part slots (meshes a class draws in place of its scene): n null slots.
  void InitParts(s32 n);
  void SetPart(s32 i, void* part);
  void* GetPart(s32 i) const { return i >= 0 && i < m_parts.Count() ? m_parts[i] : nullptr; }
  s32 GetPartCount() const { return m_parts.Count(); }
  // Class 0 answers through the entity, class 5 through the menu (its
  // screen box); the other classes have no pick (0).
  s32 HitTest(const s32 pixel[2], f32* distance) const;
  // Class 0.
  bool IsEntity() const { return m_classId == CLASS_ENTITY; }
  // A switch whose template's behaviour is "DOOR_START_TEMP".
  bool IsStartDoorTemp() const;
  f32 GetMaxRay() const { return m_maxRay; }
  void SetMaxRay(f32 r) { m_maxRay = r; }
  // World position before the last update (or the last SetPrevPos).
  const f32* GetPrevPos() const { return m_prevPos; }
  void SetPrevPos(const f32 p[3]) {
    m_prevPos[0] = p[0];
    m_prevPos[1] = p[1];
    m_prevPos[2] = p[2];
  }
  // The box from the level: position (3 floats), then size (3 floats).
  const f32* GetBox() const { return m_box; }
  void SetBox(const f32 box[6]) {
    for (s32 i = 0; i < 6; ++i) m_box[i] = box[i];
  }
  u8 GetTimelineState() const { return m_timelineState; }
  void SetTimelineState(u8 state) { m_timelineState = state; }
  // Puts the timeline's track of that type (0 position, 1 rotation,
  // 2 scale, or any other track type) back to its loop start (frame 0 when
  // it has none) and applies it; nothing without such a track.
  void RewindEvent(u8 type);
  // Timeline state bit 0x1 (ended) clear; an entity answers IsAnimOver.
  bool IsTimelineIdle() const;
  // Timeline state's low four bits exactly 4 (looped this frame and nothing
  // else); an entity answers IsAnimLooped.
  bool IsTimelineEnded() const;
  bool AreAssetsPending() const { return m_assetsPending; }
  u32 GetPendingCoordLink() const { return m_coordLink; }
  u32 GetPendingSuperId() const { return m_superId; }
  void SetPendingSuperId(u32 id) { m_superId = id; }
  f32 userTime = 0.0f;
  f32 timelineSpeed = 1.0f;

 protected:
  // SetMesh's work: the named scene from the current folder (a private copy
  // when asked, its roots hung on the actor's node when asked), what pointed
  // into the old scene moved over, the old scene released.
  void TakeScene(const Hash& sceneName, bool privateCopy, bool hangOnNode);

 private:
  friend class NodePool;
  void ResolveCoordLink();
  void ResolveParent();
  // Moves what points into the old scene to the same index of the new one.
  void MoveSceneLinks(const RScene* from, RScene* to);

  // What the update walk reads of every actor sits first, beside the node.
  u32 m_flags = 0;
  u32 m_classId = 0;
  CBehavior* m_behavior = nullptr;
  REventTable* m_timeline = nullptr;
  ActorListNode* m_updateNode = nullptr;  // node in the update list, or null
  RScene* m_scene = nullptr;
  f32 m_prevPos[3] = {0, 0, 0};
  u8 m_timelineState = 0;
  bool m_assetsPending = false;
  RPivot m_transform;
  RTransform m_rest;
  f32 m_box[6] = {0, 0, 0, 0, 0, 0};
  f32 m_maxRay = 0.0f;
  NodePool* m_pool;
  Actor* m_allPrev = nullptr;  // the pool's all-actors list
  Actor* m_allNext = nullptr;
  Array<MassCenter*, 4> m_massCenters;
  NodeEvent* m_template = nullptr;
  Actor* m_parent = nullptr;
  Actor* m_linked = nullptr;  // the coordinate link's actor
  u32 m_superId = 0;    // "superID" until Link
  u32 m_coordLink = 0;  // coordinate link until Link (node flag 0x8000)
  Channel* m_channel = nullptr;
  Array<void*, 4> m_parts;
  // The pool's depth sort: the depth found in the sort numbered m_depthStamp.
  s32 m_depth = 0;
  u32 m_depthStamp = 0;
};
