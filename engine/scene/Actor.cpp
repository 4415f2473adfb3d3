/*
 * Implements the actor: a scene object whose placement node (m_transform) carries its id and pose,
 * with an optional shared or private scene, a behaviour, a timeline, mass centres and a channel.
 * An actor is built and registered with its pool, filled by Setup/Init from a template, and placed
 * by ReadPlacement, which only records its coordinate link. Link then settles the final id and
 * resolves the coordinate link and the parent actor. LoadAssets finishes any loading the template
 * deferred, and Update runs the timeline, the behaviour and the node every frame. Several methods
 * look actors up through the actor's own pool or, failing that, NodePool::GetCurrent.
 */
#include "engine/scene/Actor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/physics/MassCenter.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RScene.h"
#include "engine/scene/ActorChannel.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/Entity.h"
#include "engine/scene/LevelFile.h"
#include "engine/scene/Menu.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/REventTable.h"
#include "engine/scene/Sound.h"
#include "engine/scene/Switch.h"

namespace {

// The end of a material index list.
constexpr u8 kMaterialListEnd = 255;

// Largest absolute scale component; for example, a scale of (-3, 2, 1) gives 3. It sets how fast
// the scene's texture animations run.
f32 LargestAbsScale(const RPivot& node) {
  const RVector& s = node.transform.scale;
  f32 m = std::fabs(s.x);
  if (std::fabs(s.y) > m) m = std::fabs(s.y);
  if (std::fabs(s.z) > m) m = std::fabs(s.z);
  return m;
}

// Whether p points into the array of count elements at first.
bool IsWithin(const RPivot* p, const RPivot* first, u32 count) {
  // std::less gives a total order even for pointers outside the array, where a plain < is
  // unspecified. The range is [first, first + count), and a null pointer gives false.
  return p && first && !std::less<const RPivot*>()(p, first) && std::less<const RPivot*>()(p, first + count);
}

// True when node is the node itself or has it above.
bool IsBelow(const RPivot* node, const RPivot* top, s32 bound) {
  // Checks node and at most bound parents above it (bound + 1 nodes in all). A chain still going
  // after that is reported as true, so callers refuse it just like a real loop.
  for (s32 i = 0; node && i <= bound; ++i, node = node->parent)
    if (node == top) return true;
  return node != nullptr;  // longer than any chain can be: a cycle already
}

}  // namespace

Actor::Actor(NodePool* pool) : m_pool(pool) {
  // A new actor has no id yet: InitTransform must not take whatever the
  // memory held for an id to take out of the pool's table.
  m_transform.user = 0;
  InitTransform();
  // Only an actor given a pool joins that pool's list of all actors.
  if (pool) pool->AddToAll(this);
}

Actor::~Actor() {
  // A switch lists its children: a child that goes first leaves the list.
  if (Actor* parent = GetParent())
    if (Switch* s = parent->m_classId == CLASS_SWITCH ? dynamic_cast<Switch*>(parent) : nullptr) s->RemoveChild(this);
  // Gives the scene reference back to the scene list.
  if (m_scene) GetSceneList().Release(m_scene);
  m_scene = nullptr;
  // These unlink steps run only for actors built from a template. After the node is detached, the
  // rest pose takes the transform it is left with.
  if (m_template) {
    UnlinkParent();
    if (m_transform.parent) {
      m_transform.SetParent(nullptr);
      m_rest = m_transform.transform;
    }
  }
  if (m_pool) m_pool->RemoveFromAll(this);
  delete m_behavior;
  m_behavior = nullptr;
  delete m_timeline;
  m_timeline = nullptr;
  // The mass centres are owned by the actor, so each one is deleted here.
  for (s32 i = 0; i < m_massCenters.Count(); ++i) delete m_massCenters[i];
  m_massCenters.Clear();
  // The template is released only after the steps above that test it.
  if (m_template) TemplateList_Release(m_template);
  m_template = nullptr;
  ActorChannel_Leave(m_channel, this);
  m_channel = nullptr;
}

