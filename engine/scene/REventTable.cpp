/*
 * Holds keyframe tracks (REvent) and the tables that own them (REventTable). A track is a packed
 * array of keys: each starts with a 16-bit frame time, followed by a payload whose stride and
 * offset come from kLayouts for the track's type. Tracks link into chains through next, and a
 * table owns each chain as one array paired with its length. Load reads tracks from an RDb store,
 * and PostLoad binds target ids to actors in a NodePool and creates the sounds and animation
 * copies that keys name. Each frame, Update converts dt to frames at fps and runs every EVT_AUTO
 * chain's advance function, or runs Blend while blendFrom is set; tables chained through next
 * follow. All sound output goes through the replaceable g_sound hooks.
 */
#include "engine/scene/REventTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/device/RSound.h"
#include "engine/device/Sfx.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"
#include "engine/render/RScene.h"
#include "engine/render/RTexture.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/Sound.h"

// Key arrays are packed at this stride, so a size that is a multiple of pointer alignment keeps
// the ref and table pointers of every key in the array aligned for PayloadOf.
static_assert(sizeof(RKey<RKeySound>) % alignof(void*) == 0, "sound keys keep their ref aligned");
static_assert(sizeof(RKey<RKeyAnimation>) % alignof(void*) == 0, "animation keys keep their table aligned");
// Morph weights are read at MORPH_WEIGHTS_OFFSET as floats right after the time, the same place a
// KeyVec3 key keeps its data.
static_assert(offsetof(RKey<KeyVec3>, data) == MORPH_WEIGHTS_OFFSET, "float payloads follow the time");

namespace {

// Node flag: rotation keys replace the rest rotation.
const u16 kPivotRotationReplaces = 0x100;
// Node flag: position keys are skipped.
const u16 kPivotPositionSkipped = 0x200;

// stride is the size of one key in bytes, and payload is the offset of its data past the time.
// interpolates chooses AdvanceInterp or AdvanceStep and decides whether SetFrame blends or only
// fires a key at the exact time.
struct TypeLayout {
  u16 stride;
  u16 payload;
  bool interpolates;
};

// Indexed by the track type, so the order of entries must follow the type values. The morph entry
// covers only the time; a morph track gets its real stride, weights included, from the keys it
// borrows (BorrowKeys) or copies (CopyEvents).
const TypeLayout kLayouts[EVT_TYPE_COUNT] = {
    {sizeof(RKey<KeyVec3>), offsetof(RKey<KeyVec3>, data), true},                // pos
    {sizeof(RKey<RQuat>), offsetof(RKey<RQuat>, data), true},                    // rot
    {sizeof(RKey<KeyVec3>), offsetof(RKey<KeyVec3>, data), true},                // scale
    {sizeof(RKey<RKeySound>), offsetof(RKey<RKeySound>, data), false},           // sound
    {sizeof(RKey<u32>), offsetof(RKey<u32>, data), true},                        // colour
    {sizeof(RKey<RKeyAnimation>), offsetof(RKey<RKeyAnimation>, data), false},   // animation
    {sizeof(RKey<RKeyAction>), offsetof(RKey<RKeyAction>, data), false},         // action
    {sizeof(RKey<KeyVec3>), offsetof(RKey<KeyVec3>, data), true},                // node pos
    {sizeof(RKey<RQuat>), offsetof(RKey<RQuat>, data), true},                    // node rot
    {sizeof(RKey<KeyVec3>), offsetof(RKey<KeyVec3>, data), true},                // node scale
    {MORPH_WEIGHTS_OFFSET, MORPH_WEIGHTS_OFFSET, true},                          // morph
    {sizeof(RKey<u8>), offsetof(RKey<u8>, data), false},                         // visible
    {sizeof(RKey<u32>), offsetof(RKey<u32>, data), false},                       // texture frame
};

// ---------------------------------------------------------------------------
// Sound hooks

Sfx* DefaultGetSfx(const char* name) { return RSound::GetSfx(name, true); }
void DefaultReleaseSfx(Sfx* s) { RSound::ReleaseSfx(s); }
void DefaultPlaySfx(Sfx* s) { s->Play(); }
void DefaultStopSfx(Sfx* s) { s->Stop(); }
void DefaultPlayMusic(const char* name, f32 fade) { RSound::PlayMusic(name, fade); }
bool DefaultIsMusicPlaying(const char* name) { return RSound::IsMusicPlaying(name); }
// Only actors that really are Sound objects play; any other actor passed here is ignored.
void DefaultPlaySoundActor(Actor* a) {
  if (Sound* s = dynamic_cast<Sound*>(a)) s->Play();
}
void DefaultStopSoundActor(Actor* a, f32 fade) {
  if (Sound* s = dynamic_cast<Sound*>(a)) s->Stop(fade);
}

// The defaults route every timeline sound call to RSound, Sfx and Sound actors, in the member
// order of TimelineSoundHooks.
const TimelineSoundHooks kDefaultSound = {DefaultGetSfx,     DefaultReleaseSfx,     DefaultPlaySfx,
                                          DefaultStopSfx,    DefaultPlayMusic,      DefaultIsMusicPlaying,
                                          DefaultPlaySoundActor, DefaultStopSoundActor};
// The hooks every sound key goes through; Timeline_SetSoundHooks replaces them and can restore
// these defaults.
TimelineSoundHooks g_sound = kDefaultSound;

// Returns a typed pointer into the key itself, so writes land in the array; this depends on the
// alignment the static_asserts keep.
template <class T>
T* PayloadOf(u8* key, u8 type) {
  return reinterpret_cast<T*>(key + kLayouts[type].payload);
}
// Copies the payload out with memcpy, so it needs no alignment and later edits of the key do not
// affect the copy.
template <class T>
T ReadPayload(const u8* key, u8 type) {
  T v;
  std::memcpy(&v, key + kLayouts[type].payload, sizeof v);
  return v;
}
template <class T>
void WritePayload(u8* key, u8 type, const T& v) {
  std::memcpy(key + kLayouts[type].payload, &v, sizeof v);
}
// The time is always the first two bytes of a key, stored as s16.
void SetKeyTime(u8* key, s16 t) { std::memcpy(key, &t, sizeof t); }

RQuat QuatOf(const u8* key, u8 type) { return ReadPayload<RQuat>(key, type); }
KeyVec3 VecOf(const u8* key, u8 type) { return ReadPayload<KeyVec3>(key, type); }

f32 Lerp(f32 a, f32 b, f32 f) { return a + (b - a) * f; }

// Factor between two key times (0 when they are equal).
f32 FactorBetween(f32 t, f32 a, f32 b) { return b == a ? 0.0f : (t - a) / (b - a); }

// The morph targets a track's weights go to: the chain from the mesh's
// second entry on, skipping targets whose weight is held.
template <class F>
void ForEachMorphTarget(RMesh* mesh, u32 width, F f) {
  RMesh* m = (mesh && mesh->next) ? mesh->next->next : nullptr;
  // The index i counts only targets that take a weight: a held target is skipped without using up
  // an index. For example, with targets T0 (held), T1 and T2 and width 2, weights 0 and 1 go to T1
  // and T2.
  for (u32 i = 0; i < width && m; m = m->next) {
    if (m->flags & MESH_WEIGHT_HELD) continue;
    f(i, m);
    ++i;
  }
}

// ---------------------------------------------------------------------------
// Actions and sounds

void SetFrameSound(REvent& track, const u8* key) {
  // A muted track plays and stops nothing.
  if (track.flags & EVT_MUTED) return;
  const RKeySound* k = reinterpret_cast<const RKeySound*>(key + kLayouts[EvtSound].payload);
  R_ASSERT_MSG((k->cmd < RKeySound::N_CMD) && "REvent_SetFrame_Sound: RKeySound::cmd out of range!",
               "REvent_SetFrame_Sound: RKeySound::cmd out of range!");
  // A track without a target, or a cmd of N_CMD or more, returns without effect.
  if (!track.target || k->cmd >= RKeySound::N_CMD) return;
  switch (k->cmd) {
    // cmd 0 plays the Sfx that PostLoad resolved through getSfx; an unresolved name is only
    // logged.
    case 0:
      if (!k->ref) {
        LogError(LOG_LEVELS, "%s: sound not found", k->name.text);
        return;
      }
      static_cast<Sfx*>(k->ref)->SetFollowMask(1);
      g_sound.playSfx(static_cast<Sfx*>(k->ref));
      return;
    // cmd 1 stops that Sfx.
    case 1:
      if (k->ref) g_sound.stopSfx(static_cast<Sfx*>(k->ref));
      return;
    // cmd 2 plays the Sound actor that PostLoad created from a template for this key.
    case 2: {
      if (!k->ref) {
        LogError(LOG_LEVELS, "%s: sound template not found", k->name.text);
        return;
      }
      Actor* sound = static_cast<Actor*>(k->ref);
      R_ASSERT(sound->GetClassId() == CLASS_SOUND);
      // The sound actor is first listed for activation in the current pool, when there is one.
      if (NodePool* pool = NodePool::GetCurrent()) pool->AddActivate(sound);
      g_sound.playSoundActor(sound);
      return;
    }
    // cmd 3 stops the Sound actor at once, with a fade of 0.
    case 3:
      if (k->ref) {
        Actor* sound = static_cast<Actor*>(k->ref);
        R_ASSERT(sound->GetClassId() == CLASS_SOUND);
        g_sound.stopSoundActor(sound, 0.0f);
      }
      return;
    // cmd 4 starts the named music with a 0.3 s fade, unless that music is already playing, so a
    // key met again does not restart it.
    case 4:
      if (!g_sound.isMusicPlaying(k->name.text)) g_sound.playMusic(k->name.text, 0.3f);
      return;
    // Any other cmd stops the music: an empty name fades out what plays over 0.3 s.
    default:
      g_sound.playMusic("", 0.3f);
      return;
  }
}

// Switches the animation that plays on the target actor. The actor's timeline keeps the playing
// animation table as its next table.
void SetFrameAnimation(REvent& track, const u8* key) {
  const RKeyAnimation* k = reinterpret_cast<const RKeyAnimation*>(key + kLayouts[EvtAnim].payload);
  R_ASSERT_MSG((k->cmd < RKeyAnimation::N_CMD) && "REvent_SetFrame_Sound: RKeySound::cmd out of range!",
               "REvent_SetFrame_Sound: RKeySound::cmd out of range!");
  if (!track.target || k->cmd >= RKeyAnimation::N_CMD) return;
  REventTable* anim = nullptr;
  // cmd 0 and 1 name a table and set its play mode to the cmd; the table is the per-actor copy
  // that PostLoad made.
  if (k->cmd < 2) {
    anim = k->table;
    if (anim) anim->SetPlayMode(static_cast<u8>(k->cmd));
  }
  REventTable* t = static_cast<Actor*>(track.target)->GetTimeline();
  if (!t) return;
  // A different table blends in from the one that plays over blendTime milliseconds (500 becomes
  // 0.5 s) and is then chained. When nothing plays, StartBlend only sets the new table to time 0.
  if (anim && anim != t->next) {
    anim->StartBlend(t->next, static_cast<f32>(k->blendTime) * 0.001f);
    t->next = anim;
  } else if (anim) {
    anim->SetTime(track.time, true, false);
  } else {
    t->next = nullptr;
  }
}

void SetFrameAction(REvent& track, const u8* key) {
  const RKeyAction* k = reinterpret_cast<const RKeyAction*>(key + kLayouts[EvtAction].payload);
  R_ASSERT_MSG((k->cmd < RKeyAction::N_CMD) && "REvent_SetFrame_Action: RKeyAction::cmd out of range!",
               "REvent_SetFrame_Action: RKeyAction::cmd out of range!");
  if (!track.target || k->cmd >= RKeyAction::N_CMD) return;
  Actor* a = static_cast<Actor*>(track.target);
  RPivot& node = a->GetTransform();
  NodePool* pool = NodePool::GetCurrent();
  switch (k->cmd) {
    // cmd 0 freezes the node: its local transform is taken from the world matrix, and PIVOT_FROZEN
    // makes the node position, rotation and scale keys skip it.
    case 0:
      node.SetFromMatrix(node.world);
      node.flags |= PIVOT_FROZEN;
      break;
    // cmd 1 returns the node to the rest transform and lifts the freeze.
    case 1:
      node.SetTransform(a->GetRest());
      node.flags &= static_cast<u16>(~PIVOT_FROZEN);
      break;
    case 2: a->EnableBehavior(false, false); break;
    case 3: a->EnableBehavior(true, false); break;
    // cmd 4 sets the behaviour state to the low byte of param.
    case 4: a->SetBehaviorState(k->param & 0xFF); break;
    case 5: {
      // Never deleted here: the actor may be the one whose update runs (and
      // this track its own). It leaves the update list inactive and without
      // flag 0x400, and the pool's update walk deletes it then.
      // An actor outside the list is listed first so that the walk meets it.
      NodePool* owner = a->GetPool() ? a->GetPool() : pool;
      if (owner && !a->IsActive()) owner->AddActivate(a);
      a->Deactivate();
      a->SetFlags(a->GetFlags() & ~static_cast<u32>(ACTOR_KEEP));
      break;
    }
    // cmd 6 deactivates the actor; a Sound actor also stops at once.
    case 6:
      a->Deactivate();
      if (a->GetClassId() == CLASS_SOUND) g_sound.stopSoundActor(a, 0.0f);
      break;
    // cmd 7 activates the actor again through the current pool.
    case 7:
      if (pool) pool->AddActivate(a);
      break;
    // cmd 8 hides the actor; any higher cmd below N_CMD shows it.
    case 8: a->Hide(false); break;
    default: a->Show(true, false); break;
  }
}

// Applies a key or a blend on an actor's transform node.
void ApplyActorPos(Actor* a, const f32 v[3]) {
  // Actor position keys are offsets from the rest position: rest (10, 0, 0) with key (0, 2, 0)
  // gives (10, 2, 0). Only the world matrix is invalidated, because the local rotation matrix does
  // not depend on position.
  RPivot& n = a->GetTransform();
  const RVector& rest = a->GetRest().position;
  n.transform.position.Set(rest.x + v[0], rest.y + v[1], rest.z + v[2]);
  n.flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
}

void ApplyActorRot(Actor* a, const RQuat& q) {
  RPivot& n = a->GetTransform();
  // With kPivotRotationReplaces set, the key is the rotation itself; without it, the key is
  // applied after the rest rotation (rest times key).
  if (n.flags & kPivotRotationReplaces)
    n.transform.rotation = q;
  else
    RQuat::Mul(n.transform.rotation, a->GetRest().rotation, q);
  const f32 s[3] = {n.transform.scale.x, n.transform.scale.y, n.transform.scale.z};
  // The scaled local rotation matrix is rebuilt here, so PIVOT_LOCAL_VALID is set while the world
  // matrix is marked stale.
  n.transform.rotation.ToScaledRotmatrix(n.localRotation, s);
  n.flags = static_cast<u16>((n.flags & ~PIVOT_WORLD_VALID) | PIVOT_LOCAL_VALID);
}

// Scale keys also add to the rest value, so a zero key keeps the rest scale: rest (1, 1, 1) with
// key (0.5, 0, 0) gives (1.5, 1, 1). The matrix is rebuilt with the new scale and the node is
// marked PIVOT_SCALED.
void ApplyActorScale(Actor* a, const f32 v[3]) {
  RPivot& n = a->GetTransform();
  const RVector& rest = a->GetRest().scale;
  n.transform.scale.Set(rest.x + v[0], rest.y + v[1], rest.z + v[2]);
  const f32 s[3] = {n.transform.scale.x, n.transform.scale.y, n.transform.scale.z};
  n.transform.rotation.ToScaledRotmatrix(n.localRotation, s);
  n.flags = static_cast<u16>((n.flags & ~PIVOT_WORLD_VALID) | PIVOT_LOCAL_VALID | PIVOT_SCALED);
}

void ApplyNodePos(RPivot* n, const f32 v[3]) {
  // Node keys are absolute values, unlike actor keys. A frozen node takes none of them, and a node
  // flagged kPivotPositionSkipped takes no position.
  if (n->flags & (PIVOT_FROZEN | kPivotPositionSkipped)) return;
  n->transform.position.Set(v[0], v[1], v[2]);
  n->flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
}

void ApplyNodeRot(RPivot* n, const RQuat& q) {
  if (n->flags & PIVOT_FROZEN) return;
  n->transform.rotation = q;
  // Unlike the actor case, the local matrix is not rebuilt here: it is only marked stale, together
  // with the world matrix.
  n->flags &= static_cast<u16>(~(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID));
}

void ApplyNodeScale(RPivot* n, const f32 v[3]) {
  if (n->flags & PIVOT_FROZEN) return;
  n->transform.scale.Set(v[0], v[1], v[2]);
  n->flags = static_cast<u16>((n->flags & ~(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID)) | PIVOT_SCALED);
}

// Blends each of the four bytes separately in fixed point with 12 fraction bits: f 0.5 gives g
// 2048, so bytes 0x00 and 0xFF give 0 + ((255 × 2048) >> 12) = 127.
u32 LerpColor(u32 a, u32 b, f32 f) {
  const s32 g = static_cast<s32>(f * 4096.0f);
  u32 out = 0;
  for (int i = 0; i < 4; ++i) {
    const s32 ca = static_cast<s32>((a >> (8 * i)) & 0xFF), cb = static_cast<s32>((b >> (8 * i)) & 0xFF);
    const s32 c = ca + (((cb - ca) * g) >> 12);
    out |= (static_cast<u32>(c) & 0xFF) << (8 * i);
  }
  return out;
}


}  // namespace

