/*
 * Implements entity actors: a template that reads per-animation names and boxes from a store, and
 * an actor that draws its scene, plays timeline tables and aims mass-centre bones. Synchronous
 * entities load all tables in LoadTimelines and switch between them with SetAnim. Asynchronous
 * ones keep the running table and load the next through AttachAnim, LoadAnimData and Update, using
 * blendingFlags under m_th.mutex. Update installs a loaded table and later drops the old one once
 * its fade ends. A counter of live asynchronous entities starts and stops the job runner, and a
 * replaceable hook applies damage to cars that collide with an entity.
 */
#include "engine/scene/Entity.h"

#include <cfloat>
#include <cstdio>
#include <cstring>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RQuat.h"
#include "engine/core/RTimer.h"
#include "engine/physics/MassCenter.h"
#include "engine/render/Projection.h"
#include "engine/render/RMesh.h"
#include "engine/render/RScene.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"
#include "engine/scene/ActorClasses.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/REventTable.h"

namespace {

// The default hook does nothing, so g_carDamage is never null and OnCollide can call it without
// checking.
void NoCarDamage(Actor*, f32) {}
EntityCarDamageHook g_carDamage = NoCarDamage;

// Asynchronous entities alive: the first starts the job runner, the last
// stops it.
s32 g_asyncEntities = 0;

// The waiting request becomes the one to load (the caller holds the mutex).
void TakePending(EntityThreadData& th) {
  th.request = th.pending;
  th.blend = th.pendingBlend;
  th.index = th.pendingIndex;
  th.flags = th.pendingFlags;
  th.pending = nullptr;
  // Assigning rather than OR-ing drops ENTITY_LOADED, ENTITY_SWITCHED and ENTITY_PENDING, leaving
  // only the loading state for the pending request.
  th.blendingFlags = ENTITY_LOADING;
}

}  // namespace

// Passing null installs the no-op hook. The previous hook is returned so that a caller such as a
// test can put it back afterwards.
EntityCarDamageHook Entity_SetCarDamageHook(EntityCarDamageHook hook) {
  const EntityCarDamageHook previous = g_carDamage;
  g_carDamage = hook ? hook : NoCarDamage;
  return previous;
}

// ---------------------------------------------------------------------------
// NodeEntity

NodeEntity::NodeEntity() {
  // The entity constructor checks this id before casting a template to NodeEntity.
  eventID = static_cast<u8>(CLASS_ENTITY);
  flag0 |= ACTOR_SCENE_ON_NODE;
}

void NodeEntity::ReadClass(RDb& store, const char* section) {
  // With no "AnimNum" key the list ends up empty. The resize default-constructs each entry, so any
  // bbox key that is missing leaves a zero box.
  const u8 n = store.Get<u8, 7>("AnimNum", section, 0);
  anims.clear();
  anims.resize(n);
  char key[40];
  for (u32 i = 0; i < n; ++i) {
    EntityAnimInfo& a = anims[i];
    // The keys end in the index, for example "AnimName_2" and "bbox.pos_2" for i = 2.
    std::snprintf(key, sizeof key, "AnimName_%u", i);
    a.name = store.GetString(key, section, "");
    std::snprintf(key, sizeof key, "bbox.pos_%u", i);
    if (const RDb::KeyRef k = store.GetKey(key, section)) RDb::ReadValue(k, a.bboxPos, sizeof a.bboxPos);
    std::snprintf(key, sizeof key, "bbox.dim_%u", i);
    if (const RDb::KeyRef k = store.GetKey(key, section)) RDb::ReadValue(k, a.bboxDim, sizeof a.bboxDim);
  }
  // A u32 word under either code (9 before revision 12, 10 from it on).
  if (const RDb::KeyRef k = store.GetKey("Color", section)) RDb::ReadValue(k, &Color, sizeof Color);
  // Defaults to 50 when the key is absent.
  reflectionAmount = store.Get<u8, 7>("reflectionAmount", section, 50);
}