// The id lives in the node's user field. The pool hears of a change, with the old id, only when
// the id really differs.
void Actor::SetId(u32 id) {
  const u32 old = m_transform.user;
  m_transform.user = id;
  if (m_pool && old != id) m_pool->OnIdChanged(this, old);
}

// The old id is read before Reset. The pool is told about it only when it was nonzero, so a fresh
// actor (user set to 0) causes no notice.
void Actor::InitTransform() {
  const u32 old = m_transform.user;
  m_transform.Reset();
  m_transform.localRotation.Identity();
  if (m_pool && old) m_pool->OnIdChanged(this, old);
  m_rest.Identity();
  for (f32& v : m_box) v = 0.0f;
  m_maxRay = 0.0f;
  // A zero link means no coordinate link is pending.
  m_coordLink = 0;
}

// A template with deferred assets loads no scene now and leaves it to LoadAssets. Helper names and
// empty names get no scene either.
void Actor::Setup(NodeEvent* t, const Hash& sceneName, u32 classId) {
  RScene* scene = nullptr;
  if (t && (t->flag0 & TEMPLATE_DEFERRED_ASSETS))
    m_assetsPending = true;
  else if (!sceneName.IsEmpty() && !RScene::IsHelperName(sceneName.GetName()))
    scene = GetSceneList().Get(sceneName);
  Init(t, scene, classId);
}

// m_classId is set before SetBehavior because GetAI picks the behaviour by class id.
void Actor::Init(NodeEvent* t, RScene* scene, u32 classId) {
  m_template = t;
  m_classId = classId;
  // Both sides named, so the template's name is not copied for the call.
  static const Hash kNoBehaviour;
  SetBehavior(t ? t->bhv : kNoBehaviour);
  userTime = 0.0f;
  // Only the template's actor flag bits are kept, and ACTOR_KEEP is always added.
  m_flags = (t ? (t->flag0 & TEMPLATE_ACTOR_FLAGS) : 0u) | ACTOR_KEEP;
  m_parent = nullptr;
  m_superId = 0;
  m_scene = scene;
  if (m_scene) m_scene->ScaleTexAnimSpeed(LargestAbsScale(m_transform));
  timelineSpeed = 1.0f;
  m_timelineState = 0;
  m_timeline = nullptr;
  // A channel is joined only when the template names one.
  if (t && !t->ChannelName.IsEmpty()) m_channel = ActorChannel_Join(this, t->ChannelName, t->ChnType);
}

// Mass centres load as MassCenter_0, MassCenter_1 and so on, stopping at the first name that does
// not load; each one starts inactive. Entities load their own timelines and return early.
void Actor::InitFromTemplate(u32 id) {
  if (!m_template || !m_template->sections || m_template->sections->GetRecordCount() == 0) return;
  RDb& sections = *m_template->sections;
  char name[32];
  for (s32 k = 0;; ++k) {
    std::snprintf(name, sizeof name, "MassCenter_%d", k);
    MassCenter* body = MassCenter::Load(sections, name, m_template->name.GetName());
    if (!body) break;
    body->SetFlag(MC_ACTIVE, false);
    m_massCenters.Add(body);
  }
  if (Entity* entity = dynamic_cast<Entity*>(this)) {
    entity->LoadTimelines(id);
    return;
  }
  const s32 rev = m_template->revision;
  // Revisions from -10 to 10 get no timeline.
  if (rev > -11 && rev < 11) return;  // the absolute revision below 11
  // This catches an object with the entity class id that failed the Entity cast above.
  if (m_classId == CLASS_ENTITY) return;  // the entity class loads its own timelines
  m_timelineState = TIMELINE_RUNNING;
  // A timeline made here is deleted when it fails to load or has no tracks. A timeline that
  // already existed is kept either way.
  const bool made = m_timeline == nullptr;
  if (made) m_timeline = new REventTable(this);
  if ((!m_timeline->Load(sections, id) || m_timeline->GetTrackCount() == 0) && made) {
    delete m_timeline;
    m_timeline = nullptr;
  }
}