// ---------------------------------------------------------------------------

void KeyName::Set(const char* name) {
  // The buffer is zeroed first, so the text is always terminated even when strncpy cuts a long
  // name. The hash is computed from the whole name, not from the cut text; a null name counts as
  // empty.
  std::memset(text, 0, sizeof text);
  if (!name) name = "";
  std::strncpy(text, name, sizeof text - 1);
  hash = Hash::Compute(name);
}

// A type outside the table gives stride 0, payload 0 and false.
u16 EventKeyStride(u8 type) { return type < EVT_TYPE_COUNT ? kLayouts[type].stride : 0; }
u16 EventKeyPayload(u8 type) { return type < EVT_TYPE_COUNT ? kLayouts[type].payload : 0; }
bool EventTypeInterpolates(u8 type) { return type < EVT_TYPE_COUNT && kLayouts[type].interpolates; }

TimelineSoundHooks Timeline_SetSoundHooks(const TimelineSoundHooks* hooks) {
  // The previous hooks are returned by value, so a caller can put them back; a null argument
  // restores the RSound defaults.
  const TimelineSoundHooks previous = g_sound;
  g_sound = hooks ? *hooks : kDefaultSound;
  return previous;
}
const TimelineSoundHooks& Timeline_GetSoundHooks() { return g_sound; }

// ---------------------------------------------------------------------------
// REvent

REvent::REvent() { SetType(EvtPos); }

REvent::~REvent() {
  // A borrowed track's keys belong to another track, so their sounds and tables are left alone.
  if (!(flags & EVT_BORROWED)) FreeKeyRefs();
}