// ---------------------------------------------------------------------------
// Entity

Entity::Entity(NodePool* pool, NodeEvent* t) : Actor(pool) {
  // te stays null for templates of any other class, so every later use of te is guarded.
  NodeEntity* te = (t && t->eventID == CLASS_ENTITY) ? static_cast<NodeEntity*>(t) : nullptr;
  // Only a template whose colour was explicitly set to something other than 0xFFFFFFFF has the
  // flag raised, and it is raised on the template itself.
  if (te && (te->flag0 & TEMPLATE_COLOR_SET) && te->Color != 0xFFFFFFFFu) te->flag0 |= ACTOR_SCENE_ON_NODE;
  RScene* scene = nullptr;
  const bool deferred = t && (t->flag0 & TEMPLATE_DEFERRED_ASSETS);
  // Deferred templates and templates with an empty id get no scene at this point.
  if (!deferred && t && !t->id.IsEmpty()) scene = GetSceneList().Get(t->id, 1);
  // A scene whose name starts with "hlp_" is released at once, so the entity is built with no
  // scene.
  if (scene && std::strncmp(scene->name.GetName(), "hlp_", 4) == 0) {
    GetSceneList().Release(scene);
    scene = nullptr;
  }
  if (deferred) {
    Setup(t, Hash(), CLASS_ENTITY);  // keeps the pending flag
  } else {
    Init(t, scene, CLASS_ENTITY);
  }
  if (scene) {
    // The scene's roots hang below the actor's node (flag 0x200 on the actor).
    SetFlags(GetFlags() | ACTOR_SCENE_ON_NODE);
    scene->AttachRoots(&GetTransform());
    if (te) scene->SetReflectionAmount(te->reflectionAmount);
  }
  // The owner pointer lets the static LoadAnimData get from the thread data back to this entity.
  m_th.owner = this;
  m_th.blendingFlags = 0;
  // The async state is recorded at construction, so the destructor decrements the counter only for
  // entities that incremented it.
  m_countedAsync = IsAsync();
  // Only the first asynchronous entity starts the job runner.
  if (m_countedAsync && g_asyncEntities++ == 0) GetJobThread().Init(LoadAnimData, 65, 8192);
}

Entity::~Entity() {
  SetTimeline(nullptr);  // the tables are the entity's
  // The last asynchronous entity to go away stops the runner.
  if (m_countedAsync && --g_asyncEntities == 0) GetJobThread().Destroy();
  // A table's keys may own actors (a sound track's sound actor), and
  // deleting one walks every entity's tables: this entity's leave its list
  // before they are destroyed.
  std::vector<std::unique_ptr<REventTable>> tables;
  tables.swap(m_tables);
  tables.clear();
}

// Both conditions are required: the template flag asks for asynchronous loading, and the platform
// mode overrides it.
bool Entity::IsAsync() const { return (GetFlags() & TEMPLATE_ASYNC_ANIMS) && !IsKeepLittleEndian(); }

NodeEntity* Entity::GetEntityTemplate() const {
  NodeEvent* t = GetTemplate();
  return (t && t->eventID == CLASS_ENTITY) ? static_cast<NodeEntity*>(t) : nullptr;
}

REventTable* Entity::GetTable(s32 i) const {
  // Negative or out-of-range indices return null instead of indexing the vector.
  return (i >= 0 && i < GetTableCount()) ? m_tables[static_cast<size_t>(i)].get() : nullptr;
}