// Both overloads funnel into the value-accessor form: section name, then record, then values.
void Actor::ReadPlacement(RDb& db, const char* section) { ReadPlacement(db.FindRecord(section)); }

void Actor::ReadPlacement(const RDb::Record* section) { ReadPlacement(ActorSectionValues(section)); }

// Reads the rest pose from a level section. Missing keys default to the origin, the identity
// rotation (w last) and unit scale. The node starts at the rest pose, and its world and local
// caches are marked stale.
void Actor::ReadPlacement(const ActorSectionValues& keys) {
  static const f32 kZero[3] = {0, 0, 0};
  static const f32 kQuat[4] = {0, 0, 0, 1};
  static const f32 kOne[3] = {1, 1, 1};
  NodePool* pool = m_pool ? m_pool : NodePool::GetCurrent();
  const u32 levelId = keys.Get<u16>(AK_ID, 0);
  // The level's 16-bit id is mapped through the pool's id generator; with no pool, the raw id is
  // used.
  SetId(pool ? pool->GetIdGen().UseID(levelId) : levelId);
  f32 v[4];
  keys.GetFloats(AK_POS, v, kZero, 3);
  m_rest.position.Set(v[0], v[1], v[2]);
  keys.GetFloats(AK_ROT, v, kQuat, 4);
  m_rest.rotation.Set(v[0], v[1], v[2], v[3]);
  keys.GetFloats(AK_SCALE, v, kOne, 3);
  m_rest.scale.Set(v[0], v[1], v[2]);
  m_maxRay = keys.Get<f32>(AK_MAX_RAY, 0.0f);
  // m_box holds the box position in elements 0 to 2 and its dimensions in elements 3 to 5.
  keys.GetFloats(AK_BOX_POS, m_box, kZero, 3);
  keys.GetFloats(AK_BOX_DIM, m_box + 3, kZero, 3);
  m_transform.flags = keys.Get<u16>(AK_FLAG, 0);
  const u32 superCoord = keys.Get<u16>(AK_COORD_ID, 0);
  m_coordLink = 0;
  m_transform.parent = nullptr;
  // The link is packed as offset << 24 | coord id; coord id 0x0123 with offset 5 gives 0x05000123.
  // Link resolves it later, and an offset of 255 means the target's own node.
  if (superCoord) {
    const u32 offset = keys.Get<u16>(AK_COORD_OFFSET, 0) & 0xFFu;
    m_coordLink = (offset << 24) | superCoord;
    m_transform.flags |= PIVOT_LINK_PENDING;
  } else {
    m_transform.flags &= static_cast<u16>(~PIVOT_LINK_PENDING);
  }
  m_transform.transform = m_rest;
  m_transform.flags &= static_cast<u16>(~(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID));
}

// Position and scale deltas are plain differences from the rest pose: a rest scale of 2 and a
// current scale of 3 give 1.
void Actor::GetPosDelta(f32 out[3]) const {
  out[0] = m_transform.transform.position.x - m_rest.position.x;
  out[1] = m_transform.transform.position.y - m_rest.position.y;
  out[2] = m_transform.transform.position.z - m_rest.position.z;
}

void Actor::GetScaleDelta(f32 out[3]) const {
  out[0] = m_transform.transform.scale.x - m_rest.scale.x;
  out[1] = m_transform.transform.scale.y - m_rest.scale.y;
  out[2] = m_transform.transform.scale.z - m_rest.scale.z;
}

// The inverse rest rotation is combined with the current rotation in RQuat::Mul's order.
void Actor::GetRotDelta(RQuat& out) const {
  RQuat inv;
  inv.Invert(m_rest.rotation);
  RQuat::Mul(out, inv, m_transform.transform.rotation);
}

