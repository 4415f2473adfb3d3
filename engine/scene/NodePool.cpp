#include "engine/scene/NodePool.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/render/DebugOverlay.h"
#include "engine/render/RMesh.h"
#include "engine/render/RScene.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorChannel.h"
#include "engine/scene/ActorClasses.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/Switch.h"
#include "engine/scene/REventTable.h"

// The current pool is the process manager's: the screen that runs now.
NodePool* NodePool::GetCurrent() { return Process_GetCurPool(); }
void NodePool::SetCurrent(NodePool* pool) { Process_SetCurPool(pool); }

namespace {

// The profilers' counters: name and class id, in the order they are listed.
struct ProfiledClass {
  const char* update;
  const char* draw;
  u32 classId;
};
const ProfiledClass kProfiled[] = {{"Ent", "Enm", 0}, {"Cam", "Cam", 2}, {"Swc", "Swc", 1}, {"Gen", "Gen", 3},
                                   {"Eff", "Eff", 4}, {"Mnu", "Mnu", 5}, {"Lgt", "Lgt", 6}, {"Snd", "Snd", 7},
                                   {"Lyr", "Lyr", 8}, {"Spl", "Spl", 9}};

// Where the profilers are printed, and the bars' offset from the text.
constexpr s32 kProfileX = 250;
constexpr s32 kProfileY = 62;
constexpr s32 kProfileBarOffset = 62;

// The lines an actor's update reads first: the walk's fields, its node's
// placement and world matrix.
inline void PrefetchForUpdate(const Actor* a) {
  const char* at = reinterpret_cast<const char*>(a);
  __builtin_prefetch(at);
  __builtin_prefetch(at + 64);
  __builtin_prefetch(at + 128);
  __builtin_prefetch(at + 192);
}

// The behaviour an actor's update steps, when it has one.
inline void PrefetchBehavior(const Actor* a) {
  if (const CBehavior* b = a->GetBehavior()) __builtin_prefetch(b);
}

// Times one actor's step on the counter of its class (none: untimed).
class ClassTimer {
 public:
  explicit ClassTimer(RProfCounter* counter) : m_counter(counter) {
    if (m_counter) m_counter->Start();
  }
  ~ClassTimer() {
    if (m_counter) m_counter->Stop();
  }
  ClassTimer(const ClassTimer&) = delete;
  ClassTimer& operator=(const ClassTimer&) = delete;

 private:
  RProfCounter* m_counter;
};

}  // namespace

NodePool::NodePool() : m_ids(ID_CAPACITY) {
  for (const ProfiledClass& c : kProfiled) {
    m_updateCounters[c.classId] = m_updateProfiler.AddWithId(c.update, c.classId);
    m_drawCounters[c.classId] = m_drawProfiler.AddWithId(c.draw, c.classId);
  }
  ActorChannel_PurgeAll();
}

NodePool::~NodePool() {
  NodePool* previous = GetCurrent();
  SetCurrent(this);
  Clear();
  SetCurrent(previous == this ? nullptr : previous);
  Process_ForgetPool(this);
}

void NodePool::AddToAll(Actor* actor) {
  actor->m_allPrev = m_allTail;
  actor->m_allNext = nullptr;
  if (m_allTail)
    m_allTail->m_allNext = actor;
  else
    m_allHead = actor;
  m_allTail = actor;
  ++m_allCount;
}

void NodePool::OnIdChanged(Actor* actor, u32 oldId) {
  if (m_idsDeferred) return;  // filed when the load has made its actors
  m_byId.Remove(oldId, actor);
  m_byId.Insert(actor->GetId(), actor);  // an actor already listed under it keeps it
}

void NodePool::FileIds(const std::vector<Actor*>& actors) {
  m_byId.Reserve(m_byId.Count() + actors.size());
  // The table's lines are asked for a few actors ahead: the ids of a load
  // land all over it.
  constexpr size_t kAhead = 8;
  const size_t n = actors.size();
  for (size_t i = 0; i < n && i < kAhead; ++i) m_byId.Prefetch(actors[i]->GetId());
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) m_byId.Prefetch(actors[i + kAhead]->GetId());
    m_byId.Insert(actors[i]->GetId(), actors[i]);
  }
}