void Entity::LoadTimelines(u32 ownerId) {
  NodeEvent* t = GetTemplate();
  // Without template sections the timeline state stays untouched.
  if (!t || !t->sections || t->sections->GetRecordCount() == 0) return;
  SetTimelineState(TIMELINE_RUNNING);
  // Asynchronous entities load nothing here; their tables arrive one at a time through AttachAnim.
  if (IsAsync()) return;
  char name[16];
  // Tables are named "0", "1", ... in turn. The first table that has no chains and no name ends
  // the loop and is freed without being kept.
  for (s32 i = 0;; ++i) {
    std::unique_ptr<REventTable> table(new REventTable(this));
    std::snprintf(name, sizeof name, "%d", i);
    table->Load(*t->sections, name, ownerId, false, t->Name.GetName());
    if (table->GetChainCount() == 0 && table->name.IsEmpty()) break;
    m_tables.push_back(std::move(table));
  }
  NodeEntity* te = GetEntityTemplate();
  // A template that lists animations starts with no timeline until one is attached. Otherwise the
  // first table, if any, starts running.
  if (te && !te->anims.empty())
    SetTimeline(nullptr);
  else
    SetTimeline(m_tables.empty() ? nullptr : m_tables[0].get());
  // staticFlag is 1 only for an entity with a scene, no tables and no parent node.
  if (te) te->staticFlag = (GetScene() && m_tables.empty() && !GetTransform().parent) ? 1 : 0;
}

void Entity::SetAnim(s32 index, f32 blend) {
  REventTable* next = GetTable(index);
  REventTable* old = GetTimeline();
  // Also returns when both are null, for example an invalid index while nothing is playing.
  if (next == old) return;
  // An out-of-range index clears the timeline and stops here.
  SetTimeline(next);
  if (!next) return;
  // Targets and names resolve once the actors are linked: at the first use,
  // in this entity's id group (sets loaded after its level have their own).
  if (GetPool()) next->PostLoad(GetPool(), this);
  // Only the first animation key at time 0 is used: its payload names the table to chain to next.
  if (REvent* anim = next->FindEvent(EvtAnim)) {
    for (s32 k = 0; k < anim->count; ++k) {
      if (anim->TimeAt(k) != 0) continue;
      RKeyAnimation a;
      std::memcpy(&a, anim->PayloadAt(k), sizeof a);
      next->next = a.table;
      break;
    }
  }
  // The blending bit is added only when StartBlend reports that a fade from the old table has
  // begun.
  if (next->StartBlend(old, blend)) SetTimelineState(static_cast<u8>(GetTimelineState() | EVT_BLENDING));
  f32 pos[3], dim[3];
  GetAnimBox(-1, pos, dim);
}

void Entity::MuteSound(REventTable* t, bool mute) {
  if (!t) return;
  if (REvent* s = t->FindEvent(EvtSound)) {
    // Walks the whole chain of sound events, setting or clearing EVT_MUTED on each.
    for (REvent* e = s; e; e = e->next) {
      if (mute)
        e->flags |= EVT_MUTED;
      else
        e->flags &= static_cast<u8>(~EVT_MUTED);
    }
  }
}

// The address of m_th travels as an integer, and LoadAnimData casts it back.
void Entity::StartJob() { GetJobThread().AddJob(reinterpret_cast<uintptr_t>(&m_th)); }