void REvent::FreeKeyRefs() {
  if (!keys) return;
  for (s32 i = 0; i < count; ++i) {
    u8* key = KeyAt(i);
    // For a sound track, a cmd 0 key gives its Sfx back through the hooks, and a cmd 2 key deletes
    // its Sound actor from that actor's pool. ref is cleared either way, so a second call releases
    // nothing twice.
    if (type == EvtSound) {
      RKeySound* k = PayloadOf<RKeySound>(key, type);
      if (k->ref && k->cmd == 0) g_sound.releaseSfx(static_cast<Sfx*>(k->ref));
      if (k->ref && k->cmd == 2) {
        Actor* sound = static_cast<Actor*>(k->ref);
        if (NodePool* pool = sound->GetPool()) pool->Delete(sound);
      }
      k->ref = nullptr;
    } else if (type == EvtAnim) {
      // For an animation track, the per-actor copy is deleted, and the AnimList reference that
      // ImportAnim took for it is released by the name's hash.
      RKeyAnimation* k = PayloadOf<RKeyAnimation>(key, type);
      // Only the reference this key took is given back.
      if (k->table) {
        delete k->table;
        k->table = nullptr;
        AnimList_Release(k->name.hash);
      }
    }
  }
}

void REvent::SetType(u8 t, u32 id) {
  // An unknown type falls back to EvtPos. stride and advance follow the type, but keys already
  // present are not converted. An id of 0 keeps the current targetId.
  type = t < EVT_TYPE_COUNT ? t : static_cast<u8>(EvtPos);
  stride = kLayouts[type].stride;
  advance = kLayouts[type].interpolates ? AdvanceInterp : AdvanceStep;
  if (id) targetId = id;
}

void REvent::BorrowKeys(const REvent& other) {
  // Keys this track owned release their references and memory before it points at the other
  // track's array. capacity equal to count, together with EVT_BORROWED, keeps every edit from
  // writing into that array, which must stay alive as long as this track.
  if (!(flags & EVT_BORROWED)) FreeKeyRefs();
  m_own.reset();
  keys = other.keys;
  stride = other.stride;
  count = other.count;
  capacity = other.count;
  flags |= EVT_BORROWED;
}

// Capacity is a u16, so at most 65535 keys. The new block is zeroed and the existing keys are
// copied over; the old block is freed when m_own is replaced, so any key pointer taken before a
// successful growth becomes invalid.
bool REvent::Reserve(u32 n) {
  if (n > 0xFFFF) return false;
  if (flags & EVT_BORROWED) return false;
  if (n <= capacity) return true;
  std::unique_ptr<u8[]> block(new u8[static_cast<size_t>(n) * stride]());
  if (keys && count) std::memcpy(block.get(), keys, static_cast<size_t>(count) * stride);
  m_own = std::move(block);
  keys = m_own.get();
  capacity = static_cast<u16>(n);
  return true;
}

void REvent::CheckLoopOnce(const char* where) {
  m_loopChecked = true;
  // A loop that would end before it starts is dropped (loopStop -1), so the track plays once. For
  // example, loopStart 40 and loopStop 20 play once.
  if (loopStop >= 0 && loopStop < loopStart) {
    LogWarning(LOG_LEVELS, "%s: track of type %d loops from %d back to %d: played once", where ? where : "timeline",
               static_cast<s32>(type), static_cast<s32>(loopStop), static_cast<s32>(loopStart));
    loopStop = -1;
  }
}

s32 REvent::Load(RDb& db, const char* record, u32 ownerId, const char* label) {
  const char* file = label ? label : "timeline";
  const s32 keyNum = db.Get<s32, 13>("keyNum", record, 0);
  const s32 t = db.Get<s32, 9>("eventType", record, 0);
  // A track needs at least one key and a known type; anything else is dropped quietly with 0.
  if (keyNum < 1 || t < 0 || t >= EVT_TYPE_COUNT) return 0;
  if (keyNum > 0xFFFF) {
    LogError(LOG_LEVELS, "%s: [%s] keyNum %d is more than a track holds (65535): track dropped", file, record, keyNum);
    return 0;
  }
  if (static_cast<u32>(keyNum) > db.GetKeyCount()) {
    LogError(LOG_LEVELS, "%s: [%s] keyNum %d is more than the store's %u keys: track dropped", file, record, keyNum,
             db.GetKeyCount());
    return 0;
  }
  u32 id = db.Get<u16, 18>("dst", record, 0);
  // With an owner, the dst value moves to the high 16 bits and the owner id fills the low ones:
  // dst 3 and owner 0x25 give 0x30025.
  if (ownerId) id = (id << 16) | ownerId;
  SetType(static_cast<u8>(t), id);
  // An absent loop value reads as 0xFFFF, which becomes -1 as s16, meaning no loop.
  loopStart = static_cast<s16>(db.Get<u16, 12>("loopStart", record, 0xFFFF));
  loopStop = static_cast<s16>(db.Get<u16, 12>("loopStop", record, 0xFFFF));
  CheckLoop(record);
  // A node track keeps its type and loop but gets no keys here (count stays unchanged), and it
  // still counts as loaded.
  if (type >= EvtNodePos) return 1;  // such keys come from animation files only
  if (!Reserve(static_cast<u32>(keyNum))) return 0;
  char keyName[48], prefix[24];
  for (s32 k = 0; k < keyNum; ++k) {
    u8* key = KeyAt(k);
    // Each key is zeroed first, so fields this type does not read are 0.
    std::memset(key, 0, stride);
    std::snprintf(keyName, sizeof keyName, "time_%d", k);
    SetKeyTime(key, static_cast<s16>(db.Get<u16, 12>(keyName, record, 0)));
    std::snprintf(prefix, sizeof prefix, "key_%d", k);
    // Reads n raw 4-byte floats from the key "key_<k><suffix>", or copies the default when the
    // store has no such key.
    auto floats = [&](const char* suffix, f32* out, u32 n, const f32* def) {
      std::snprintf(keyName, sizeof keyName, "%s%s", prefix, suffix);
      const RDb::KeyRef kr = db.GetKey(keyName, record);
      if (kr)
        RDb::ReadValue(kr, out, 4 * n);
      else
        std::memcpy(out, def, 4 * n);
    };
    switch (type) {
      case EvtPos:
      case EvtScale: {
        // A missing position or scale is a zero offset, so it leaves the actor at rest.
        static const f32 kZero[3] = {0, 0, 0};
        KeyVec3 v;
        floats(type == EvtPos ? "_Pos" : "_Scale", v.v, 3, kZero);
        WritePayload(key, type, v);
        break;
      }
      case EvtRot: {
        // A missing rotation is the identity quaternion.
        static const f32 kIdentity[4] = {0, 0, 0, 1};
        f32 q[4];
        floats("_Rot", q, 4, kIdentity);
        RQuat r;
        r.Set(q[0], q[1], q[2], q[3]);
        WritePayload(key, type, r);
        break;
      }
      case EvtSound: {
        RKeySound* s = PayloadOf<RKeySound>(key, type);
        std::snprintf(keyName, sizeof keyName, "%s_SoundID", prefix);
        s->name.Set(db.GetString(keyName, record, ""));
        std::snprintf(keyName, sizeof keyName, "%s_SoundCmd", prefix);
        s->cmd = db.Get<u16, 8>(keyName, record, 0);
        // Only the name and cmd are stored here; PostLoad resolves ref later.
        s->ref = nullptr;
        break;
      }
      case EvtColor: {
        std::snprintf(keyName, sizeof keyName, "%s_%s", prefix, "Color");
        WritePayload<u32>(key, type, db.Get<u32, 10>(keyName, record, 0xFF000000u));
        break;
      }
      case EvtAnim: {
        RKeyAnimation* a = PayloadOf<RKeyAnimation>(key, type);
        std::snprintf(keyName, sizeof keyName, "%s_cmd", prefix);
        a->cmd = db.Get<u16, 8>(keyName, record, 0);
        std::snprintf(keyName, sizeof keyName, "%s_name", prefix);
        a->name.Set(db.GetString(keyName, record, ""));
        std::snprintf(keyName, sizeof keyName, "%s_blendTime", prefix);
        a->blendTime = db.Get<u16, 8>(keyName, record, 0);
        a->table = nullptr;
        break;
      }
      // Only action tracks reach this case, since node types returned earlier and every other
      // actor type has its own case.
      default: {
        RKeyAction* a = PayloadOf<RKeyAction>(key, type);
        std::snprintf(keyName, sizeof keyName, "%s_ActionCmd", prefix);
        a->cmd = db.Get<u16, 8>(keyName, record, 0);
        std::snprintf(keyName, sizeof keyName, "%s_ActionParam", prefix);
        a->param = static_cast<u32>(db.Get<s32, 9>(keyName, record, 0));
        break;
      }
    }
  }
  // count is set only after every key is filled, and playback starts at the first key.
  count = static_cast<u16>(keyNum);
  current = 0;
  return 1;
}