void Actor::GetPoseDelta(RTransform& out) const {
  f32 d[3];
  GetPosDelta(d);
  out.position.Set(d[0], d[1], d[2]);
  GetRotDelta(out.rotation);
  GetScaleDelta(d);
  out.scale.Set(d[0], d[1], d[2]);
}

void Actor::Update() {
  // Keeps the world position from before this frame's movement.
  m_prevPos[0] = m_transform.world.t[0];
  m_prevPos[1] = m_transform.world.t[1];
  m_prevPos[2] = m_transform.world.t[2];
  if (m_timeline && !m_assetsPending && (m_timelineState & TIMELINE_RUNNING)) {
    // The timeline advances by frame time times timelineSpeed. Its result fills the low four bits
    // of the state, and the high four bits, such as TIMELINE_RUNNING, are kept.
    const u8 r = m_timeline->Update(timelineSpeed * RTimer::frameTime);
    m_timelineState = static_cast<u8>((m_timelineState & 0xF0) | (r & 0x0F));
  }
  if (m_behavior && m_behavior->IsRunning()) m_behavior->ElaborateTransitions(this);
  m_transform.flags &= static_cast<u16>(~PIVOT_UPDATED);
  // Placing the node changes neither the flags nor the scene: asked first,
  // the placement ends the step of an actor without a scene on its node.
  RScene* const movedScene = (m_flags & ACTOR_SCENE_ON_NODE) ? m_scene : nullptr;
  m_transform.UpdateWorld();
  // The scene's nodes are updated after the actor's node is placed, because its roots may hang on
  // that node.
  if (movedScene) movedScene->UpdateNodes();
}

void Actor::SetScene(RScene* scene) {
  // Setting the same scene again would otherwise release the reference being kept.
  if (m_scene == scene) return;
  if (m_scene) GetSceneList().Release(m_scene);
  m_scene = scene;
}

// Actors whose scene hangs on their node get a private copy attached to it.
void Actor::SetMesh(const Hash& sceneName) {
  const bool own = (m_flags & ACTOR_SCENE_ON_NODE) != 0;
  TakeScene(sceneName, own, own);
}

void Actor::TakeScene(const Hash& sceneName, bool privateCopy, bool hangOnNode) {
  // Nothing happens when an empty name meets no scene, or when the name matches the current scene.
  if (sceneName.IsEmpty() ? !m_scene : (m_scene && m_scene->name == sceneName)) return;
  RScene* scene = sceneName.IsEmpty() ? nullptr : GetSceneList().Get(sceneName, privateCopy ? 1u : 0u);
  if (scene) {
    if (hangOnNode) scene->AttachRoots(&m_transform);  // the nodes take the actor's id too
    scene->ClearNodeFlag(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID | PIVOT_UPDATED);
    scene->UpdateNodes();
  }
  // Links move before SetScene, because SetScene releases the old scene while its nodes are still
  // being compared here.
  if (m_scene) MoveSceneLinks(m_scene, scene);
  SetScene(scene);
}

// Retargets timelines, then moves every other actor whose node parent lies in from's node array to
// the same index in to. Example: a parent at nodes[4] with to holding three nodes, or with to
// null, is unlinked instead. from must not be null.
void Actor::MoveSceneLinks(const RScene* from, RScene* to) {
  if (Entity* entity = m_classId == CLASS_ENTITY ? dynamic_cast<Entity*>(this) : nullptr) {
    for (s32 i = 0; i < entity->GetTableCount(); ++i)
      if (REventTable* t = entity->GetTable(i)) t->MoveSceneTargets(from, to);
  }
  if (m_timeline) m_timeline->MoveSceneTargets(from, to);
  NodePool* pool = m_pool ? m_pool : NodePool::GetCurrent();
  if (!pool || !from->nodes) return;
  for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a)) {
    RPivot* p = a->m_transform.parent;
    if (a == this || !IsWithin(p, from->nodes, from->nodeCount)) continue;
    const ptrdiff_t i = p - from->nodes;
    if (to && i < to->nodeCount) {
      a->m_transform.parent = &to->nodes[i];
      a->m_transform.flags &= static_cast<u16>(~(PIVOT_WORLD_VALID | PIVOT_UPDATED));
    } else {
      a->LinkToNode(nullptr);  // keeps where it stands
    }
  }
}