void Entity::AttachAnim(s32 index, f32 blend, u16 flags) {
  R_ASSERT_MSG(blend <= FLT_MAX, "blending time overflow!!!");
  NodeEntity* te = GetEntityTemplate();
  // info is null for an index outside the template's animation list.
  const EntityAnimInfo* info =
      (te && index >= 0 && index < static_cast<s32>(te->anims.size())) ? &te->anims[static_cast<size_t>(index)] : nullptr;
  if (!IsAsync()) {
    SetAnim(index, blend);
    return;
  }
  // An asynchronous entity ignores any index that has no animation info.
  if (!info) return;
  bool runNow = false, addJob = false;
  {
    RMutexLock hold(m_th.mutex);
    REventTable* c = GetTimeline();
    u16& f = m_th.blendingFlags;
    if (c) {
      // A request for the animation that is already loading is dropped.
      if ((f & ENTITY_LOADING) && m_th.request == info) return;
      // The current animation, if it loops, keeps playing instead of being reloaded.
      if (!(f & ENTITY_LOADING) && c->name == info->name && c->HasLoop(EvtAnim)) return;
      // While a load or a fade is under way the request only becomes the pending one; a later
      // request overwrites an earlier pending one.
      if (f & (ENTITY_LOADING | ENTITY_SWITCHED)) {
        m_th.pending = info;
        m_th.pendingBlend = blend;
        m_th.pendingIndex = static_cast<s8>(index);
        m_th.pendingFlags = flags;
        f |= ENTITY_PENDING;
        return;
      }
      // A loaded table that was not yet installed sits at index 1, behind the running one, and is
      // thrown away. Otherwise the running table is muted until the switch.
      if (f & ENTITY_LOADED)
        AnimDel(1);
      else
        MuteSound(c, true);
      addJob = true;
    } else {
      // With nothing running, leftovers from every state are removed before loading directly on
      // the caller.
      if (f & ENTITY_LOADING) AnimDel(m_th.request);
      if (f & ENTITY_SWITCHED) AnimDel(0);
      if (f & ENTITY_LOADED) AnimDel(1);
      runNow = true;
    }
    m_th.request = info;
    m_th.blend = blend;
    m_th.index = static_cast<s8>(index);
    m_th.flags = flags;
    // Assignment clears every other state bit.
    m_th.blendingFlags = ENTITY_LOADING;
  }
  // Both calls happen after the lock is released, because LoadAnimData takes the same mutex
  // itself.
  if (addJob) StartJob();
  if (runNow) LoadAnimData(reinterpret_cast<uintptr_t>(&m_th));
  RMutexLock again(m_th.mutex);
}

u32 Entity::LoadAnimData(uintptr_t data) {
  EntityThreadData* th = reinterpret_cast<EntityThreadData*>(data);
  Entity* e = th->owner;
  NodeEvent* t = e->GetTemplate();
  for (;;) {
    char name[16];
    // The table name is the decimal index, for example index 3 loads table "3".
    std::snprintf(name, sizeof name, "%d", static_cast<s32>(th->index));
    th->name = name;
    std::unique_ptr<REventTable> table(new REventTable(e));
    // The entity's own id as owner id, as the synchronous path reads its
    // tables: tracks aimed at the entity resolve to it.
    if (t && t->sections) table->Load(*t->sections, name, e->GetId(), (th->flags & 0x40) != 0, t->Name.GetName());
    // A table with at least one chain counts as loaded; an empty one is logged as an invalid
    // request.
    if (table->GetChainCount() > 0) {
      RMutexLock hold(th->mutex);
      // If a newer request arrived during the load, this table is discarded.
      if (th->blendingFlags & ENTITY_PENDING) {
        table.reset();
        REventTable* c = e->GetTimeline();
        const bool same = c && th->pending && c->name == th->pending->name;
        // If the pending animation is the one already running, nothing needs to load: the state is
        // cleared and the sound is unmuted.
        if (same) {
          th->blendingFlags = 0;
          e->MuteSound(c, false);
          break;
        }
        TakePending(*th);
        continue;
      }
      if (e->GetPool()) table->PostLoad(e->GetPool(), e);
      // The new table lands after the running one, at index 1 if a table is running and at 0 if
      // none is, which is the index Update passes to SetAnim.
      e->m_tables.push_back(std::move(table));
      th->blendingFlags = ENTITY_LOADED;
      RTimer::ClearBase();
      break;
    }
    LogError(LOG_LEVELS, "Entity::LoadAnimData invalid anim request '%s (%d)' for actor '%d'",
             th->request ? th->request->name.GetName() : "", static_cast<s32>(th->index),
             static_cast<s32>(e->GetId()));
    RMutexLock hold(th->mutex);
    // A failed load still moves on to the pending request, if there is one.
    if (th->blendingFlags & ENTITY_PENDING) {
      TakePending(*th);
      continue;
    }
    th->blendingFlags = 0;
    break;
  }
  // Returns 1 whether the load succeeded or failed.
  return 1;
}