void REvent::PostLoad(NodePool* pool, const Actor* owner) {
  if (!pool) return;
  // A texture's frames animated by a track made in code (menu images) keep
  // their texture: there is no actor to resolve.
  if (type == EvtTexFrame && target && targetId == 0) return;
  // The stored targetId is mapped through the pool's id generator before the lookup.
  u32 id = pool->GetIdGen().UseID(targetId);
  if (id && owner) {
    // Ids are (group << 22) | the low 22 bits.
    const u32 own = (owner->GetId() & ~0x3FFFFFu) | (id & 0x3FFFFFu);
    if (own != id && pool->FindById(own)) id = own;
  }
  Actor* actor = id ? pool->FindById(id) : nullptr;
  // A track left without a target does nothing in ApplyKey or Interpolate.
  if (!actor) {
    LogError(LOG_LEVELS, "REvent::PostLoad: actor 0x%x not found", targetId);
    target = nullptr;
    return;
  }
  target = actor;
  // A borrowed track's keys are another track's, so their references are not resolved again here.
  if (flags & EVT_BORROWED) return;
  if (type == EvtSound) {
    for (s32 i = 0; i < count; ++i) {
      RKeySound* k = PayloadOf<RKeySound>(KeyAt(i), type);
      // Keys that already hold a ref keep it, so a second PostLoad creates no second Sfx or Sound
      // actor.
      if (k->ref) continue;
      if (k->cmd == 0) {
        k->ref = g_sound.getSfx(k->name.text);
      } else if (k->cmd == 2) {
        Actor* sound = pool->CreateActorFromTemplate(k->name.text, CLASS_SOUND);
        if (!sound) {
          LogError(LOG_LEVELS, "Error loading ANI_ACTOR_SOUND, template: %s", k->name.text);
          continue;
        }
        // The Sound actor of a cmd 2 key starts with its behaviour off and hidden, and is linked
        // to the target's transform node so it moves with the target.
        sound->EnableBehavior(false, false);
        sound->SetFlags(sound->GetFlags() | ACTOR_HIDDEN | ACTOR_NO_LINK | ACTOR_SCENE_ON_NODE);
        sound->LinkToNode(&actor->GetTransform());
        k->ref = sound;
      }
    }
  } else if (type == EvtAnim) {
    for (s32 i = 0; i < count; ++i) {
      RKeyAnimation* k = PayloadOf<RKeyAnimation>(KeyAt(i), type);
      // Only play-mode keys (cmd 0 or 1) that name an animation get a per-actor copy, through
      // ImportAnim.
      if (k->cmd < 2 && !k->table && !k->name.IsEmpty()) k->table = REventTable::ImportAnim(k->name.text, actor);
    }
  }
}

// ---------------------------------------------------------------------------
// Applying keys

void REvent::ApplyKey(s32 i) {
  // Does nothing without a target or for an index outside the keys. The track type decides what
  // target is cast to: an Actor for actor types, an RPivot for node types, an RMesh for morph and
  // visible tracks, an RTexture for texture frames.
  if (!target || i < 0 || i >= count) return;
  const u8* key = KeyAt(i);
  switch (type) {
    case EvtPos: ApplyActorPos(static_cast<Actor*>(target), VecOf(key, type).v); break;
    case EvtRot: ApplyActorRot(static_cast<Actor*>(target), QuatOf(key, type)); break;
    case EvtScale: ApplyActorScale(static_cast<Actor*>(target), VecOf(key, type).v); break;
    case EvtSound: SetFrameSound(*this, key); break;
    case EvtColor: static_cast<Actor*>(target)->SetMeshColor(ReadPayload<u32>(key, type)); break;
    case EvtAnim: SetFrameAnimation(*this, key); break;
    case EvtAction: SetFrameAction(*this, key); break;
    case EvtNodePos: ApplyNodePos(static_cast<RPivot*>(target), VecOf(key, type).v); break;
    case EvtNodeRot: ApplyNodeRot(static_cast<RPivot*>(target), QuatOf(key, type)); break;
    case EvtNodeScale: ApplyNodeScale(static_cast<RPivot*>(target), VecOf(key, type).v); break;
    // Interpolating a key with itself at factor 0 sets every morph weight to exactly that key's.
    case EvtNodeMorph: Interpolate(i, i, 0.0f); break;
    case EvtNodeVisible:
      // A visible byte of 0 hides the mesh; any other value shows it.
      static_cast<RMesh*>(target)->SetHidden(ReadPayload<u8>(key, type) == 0);
      break;
    default:
      static_cast<RTexture*>(target)->SetCurrentFrame(static_cast<s32>(ReadPayload<u32>(key, type) & 0xFFFF));
      break;
  }
}

namespace {
void InterpolateKeys(REvent* e, s32 a, s32 b, f32 f);
}

// Checks both indices and the target before blending, so InterpolateKeys can trust them.
void REvent::Interpolate(s32 a, s32 b, f32 f) {
  if (!target || a < 0 || b < 0 || a >= count || b >= count) return;
  InterpolateKeys(this, a, b, f);
}

