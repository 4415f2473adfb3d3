#pragma once
// Timelines: sets of keyed tracks that animate one owner.
//
// A track (REvent) has a type, a target and keys in ascending time order,
// laid out contiguously with the stride of the type's key (RKey<payload>,
// time first). Tracks are made in arrays of one or more, chained through
// next; a table (REventTable) holds its chains in creation order and may
// chain a second table (next) that plays in step with it.
//
// Tracks come from key/record sections of a store ("Timeline_<N>" with
// "evt_<N>_<i>" track records), from ".ran" animation files (AnimFile.h)
// shared by name through the animation list and copied per actor by
// ImportAnim (the copy borrows the shared key arrays), and from code
// (SetEvent, AddKey).
//
// Time is counted in frames (f32); a table turns seconds into frames with
// its fps. An advance returns result bits: 1 ended, 2 running, 4 looped,
// 8 cross-fading.
//
// On 64-bit hosts a track keeps its target's actor id and its target
// pointer in separate fields; keys holding pointers (sound refs, animation
// tables) take their stride from sizeof.
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/Hash.h"
#include "engine/core/RDb.h"
#include "engine/core/RQuat.h"
#include "engine/core/Types.h"

class Actor;
class NodePool;
class REventTable;
class RMesh;
class RScene;
class RTexture;
class Sfx;
struct RPivot;

// Track types.
enum : u8 {
  EvtPos = 0,
  EvtRot,
  EvtScale,
  EvtSound,
  EvtColor,
  EvtAnim,
  EvtAction,
  EvtNodePos,
  EvtNodeRot,
  EvtNodeScale,
  EvtNodeMorph,
  EvtNodeVisible,
  EvtTexFrame,
  EVT_TYPE_COUNT
};

// Track flags.
enum : u8 {
  EVT_MODE_MASK = 0x03,  // 0 plays once, anything else loops
  EVT_AUTO = 0x10,       // advanced by Update, positioned by SetTime and Rewind
  EVT_MUTED = 0x20,      // sound keys do nothing
  EVT_BORROWED = 0x80    // the key array belongs to another track
};

// Result bits of an advance.
enum : u8 { EVT_ENDED = 0x1, EVT_RUNNING = 0x2, EVT_LOOPED = 0x4, EVT_BLENDING = 0x8 };

// A name as keys keep it: the text (cut to 31 characters) and the hash of
// the whole text. Plain bytes, so key arrays can be copied and shared.
struct KeyName {
  char text[32];
  u32 hash;
  void Set(const char* name);
  bool IsEmpty() const { return hash == 0; }
};

struct KeyVec3 {
  f32 v[3];
};

struct RKeySound {
  enum { N_CMD = 6 };
  u16 cmd;
  KeyName name;
  // Command 0: the Sfx; command 2: the created sound actor; otherwise null.
  void* ref;
};

struct RKeyAnimation {
  enum { N_CMD = 3 };
  u16 cmd;
  u16 blendTime;  // milliseconds
  KeyName name;
  REventTable* table;  // the owner's private copy (commands 0 and 1), or null
};

struct RKeyAction {
  enum { N_CMD = 10 };
  u32 param;
  u16 cmd;
};

// One key: the frame and the payload of the track's type.
template <class T>
struct RKey {
  s16 time;
  T data;
};

// Morph keys: the frame, then the track's weights from this offset.
enum : u16 { MORPH_WEIGHTS_OFFSET = 4 };

// Stride of a key of the type (morph tracks: the stride of one weight
// less, the track adds 4 bytes per weight).
u16 EventKeyStride(u8 type);
// Offset of the payload within a key of the type.
u16 EventKeyPayload(u8 type);
// True for the types whose keys blend (0, 1, 2, 4, 7, 8, 9, 10).
bool EventTypeInterpolates(u8 type);

class REvent {
 public:
  typedef u8 (*AdvanceFn)(REvent* chain, f32 frames);

  REvent* next = nullptr;
  AdvanceFn advance = nullptr;
  u32 targetId = 0;        // actor id before PostLoad (0: none)
  void* target = nullptr;  // actor, node, mesh or texture after it
  u8* keys = nullptr;
  u16 stride = 0;
  u16 capacity = 0;
  u16 count = 0;
  s32 current = -1;  // index of the key play has reached, -1 for none
  f32 time = 0.0f;
  u8 type = 0;
  u8 flags = EVT_AUTO | 1;
  s16 loopStart = -1;
  s16 loopStop = -1;