void NodePool::RemoveFromAll(Actor* actor) {
  m_byId.Remove(actor->GetId(), actor);
  if (m_findPos == actor) m_findPos = actor->m_allNext;
  if (actor->m_allPrev)
    actor->m_allPrev->m_allNext = actor->m_allNext;
  else if (m_allHead == actor)
    m_allHead = actor->m_allNext;
  else
    return;  // not in this pool's list
  if (actor->m_allNext)
    actor->m_allNext->m_allPrev = actor->m_allPrev;
  else
    m_allTail = actor->m_allPrev;
  actor->m_allPrev = actor->m_allNext = nullptr;
  --m_allCount;
  actor->m_pool = nullptr;
}

Actor* NodePool::GetNextActor(const Actor* actor) { return actor ? actor->m_allNext : nullptr; }

void NodePool::RemoveFromUpdate(Actor* actor) {
  ActorListNode* node = actor->m_updateNode;
  if (!node) return;
  if (m_findActivePos == node) m_findActivePos = node->next;
  m_update.Remove(node);
  actor->m_updateNode = nullptr;
}

void NodePool::Clear() {
  // Links between actors go first, so that no destructor reads a node or an
  // actor already freed.
  for (Actor* a = m_allHead; a; a = a->m_allNext) {
    a->m_parent = nullptr;
    a->m_linked = nullptr;
    a->m_transform.parent = nullptr;
    if (Switch* s = a->m_classId == CLASS_SWITCH ? dynamic_cast<Switch*>(a) : nullptr) s->ForgetChildren();
  }
  while (m_allHead) {
    Actor* a = m_allHead;
    RemoveFromUpdate(a);
    delete a;  // leaves the all-actors list
  }
  // Every actor of the loads is gone, and with them their templates and
  // behaviours: the room goes back.
  m_hunk.Free();
  m_ids.Destroy();
  m_ids.Init(ID_CAPACITY);
  m_update.Clear();
  m_byId.Clear();
  m_findPos = nullptr;
  m_findActivePos = nullptr;
  m_currentActor = nullptr;
}

const char* NodePool::GetDirData(u32 classId) {
  switch (classId) {
    case CLASS_EFFECT: return "/atom";
    case CLASS_MENU: return "/menu";
    case CLASS_LAYER: return "/levels_data";
    default: return "/objects";
  }
}

namespace {

template <class T>
Actor* Make(Hunk* hunk, NodePool* pool, NodeEvent* t) {
  return hunk ? static_cast<Actor*>(hunk->New<T>(pool, t)) : new T(pool, t);
}

}  // namespace

Actor* NodePool::CreateActor(NodeEvent* t) { return CreateActor(t, nullptr); }

Actor* NodePool::CreateActor(NodeEvent* t, Hunk* hunk) {
  if (!t) return nullptr;
  const u32 classId = t->eventID;
  if (classId == ACTOR_CLASS_LEVEL) return nullptr;
  if (classId > ACTOR_CLASS_LEVEL) {
    LogError(LOG_LEVELS, "Invalid EventID: %d", static_cast<s32>(classId));
    return nullptr;
  }
  // The class's folder; a load of many actors of one class is there already.
  const char* dir = GetDirData(classId);
  const char* current = RFile::GetCurrentDir();
  if (!current || std::strcmp(current, dir) != 0) RFile::ChangeDir(dir, false);
  switch (classId) {
    case CLASS_ENTITY: return Make<Entity>(hunk, this, t);
    case CLASS_SWITCH: return Make<Switch>(hunk, this, t);
    case CLASS_CAMERA: return Make<Camera>(hunk, this, t);
    case CLASS_GENERIC: return Make<Generic>(hunk, this, t);
    case CLASS_EFFECT: return Make<Effect>(hunk, this, t);
    case CLASS_MENU: return Make<Menu>(hunk, this, t);
    case CLASS_LIGHT: return Make<Light>(hunk, this, t);
    case CLASS_SOUND: return Make<Sound>(hunk, this, t);
    case CLASS_LAYER: return Make<Layer>(hunk, this, t);
    case CLASS_SPLINE: return Make<Spline>(hunk, this, t);
    default: return Make<Vehicle>(hunk, this, t);
  }
}