// The index list ends at 255. Indices outside the scene's materials are skipped.
void Actor::SetMaterialTexture(const Hash& textureName, const u8* materials, u32 slot) {
  if (!m_scene || !materials) return;
  for (const u8* p = materials; *p != kMaterialListEnd; ++p)
    if (*p < m_scene->materialCount) m_scene->materials[*p].SetTexture(textureName, slot);
}

void Actor::SetMaterialColor(u32 colour, const u8* materials, u32 mask) {
  if (!m_scene || !materials) return;
  for (const u8* p = materials; *p != kMaterialListEnd; ++p) {
    if (*p >= m_scene->materialCount) continue;
    RMaterial& m = m_scene->materials[*p];
    // Mask bit 0x2 sets the diffuse colour and 0x4 the emission. The ambient colour is set to (0,
    // 0, 0, 1) for every listed material, whatever the mask.
    if (mask & 0x2) ColorToFloat4(m.diffuse, colour);
    if (mask & 0x4) ColorToFloat4(m.emission, colour);
    m.ambient[0] = m.ambient[1] = m.ambient[2] = 0.0f;
    m.ambient[3] = 1.0f;
  }
}

void Actor::SetMeshAlpha(u32 alpha) {
  if (m_scene) m_scene->SetAlpha(alpha);
}

void Actor::SetMeshColor(u32 colour) {
  if (m_scene) m_scene->SetColor(colour);
}

// Returns true only on the first call after assets were deferred. The directory pushed here is
// popped on the only path out.
bool Actor::LoadAssets() {
  if (!m_assetsPending) return false;
  m_assetsPending = false;
  RFile::PushDir(false);
  RFile::ChangeDir(NodePool::GetDirData(m_classId), false);
  // A deferred entity loads its scene only now, attaching it to its node when flagged, and then
  // starts its own behaviour but not its children's.
  if (m_classId == CLASS_ENTITY && m_template && !m_template->id.IsEmpty() && !m_scene) {
    m_scene = GetSceneList().Get(m_template->id, (m_flags & ACTOR_SCENE_ON_NODE) ? 1 : 0);
    if (m_scene && (m_flags & ACTOR_SCENE_ON_NODE)) m_scene->AttachRoots(&m_transform);
    if (m_scene) m_scene->ClearNodeFlag(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID);
    EnableBehavior(true, false);
  }
  // This is the PostLoad that Link skipped while assets were pending.
  if (m_timeline) m_timeline->PostLoad(m_pool);
  if (m_scene) m_scene->ScaleTexAnimSpeed(LargestAbsScale(m_transform));
  RFile::PopDir(false);
  return true;
}

void Actor::Deactivate() {
  // Only an active actor changes, so sound actors are stopped only once.
  if (!(m_flags & ACTOR_ACTIVE)) return;
  m_flags &= ~static_cast<u32>(ACTOR_ACTIVE);
  if (Sound* sound = m_classId == CLASS_SOUND ? dynamic_cast<Sound*>(this) : nullptr) sound->Stop(0.0f);
}

// With children set, every actor in the current pool's update list whose node hangs below this one
// gets the same hidden state.
void Actor::Show(bool show, bool children) {
  if (show)
    m_flags &= ~static_cast<u32>(ACTOR_HIDDEN);
  else
    m_flags |= ACTOR_HIDDEN;
  if (!children) return;
  NodePool* pool = NodePool::GetCurrent();
  if (!pool) return;
  // This limit keeps a looping parent chain from running forever.
  const s32 bound = pool->GetActorCount() + 1;
  for (ActorListNode* n = pool->GetUpdateList().First(); n; n = n->next) {
    Actor* a = n->actor;
    if (a != this && a->m_transform.parent && IsBelow(a->m_transform.parent, &m_transform, bound)) {
      if (show)
        a->m_flags &= ~static_cast<u32>(ACTOR_HIDDEN);
      else
        a->m_flags |= ACTOR_HIDDEN;
    }
  }
}