  REvent();
  // Frees what its own keys refer to and the keys (never borrowed ones).
  ~REvent();
  REvent(const REvent&) = delete;
  REvent& operator=(const REvent&) = delete;

  // Type, stride and advance; the target id when given (not 0).
  void SetType(u8 type, u32 id = 0);
  // Takes the other track's keys (data, stride, count) without owning them.
  void BorrowKeys(const REvent& other);
  // Room for n keys (their contents zero); false when n does not fit u16.
  bool Reserve(u32 n);
  // Fills the track from a track record; 0 when it gives no keys, a type
  // above 12 or more keys than a track holds (logged naming the record).
  s32 Load(RDb& db, const char* record, u32 ownerId, const char* label = nullptr);
  // Resolves the target id and the keys' names against the pool. With the
  // owner given, the id is taken in the owner's id group when an actor
  // answers there: the ids of a level's data are those of its own load, and
  // a set loaded into the pool after it starts a group of its own.
  void PostLoad(NodePool* pool, const Actor* owner = nullptr);

  u8* KeyAt(s32 i) const { return keys + static_cast<size_t>(i) * stride; }
  static s16 KeyTime(const u8* key) {
    s16 t;
    std::memcpy(&t, key, sizeof t);
    return t;
  }
  s16 TimeAt(s32 i) const { return KeyTime(KeyAt(i)); }
  u8* PayloadAt(s32 i) const { return KeyAt(i) + EventKeyPayload(type); }
  // Number of weights of a morph track.
  u32 MorphWidth() const { return stride > MORPH_WEIGHTS_OFFSET ? (stride - MORPH_WEIGHTS_OFFSET) / 4u : 0u; }
  bool Loops() const { return loopStop >= 0 && (flags & EVT_MODE_MASK) != 0; }

  // Positioning and the two advances (every track of the chain).
  static void SetFrame(REvent* chain, f32 t, bool apply);
  static void SetKey(REvent* chain, s32 index, bool apply);
  static u8 AdvanceInterp(REvent* chain, f32 frames);
  static u8 AdvanceStep(REvent* chain, f32 frames);

  // Applies key i, or blends keys a and b with f (0..1).
  void ApplyKey(s32 i);
  void Interpolate(s32 a, s32 b, f32 f);

  // Editing.
  u8* AddKey(const void* payload, u32 size, s16 t, bool replace);
  u8* FindKeyAt(s16 t) const;
  // Adds a copy of the key at t at t + offset and, unless keep, removes
  // the one at t; the key at t + offset, null when there was no key at t,
  // the track is borrowed or t + offset leaves the s16 range.
  u8* MoveKey(s16 t, s32 offset, bool keep);
  bool RemoveKey(s16 t);
  s32 GetKeyDuration(const u8* key) const;
  bool KeyCovers(const u8* key, s32 frame) const;
  bool KeysOverlap(const u8* a, const u8* b, s32 offset) const;
  // Moves (or, with keep, copies) the listed keys of this track by offset
  // frames and replaces the list by the keys at their new times. Refused
  // (false, nothing changed) for a borrowed track, a listed pointer that is
  // not a key of this track, a time that would leave 0..32767, or a moved
  // key that would overlap a key of the track that is not listed (with
  // keep, any key of the track).
  bool MoveKeys(std::vector<u8*>& keys, s32 offset, bool keep);

  // A looping track whose stop lies below its start plays once (warned once
  // per track, at load or at its first advance).
  void CheckLoop(const char* where) {
    if (!m_loopChecked) CheckLoopOnce(where);
  }

 private:
  friend class REventTable;
  void FreeKeyRefs();
  void CheckLoopOnce(const char* where);
  std::unique_ptr<u8[]> m_own;  // owned key array, null when borrowed or empty
  bool m_loopChecked = false;
};