namespace {

// Blends keys a and b of a track that has a target (indices valid).
void InterpolateKeys(REvent* e, s32 a, s32 b, f32 f) {
  const u8* ka = e->KeyAt(a);
  const u8* kb = e->KeyAt(b);
  const u8 type = e->type;
  void* target = e->target;
  switch (type) {
    case EvtPos:
    case EvtScale:
    case EvtNodePos:
    case EvtNodeScale: {
      const KeyVec3 va = VecOf(ka, type), vb = VecOf(kb, type);
      // Each component is linear: f 0.25 between 0 and 8 gives 2.
      const f32 v[3] = {Lerp(va.v[0], vb.v[0], f), Lerp(va.v[1], vb.v[1], f), Lerp(va.v[2], vb.v[2], f)};
      if (type == EvtPos) ApplyActorPos(static_cast<Actor*>(target), v);
      else if (type == EvtScale) ApplyActorScale(static_cast<Actor*>(target), v);
      else if (type == EvtNodePos) ApplyNodePos(static_cast<RPivot*>(target), v);
      else ApplyNodeScale(static_cast<RPivot*>(target), v);
      break;
    }
    case EvtRot:
    case EvtNodeRot: {
      RQuat q;
      RQuat::Slerp(q, QuatOf(ka, type), QuatOf(kb, type), f);
      if (type == EvtRot)
        ApplyActorRot(static_cast<Actor*>(target), q);
      else
        ApplyNodeRot(static_cast<RPivot*>(target), q);
      break;
    }
    case EvtColor:
      static_cast<Actor*>(target)->SetMeshColor(LerpColor(ReadPayload<u32>(ka, type), ReadPayload<u32>(kb, type), f));
      break;
    case EvtNodeMorph: {
      RMesh* mesh = static_cast<RMesh*>(target);
      const f32* wa = reinterpret_cast<const f32*>(ka + MORPH_WEIGHTS_OFFSET);
      const f32* wb = reinterpret_cast<const f32*>(kb + MORPH_WEIGHTS_OFFSET);
      ForEachMorphTarget(mesh, e->MorphWidth(), [&](u32 i, RMesh* m) {
        f32 x, y;
        std::memcpy(&x, wa + i, 4);
        std::memcpy(&y, wb + i, 4);
        m->weight = Lerp(x, y, f);
      });
      // The mesh is flagged MESH_MORPH_DIRTY, so its weights are applied again.
      mesh->flags |= MESH_MORPH_DIRTY;
      break;
    }
    default:
      // Types that do not interpolate take key a until f reaches 1, then key b.
      e->ApplyKey(f < 1.0f ? a : b);
      break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Positioning and advancing

namespace {

// Wraps t into the loop (len not 0): fmod keeps large times exact enough
// where repeated subtraction would stall.
f32 WrapLoop(f32 t, f32 loopStart, f32 loopStop) {
  // Maps a time past loopStop back into the loop. With loop 10..30, t 35 gives fmod 5 and then 15.
  // At t 50, fmod gives 0, over becomes 20 and the result is 30: an exact multiple lands on
  // loopStop, not on loopStart.
  const f32 len = loopStop - loopStart;
  if (len == 0.0f) return t;
  f32 over = std::fmod(t - loopStop, len);
  if (over <= 0.0f) over += len;  // t - loopStop > 0: over in (0, len]
  f32 w = loopStop - len + over;
  // Rounding can leave w just above loopStop; this clamps it.
  if (w > loopStop) w = loopStop;
  return w;
}

// Blends the track at t between the key before index k (the last key when
// k is the first) and k.
inline void InterpAt(REvent* e, s32 k, f32 t) {
  if (!e->target) return;
  // At the first key, the blend runs from the last key. With keys at 0, 10 and 20 and t 0, the
  // factor is (0 - 20) / (0 - 20) = 1, which gives key 0 exactly.
  const s32 prev = k > 0 ? k - 1 : e->count - 1;
  const f32 ta = e->TimeAt(prev), tb = e->TimeAt(k);
  InterpolateKeys(e, prev, k, FactorBetween(t, ta, tb));
}

}  // namespace

// Advances every track of the chain by frames and blends the two keys around the new time. The
// result ORs EVT_LOOPED, EVT_RUNNING and EVT_ENDED over the whole chain. For example, keys at 0,
// 10 and 20 with current 1, time 12 and 3 frames give t 15 and k 2, which blends keys 1 and 2 at
// factor 0.5.
u8 REvent::AdvanceInterp(REvent* chain, f32 frames) {
  u8 result = 0;
  for (REvent* e = chain; e; e = e->next) {
    if (!e->count) continue;
    e->CheckLoop(nullptr);
    // current -1 (past the end) restarts the search at key 0.
    s32 k = e->current >= 0 ? e->current : 0;
    const f32 t0 = e->time + frames;
    f32 t = t0;
    while (k >= 0 && k < e->count && t > e->TimeAt(k)) ++k;
    // k is -1 when t lies past every key.
    if (k >= e->count) k = -1;
    const bool loops = e->Loops();
    const s32 last = e->count - 1;
    // Past the loop end, the time wraps and the first key at or after it is blended.
    if (loops && t > e->loopStop) {
      t = WrapLoop(t, e->loopStart, e->loopStop);
      s32 found = -1;
      for (s32 i = 0; i < e->count; ++i) {
        if (t <= e->TimeAt(i)) {
          found = i;
          break;
        }
      }
      if (found >= 0) {
        InterpAt(e, found, t);
        k = found;
      } else {
        // When no key lies at or after the wrapped time, the last key holds.
        e->ApplyKey(last);
        k = last;
      }
      e->time = t;
      e->current = k;
      result |= EVT_LOOPED;
    } else if (t <= e->TimeAt(last)) {
      e->time = t;
      e->current = k;
      if (k >= 0) InterpAt(e, k, t);
      result |= EVT_RUNNING;
    } else {
      // Past the last key, the last key holds. A looping track keeps counting time until it passes
      // loopStop; any other track clamps its time to the last key and reports EVT_ENDED.
      e->ApplyKey(last);
      e->current = last;
      if (loops) {
        e->time = t;
        result |= EVT_RUNNING;
      } else {
        e->time = e->TimeAt(last);
        result |= EVT_ENDED;
      }
    }
  }
  return result;
}

// Fires each key from current on whose time lies strictly before the new time, in order. A key at
// exactly t fires on a later advance.
u8 REvent::AdvanceStep(REvent* chain, f32 frames) {
  u8 result = 0;
  for (REvent* e = chain; e; e = e->next) {
    if (!e->count) continue;
    e->CheckLoop(nullptr);
    f32 t = e->time + frames;
    s32 k = e->current;
    const bool loops = e->Loops();
    // A looping track whose time has reached loopStop fires nothing more before it wraps.
    const bool fires = !loops || e->time < e->loopStop;
    while (k >= 0 && k < e->count && e->TimeAt(k) < t) {
      if (fires) e->ApplyKey(k);
      ++k;
      // A key may have deleted the track's chain owner: nothing further here
      // touches anything but this track.
    }
    if (k >= e->count) k = -1;
    const s32 last = e->count - 1;
    // After a wrap past loopStart, every key earlier than the wrapped time is applied again in
    // order, and current becomes the first key at or after it. With loop 10..30, keys at 5, 15 and
    // 25, and t wrapping to 18, keys 5 and 15 fire and current becomes 2.
    if (loops && t > e->loopStop) {
      t = WrapLoop(t, e->loopStart, e->loopStop);
      e->time = t;
      s32 cur = -1;
      for (s32 i = 0; i < e->count; ++i) {
        if (e->TimeAt(i) < t) {
          if (t > e->loopStart) e->ApplyKey(i);
        } else if (cur < 0) {
          cur = i;
        }
      }
      e->current = cur;
      result |= EVT_LOOPED;
    } else if (e->TimeAt(last) < t) {
      e->current = -1;
      if (loops) {
        e->time = t;
        result |= EVT_RUNNING;
      } else {
        e->time = e->TimeAt(last);
        result |= EVT_ENDED;
      }
    } else {
      e->time = t;
      e->current = k;
      result |= EVT_RUNNING;
    }
  }
  return result;
}

// Puts each track of the chain at time t, with current on the first key at or after t (-1 when
// none). When apply is set, an interpolating track blends there or holds its last key past the
// end; a stepped track fires only a key whose time equals t.
void REvent::SetFrame(REvent* chain, f32 t, bool apply) {
  for (REvent* e = chain; e; e = e->next) {
    if (!e->count) continue;
    s32 k = -1;
    for (s32 i = 0; i < e->count; ++i) {
      if (e->TimeAt(i) >= t) {
        k = i;
        break;
      }
    }
    e->time = t;
    e->current = k;
    if (!apply) continue;
    if (kLayouts[e->type].interpolates) {
      if (k < 0)
        e->ApplyKey(e->count - 1);
      else
        InterpAt(e, k, t);
    } else if (k >= 0 && static_cast<f32>(e->TimeAt(k)) == t) {
      e->ApplyKey(k);
    }
  }
}

void REvent::SetKey(REvent* chain, s32 index, bool apply) {
  for (REvent* e = chain; e; e = e->next) {
    if (!e->count) continue;
    // An index outside the keys selects the last key; the track's time becomes that key's time.
    const s32 k = (index < 0 || index >= e->count) ? e->count - 1 : index;
    e->current = k;
    e->time = e->TimeAt(k);
    if (apply) e->ApplyKey(k);
  }
}

// ---------------------------------------------------------------------------
// Editing

u8* REvent::AddKey(const void* payload, u32 size, s16 t, bool replace) {
  // Keeps keys sorted by time. A new key goes before the first key whose time is at or after t, so
  // it comes before any key already at that time. With replace set, a key at t only gets its
  // payload overwritten, and its time is kept.
  if (flags & EVT_BORROWED) return nullptr;
  s32 at = count;
  for (s32 i = 0; i < count; ++i) {
    if (TimeAt(i) >= t) {
      at = i;
      break;
    }
  }
  // The payload is cut to the room a key has past the time; a larger size never overruns the
  // stride.
  const u32 room = stride > kLayouts[type].payload ? stride - kLayouts[type].payload : 0u;
  const u32 n = size < room ? size : room;
  if (at < count && TimeAt(at) == t && replace) {
    u8* key = KeyAt(at);
    std::memcpy(key + kLayouts[type].payload, payload, n);
    return key;
  }
  if (count == 0xFFFF) return nullptr;
  // Capacity grows 4, 8, 16 and so on, capped at 65535. Reserve moves the array, so every earlier
  // key pointer is invalid afterwards.
  if (count >= capacity && !Reserve(capacity ? (capacity * 2u > 0xFFFFu ? 0xFFFFu : capacity * 2u) : 4u))
    return nullptr;
  u8* key = KeyAt(at);
  std::memmove(key + stride, key, static_cast<size_t>(count - at) * stride);
  std::memset(key, 0, stride);
  std::memcpy(key + kLayouts[type].payload, payload, n);
  SetKeyTime(key, t);
  ++count;
  // current keeps naming the same key after the insert; the first key of an empty track becomes
  // current.
  if (current >= at) ++current;
  if (count == 1) current = 0;  // a new track starts at its first key
  return key;
}

u8* REvent::FindKeyAt(s16 t) const {
  for (s32 i = 0; i < count; ++i)
    if (TimeAt(i) == t) return KeyAt(i);
  return nullptr;
}

u8* REvent::MoveKey(s16 t, s32 offset, bool keep) {
  // A borrowed track's keys are another track's: never edited here.
  if (flags & EVT_BORROWED) return nullptr;
  const s32 target = t + offset;
  if (target < -32768 || target > 32767) return nullptr;
  u8* key = FindKeyAt(t);
  if (!key) return nullptr;
  // The payload is copied out first, because AddKey may move the array or shift this key.
  std::vector<u8> copy(key + kLayouts[type].payload, key + stride);
  const s16 to = static_cast<s16>(t + offset);
  AddKey(copy.data(), static_cast<u32>(copy.size()), to, false);
  if (!keep) {
    // Remove the original: the first key at t that is not the new twin.
    for (s32 i = 0; i < count; ++i) {
      if (TimeAt(i) == t && !(offset == 0 && i == 0)) {
        std::memmove(KeyAt(i), KeyAt(i + 1), static_cast<size_t>(count - i - 1) * stride);
        --count;
        break;
      }
    }
  }
  // The moved key is found at its new time; AddKey placed it before any key already there.
  return FindKeyAt(to);
}

// Removes only the first key at t.
bool REvent::RemoveKey(s16 t) {
  if (flags & EVT_BORROWED) return false;
  for (s32 i = 0; i < count; ++i) {
    if (TimeAt(i) != t) continue;
    std::memmove(KeyAt(i), KeyAt(i + 1), static_cast<size_t>(count - i - 1) * stride);
    --count;
    if (current >= count) current = -1;
    // When the last key of an actor position, rotation or scale track goes, the actor's present
    // value becomes its rest. Keys were offsets from the rest, so the actor stays where they left
    // it.
    if (count == 0 && type <= EvtScale && target) {
      Actor* a = static_cast<Actor*>(target);
      RTransform rest = a->GetRest();
      const RTransform& now = a->GetTransform().transform;
      if (type == EvtPos) rest.position = now.position;
      if (type == EvtRot) rest.rotation = now.rotation;
      if (type == EvtScale) rest.scale = now.scale;
      a->SetRest(rest);
    }
    return true;
  }
  return false;
}

// Gives a key's span in frames. A played Sfx spans its length times 60. A play-mode animation
// spans its table's last node-rotation key plus the blend time at that table's fps: last 40, fps
// 30 and blendTime 500 give 40 + 15 = 55. A play-mode key without a table gives 0. Every other key
// spans 1.
s32 REvent::GetKeyDuration(const u8* key) const {
  if (type == EvtSound) {
    const RKeySound k = ReadPayload<RKeySound>(key, type);
    if (k.cmd == 0 && k.ref) return static_cast<s32>(static_cast<f32>(static_cast<Sfx*>(k.ref)->GetLength()) * 60.0f);
  } else if (type == EvtAnim) {
    const RKeyAnimation k = ReadPayload<RKeyAnimation>(key, type);
    if (k.cmd < 2) {
      if (!k.table) return 0;
      const s32 last = k.table->GetLastKeyFrame(EvtNodeRot);
      return last + static_cast<s32>(static_cast<f32>(k.table->fps) * static_cast<f32>(k.blendTime) * 0.001f);
    }
  }
  return 1;
}

bool REvent::KeyCovers(const u8* key, s32 frame) const {
  const s32 t = KeyTime(key);
  // The range is inclusive: time 10 with duration 3 covers frames 10 to 12. A duration of 0 covers
  // nothing.
  return t <= frame && frame <= t + GetKeyDuration(key) - 1;
}

bool REvent::KeysOverlap(const u8* a, const u8* b, s32 offset) const {
  const s32 a0 = KeyTime(a), a1 = a0 + GetKeyDuration(a) - 1;
  // Key b is tested as if moved by offset.
  const s32 b0 = KeyTime(b) + offset, b1 = b0 + GetKeyDuration(b) - 1;
  return a0 <= b1 && b0 <= a1;
}

// Moves the listed keys by offset, or copies them there when keep is set. The move is all or
// nothing: every check runs before any key moves. On success, the list holds the moved keys' new
// addresses.
bool REvent::MoveKeys(std::vector<u8*>& list, s32 offset, bool keep) {
  if ((flags & EVT_BORROWED) || list.empty()) return false;
  // Every listed pointer must be a key of this track.
  std::vector<s32> listed;
  listed.reserve(list.size());
  for (u8* k : list) {
    // Each pointer must lie inside this track's keys on a stride boundary, or nothing changes.
    if (!k || !keys || !stride || k < keys || k >= keys + static_cast<size_t>(count) * stride ||
        static_cast<size_t>(k - keys) % stride != 0)
      return false;
    listed.push_back(static_cast<s32>(static_cast<size_t>(k - keys) / stride));
  }
  s32 earliest = 32767, latest = -32768;
  for (s32 i : listed) {
    earliest = TimeAt(i) < earliest ? TimeAt(i) : earliest;
    latest = TimeAt(i) > latest ? TimeAt(i) : latest;
  }
  // No key may move below frame 0 or beyond 32767.
  if (offset < 0 && earliest + offset < 0) return false;
  if (latest + offset > 32767) return false;
  for (s32 i : listed) {
    for (s32 j = 0; j < count; ++j) {
      const bool isListed = std::find(listed.begin(), listed.end(), j) != listed.end();
      // Listed keys leave their place unless keep is set, so only keys that stay are tested. With
      // keep set, a key is also tested against its own original, so a copy within its own duration
      // is refused.
      if (isListed && !keep) continue;
      if (KeysOverlap(KeyAt(j), KeyAt(i), offset)) return false;
    }
  }
  // Distinct times, moved so that no key lands on one still to move:
  // latest first for a move forward, earliest first backward.
  std::vector<s16> times;
  for (s32 i : listed)
    if (std::find(times.begin(), times.end(), TimeAt(i)) == times.end()) times.push_back(TimeAt(i));
  std::sort(times.begin(), times.end());
  if (offset > 0) std::reverse(times.begin(), times.end());
  std::vector<s16> from;
  // The old times are kept, because the moves invalidate the pointers in the list.
  for (s32 i : listed) from.push_back(TimeAt(i));
  for (s16 t : times) MoveKey(t, offset, keep);
  for (size_t n = 0; n < list.size(); ++n) list[n] = FindKeyAt(static_cast<s16>(from[n] + offset));
  return true;
}

// ---------------------------------------------------------------------------
// REventTable

REventTable::~REventTable() { Clear(); }

// Tables cannot be cloned: this asserts and gives null.
REventTable* REventTable::Clone(REventTable*, u16) {
  R_ASSERT_MSG(false, "Clone not allowed for REventTable");
  return nullptr;
}

void REventTable::SetName(const char* text) { name = text ? text : ""; }

// Counts tracks across all chains, not chains.
s32 REventTable::GetTrackCount() const {
  s32 n = 0;
  for (const auto& c : m_chains) n += c.second;
  return n;
}

// One array of n tracks of the type, linked in order. The table's vector owns the array; its
// address does not change when the vector grows, so track pointers stay valid until the chain is
// removed or the table is cleared.
REvent* REventTable::NewEvent(u8 type, u32 n) {
  if (n == 0) return nullptr;
  std::unique_ptr<REvent[]> tracks(new REvent[n]);
  for (u32 i = 0; i < n; ++i) {
    tracks[i].SetType(type);
    if (i + 1 < n) tracks[i].next = &tracks[i + 1];
  }
  REvent* first = tracks.get();
  m_chains.emplace_back(std::move(tracks), static_cast<s32>(n));
  return first;
}

REvent* REventTable::SetEvent(u8 type, void* target, bool forceNew) {
  // A null target means the owner. An existing track with the same type and target is reused
  // unless forceNew is set.
  if (!target) target = owner;
  if (!forceNew) {
    if (REvent* e = FindTargetEvent(target, type)) return e;
  }
  if (!owner) LogWarning(LOG_LEVELS, "call to REventTable::SetEvent without target!");
  REvent* e = NewEvent(type, 1);
  e->target = target;
  return e;
}

// Matches chain heads only. Removing a chain frees all its tracks, so every pointer into it
// becomes invalid. The head's actor keeps its present transform part as its rest, as RemoveKey
// does.
s32 REventTable::RemoveEvent(REvent* chain) {
  for (size_t i = 0; i < m_chains.size(); ++i) {
    if (m_chains[i].first.get() != chain) continue;
    if (chain->type <= EvtScale && chain->target) {
      Actor* a = static_cast<Actor*>(chain->target);
      RTransform rest = a->GetRest();
      const RTransform& now = a->GetTransform().transform;
      if (chain->type == EvtPos) rest.position = now.position;
      if (chain->type == EvtRot) rest.rotation = now.rotation;
      if (chain->type == EvtScale) rest.scale = now.scale;
      a->SetRest(rest);
    }
    m_chains.erase(m_chains.begin() + static_cast<std::ptrdiff_t>(i));
    return 1;
  }
  return 0;
}

// Frees every chain and empties the name.
void REventTable::Clear() {
  m_chains.clear();
  SetName("");
}

// Only the first track of each chain is looked at, and the first match wins.
REvent* REventTable::FindEvent(u8 type) const {
  for (const auto& c : m_chains)
    if (c.first[0].type == type) return c.first.get();
  return nullptr;
}

REvent* REventTable::FindEventOfTarget(const void* target) const {
  for (const auto& c : m_chains)
    if (c.first[0].target == target) return c.first.get();
  return nullptr;
}

REvent* REventTable::FindTargetEvent(const void* target, u8 type) const {
  for (const auto& c : m_chains)
    for (REvent* e = c.first.get(); e; e = e->next)
      if (e->type == type && e->target == target) return e;
  return nullptr;
}

// Gives the last key time of the first chain of that type, or 0 when there is none or it has no
// keys.
s32 REventTable::GetLastKeyFrame(u8 type) const {
  const REvent* e = FindEvent(type);
  return (e && e->count) ? e->TimeAt(e->count - 1) : 0;
}

bool REventTable::HasLoop(u8 type) const {
  const REvent* e = FindEvent(type);
  return e && e->loopStop >= 0;
}

void REventTable::SetFramerate(s32 rate) {
  R_ASSERT_MSG(rate >= -128 && rate <= 127, "out of range %d:[%d,%d]", rate, -128, 127);
  // A negative rate means 60. The rate applies to this table and to every table chained after it.
  if (rate < 0) rate = 60;
  if (rate > 127) rate = 127;
  for (REventTable* t = this; t; t = t->next) t->fps = static_cast<s8>(rate);
}

s32 REventTable::Load(RDb& db, const char* timeline, u32 ownerId, bool skip, const char* label) {
  R_GUARD_V_MSG(timeline, 0, "section");
  char record[64];
  // The table's record is "Timeline_<name>", and track i reads "evt_<name>_<i>".
  std::snprintf(record, sizeof record, "Timeline_%s", timeline);
  if (!db.SelectRecord(record)) return 0;
  const char* file = label ? label : "timeline";
  s32 eventNum = db.Get<s32, 13>("eventNum", record, 0);
  const s32 rate = db.Get<s32, 13>("fps", record, 60);
  // An fps outside -128..127 falls back to 60.
  SetFramerate(rate >= -128 && rate <= 127 ? rate : 60);
  SetName(db.GetString("anim", record, ""));
  // More tracks than the store has records are cut to the record count.
  if (eventNum > db.GetRecordCount()) {
    LogError(LOG_LEVELS, "%s: [%s] eventNum %d is more than the store's %d records", file, record, eventNum,
             db.GetRecordCount());
    eventNum = db.GetRecordCount();
  }
  s32 loaded = 0;
  char track[64];
  for (s32 i = 0; i < eventNum; ++i) {
    std::snprintf(track, sizeof track, "evt_%s_%d", timeline, i);
    const s32 type = db.Get<s32, 9>("eventType", track, 0);
    // skip leaves out sound and action tracks; unknown types are skipped as well.
    if (skip && (type == EvtSound || type == EvtAction)) continue;
    if (type < 0 || type >= EVT_TYPE_COUNT) continue;
    REvent* e = NewEvent(static_cast<u8>(type), 1);
    if (!e->Load(db, track, ownerId, file)) {
      // The chain of a track that failed to load is the last one added, so it is popped at once.
      m_chains.pop_back();
      continue;
    }
    loaded = 1;
  }
  // Gives 1 when at least one track loaded.
  return loaded;
}

void REventTable::PostLoad(NodePool* pool, const Actor* owner) {
  R_GUARD_MSG(pool, "pool is null!!!");
  // Only the first track of each chain is bound, which covers every track Load makes, since each
  // of its chains holds one track.
  for (auto& c : m_chains) c.first[0].PostLoad(pool, owner);
}

// Builds a copy of a shared animation for one actor. The copy's tracks borrow the shared keys and
// are bound to the nodes and meshes of the actor's scene by the stored index. The caller owns the
// result; the AnimList reference taken here is given back when the owning key is freed
// (FreeKeyRefs, DropActor).
REventTable* REventTable::ImportAnim(const char* animName, Actor* actor) {
  if (!actor || !animName) return nullptr;
  RScene* scene = actor->GetScene();
  if (!scene) {
    LogError(LOG_LEVELS, "%s: REventTable::ImportAnim(): scene is NULL", animName);
    return nullptr;
  }
  // The shared animation is looked up by name with the actor's class id shifted into the high
  // bits.
  REventTable* shared = AnimList_Get(animName, actor->GetClassId() << 16);
  if (!shared) {
    LogError(LOG_LEVELS, "%s: REventTable::ImportAnim(): animation not found", animName);
    return nullptr;
  }
  std::unique_ptr<REventTable> copy(new REventTable(actor));
  copy->name.Copy(shared->name);
  copy->fps = shared->fps;
  // Every copied track gets the greatest loopStop of all shared tracks, so they loop together;
  // loopStart stays per track.
  s16 greatestStop = -1;
  for (const auto& c : shared->m_chains)
    for (const REvent* e = c.first.get(); e; e = e->next)
      if (e->loopStop > greatestStop) greatestStop = e->loopStop;
  for (const auto& c : shared->m_chains) {
    const REvent* src = c.first.get();
    // Each shared chain becomes a chain of the same length in the copy.
    REvent* dst = copy->NewEvent(src->type, static_cast<u32>(c.second));
    for (REvent* d = dst; d && src; d = d->next, src = src->next) {
      d->loopStart = src->loopStart;
      // SetType resets advance and stride first; BorrowKeys then takes the shared stride, which
      // matters for morph tracks.
      d->SetType(src->type);
      d->BorrowKeys(*src);
      const u32 index = src->targetId;
      void* target = nullptr;
      // Node index 3 binds to scene->nodes[3]; an index past the scene leaves the track unbound
      // with a warning, and other types get no target.
      if (src->type >= EvtNodePos && src->type <= EvtNodeScale) {
        if (index < scene->nodeCount)
          target = &scene->nodes[index];
        else
          LogWarning(LOG_LEVELS, "%s: node %u past the scene's %u nodes: track left unbound", animName, index,
                     static_cast<u32>(scene->nodeCount));
      } else if (src->type == EvtNodeMorph || src->type == EvtNodeVisible) {
        if (index < scene->meshCount)
          target = &scene->meshes[index];
        else
          LogWarning(LOG_LEVELS, "%s: mesh %u past the scene's %u meshes: track left unbound", animName, index,
                     static_cast<u32>(scene->meshCount));
      }
      d->targetId = index;
      d->target = target;
      d->loopStop = greatestStop;
      // Tracks with keys start at their first key.
      d->current = d->count ? 0 : -1;
    }
  }
  return copy.release();
}

namespace {

// Whether p points into the array of count elements at first.
template <class T>
bool IsWithin(const T* p, const T* first, u32 count) {
  // std::less gives a total order even for pointers into unrelated arrays.
  return first && !std::less<const T*>()(p, first) && std::less<const T*>()(p, first + count);
}

// One table's own tracks (not the tables chained to it).
void MoveTableSceneTargets(REventTable* table, const RScene* from, RScene* to) {
  // Targets that point into from's nodes or meshes move to the same index in to; an index past
  // to's arrays, or a null to, leaves the track unbound.
  for (s32 c = 0; c < table->GetChainCount(); ++c) {
    for (REvent* e = table->GetChain(c); e; e = e->next) {
      if (!e->target) continue;
      if (e->type >= EvtNodePos && e->type <= EvtNodeScale) {
        const RPivot* node = static_cast<const RPivot*>(e->target);
        if (IsWithin(node, from->nodes, from->nodeCount)) {
          const ptrdiff_t i = node - from->nodes;
          e->target = to && i < to->nodeCount ? &to->nodes[i] : nullptr;
        }
      } else if (e->type == EvtNodeMorph || e->type == EvtNodeVisible) {
        const RMesh* mesh = static_cast<const RMesh*>(e->target);
        if (IsWithin(mesh, from->meshes, from->meshCount)) {
          const ptrdiff_t i = mesh - from->meshes;
          e->target = to && i < to->meshCount ? &to->meshes[i] : nullptr;
        }
      }
    }
  }
}

}  // namespace

// Covers this table, every table chained after it, and the animation copies their own animation
// keys hold; borrowed keys hold no copies of their own.
void REventTable::MoveSceneTargets(const RScene* from, RScene* to) {
  if (!from || from == to) return;
  for (REventTable* t = this; t; t = t->next) {
    MoveTableSceneTargets(t, from, to);
    for (auto& c : t->m_chains) {
      for (REvent* e = c.first.get(); e; e = e->next) {
        if (e->type != EvtAnim || (e->flags & EVT_BORROWED)) continue;
        for (s32 i = 0; i < e->count; ++i) {
          const RKeyAnimation* k = PayloadOf<RKeyAnimation>(e->KeyAt(i), e->type);
          // Moving a copy that plays on this chain twice changes nothing.
          if (k->table) MoveTableSceneTargets(k->table, from, to);
        }
      }
    }
  }
}

// Unbinds an actor that is going away from this table and every table chained after it.
void REventTable::DropActor(const Actor* actor) {
  for (REventTable* t = this; t; t = t->next) {
    for (auto& c : t->m_chains) {
      for (REvent* e = c.first.get(); e; e = e->next) {
        // Animation copies made for the actor hold its scene's nodes: they
        // go with it (and leave the chain of tables first).
        if (e->type == EvtAnim && e->target == actor && !(e->flags & EVT_BORROWED)) {
          for (s32 i = 0; i < e->count; ++i) {
            RKeyAnimation* k = PayloadOf<RKeyAnimation>(e->KeyAt(i), e->type);
            if (!k->table) continue;
            // A copy chained after this table is unchained before it is deleted, so no table keeps
            // naming freed memory.
            for (REventTable* u = this; u; u = u->next)
              if (u->next == k->table) {
                u->next = nullptr;
                break;
              }
            delete k->table;
            k->table = nullptr;
            AnimList_Release(k->name.hash);
          }
        }
        // Actor tracks (types up to EvtAction) that target the actor lose their target.
        if (e->type <= EvtAction && e->target == actor) e->target = nullptr;
        if (e->type == EvtSound && !(e->flags & EVT_BORROWED)) {
          for (s32 i = 0; i < e->count; ++i) {
            RKeySound* k = PayloadOf<RKeySound>(e->KeyAt(i), e->type);
            // Sound keys of cmd 2 and above stop naming the actor.
            if (k->cmd >= 2 && k->ref == actor) k->ref = nullptr;
          }
        }
      }
    }
    // A table chained to itself is walked only once.
    if (t->next == t) break;
  }
}

// ---------------------------------------------------------------------------
// Playback

u8 REventTable::Update(f32 dt) {
  // For example, fps 30 and dt 1/60 give 0.5 frames.
  const f32 frames = static_cast<f32>(fps) * dt;
  // While a blend runs, Blend replaces advancing for this table and the tables after it.
  if (blendFrom) return Blend(frames);
  u8 result = 0;
  // A key may remove chains (an animation switch never does; only editing
  // does): walk by index.
  for (size_t i = 0; i < m_chains.size(); ++i) {
    REvent* e = m_chains[i].first.get();
    if (e->flags & EVT_AUTO) result |= e->advance(e, frames);
  }
  if (next) result |= next->Update(dt);
  // EVT_RUNNING wins: the table reports EVT_ENDED only when no chain still runs.
  if (result & EVT_RUNNING) result &= static_cast<u8>(~EVT_ENDED);
  return result;
}

// Each chained table subtracts its start from the time left. With t 50 and starts 0 and 20, the
// first table goes to 50 and the second to 30. A time before a table's start stops there and gives
// 0, leaving that table and the later ones untouched.
s32 REventTable::SetTime(f32 t, bool apply, bool all) {
  f32 remaining = t;
  for (REventTable* table = this; table; table = table->next) {
    remaining -= static_cast<f32>(table->start);
    if (remaining < 0.0f) return 0;
    for (auto& c : table->m_chains) {
      REvent* e = c.first.get();
      if (all || (e->flags & EVT_AUTO)) REvent::SetFrame(e, remaining, apply);
    }
  }
  return 1;
}

void REventTable::Rewind(bool all) {
  for (REventTable* table = this; table; table = table->next)
    for (auto& c : table->m_chains) {
      REvent* e = c.first.get();
      // Rewinding always applies the keys at time 0.
      if (all || (e->flags & EVT_AUTO)) REvent::SetFrame(e, 0.0f, true);
    }
}

void REventTable::SetKeyIndex(u8 type, s32 index, bool apply) {
  for (REventTable* table = this; table; table = table->next)
    if (REvent* e = table->FindEvent(type)) REvent::SetKey(e, index, apply);
}

// Only this table's tracks change; tables chained after it keep their modes.
void REventTable::SetPlayMode(u8 mode) {
  for (auto& c : m_chains)
    for (REvent* e = c.first.get(); e; e = e->next)
      e->flags = static_cast<u8>((e->flags & ~EVT_MODE_MASK) | (mode & EVT_MODE_MASK));
}

// The mode of the first track of the first chain; 0 for an empty table.
u8 REventTable::GetPlayMode() const { return m_chains.empty() ? 0 : (m_chains[0].first[0].flags & EVT_MODE_MASK); }

// A blend time of seconds × fps frames: 0.25 s at 30 fps is 7.5 frames. A missing source or a time
// of 0 only puts this table at time 0.
s32 REventTable::StartBlend(REventTable* from, f32 seconds) {
  if (!from || !(seconds > 0.0f)) {
    SetTime(0.0f, true, false);
    return 0;
  }
  // A source that is itself blending is stopped first, which puts it at its time-0 pose.
  if (from->blendFrom) from->StopBlend();
  blendFrom = from;
  blendTime = static_cast<f32>(fps) * seconds;
  blendElapsed = 0.0f;
  // The tables after this one blend from the tables after the source; a null source there only
  // sets time 0.
  if (next) next->StartBlend(from->next, seconds);
  return 1;
}

// Clears the blend of this table and of the one table after it, then puts them at time 0.
void REventTable::StopBlend() {
  blendTime = blendElapsed = 0.0f;
  blendFrom = nullptr;
  if (next) {
    next->blendTime = next->blendElapsed = 0.0f;
    next->blendFrom = nullptr;
  }
  SetTime(0.0f, true, false);
}

namespace {

// Present values of a node or mesh, for blends with one side missing.
void BlendVecToward(REvent* e, s32 from, const f32 present[3], bool toPresent, f32 s) {
  // Interpolate between a key and the target's present value.
  const KeyVec3 k = VecOf(e->KeyAt(from), e->type);
  f32 v[3];
  // toPresent runs from the key toward the present value; otherwise it runs from the present value
  // toward the key.
  for (int i = 0; i < 3; ++i) v[i] = toPresent ? Lerp(k.v[i], present[i], s) : Lerp(present[i], k.v[i], s);
  if (e->type == EvtNodePos)
    ApplyNodePos(static_cast<RPivot*>(e->target), v);
  else
    ApplyNodeScale(static_cast<RPivot*>(e->target), v);
}

void BlendQuatToward(REvent* e, s32 key, const RQuat& present, bool toPresent, f32 s) {
  RQuat q;
  if (toPresent)
    RQuat::Slerp(q, QuatOf(e->KeyAt(key), e->type), present, s);
  else
    RQuat::Slerp(q, present, QuatOf(e->KeyAt(key), e->type), s);
  ApplyNodeRot(static_cast<RPivot*>(e->target), q);
}

// Blends from b's current key toward a's first key on b's target.
void BlendBoth(REvent* a, REvent* b, f32 s) {
  // The blend runs from b's current key (its last key when none is current) toward a's first key,
  // on b's target, so the new animation starts from where the old one stood.
  if (!a->count || !b->count || !b->target) return;
  const s32 from = (b->current >= 0 && b->current < b->count) ? b->current : b->count - 1;
  const u8* kb = b->KeyAt(from);
  const u8* ka = a->KeyAt(0);
  switch (b->type) {
    case EvtPos:
    case EvtScale:
    case EvtNodePos:
    case EvtNodeScale: {
      const KeyVec3 x = VecOf(kb, b->type), y = VecOf(ka, a->type);
      const f32 v[3] = {Lerp(x.v[0], y.v[0], s), Lerp(x.v[1], y.v[1], s), Lerp(x.v[2], y.v[2], s)};
      if (b->type == EvtPos) ApplyActorPos(static_cast<Actor*>(b->target), v);
      else if (b->type == EvtScale) ApplyActorScale(static_cast<Actor*>(b->target), v);
      else if (b->type == EvtNodePos) ApplyNodePos(static_cast<RPivot*>(b->target), v);
      else ApplyNodeScale(static_cast<RPivot*>(b->target), v);
      break;
    }
    case EvtRot:
    case EvtNodeRot: {
      RQuat q;
      RQuat::Slerp(q, QuatOf(kb, b->type), QuatOf(ka, a->type), s);
      if (b->type == EvtRot)
        ApplyActorRot(static_cast<Actor*>(b->target), q);
      else
        ApplyNodeRot(static_cast<RPivot*>(b->target), q);
      break;
    }
    case EvtNodeMorph: {
      RMesh* mesh = static_cast<RMesh*>(b->target);
      // Only the morph targets both tracks have weights for are blended.
      const u32 width = a->MorphWidth() < b->MorphWidth() ? a->MorphWidth() : b->MorphWidth();
      ForEachMorphTarget(mesh, width, [&](u32 i, RMesh* m) {
        f32 x, y;
        std::memcpy(&x, kb + MORPH_WEIGHTS_OFFSET + 4 * i, 4);
        std::memcpy(&y, ka + MORPH_WEIGHTS_OFFSET + 4 * i, 4);
        m->weight = Lerp(x, y, s);
      });
      mesh->flags |= MESH_MORPH_DIRTY;
      break;
    }
    default:
      break;
  }
}

// One side only: its track moves between its key and the target's present
// value (a: present → a's first key; b: b's current key → present).
void BlendOne(REvent* e, bool isA, f32 s) {
  if (!e->count || !e->target) return;
  // Side a always uses its first key; side b uses its current key, or its last when none is
  // current.
  const s32 key = isA ? 0 : ((e->current >= 0 && e->current < e->count) ? e->current : e->count - 1);
  if (e->type == EvtNodeRot) {
    BlendQuatToward(e, key, static_cast<RPivot*>(e->target)->transform.rotation, !isA, s);
  } else if (e->type == EvtNodePos || e->type == EvtNodeScale) {
    const RVector& p = e->type == EvtNodePos ? static_cast<RPivot*>(e->target)->transform.position
                                             : static_cast<RPivot*>(e->target)->transform.scale;
    const f32 present[3] = {p.x, p.y, p.z};
    BlendVecToward(e, key, present, !isA, s);
  } else if (e->type == EvtNodeMorph) {
    RMesh* mesh = static_cast<RMesh*>(e->target);
    const u8* k = e->KeyAt(key);
    ForEachMorphTarget(mesh, e->MorphWidth(), [&](u32 i, RMesh* m) {
      f32 w;
      std::memcpy(&w, k + MORPH_WEIGHTS_OFFSET + 4 * i, 4);
      m->weight = isA ? Lerp(m->weight, w, s) : Lerp(w, m->weight, s);
    });
    mesh->flags |= MESH_MORPH_DIRTY;
  }
}

// The node or mesh index a track's target has in the owner's scene.
s64 SceneIndexOf(const REvent* e, const RScene* scene) {
  // Gives the index of the target in the scene's meshes (morph tracks) or nodes, or -1 when the
  // target lies outside them.
  if (!e->target || !scene) return -1;
  if (e->type == EvtNodeMorph) {
    const RMesh* m = static_cast<const RMesh*>(e->target);
    if (m < scene->meshes || m >= scene->meshes + scene->meshCount) return -1;
    return m - scene->meshes;
  }
  const RPivot* n = static_cast<const RPivot*>(e->target);
  if (n < scene->nodes || n >= scene->nodes + scene->nodeCount) return -1;
  return n - scene->nodes;
}

// Walks the scene's nodes (or meshes) in order with one cursor in each
// chain; tracks out of ascending order take no part.
void BlendSceneChains(REvent* a, REvent* b, const RScene* scene, f32 s) {
  // Steps through the scene in index order, with each chain's cursor moving only when its track
  // matches. With a on nodes 0 and 2 and b on nodes 1 and 2: node 0 blends a alone, node 1 blends
  // b alone, and node 2 blends both.
  if (!scene) return;
  const s64 n = a ? (a->type == EvtNodeMorph ? scene->meshCount : scene->nodeCount)
                  : (b->type == EvtNodeMorph ? scene->meshCount : scene->nodeCount);
  for (s64 i = 0; i < n && (a || b); ++i) {
    REvent* ta = (a && SceneIndexOf(a, scene) == i) ? a : nullptr;
    REvent* tb = (b && SceneIndexOf(b, scene) == i) ? b : nullptr;
    if (ta && tb)
      BlendBoth(ta, tb, s);
    else if (ta)
      BlendOne(ta, true, s);
    else if (tb)
      BlendOne(tb, false, s);
    if (ta) a = a->next;
    if (tb) b = b->next;
  }
}

}  // namespace

// Runs one blend step of frames and gives EVT_BLENDING, or EVT_RUNNING once the blend is done.
u8 REventTable::Blend(f32 frames) {
  blendElapsed += frames;
  const f32 u = blendTime != 0.0f ? blendElapsed / blendTime : 1.0f;
  R_ASSERT_MSG(blendTime != 0.0f, "division by zero");
  // At the end of the blend, this table and the one after it leave blend mode and start at time 0.
  if (u >= 1.0f) {
    blendFrom = nullptr;
    blendTime = blendElapsed = 0.0f;
    if (next) {
      next->blendFrom = nullptr;
      next->blendTime = next->blendElapsed = 0.0f;
    }
    SetTime(0.0f, true, false);
    return EVT_RUNNING;
  }
  // Eases in and out: u 0.25 gives about 0.146, u 0.5 gives 0.5.
  const f32 s = (1.0f - std::cos(u * 3.1415927f)) * 0.5f;
  const Actor* actor = static_cast<const Actor*>(owner);
  const RScene* scene = actor ? actor->GetScene() : nullptr;
  size_t ia = 0, ib = 0;
  const auto& A = m_chains;
  const auto& B = blendFrom->m_chains;
  // Pairs the chains of both tables in order by type; when the types differ, the chain with the
  // lower type goes on alone.
  while (ia < A.size() || ib < B.size()) {
    REvent* ea = ia < A.size() ? A[ia].first.get() : nullptr;
    REvent* eb = ib < B.size() ? B[ib].first.get() : nullptr;
    if (ea && eb && ea->type != eb->type) {
      if (ea->type < eb->type)
        eb = nullptr;
      else
        ea = nullptr;
    }
    const u8 type = ea ? ea->type : eb->type;
    // Actor chains blend only when both chains share a target, and node and morph chains blend
    // across the scene; other types are not blended.
    if (type <= EvtScale) {
      if (ea && eb && ea->target == eb->target) BlendBoth(ea, eb, s);
    } else if (type >= EvtNodePos && type <= EvtNodeMorph) {
      BlendSceneChains(ea, eb, scene, s);
    }
    if (ea) ++ia;
    if (eb) ++ib;
  }
  // The next table blends only while its own blend lasts.
  if (next && next->blendFrom) next->Blend(frames);
  return EVT_BLENDING;
}

// Copies keys of the type (every type for EVT_TYPE_COUNT) onto the owner's track of that type, so
// tracks of one type from different source chains all land on the same track. An empty track takes
// the source stride, which gives morph keys room for their weights; the loop is copied and the
// track is set to EVT_AUTO.
void REventTable::CopyEvents(const REventTable& source, u8 type, bool replace) {
  for (const auto& c : source.m_chains) {
    for (const REvent* src = c.first.get(); src; src = src->next) {
      if (type != EVT_TYPE_COUNT && src->type != type) continue;
      REvent* dst = SetEvent(src->type, nullptr, false);
      if (dst->count == 0 && !(dst->flags & EVT_BORROWED)) dst->stride = src->stride;
      const u16 payload = kLayouts[src->type].payload;
      for (s32 i = 0; i < src->count; ++i)
        dst->AddKey(src->KeyAt(i) + payload, static_cast<u32>(src->stride - payload), src->TimeAt(i), replace);
      dst->loopStart = src->loopStart;
      dst->loopStop = src->loopStop;
      dst->flags |= EVT_AUTO;
    }
  }
}