// This uses the same walk below the node as Show, here setting each behaviour's running state.
void Actor::EnableBehavior(bool value, bool children) {
  if (m_behavior) m_behavior->SetRunning(value);
  if (!children) return;
  NodePool* pool = NodePool::GetCurrent();
  if (!pool) return;
  const s32 bound = pool->GetActorCount() + 1;
  for (ActorListNode* n = pool->GetUpdateList().First(); n; n = n->next) {
    Actor* a = n->actor;
    if (a != this && a->m_behavior && a->m_transform.parent && IsBelow(a->m_transform.parent, &m_transform, bound))
      a->m_behavior->SetRunning(value);
  }
}

void Actor::SetBehavior(const Hash& name) {
  // The old behaviour is always deleted first; an empty name leaves none.
  delete m_behavior;
  m_behavior = nullptr;
  if (name.IsEmpty()) return;
  m_behavior = GetAI(name, m_classId);
  if (m_behavior) m_behavior->SetRunning(true);
}

bool Actor::SetBehaviorState(u32 index) { return m_behavior ? m_behavior->SetState(index) : false; }

void Actor::SetParent(Actor* parent) { m_parent = parent; }

// Returns 1 and clears the parent only when the parent is still in the pool's actor list.
// Otherwise it returns 0 and m_parent keeps its value.
s32 Actor::UnlinkParent() {
  if (!m_parent || !m_pool) return 0;
  for (Actor* a = m_pool->GetFirstActor(); a; a = NodePool::GetNextActor(a)) {
    if (a == m_parent) {
      m_parent = nullptr;
      return 1;
    }
  }
  return 0;
}

// Returns 0 when the node is unchanged, or when it lies below this actor's node, which would make
// a loop. On success the rest pose takes the new transform.
s32 Actor::LinkToNode(RPivot* node) {
  if (node == m_transform.parent) return 0;
  NodePool* pool = m_pool ? m_pool : NodePool::GetCurrent();
  const s32 bound = (pool ? pool->GetActorCount() : 0) + 65536;
  if (node && IsBelow(node, &m_transform, bound)) return 0;
  m_transform.SetParent(node);
  m_rest = m_transform.transform;
  // Only linking to a node, not unlinking, resorts the current pool's update list.
  if (node && NodePool::GetCurrent()) NodePool::GetCurrent()->SortUpdateList();
  return 1;
}

// Runs once. The pending flag, the link and the parent are cleared first, so any failure leaves
// the actor unlinked.
void Actor::ResolveCoordLink() {
  if (!(m_transform.flags & PIVOT_LINK_PENDING)) return;
  m_transform.flags &= static_cast<u16>(~PIVOT_LINK_PENDING);
  const u32 link = m_coordLink;
  m_coordLink = 0;
  m_transform.parent = nullptr;
  m_linked = nullptr;
  if (!link || !m_pool) return;
  // 0x05000123 unpacks to offset 5 and id 0x123, which is mapped through UseID; the link goes to
  // nodes[5] of the entity's scene.
  const u32 offset = link >> 24;
  Actor* target = m_pool->FindById(m_pool->GetIdGen().UseID(link & 0xFFFFFFu));
  if (!target || (target->m_flags & ACTOR_NO_LINK)) return;
  RPivot* parent = nullptr;
  if (offset == 255) {
    parent = &target->m_transform;
  } else if (target->m_classId == CLASS_ENTITY) {
    if (!target->m_scene) {
      LogError(LOG_LEVELS, "%s: has an invalid coordSuper (%d), Entity without scene", GetName(),
               static_cast<s32>(offset));
      return;
    }
    if (offset >= target->m_scene->nodeCount) {
      LogError(LOG_LEVELS, "%s: has an invalid coordOffset, ignoring offset (%d)", GetName(), static_cast<s32>(offset));
      return;
    }
    parent = &target->m_scene->nodes[offset];
  } else {
    LogError(LOG_LEVELS, "%s: has an invalid coordOffset (target '%d' isn't Entity), ignoring offset (%d)", GetName(),
             static_cast<s32>(target->m_classId), static_cast<s32>(offset));
    return;
  }
  // A parent whose chain reaches this node would close a loop.
  const s32 bound = m_pool->GetActorCount() + 65536;
  if (IsBelow(parent, &m_transform, bound)) {
    LogError(LOG_LEVELS, "%s: coordinate link to %X refused: it would close a cycle", GetName(), target->GetId());
    return;
  }
  m_transform.parent = parent;
  m_transform.flags &= static_cast<u16>(~(PIVOT_WORLD_VALID | PIVOT_UPDATED));
  m_linked = target;
}