void Entity::RemoveTable(size_t at) {
  if (at >= m_tables.size()) return;
  REventTable* t = m_tables[at].get();
  if (t == GetTimeline()) {
    SetTimeline(nullptr);
    // The low four bits of the state are cleared, and the high bits survive.
    SetTimelineState(static_cast<u8>(GetTimelineState() & 0xF0));
  }
  // A table still fading from this one forgets it.
  for (auto& other : m_tables)
    if (other->blendFrom == t) other->StopBlend();
  // Later tables shift down by one; removing table 0 after a switch makes the new table index 0.
  m_tables.erase(m_tables.begin() + static_cast<std::ptrdiff_t>(at));
}

void Entity::AnimDel(s32 index) {
  // Rejects negative and out-of-range indices with a log message.
  if (index < 0 || index >= GetTableCount()) {
    LogError(LOG_LEVELS, "Entity::AnimDel: invalid table");
    return;
  }
  RemoveTable(static_cast<size_t>(index));
}

void Entity::AnimDel(REventTable* table) {
  for (size_t i = 0; i < m_tables.size(); ++i) {
    if (m_tables[i].get() == table) {
      RemoveTable(i);
      return;
    }
  }
  LogError(LOG_LEVELS, "Entity::AnimDel: invalid table");
}

void Entity::AnimDel(const EntityAnimInfo* info) {
  // A null info or an empty name is ignored without logging; otherwise the first table with the
  // matching name is removed.
  if (!info || info->name.IsEmpty()) return;
  for (size_t i = 0; i < m_tables.size(); ++i) {
    if (m_tables[i]->name == info->name) {
      RemoveTable(i);
      return;
    }
  }
  LogError(LOG_LEVELS, "Entity::AnimDel: cannot find EventTable '%s'", info->name.GetName());
}

s32 Entity::AddAnimTable(const char* name) {
  // Returns 0 for a null or empty name. Otherwise it appends an empty table carrying only the name
  // and returns 1.
  if (!name || !*name) return 0;
  std::unique_ptr<REventTable> t(new REventTable(this));
  t->SetName(name);
  m_tables.push_back(std::move(t));
  return 1;
}

void Entity::SwapAnims(s32 i, s32 j) {
  if (i < 0 || j < 0 || i >= GetTableCount() || j >= GetTableCount()) return;
  std::swap(m_tables[static_cast<size_t>(i)], m_tables[static_cast<size_t>(j)]);
  NodeEntity* te = GetEntityTemplate();
  // The template's animation infos are swapped only when both indices are within its list, so
  // tables and infos stay paired.
  if (te && i < static_cast<s32>(te->anims.size()) && j < static_cast<s32>(te->anims.size()))
    std::swap(te->anims[static_cast<size_t>(i)], te->anims[static_cast<size_t>(j)]);
}

s32 Entity::GetAnimIndex(const char* name) const {
  NodeEntity* te = GetEntityTemplate();
  if (!te) return -1;
  u32 h;
  // A null or empty name means the running timeline's name.
  if (name && *name) {
    h = Hash::Compute(name);
  } else {
    if (!GetTimeline()) return -1;
    h = GetTimeline()->name.hash;
  }
  for (size_t i = 0; i < te->anims.size(); ++i)
    if (te->anims[i].name.hash == h && h) return static_cast<s32>(i);
  return -1;
}