size_t NodePool::ActorHunkSize(u32 classId) {
  auto size = [](size_t bytes) {
    return (Hunk::OBJECT_HEADER + bytes + Hunk::ALIGN - 1) & ~static_cast<size_t>(Hunk::ALIGN - 1);
  };
  switch (classId) {
    case CLASS_ENTITY: return size(sizeof(Entity));
    case CLASS_SWITCH: return size(sizeof(Switch));
    case CLASS_CAMERA: return size(sizeof(Camera));
    case CLASS_GENERIC: return size(sizeof(Generic));
    case CLASS_EFFECT: return size(sizeof(Effect));
    case CLASS_MENU: return size(sizeof(Menu));
    case CLASS_LIGHT: return size(sizeof(Light));
    case CLASS_SOUND: return size(sizeof(Sound));
    case CLASS_LAYER: return size(sizeof(Layer));
    case CLASS_SPLINE: return size(sizeof(Spline));
    default: return size(sizeof(Vehicle));
  }
}

Actor* NodePool::CreateActorFromTemplate(const char* name, u32 classId) {
  NodeEvent* t = TemplateList_Get(name, classId << 16);
  if (!t) {
    LogError(LOG_TEMPLATES, "%s : Error loading template", name ? name : "");
    return nullptr;
  }
  Actor* a = CreateActor(t);
  if (!a) {
    LogError(LOG_TEMPLATES, "%s : Error creating Actor from template", name ? name : "");
    TemplateList_Release(t);
    return nullptr;
  }
  const u32 id = m_ids.NewID();
  a->SetId(id);
  a->InitFromTemplate(id);
  AddActivate(a);
  a->Link();
  return a;
}

Actor* NodePool::CreateDefaultActor(u32 classId) {
  if (classId >= ACTOR_CLASS_COUNT) {
    LogError(LOG_LEVELS, "Invalid EventID: %d", static_cast<s32>(classId));
    return nullptr;
  }
  NodeEvent* t = TemplateList_Get("", classId << 16);
  Actor* a = CreateActor(t);
  if (!a) {
    TemplateList_Release(t);
    return nullptr;
  }
  a->SetId(m_ids.NewID());
  return a;
}

bool NodePool::AddActivate(Actor* actor) {
  if (!actor) return false;
  if (!actor->m_updateNode) {
    if (!m_update.Add(actor)) {
      if (!m_warnedFull) {
        LogWarning(LOG_LEVELS, "More than %d active actors: %s and later ones stay inactive",
                   static_cast<s32>(ActorList::POOL_BLOCKS), actor->GetName());
        m_warnedFull = true;
      }
      return false;
    }
    actor->m_updateNode = m_update.Last();
  }
  actor->Activate();
  return true;
}

s32 NodePool::Delete(Actor* actor) {
  if (!actor) return 1;
  if (actor == m_currentActor) {
    // Never inside its own update: it leaves with the walk instead.
    LogWarning(LOG_LEVELS, "%s deleted inside its own update: deactivated, deleted by the update walk",
               actor->GetName());
    actor->Deactivate();
    actor->m_flags &= ~static_cast<u32>(ACTOR_KEEP);
    return 1;
  }
  const u32 id = actor->GetId();
  for (Actor* a = m_allHead; a; a = a->m_allNext) {
    if (a == actor) continue;
    if (a->m_parent == actor) a->UnlinkParent();
    if (a->m_linked == actor) a->m_linked = nullptr;
    RPivot* p = a->m_transform.parent;
    if (p && (p == &actor->m_transform || (id && p->user == id))) a->LinkToNode(nullptr);
    if (a->m_timeline) a->m_timeline->DropActor(actor);
    // An entity holds a table per animation besides the current one: none
    // of them may keep the deleted actor either.
    if (a->m_classId == CLASS_ENTITY) {
      const Entity* e = static_cast<const Entity*>(a);
      for (s32 i = 0; i < e->GetTableCount(); ++i) {
        REventTable* t = e->GetTable(i);
        if (t && t != a->m_timeline) t->DropActor(actor);
      }
    }
  }
  RemoveFromUpdate(actor);
  m_ids.FreeID(id);
  delete actor;
  return 1;
}

RProfCounter* NodePool::ProfiledCounter(RProfCounter* const* counters, u32 classId) {
  // Profiling is on while the debug overlay shows.
  return classId < PROFILED_CLASSES && DebugOverlay::IsVisible() ? counters[classId] : nullptr;
}