// The stored parent id is used up. Naming itself as parent is ignored without a log.
void Actor::ResolveParent() {
  const u32 stored = m_superId;
  m_superId = 0;
  if (!stored || !m_pool) return;
  Actor* target = m_pool->FindById(m_pool->GetIdGen().UseID(stored));
  if (target == this) return;
  if (!target || (target->m_flags & ACTOR_NO_LINK)) {
    LogError(LOG_LEVELS, "NodePool::Load(): Cannot link actor, parent not found! (%s)->(??? %d)", GetName(),
             static_cast<s32>(stored));
    return;
  }
  if (!target->m_template) {
    LogError(LOG_LEVELS, "NodePool::Load(): Cannot link actor, parent data is NULL! (%s)->(??? %d)", GetName(),
             static_cast<s32>(stored));
    return;
  }
  // Cameras may name each other as parents (a zoom turns to the other), but a
  // loop through a menu is refused: menus walk up their parents.
  bool menu = m_classId == CLASS_MENU;
  s32 steps = 0;
  // Walks up from the target for at most kParentChainLimit + 1 steps. Meeting this actor means a
  // loop, which is refused only when this actor or a parent on the way is a menu.
  for (const Actor* a = target; a && steps <= kParentChainLimit; a = a->m_parent, ++steps) {
    if (a->m_classId == CLASS_MENU) menu = true;
    if (a != this) continue;
    if (menu) {
      LogError(LOG_LEVELS, "NodePool::Load(): parent link refused, it would close a loop of menus (%s)->(%X)",
               GetName(), target->GetId());
      return;
    }
    break;
  }
  // A switch owns its children: the link goes both ways.
  if (Switch* s = target->m_classId == CLASS_SWITCH ? dynamic_cast<Switch*>(target) : nullptr)
    s->AddChild(this);
  else
    SetParent(target);
}

// Before UseID, a named template's _id goes into the high 16 bits: id 0x12 with _id 3 gives
// 0x30012.
void Actor::Link() {
  if (!m_pool) return;
  u32 id = GetId();
  if (m_template && m_template->HasName()) id |= static_cast<u32>(m_template->_id) << 16;
  SetId(m_pool->GetIdGen().UseID(id));
  if ((m_flags & ACTOR_SCENE_ON_NODE) && m_scene) m_scene->SetNodeUserData(GetId());
  // The coordinate link is resolved before the parent actor.
  ResolveCoordLink();
  ResolveParent();
  if (m_timeline && !m_assetsPending) m_timeline->PostLoad(m_pool);
}

// Returns a static buffer that every call overwrites, with the name and the id in hex: "Lamp" and
// 0x1a give "Lamp 1a". The class name stands in when the template gives no name.
const char* Actor::GetName() const {
  static char buffer[64];
  const char* name = nullptr;
  if (m_template && !m_template->Name.IsEmpty()) name = m_template->Name.GetName();
  if (!name || !*name) name = GetClassName(m_classId);
  std::snprintf(buffer, sizeof buffer, "%s %x", name ? name : "?", GetId());
  return buffer;
}