void Entity::GetAnimBox(s32 index, f32 pos[3], f32 dim[3]) const {
  NodeEntity* te = GetEntityTemplate();
  // A negative index means the running animation.
  if (index < 0) index = GetAnimIndex(nullptr);
  if (te && index >= 0 && index < static_cast<s32>(te->anims.size())) {
    std::memcpy(pos, te->anims[static_cast<size_t>(index)].bboxPos, sizeof(f32) * 3);
    std::memcpy(dim, te->anims[static_cast<size_t>(index)].bboxDim, sizeof(f32) * 3);
    return;
  }
  // Without a matching animation info, the actor's own box is used: its first three values are the
  // position and the next three the dimensions.
  std::memcpy(pos, GetBox(), sizeof(f32) * 3);
  std::memcpy(dim, GetBox() + 3, sizeof(f32) * 3);
}

s32 Entity::IsAnimOver() const {
  // Reports 1 while any asynchronous load or switch state is set.
  if (m_th.blendingFlags) return 1;
  return (GetTimelineState() & EVT_ENDED) ? 0 : 1;
}

s32 Entity::IsAnimLooped() const {
  // Reports 0 while any asynchronous load or switch state is set; otherwise the low four state
  // bits must equal EVT_LOOPED.
  if (m_th.blendingFlags) return 0;
  return (GetTimelineState() & 0x0F) == EVT_LOOPED ? 1 : 0;
}

s32 Entity::IsAnimPlaying() const {
  const u8 s = GetTimelineState();
  return ((s & EVT_ENDED) || (s & 0x0F) == EVT_LOOPED) ? 1 : 0;
}

s32 Entity::IsAnimChanging() const {
  // Asynchronous entities report a change for as long as any blendingFlags bit is set, not just
  // during the fade.
  if (IsAsync()) return m_th.blendingFlags != 0 ? 1 : 0;
  return (GetTimelineState() & EVT_BLENDING) ? 1 : 0;
}

void Entity::Update() {
  if (IsAsync()) {
    bool job = false;
    {
      RMutexLock hold(m_th.mutex);
      u16& f = m_th.blendingFlags;
      // A table finished loading. With no pending request it is installed: index 1 fades from the
      // running table, which stays marked ENTITY_SWITCHED until the fade ends, and index 0 means
      // nothing was running.
      if (f & ENTITY_LOADED) {
        if (!(f & ENTITY_PENDING)) {
          const bool had = GetTimeline() != nullptr;
          f = had ? ENTITY_SWITCHED : 0;
          SetAnim(had ? 1 : 0, m_th.blend);
          R_ASSERT_MSG(GetTimeline(), "eventTable");
        } else {
          R_ASSERT_MSG(!(f & ENTITY_SWITCHED), "(thData.blendingFlags&0x04)==((RBOOL)0)");
          // A newer request won, so the just-loaded table is dropped. Loading starts again unless
          // the pending animation is already the one running.
          AnimDel(m_th.request);
          REventTable* c = GetTimeline();
          if (c && m_th.pending && c->name == m_th.pending->name) {
            f = 0;
          } else {
            TakePending(m_th);
            job = true;
          }
        }
      }
    }
    // The job is queued outside the lock because LoadAnimData takes the mutex.
    if (job) StartJob();
  }
  const RScene* before = GetScene();
  // PIVOT_UPDATED is cleared on the scene's nodes before the behaviour runs, ahead of UpdateNodes.
  if (RScene* scene = GetScene()) scene->ClearNodeFlag(PIVOT_UPDATED);
  Actor::Update();
  // The behaviour may have given the actor another scene (a tool's look):
  // the one it has now is brought up to date; the old one may be gone.
  if (RScene* scene = GetScene()) {
    if (scene != before) scene->ClearNodeFlag(PIVOT_UPDATED);
    scene->UpdateNodes();
  }
  if (IsAsync()) {
    bool job = false;
    {
      RMutexLock hold(m_th.mutex);
      u16& f = m_th.blendingFlags;
      // Once the fade is over, the old table at index 0 goes, and the new one shifts into its
      // place.
      if ((f & ENTITY_SWITCHED) && !(GetTimelineState() & EVT_BLENDING)) {
        R_ASSERT_MSG(!m_tables.empty(), "table");
        if (!m_tables.empty()) RemoveTable(0);
        // A request queued during the fade is loaded now, with the running table muted in the
        // meantime.
        if (f & ENTITY_PENDING) {
          MuteSound(GetTimeline(), true);
          TakePending(m_th);
          job = true;
        } else {
          f = 0;
        }
      }
    }
    if (job) StartJob();
  }
}