void NodePool::Update() {
  m_updateProfiler.BeginFrame();
  m_drawProfiler.BeginFrame();
  // Asked once per frame: the overlay does not change meanwhile, and the
  // walk without it has no timer to ask about per actor.
  if (DebugOverlay::IsVisible()) {
    m_updateProfiler.StartTotal();
    WalkUpdateList<true>();
    m_updateProfiler.StopTotal();
  } else {
    WalkUpdateList<false>();
  }
}

template <bool kProfiling>
void NodePool::WalkUpdateList() {
  ActorListNode* node = m_update.First();
  const ActorListNode* ahead2 = nullptr;
  const ActorListNode* ahead3 = nullptr;
  u32 seenChanges = m_update.Changes() - 1;  // none found yet
  while (node) {
    Actor* a = node->actor;
    // The actors are scattered over the heap and one update is shorter than
    // a trip to memory: each step asks for what a later update reads: the
    // lines of the actor three nodes ahead (its fields and its node's
    // placement), and the behaviour of the one two ahead, whose lines were
    // asked for a step before. A prefetch never faults. The nodes ahead are
    // carried from step to step while the list keeps its links (an update
    // may add or remove actors: then they are found again from here); their
    // actors are alive while listed.
    if (m_update.Changes() == seenChanges) {
      ahead2 = ahead3;
      ahead3 = ahead3 ? ahead3->next : nullptr;
    } else {
      seenChanges = m_update.Changes();
      ahead2 = node->next ? node->next->next : nullptr;
      ahead3 = ahead2 ? ahead2->next : nullptr;
    }
    if (ahead2) PrefetchBehavior(ahead2->actor);
    if (ahead3) PrefetchForUpdate(ahead3->actor);
    if (kProfiling) {
      ClassTimer timer(ProfiledCounter(m_updateCounters, a->GetClassId()));
      if (a->IsActive()) {
        m_currentActor = a;
        a->Update();
        m_currentActor = nullptr;
      }
    } else if (a->IsActive()) {
      m_currentActor = a;
      a->Update();
      m_currentActor = nullptr;
    }
    // The actor keeps its node through its update; what follows it is read
    // now, after any deletion the update made.
    node = a->m_updateNode;
    if (!node) break;
    ActorListNode* next = node->next;
    if (!a->IsActive()) {
      RemoveFromUpdate(a);
      if (!(a->m_flags & ACTOR_KEEP)) Delete(a);
    }
    node = next;
  }
}

void NodePool::Draw() {
  const bool profiling = DebugOverlay::IsVisible() != 0;
  for (ActorListNode* n = m_update.First(); n; n = n->next) {
    Actor* a = n->actor;
    if (a->m_flags & ACTOR_HIDDEN) continue;
    ClassTimer timer(profiling ? ProfiledCounter(m_drawCounters, a->GetClassId()) : nullptr);
    a->Draw();
  }
  m_updateProfiler.EndFrame();
  m_drawProfiler.EndFrame();
  if (DebugOverlay::IsVisible()) {
    const s32 below = m_updateProfiler.Draw(kProfileX, kProfileBarOffset, kProfileY, "pool Update");
    const s32 row = DebugOverlay::GetLineHeight() + 1;
    // Draw returns the row below its last line: nine more make ten.
    m_drawProfiler.Draw(kProfileX, kProfileBarOffset, below + 9 * row, "pool Draw");
  }
}

Actor* NodePool::FindById(u32 id) const {
  Actor* indexed = m_byId.Find(id);
  if (indexed && indexed->GetId() == id) return indexed;
  for (Actor* a = m_allHead; a; a = a->m_allNext) {
    if (a->GetId() == id) {
      m_byId.Set(id, a);
      return a;
    }
  }
  return nullptr;
}

Actor* NodePool::FindFirstByClass(u32 classId) {
  m_findPos = m_allHead;
  return FindNextByClass(classId);
}

Actor* NodePool::FindNextByClass(u32 classId) {
  for (Actor* a = m_findPos; a; a = a->m_allNext) {
    if (a->m_classId == classId) {
      m_findPos = a->m_allNext;
      return a;
    }
  }
  m_findPos = nullptr;
  return nullptr;
}

Actor* NodePool::FindByName(const Hash& name) {
  for (Actor* a = m_allHead; a; a = a->m_allNext) {
    if (a->m_template && a->m_template->Name == name && !name.IsEmpty()) {
      m_findPos = a->m_allNext;
      return a;
    }
  }
  m_findPos = nullptr;
  return nullptr;
}