// Switches count as helpers. Actors without a scene are helpers unless their node is screen-space,
// and actors with a scene are helpers when its name begins with "hlp_".
bool Actor::IsHelper(const Actor* a) {
  if (!a) return false;
  if (a->m_classId == CLASS_SWITCH) return true;
  if (!a->m_scene) return (a->m_transform.flags & PIVOT_SCREEN) == 0;
  return std::strncmp(a->m_scene->name.GetName(), "hlp_", 4) == 0;
}

// Makes n empty slots; when n is 0 or less, the list stays empty.
void Actor::InitParts(s32 n) {
  m_parts.Reset();
  for (s32 i = 0; i < n; ++i) m_parts.Add(nullptr);
}

void Actor::SetPart(s32 i, void* part) {
  R_GUARD_MSG(i >= 0 && i < m_parts.Count(), "id<parts.Count()");
  m_parts[i] = part;
}

// The class id is checked first and then confirmed by the cast; any other class returns 0.
s32 Actor::HitTest(const s32 pixel[2], f32* distance) const {
  if (m_classId == CLASS_ENTITY)
    if (const Entity* e = dynamic_cast<const Entity*>(this)) return e->HitTest(pixel, distance);
  if (m_classId == CLASS_MENU)
    if (const Menu* m = dynamic_cast<const Menu*>(this)) return m->HitTest(pixel, distance);
  return 0;
}

bool Actor::IsStartDoorTemp() const {
  static const Hash kTemp("DOOR_START_TEMP");
  return m_classId == CLASS_SWITCH && m_template && m_template->bhv == kTemp;
}

void Actor::RewindEvent(u8 type) {
  REvent* track = m_timeline ? m_timeline->FindEvent(type) : nullptr;
  if (!track) return;
  // The track jumps to its loop start when that is positive, and to frame 0 otherwise.
  REvent::SetFrame(track, track->loopStart > 0 ? static_cast<f32>(track->loopStart) : 0.0f, true);
}

// Entities answer from their animation. Other actors return true while the EVT_ENDED bit is clear
// in the stored timeline state.
bool Actor::IsTimelineIdle() const {
  if (const Entity* e = m_classId == CLASS_ENTITY ? dynamic_cast<const Entity*>(this) : nullptr)
    return e->IsAnimOver() != 0;
  return (m_timelineState & EVT_ENDED) == 0;
}

bool Actor::IsTimelineEnded() const {
  if (const Entity* e = m_classId == CLASS_ENTITY ? dynamic_cast<const Entity*>(this) : nullptr)
    return e->IsAnimLooped() != 0;
  // The low four bits hold the last timeline result, as stored by Update.
  return (m_timelineState & 0x0F) == EVT_LOOPED;
}

// Copies the node's world matrix. Under a parent, the local transform is that matrix times the
// inverse of the parent's world, in MulMatrix's order. The caches are still marked stale, and the
// rest pose becomes the new transform.
void Actor::PlaceAtNode(RPivot* node) {
  if (!node) return;
  if (!(node->flags & PIVOT_WORLD_VALID)) node->UpdateWorld();
  const RMatrix world = node->world;
  if (RPivot* parent = m_transform.parent) {
    if (!(parent->flags & PIVOT_WORLD_VALID)) parent->UpdateWorld();
    RMatrix inverse = parent->world;
    inverse.Invert();
    RMatrix local;
    MulMatrix(&local, &world, &inverse);
    m_transform.transform.SetMatrix(local);
  } else {
    m_transform.transform.SetMatrix(world);
  }
  m_transform.world = world;
  m_transform.flags &= static_cast<u16>(~(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID | PIVOT_UPDATED));
  m_rest = m_transform.transform;
}