void Entity::Draw() {
  RScene* scene = GetScene();
  u32 flags = GetFlags() | 0x2u;  // no visibility test culls on this platform
  const f32 maxRay = GetMaxRay();
  // A zero maxRay skips the size test, so the entity always draws.
  if (maxRay != 0.0f) {
    const RMatrix& cam = BlueRoses::GetCamera().cameraMatrix;
    const f32* p = GetTransform().world.t;
    const f32 depth = RMatrix::GetLocalZ(&cam, p);
    if (depth > BlueRoses::GetNearPlane()) {
      // For example, maxRay 1, projection scale 100 and depth 60 give 200 / 60, truncated to 3,
      // which is below 4, so the entity is not drawn. Points at or behind the near plane skip this
      // test.
      const s32 diameter = static_cast<s32>((maxRay * BlueRoses::GetProjectionScale() * 2.0f) / depth);
      if (diameter < 4) flags &= ~0x2u;
    }
  }
  // The result is stored in the actor flags, which IsOnScreen reads.
  SetFlags(flags);
  if (!(flags & 0x2u)) return;
  NodeEvent* t = GetTemplate();
  // The template's priority is used, or 0 without a template.
  const u32 priority = t ? t->Priority : 0u;
  const s32 parts = GetPartCount();
  if (parts > 0) {
    // Parts are drawn in place of the scene, each where its own node puts it.
    for (s32 i = 0; i < parts; ++i) {
      RMesh* part = static_cast<RMesh*>(GetPart(i));
      if (part && !part->IsHidden()) part->Draw(priority);
    }
  } else if (scene) {
    if (scene->nodeCount > 0 && (GetFlags() & ACTOR_SCENE_ON_NODE)) {
      // The scene's roots hang below the actor's node, so its nodes place it.
      scene->Draw(priority);
    } else {
      // A scene without nodes is placed by the actor's world matrix.
      f32 saved[12];
      // The current matrix is saved and restored around the draw, so later draws are not placed by
      // this actor's matrix.
      BlueRoses::GetMatrix43(saved);
      BlueRoses::MultMatrix43(&GetTransform().world);
      scene->Draw(priority);
      BlueRoses::LoadMatrix43(saved);
    }
  } else if (AreAssetsPending()) {
    // The pending flag is the actor's own: the template stays as it is.
    LoadAssets();
  }
}

void Entity::SetMeshAlpha(u32 alpha) {
  // Without a scene this does nothing.
  if (RScene* s = GetScene()) s->SetAlpha(alpha);
}

void Entity::OnCollide(Actor* other) {
  // Only a car takes damage; anything else that touches the entity is
  // ignored.
  if (other && other->GetClassId() == CLASS_CAR) g_carDamage(other, 1.0f);
}

s32 Entity::HitTest(const s32 pixel[2], f32* distance) const {
  const RScene* scene = GetScene();
  if (!scene || !pixel) return 0;
  // When the caller passes no distance, local holds the nearest hit so far.
  f32 local = FLT_MAX;
  f32* d = distance ? distance : &local;
  // A scene hung on the actor's node is placed by its own nodes; otherwise
  // the actor's node places it.
  const RPivot* parent = (GetFlags() & ACTOR_SCENE_ON_NODE) ? nullptr : &GetTransform();
  const s32 parts = GetPartCount();
  // Parts take the place of the scene's meshes. The first part or mesh hit returns 1.
  if (parts > 0) {
    for (s32 i = 0; i < parts; ++i) {
      const RMesh* part = static_cast<const RMesh*>(GetPart(i));
      if (part && part->PickScreen(pixel, d, nullptr, parent, nullptr)) return 1;
    }
    return 0;
  }
  for (u16 i = 0; i < scene->meshCount; ++i)
    if (scene->meshes[i].PickScreen(pixel, d, nullptr, parent, nullptr)) return 1;
  return 0;
}