Actor* NodePool::FindFirstActiveByClass(u32 classId) {
  m_findActivePos = m_update.First();
  return FindNextActiveByClass(classId);
}

Actor* NodePool::FindNextActiveByClass(u32 classId) {
  for (ActorListNode* n = m_findActivePos; n; n = n->next) {
    if (n->actor->m_classId == classId) {
      m_findActivePos = n->next;
      return n->actor;
    }
  }
  m_findActivePos = nullptr;
  return nullptr;
}

void NodePool::RefreshMenuTexts() { Menu_RefreshPoolTexts(this, false); }

Actor* NodePool::FindStartDoor() const {
  static const Hash kTemp("DOOR_START_TEMP");
  static const Hash kStart("DOOR_START");
  for (const Hash* name : {&kTemp, &kStart})
    for (Actor* a = m_allHead; a; a = a->m_allNext)
      if (a->m_classId == CLASS_SWITCH && a->m_template && a->m_template->bhv == *name) return a;
  return nullptr;
}

s32 NodePool::CountEndDoors() const {
  static const Hash kEnd("DOOR_END");
  s32 n = 0;
  for (ActorListNode* node = m_update.First(); node; node = node->next) {
    const Actor* a = node->actor;
    if (a->m_classId == CLASS_SWITCH && a->m_template && a->m_template->bhv == kEnd) ++n;
  }
  return n;
}

void NodePool::PauseTimelines(u32 classId) {
  for (ActorListNode* node = m_update.First(); node; node = node->next)
    if (classId == ACTOR_CLASS_LEVEL || node->actor->m_classId == classId)
      node->actor->m_timelineState &= static_cast<u8>(~TIMELINE_RUNNING);
}

void NodePool::ResumeTimelines(u32 classId) {
  for (ActorListNode* node = m_update.First(); node; node = node->next)
    if (classId == ACTOR_CLASS_LEVEL || node->actor->m_classId == classId)
      node->actor->m_timelineState |= TIMELINE_RUNNING;
}

s32 NodePool::ForEach(s32 (*f)(Actor*, void*), void* arg, bool updateList) {
  if (updateList) {
    for (ActorListNode* n = m_update.First(); n;) {
      ActorListNode* next = n->next;
      if (!f(n->actor, arg)) return 0;
      n = next;
    }
  } else {
    for (Actor* a = m_allHead; a;) {
      Actor* next = a->m_allNext;
      if (!f(a, arg)) return 0;
      a = next;
    }
  }
  return 1;
}

void NodePool::ResetBehaviors() {
  ActorListNode* node = m_update.First();
  while (node) {
    Actor* a = node->actor;
    if (a->IsActive() && a->m_behavior && a->m_behavior->IsRunning()) {
      m_currentActor = a;
      a->m_behavior->SetState(0);
      a->m_behavior->ElaborateTransitions(a);
      m_currentActor = nullptr;
    }
    node = a->m_updateNode;
    if (!node) break;
    ActorListNode* next = node->next;
    if (!a->IsActive()) RemoveFromUpdate(a);
    node = next;
  }
}

void NodePool::EnableBehaviorsByClass(u32 classId, bool value) {
  for (Actor* a = m_allHead; a; a = a->m_allNext)
    if (a->m_classId == classId) a->EnableBehavior(value, false);
}

s32 NodePool::GetDepth(const Actor* actor) const {
  if (!actor) return 0;
  s32 depth = 0;
  const RPivot* node = actor->m_transform.parent;
  while (node) {
    if (depth > m_allCount) {
      LogError(LOG_LEVELS, "0x%x: hierarchy deeper than the pool's %d actors (a cycle)", actor->GetId(), m_allCount);
      break;
    }
    const Actor* owner = FindById(node->user);
    if (!owner) {
      LogError(LOG_LEVELS, "0x%x: Super 0x%x not found", actor->GetId(), node->user);
      break;
    }
    ++depth;
    node = owner->m_transform.parent;
  }
  return depth;
}

u32 NodePool::NewDepthStamp() {
  if (++m_depthStamp == 0) m_depthStamp = 1;  // 0 marks an actor never sorted
  return m_depthStamp;
}