// What sound keys do with the sound engine and sound actors. The defaults
// reach the sound engine and the sound actors (Sound::Play, Sound::Stop).
// Tests install recorders.
struct TimelineSoundHooks {
  Sfx* (*getSfx)(const char* name);  // a private instance, or null
  void (*releaseSfx)(Sfx* sfx);
  void (*playSfx)(Sfx* sfx);  // follow mask already set
  void (*stopSfx)(Sfx* sfx);
  void (*playMusic)(const char* name, f32 fade);
  bool (*isMusicPlaying)(const char* name);
  void (*playSoundActor)(Actor* sound);
  void (*stopSoundActor)(Actor* sound, f32 fade);
};
// Installs hooks (null: the defaults); returns the previous ones.
TimelineSoundHooks Timeline_SetSoundHooks(const TimelineSoundHooks* hooks);
const TimelineSoundHooks& Timeline_GetSoundHooks();

class REventTable {
 public:
  Hash name;          // "anim" of its section, or the animation file's name
  u16 refCount = 0;   // references while listed in the animation list
  void* owner = nullptr;  // the actor (or, for menus, the texture) animated
  f32 blendTime = 0.0f;
  f32 blendElapsed = 0.0f;
  REventTable* blendFrom = nullptr;
  REventTable* next = nullptr;
  u32 start = 0;
  s8 fps = 60;

  REventTable() = default;
  explicit REventTable(Actor* actorOwner) : owner(actorOwner) {}
  // Frees the chains (Clear).
  ~REventTable();
  REventTable(const REventTable&) = delete;
  REventTable& operator=(const REventTable&) = delete;

  // Tables are never copied: asserts, null.
  static REventTable* Clone(REventTable* source, u16 flags);

  void SetName(const char* text);
  Actor* GetActorOwner() const { return static_cast<Actor*>(owner); }

  // Reads timeline N of the store; 1 when a track was loaded. The skip flag
  // passes over sound and action tracks.
  s32 Load(RDb& db, const char* timeline, u32 ownerId, bool skip = false, const char* label = nullptr);
  // Compatibility with the actor base: the template's timeline "0".
  bool Load(RDb& sections, u32 id) { return Load(sections, "0", id) != 0; }
  // Every track's PostLoad (the owner as there).
  void PostLoad(NodePool* pool, const Actor* owner = nullptr);
  // The actor's private copy of the shared animation, or null.
  static REventTable* ImportAnim(const char* animName, Actor* actor);

  REvent* NewEvent(u8 type, u32 count);
  REvent* SetEvent(u8 type, void* target, bool forceNew);
  s32 RemoveEvent(REvent* chain);
  void Clear();
  REvent* FindEvent(u8 type) const;
  REvent* FindEventOfTarget(const void* target) const;
  REvent* FindTargetEvent(const void* target, u8 type) const;
  s32 GetLastKeyFrame(u8 type) const;
  bool HasLoop(u8 type) const;
  void SetFramerate(s32 rate);

  u8 Update(f32 dt);
  s32 SetTime(f32 t, bool apply, bool all);
  void Rewind(bool all);
  void SetKeyIndex(u8 type, s32 index, bool apply);
  void SetPlayMode(u8 mode);
  u8 GetPlayMode() const;
  s32 StartBlend(REventTable* from, f32 seconds);
  void StopBlend();
  u8 Blend(f32 frames);
  void CopyEvents(const REventTable& source, u8 type, bool replace);

  // Drops every reference to the actor (it is being deleted).
  void DropActor(const Actor* actor);
  // Tracks aimed at a node or mesh of the scene from aim at the same index
  // of to instead (none when to is null or has no such index), in this
  // table, the tables chained to it and the animation copies its animation
  // keys hold: the owner is about to show another scene.
  void MoveSceneTargets(const RScene* from, RScene* to);

  s32 GetChainCount() const { return static_cast<s32>(m_chains.size()); }
  REvent* GetChain(s32 i) const { return m_chains[static_cast<size_t>(i)].first.get(); }
  s32 GetTrackCount() const;
  // The chains' first tracks, for the animation file reader and tests.
  s32 ChainLength(s32 i) const { return m_chains[static_cast<size_t>(i)].second; }

 private:
  std::vector<std::pair<std::unique_ptr<REvent[]>, s32>> m_chains;
};

// The shared animation list: tables read from ".ran" files, by name hash.
// Get loads a missing one from the asset folder of the class in key >> 16;
// a non-zero low half asks for a copy, which is refused. Release by name:
// 1 deleted, 0 still referenced, 2 not listed.
REventTable* AnimList_Get(const char* name, u32 key);
int AnimList_Release(u32 nameHash);
REventTable* AnimList_Find(u32 nameHash);
s32 AnimList_Count();