void Entity::PlaceMassCenters(const RVector* target) {
  RPivot& node = GetTransform();
  node.flags &= static_cast<u16>(~PIVOT_UPDATED);
  // The actor's node and then the scene's nodes are refreshed before bones are read, so aiming
  // starts from this frame's placement.
  node.UpdateWorld();
  RScene* scene = GetScene();
  if (scene) {
    scene->ClearNodeFlag(PIVOT_WORLD_VALID);
    scene->UpdateNodes();
  }
  RQuat identity;
  identity.Identity();
  for (s32 i = 0; i < GetMassCenterCount(); ++i) {
    MassCenter* body = GetMassCenter(i);
    body->SetFlag(0x1, false);
    const s32 index = body->GetCoordIndex();
    if (index < 0 || !scene || index >= scene->nodeCount) continue;  // not on a bone
    RPivot* n = &scene->nodes[index];
    // A root bone uses its own world matrix in place of a parent's.
    const RPivot* p = n->parent ? n->parent : n;
    RQuat aim;
    if (target) {
      RVector toTarget;
      toTarget.Set(target->x - n->world.t[0], target->y - n->world.t[1], target->z - n->world.t[2]);
      RVector dir;
      // The direction to the target is taken through the parent's world rotation before it becomes
      // a look rotation.
      MulVectorColumnRotmatrix(&dir, &toTarget, &p->world);
      Rotmatrix look;
      look.SetLookDir(dir);
      aim.SetRotmatrix(look);
      aim.Normalize();
    } else {
      aim = identity;
    }
    f32 k[4];
    body->GetCoefficients(k);
    // The aim is blended between rest and the target direction by the body's coefficient k[1].
    RQuat::Slerp(aim, identity, aim, k[1]);
    // The stored aim rotation moves toward the new aim by a limited step, so the bone turns
    // gradually over several frames.
    const RQuat turn = RQuat::ApproachLimited(body->GetAimRotation(), aim, 4.0f);
    body->SetAimRotation(turn);
    // The turn applies on the node's own placement each time, never on the
    // turn of an earlier frame.
    Rotmatrix r;
    turn.ToRotmatrix(r);
    n->GetLocalRotation(n->localRotation);
    MulRotmatrix(&n->localRotation, &n->localRotation, &r);
    n->flags |= PIVOT_LOCAL_VALID;
    // Only bones with a parent get their world matrix rebuilt here: the local rotation plus the
    // node's position, multiplied by the parent's world matrix.
    if (n->parent) {
      static_cast<Rotmatrix&>(n->world) = n->localRotation;
      n->world.t[0] = n->transform.position.x;
      n->world.t[1] = n->transform.position.y;
      n->world.t[2] = n->transform.position.z;
      MulMatrix(&n->world, &n->world, &n->parent->world);
      n->flags |= PIVOT_WORLD_VALID;
    }
  }
}

void Entity::AimAtScreenPoint(const s32 pixel[2], f32 depthOffset) {
  if (!pixel) return;
  const RMatrix& cam = BlueRoses::GetCamera().cameraMatrix;
  // The depth is the actor's position along the camera's z axis, plus the caller's offset.
  const f32 depth = RMatrix::GetLocalZ(&cam, GetTransform().world.t) + depthOffset;
  f32 view[3];
  BlueRoses::ScreenToView(view, pixel, depth);
  RVector v;
  v.Set(view[0], view[1], view[2]);
  RVector target;
  // The view-space point is taken through the camera matrix to get the target passed to
  // PlaceMassCenters.
  MulVectorMatrix(&target, &v, &cam);
  PlaceMassCenters(&target);
}
