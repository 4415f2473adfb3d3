#pragma once
// Node pools: the actors of one loaded level of one screen.
//
// A pool creates its actors from the level file and their templates, keeps
// every actor in an all-actors list (creation order) and the active ones in
// an update list (parents before children, nodes from the shared 4096-node
// block pool), runs their Update and Draw each frame, finds them by id, class
// or name, and deletes them.
//
// The update walk (Update) survives any deletion made inside an actor's
// update except of the actor itself: deleting the actor being updated only
// deactivates it and drops flag 0x400, and the walk deletes it when it leaves
// the list. An actor is listed at most once (it keeps its node). A re-sort of
// the list inside an update (a re-link) moves actors between nodes; the walk
// then goes on after the updated actor's new place, so that frame may update
// some actors twice or not at all.
//
// The level file is a key/record store: "LEVEL" holds "NodePool_Revision"
// (read only when the store's own revision is 0) and the counts "N_<class>";
// actor sections "<class>_<i>" hold the placement, links and "Template"
// (empty: the template's keys stand in the section). Class names are the
// eleven of ActorTemplate.h from revision 20, else the old names. Bad data is
// logged naming the level, the section and the key.
//
// Memory: each Load reserves one block of the pool's hunk for the actors it
// makes, their inline templates and the behaviours their factories make
// meanwhile (Hunk.h); actors made afterwards live on the heap. Deleting an
// actor ends it either way; the hunk's room comes back when the pool is
// cleared. Actors are found by id through a flat table (IdMap.h); a load
// files its actors' ids there once they are all made, in the order made
// (of two actors of one id, the one made first is found).
//
// Profiling: two profilers time the walks per class (update "Ent", "Cam",
// "Swc", "Gen", "Eff", "Mnu", "Lgt", "Snd", "Lyr", "Spl" for classes 0, 2, 1,
// 3 .. 9; draw the same with "Enm" for class 0; other classes are not
// timed). Profiling is on while the debug overlay shows: only then are the
// actors timed, and Draw prints both profilers from x 250, y 62: "pool
// Update", then "pool Draw" ten rows below the last line of the first.
// Update begins both profilers' frame, Draw ends it.
#include <vector>

#include "engine/core/ActorList.h"
#include "engine/core/Hash.h"
#include "engine/core/Hunk.h"
#include "engine/core/IDGen.h"
#include "engine/core/IdMap.h"
#include "engine/core/RProfiler.h"
#include "engine/core/Types.h"

class Actor;
class RMesh;
class NodeEvent;
class RDb;

class NodePool {
 public:
  enum { ID_CAPACITY = 4096 };

  NodePool();
  // Deletes every actor (the pool is current meanwhile).
  ~NodePool();
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;

  // The pool that actors and behaviours reach (the running screen's).
  static NodePool* GetCurrent();
  static void SetCurrent(NodePool* pool);
  // The actor whose Update runs now, or null.
  Actor* GetCurrentActor() const { return m_currentActor; }

  // Loads the actors of a level store; label names it in log lines. False
  // when the store is unusable (logged).
  bool Load(RDb& store, const char* label);
  void Update();
  void Draw();
  // Deletes every actor.
  void Clear();

  // The class's actor for a template (null for class 11 and above, logged
  // for 12 and above), on the heap.
  Actor* CreateActor(NodeEvent* t);
  Actor* CreateActorFromTemplate(const char* name, u32 classId);
  Actor* CreateDefaultActor(u32 classId);
  // Deletes an actor (see above for the one being updated). Returns 1.
  s32 Delete(Actor* actor);

  // Lists the actor for update and activates it, once; false when the
  // node pool is exhausted (warned once per load). An active actor that is
  // not listed yet is listed too.
  bool AddActivate(Actor* actor);
  // The same whether the actor is active already or not: an actor stays
  // listed once, so that it never updates twice in a frame.
  bool PushActivate(Actor* actor) { return AddActivate(actor); }