void NodePool::SortByDepth(Actor** actors, s32 n, u32 stamp) const {
  if (n < 2) return;
  // Each depth once: the walk up from an actor stops at the first actor
  // whose depth this sort already knows, and every actor it passed learns
  // its own.
  std::vector<Actor*> chain;
  auto depth = [&](Actor* start) -> s32 {
    chain.clear();
    Actor* a = start;
    s32 base = 0;
    while (a) {
      if (a->m_depthStamp == stamp) {
        base = a->m_depth;
        break;
      }
      chain.push_back(a);
      const RPivot* p = a->m_transform.parent;
      if (!p) {
        base = -1;
        break;
      }
      if (static_cast<s32>(chain.size()) > m_allCount) {
        LogError(LOG_LEVELS, "0x%x: hierarchy deeper than the pool's %d actors (a cycle)", start->GetId(), m_allCount);
        base = -1;
        break;
      }
      Actor* owner = FindById(p->user);
      if (!owner) {
        LogError(LOG_LEVELS, "0x%x: Super 0x%x not found", a->GetId(), p->user);
        base = -1;
        break;
      }
      a = owner;
    }
    // chain[k] sits (chain.size() - k) links above whatever ended the walk.
    s32 d = base;
    for (size_t k = chain.size(); k-- > 0;) {
      d += 1;
      chain[k]->m_depth = d;
      chain[k]->m_depthStamp = stamp;
    }
    return start->m_depth;
  };
  // Depths run from -1 (a broken chain counts as a root) to the actor count:
  // the actors are counted per depth and placed in order (stable).
  std::vector<s32> depths(static_cast<size_t>(n));
  bool sorted = true;
  s32 deepest = 0;
  for (s32 i = 0; i < n; ++i) {
    const s32 d = depth(actors[i]) + 1;
    depths[static_cast<size_t>(i)] = d;
    if (i && d < depths[static_cast<size_t>(i - 1)]) sorted = false;
    if (d > deepest) deepest = d;
  }
  if (sorted) return;
  std::vector<s32> start(static_cast<size_t>(deepest) + 2, 0);
  for (s32 d : depths) ++start[static_cast<size_t>(d) + 1];
  for (size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
  std::vector<Actor*> order(static_cast<size_t>(n));
  for (s32 i = 0; i < n; ++i) order[static_cast<size_t>(start[static_cast<size_t>(depths[static_cast<size_t>(i)])]++)] = actors[i];
  std::copy(order.begin(), order.end(), actors);
}

void NodePool::SortUpdateList() { SortUpdateList(NewDepthStamp()); }

void NodePool::SortUpdateList(u32 stamp) {
  const s32 n = m_update.Count();
  if (n < 2) return;
  std::vector<Actor*> actors;
  actors.reserve(static_cast<size_t>(n));
  for (ActorListNode* node = m_update.First(); node; node = node->next) actors.push_back(node->actor);
  SortByDepth(actors.data(), n, stamp);
  s32 i = 0;
  for (ActorListNode* node = m_update.First(); node; node = node->next, ++i) {
    node->actor = actors[static_cast<size_t>(i)];
    node->actor->m_updateNode = node;
  }
}

void NodePool::RelistInOrder(const std::vector<Actor*>& actors) {
  ActorListNode* node = m_update.First();
  const size_t n = actors.size();
  for (size_t i = 0; i < n; ++i) {
    // The actors lie all over the load's block by now: their node fields
    // are asked for a few actors ahead.
    if (i + 8 < n) __builtin_prefetch(&actors[i + 8]->m_updateNode, 1);
    Actor* a = actors[i];
    if (!a->m_updateNode) continue;
    node->actor = a;
    a->m_updateNode = node;
    node = node->next;
  }
}

RMesh* NodePool::GetPhyMesh(const Actor* actor, s32 nodeId) {
  RScene* scene = actor ? actor->GetScene() : nullptr;
  if (!scene || !scene->meshes) return nullptr;
  for (u32 i = 0; i < scene->meshCount; ++i) {
    RMesh& mesh = scene->meshes[i];
    if (!mesh.GetPhysicsPrimitive()) continue;
    const RPivot* node = mesh.GetNode();
    if (!node) {
      if (nodeId >= 0)
        LogWarning(LOG_LEVELS, "NodePool::GetPhyMesh: '%s' has no coord, re-export with Matrix active\n-",
                   scene->name.GetName());
      return &mesh;
    }
    if (nodeId < 0 || (scene->nodes && nodeId < scene->nodeCount && node == &scene->nodes[nodeId])) return &mesh;
  }
  return nullptr;
}