  Actor* FindById(u32 id) const;
  Actor* FindFirstByClass(u32 classId);
  Actor* FindNextByClass(u32 classId);
  Actor* FindByName(const Hash& name);
  Actor* FindFirstActiveByClass(u32 classId);
  Actor* FindNextActiveByClass(u32 classId);
  // The first Switch whose behaviour is "DOOR_START_TEMP", else the first
  // whose behaviour is "DOOR_START", else null.
  Actor* FindStartDoor() const;
  // Listed Switches whose behaviour is "DOOR_END".
  s32 CountEndDoors() const;
  // Clear or set the timeline's running bit of the listed actors of a class
  // (class 11: every listed actor).
  void PauseTimelines(u32 classId);
  void ResumeTimelines(u32 classId);
  // Calls f(actor, arg) for each actor until it returns 0; 0 then, else 1.
  s32 ForEach(s32 (*f)(Actor*, void*), void* arg, bool updateList);
  // Current state 0 and one step for each running behaviour; inactive
  // actors leave the update list (kept).
  void ResetBehaviors();
  void EnableBehaviorsByClass(u32 classId, bool value);
  // Every menu of the pool recomputes its text (the language changed).
  void RefreshMenuTexts();
  // Orders the update list by hierarchy depth (parents first).
  void SortUpdateList();
  // Hierarchy depth of an actor's node (parent links up to a root),
  // bounded by the actor count.
  s32 GetDepth(const Actor* actor) const;

  IDGen& GetIdGen() { return m_ids; }
  ActorList& GetUpdateList() { return m_update; }
  Actor* GetFirstActor() const { return m_allHead; }
  static Actor* GetNextActor(const Actor* actor);
  s32 GetActorCount() const { return m_allCount; }
  u32 GetScreen() const { return m_screen; }
  RProfiler& GetUpdateProfiler() { return m_updateProfiler; }
  RProfiler& GetDrawProfiler() { return m_drawProfiler; }
  void SetScreen(u32 screen) { m_screen = screen; }

  // "/objects", "/atom", "/menu" or the level's folder for layers.
  static const char* GetDirData(u32 classId);
  // The collision mesh of the actor's scene for a node (-1: any): the mesh
  // placed by that node whose first primitive has the physics bit, else a
  // physics mesh without a node (logged when a node was asked); null when
  // there is none.
  static RMesh* GetPhyMesh(const Actor* actor, s32 nodeId);

 private:
  friend class Actor;
  void AddToAll(Actor* actor);
  void RemoveFromAll(Actor* actor);
  void RemoveFromUpdate(Actor* actor);
  // Update's walk of the update list, with or without the per-class timers.
  template <bool kProfiling>
  void WalkUpdateList();
  // Stable sort by depth; depths found under the same stamp are reused.
  void SortByDepth(Actor** actors, s32 n, u32 stamp) const;
  void SortUpdateList(u32 stamp);
  // Puts the listed ones of actors into the update list's nodes in their
  // order (the list holds just them).
  void RelistInOrder(const std::vector<Actor*>& actors);
  u32 NewDepthStamp();
  void OnIdChanged(Actor* actor, u32 oldId);
  // Files the ids of a load's actors in the id table in one pass, in their
  // order (the first of two actors of one id keeps it).
  void FileIds(const std::vector<Actor*>& actors);
  // CreateActor in the hunk given (null: on the heap).
  Actor* CreateActor(NodeEvent* t, Hunk* hunk);
  // The room an actor of the class takes in a hunk (header included).
  static size_t ActorHunkSize(u32 classId);

  ActorList m_update;
  Actor* m_allHead = nullptr;
  Actor* m_allTail = nullptr;
  s32 m_allCount = 0;
  IDGen m_ids;
  u32 m_screen = 0;
  Actor* m_currentActor = nullptr;
  Actor* m_findPos = nullptr;
  ActorListNode* m_findActivePos = nullptr;
  bool m_warnedFull = false;
  u32 m_depthStamp = 0;
  // Actors by run-time id (checked on use; a miss falls back to the list).
  mutable IdMap<Actor> m_byId;
  // While a load makes its actors, their ids are not filed one by one: the
  // load files them all once they are made (FileIds).
  bool m_idsDeferred = false;
  // The room of the loads' actors, inline templates and behaviours.
  Hunk m_hunk;
  // The per-class counters, by class id 0..9 (owned by the profilers).
  enum { PROFILED_CLASSES = 10 };
  RProfiler m_updateProfiler;
  RProfiler m_drawProfiler;
  // The class's counter while profiling is on, else null (untimed).
  static RProfCounter* ProfiledCounter(RProfCounter* const* counters, u32 classId);
  RProfCounter* m_updateCounters[PROFILED_CLASSES] = {};
  RProfCounter* m_drawCounters[PROFILED_CLASSES] = {};
};
