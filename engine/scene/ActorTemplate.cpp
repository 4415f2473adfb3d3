/*
 * Creates, reads and shares actor templates (NodeEvent and one subclass per actor class). Create
 * builds the class's template type, in a hunk or on the heap. LoadTemplate reads the file from the
 * class's template folder. Read fills the common keys, copies the AI data, and copies the
 * template's own MassCenter, Timeline and event sections into a store the template keeps. Named
 * templates sit in one resource list keyed by a name hash mixed with the class, so they are loaded
 * once and shared. An unnamed template belongs to one actor and is counted and deleted directly.
 * Share and Release keep refCount in step for both kinds.
 */
#include "engine/scene/ActorTemplate.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/core/Assert.h"
#include "engine/core/DB.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/RResourceList.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Effect.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Generic.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Light.h"
#include "engine/scene/LevelFile.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sound.h"
#include "engine/scene/Spline.h"
#include "engine/scene/Vehicle.h"
#include "engine/scene/Switch.h"

namespace {

// Indexed by class id, for the template folder names and for log text.
const char* const kClassNames[ACTOR_CLASS_COUNT] = {"Entity", "Switch", "Camera", "Generic", "Effect", "Menu",
                                                    "Light",  "Sound",  "Layer",  "Spline",  "Vehicle"};

// The class rides in the list key's hash, so one name in two class folders
// gives two entries. The empty name keeps hash 0 (never shared).
u32 ListHash(u32 nameHash, u32 classId) {
  // The class is added as classId + 1 so that class 0 still changes the hash. A result of zero
  // becomes 1, so only the empty name maps to 0.
  if (nameHash == 0) return 0;
  u32 h = nameHash ^ ((classId + 1u) * 0x9E3779B1u);
  h ^= h >> 15;
  return h ? h : 1u;
}

// Hashed at compile time.
constexpr u32 kKeyEventId = KeyHash("eventID");

}  // namespace

template <>
struct RResourceOps<NodeEvent> {
  // These are the hooks the resource list calls to load a missing entry and to clone one. The
  // flags carry the class in their top 16 bits, as LoadTemplate reads them.
  static NodeEvent* Load(const Hash& key, u32 flags) { return NodeEvent::Load(key, flags); }
  static NodeEvent* Clone(NodeEvent* resource, u32 flags) { return NodeEvent::Clone(resource, static_cast<u16>(flags)); }
};

namespace {
RResourceList<NodeEvent>& Templates() {
  // A function-local static exists before its first use, whatever order the files' statics are
  // built in.
  static RResourceList<NodeEvent> list(1024);
  return list;
}
}  // namespace

// Returns null for ids outside the table.
const char* GetClassName(u32 classId) { return classId < ACTOR_CLASS_COUNT ? kClassNames[classId] : nullptr; }

NodeEvent::NodeEvent() = default;

// The template owns aiData. Read replaces it.
NodeEvent::~NodeEvent() { delete aiData; }

// The bare template reads no class keys.
void NodeEvent::ReadClass(RDb&, const char*) {}

namespace {

template <class T>
NodeEvent* Make(Hunk* hunk) {
  // With a hunk the template is placed in it; with a null hunk it is made on the heap.
  return hunk ? static_cast<NodeEvent*>(hunk->New<T>()) : new T;
}

template <class T>
constexpr size_t SizeInHunk() {
  // Header plus object size, rounded up to the next multiple of ALIGN (the mask needs ALIGN to be
  // a power of two). For example, header 16, size 40 and align 16 give 71, which masks down to 64.
  return (Hunk::OBJECT_HEADER + sizeof(T) + Hunk::ALIGN - 1) & ~static_cast<size_t>(Hunk::ALIGN - 1);
}

}  // namespace

// Ids outside the classes get a bare NodeEvent.
NodeEvent* NodeEvent::Create(u32 classId, Hunk* hunk) {
  switch (classId) {
    case CLASS_ENTITY: return Make<NodeEntity>(hunk);
    case CLASS_SWITCH: return Make<NodeSwitch>(hunk);
    case CLASS_CAMERA: return Make<NodeCamera>(hunk);
    case CLASS_GENERIC: return Make<NodeGeneric>(hunk);
    case CLASS_EFFECT: return Make<NodeEffect>(hunk);
    case CLASS_MENU: return Make<NodeMenu>(hunk);
    case CLASS_LIGHT: return Make<NodeLight>(hunk);
    case CLASS_SOUND: return Make<NodeSound>(hunk);
    case CLASS_LAYER: return Make<NodeLayer>(hunk);
    case CLASS_SPLINE: return Make<NodeSpline>(hunk);
    case CLASS_VEHICLE: return Make<NodeVehicle>(hunk);
    default: return Make<NodeEvent>(hunk);
  }
}

// Each case matches Create's, so a hunk sized from this fits what Create places in it.
size_t NodeEvent::HunkSize(u32 classId) {
  switch (classId) {
    case CLASS_ENTITY: return SizeInHunk<NodeEntity>();
    case CLASS_SWITCH: return SizeInHunk<NodeSwitch>();
    case CLASS_CAMERA: return SizeInHunk<NodeCamera>();
    case CLASS_GENERIC: return SizeInHunk<NodeGeneric>();
    case CLASS_EFFECT: return SizeInHunk<NodeEffect>();
    case CLASS_MENU: return SizeInHunk<NodeMenu>();
    case CLASS_LIGHT: return SizeInHunk<NodeLight>();
    case CLASS_SOUND: return SizeInHunk<NodeSound>();
    case CLASS_LAYER: return SizeInHunk<NodeLayer>();
    case CLASS_SPLINE: return SizeInHunk<NodeSpline>();
    case CLASS_VEHICLE: return SizeInHunk<NodeVehicle>();
    default: return SizeInHunk<NodeEvent>();
  }
}

// Refuses path separators, "..", "host:" in any letter case, and names too long for a Hash, so a
// name cannot reach outside the class folder.
bool NodeEvent::IsValidName(const char* text) {
  if (!text) return false;
  const size_t n = strnlen(text, Hash::NAME_CAPACITY);
  if (n >= static_cast<size_t>(Hash::NAME_CAPACITY)) return false;
  if (std::strchr(text, '/') || std::strchr(text, '\\') || std::strstr(text, "..")) return false;
  // Checks every five-character window up to the end, case-folded. For example, "aHoSt:b" is
  // refused at i = 1.
  for (size_t i = 0; i + 5 <= n; ++i) {
    char c[5];
    for (int j = 0; j < 5; ++j) c[j] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + j])));
    if (std::memcmp(c, "host:", 5) == 0) return false;
  }
  return true;
}

// A missing key gives 0, the Entity class.
u32 NodeEvent::ReadEventId(RDb& store, const char* section) {
  return SectionKeys(store, section).Get<u8>(kKeyEventId, 0);
}

namespace {

// Copies the section whose name hash is from (found through the index) into
// the template's sections as the name spelt by name() (spelt only for a
// section found); false when the store lacks it. capacity: how many copies
// the template's counts announce (room made once).
template <class Name>
bool CopySection(const RecordIndex& index, NodeEvent* t, u32 from, s32 capacity, Name name) {
  const RDb::Record* r = index.Find(from);
  if (!r) return false;
  // The store is made on the first section found, so a template with no sections keeps a null
  // store.
  if (!t->sections) {
    t->sections.reset(new RDb);
    if (capacity > 0) t->sections->GetRecords().Realloc(capacity);
  }
  return t->sections->AddRecord(r, name().c_str()) != nullptr;
}

}  // namespace

void NodeEvent::Read(NodeEvent* t, RDb& store, const char* section, u32 classId, const char* label) {
  if (!t || !section) return;
  // Builds an index over the whole store and reads the section's keys through it.
  const RecordIndex index(store, false);
  Read(t, store, index, ActorSectionValues(store.FindRecord(section)), section, classId, label);
}

void NodeEvent::Read(NodeEvent* t, RDb& store, const RecordIndex& index, const ActorSectionValues& keys,
                     const char* section, u32 classId, const char* label) {
  if (!t || !section) return;
  // The label only names the source in log lines.
  const char* where = label ? label : "?";
  // The class first: the caller's class wins over what the section says.
  const RDb::KeyRef ev = keys.Find(AK_EVENT_ID);
  // A valid caller class sets eventID; a section value that differs only draws a warning. An
  // out-of-range class takes eventID from the section, 0 when absent.
  if (classId < ACTOR_CLASS_COUNT) {
    if (ev) {
      u8 v = 0;
      RDb::ReadValue(ev, &v, 1);
      if (v != classId)
        LogWarning(LOG_LEVELS, "%s: [%s] eventID: %d differs from the class %s (%d), ignored", where, section,
                   static_cast<s32>(v), kClassNames[classId], static_cast<s32>(classId));
    }
    t->eventID = static_cast<u8>(classId);
  } else {
    t->eventID = keys.Get<u8>(AK_EVENT_ID, 0);
  }
  // Missing keys take the defaults shown: flag0 is 1, the rest are 0 or empty.
  t->flag0 = keys.Get<u16>(AK_FLAG0, 1);
  t->Priority = keys.Get<u16>(AK_PRIORITY, 0);
  t->Name = keys.GetString(AK_NAME, "");
  t->ChannelName = keys.GetString(AK_CHANNEL_NAME, "");
  t->ChnType = keys.Get<u8>(AK_CHN_TYPE, 0);
  t->_id = keys.Get<u16>(AK_ID, 0);
  t->bhv = keys.GetString(AK_BHV, "");
  t->id = keys.GetString(AK_ASSET, "");

  // The template's own sections are named after its id. A store known to
  // hold no section but those its reader found (a level of actors alone)
  // has none of them to look for.
  const bool ownSections = index.MayHoldOthers();
  const u32 id = t->_id;
  // The id's hex digits, hashed once for the four section names below.
  const NameHasher::Piece hexId = ownSections ? NameHasher::HexPiece(id) : NameHasher::Piece{0u, 1u};
  // The AI section is copied into a new record, which replaces any earlier aiData.
  if (const RDb::Record* ai = ownSections ? index.Find(NameHasher(KeyHash("AI_DATA_")).Then(hexId).Get()) : nullptr) {
    RDb::Record* copy = new RDb::Record;
    copy->CopyFrom(ai, nullptr);
    delete t->aiData;
    t->aiData = new DBRecord(copy, nullptr);
  }

  // Class keys are read only for a known class id.
  if (t->eventID < ACTOR_CLASS_COUNT) t->ReadClass(store, section);

  const u8 animNum = keys.Get<u8>(AK_ANIM_NUM, 0);
  // A negative count becomes 0. A count above the store's record count is cut to it with an error,
  // so capacity stays bounded: MassCenter_N of 500 in a 40-record store gives 40.
  s32 nMass = keys.Get<s32>(AK_MASS_CENTER_N, 0);
  if (nMass < 0) nMass = 0;
  if (nMass > store.GetRecordCount()) {
    LogError(LOG_LEVELS, "%s: [%s] MassCenter_N: %d is more than the store's %d records", where, section, nMass,
             store.GetRecordCount());
    nMass = store.GetRecordCount();
  }
  // Announced timelines plus bodies: the room CopySection makes when it creates the store.
  const s32 capacity = animNum + nMass;

  if (ownSections) {
    // Section names hashed piece by piece from hashes of their fixed starts;
    // the copies' names are spelt only for the sections found.
    const NameHasher massPrefix = NameHasher(KeyHash("MassCenter_")).Then(hexId).Text("_");
    // Bodies are numbered from 0 and the first missing number ends the walk. MassCenter_<id>_0, _1
    // and _3 copy only 0 and 1, renamed MassCenter_0 and MassCenter_1.
    for (s32 k = 0;; ++k) {
      if (!CopySection(index, t, NameHasher(massPrefix).Dec(k).Get(), capacity,
                       [k] { return SectionName().Text("MassCenter_").Dec(k); }))
        break;
    }
    const NameHasher timelinePrefix = NameHasher(KeyHash("Timeline_")).Then(hexId);
    const NameHasher eventPrefix = NameHasher(KeyHash("evt_")).Then(hexId).Text("_");
    s32 nTimelines = 0;
    // With AnimNum set, timelines are Timeline_<id>_<k> and events evt_<id>_<k>_<j>. The timeline
    // walk ends at the first gap, as for bodies.
    if (animNum) {
      for (s32 k = 0;; ++k) {
        if (!CopySection(index, t, NameHasher(timelinePrefix).Text("_").Dec(k).Get(), capacity,
                         [k] { return SectionName().Text("Timeline_").Dec(k); }))
          break;
        ++nTimelines;
      }
      // Events are looked for only under timelines actually found, not under the AnimNum count.
      for (s32 k = 0; k < nTimelines; ++k) {
        for (s32 j = 0;; ++j) {
          if (!CopySection(index, t, NameHasher(eventPrefix).Dec(k).Text("_").Dec(j).Get(), capacity,
                           [k, j] { return SectionName().Text("evt_").Dec(k).Text("_").Dec(j); }))
            break;
        }
      }
    } else {
      // Without AnimNum there is at most one timeline, named Timeline_<id> with no index, and
      // events evt_<id>_<j>. Copies take index 0, so both layouts produce the same names.
      if (CopySection(index, t, timelinePrefix.Get(), capacity, [] { return SectionName().Text("Timeline_0"); }))
        nTimelines = 1;
      // The events are copied even when no timeline section was found.
      for (s32 j = 0;; ++j) {
        if (!CopySection(index, t, NameHasher(eventPrefix).Dec(j).Get(), capacity,
                         [j] { return SectionName().Text("evt_0_").Dec(j); }))
          break;
      }
    }
  }
  // Records are sorted once, after all copies are in.
  if (t->sections) t->sections->SortRecords();
  t->revision = store.GetRevision();
}

const char* NodePool_GetDirTemplate(u32 classId) {
  // A static buffer: each call overwrites the last path.
  static char buffer[64];
  if (classId >= ACTOR_CLASS_COUNT) {
    LogError(LOG_LEVELS, "invalid classID: %d", static_cast<s32>(classId));
    return nullptr;
  }
  // Class 1, for example, gives "/template/Switch".
  std::snprintf(buffer, sizeof buffer, "%s/%s", "/template", kClassNames[classId]);
  return buffer;
}

NodeEvent* NodeEvent::LoadTemplate(const Hash& key, u32 flags) {
  // The class sits in the flags' top 16 bits. An empty key gives a fresh template with the
  // defaults and reads no file.
  const u32 classId = flags >> 16;
  if (key.IsEmpty()) return Create(classId);
  const char* dir = NodePool_GetDirTemplate(classId);
  if (!dir) {
    LogError(LOG_LEVELS, "Cannot load template %s: class %d has no template folder", key.GetName(),
             static_cast<s32>(static_cast<s16>(classId)));
    return nullptr;
  }
  NodeEvent* t = Create(classId);
  if (!t) return nullptr;
  char path[128];
  std::snprintf(path, sizeof path, "%s/%s", dir, key.GetName());
  RDb store;
  // The section read is the one named like the key. A file that cannot be loaded is logged, but
  // the default template is still returned.
  if (store.Load(path))
    Read(t, store, key.GetName(), classId, path);
  else
    LogError(LOG_LEVELS, "Cannot load template: %s", path);
  // The sections were copied out by Read, so the store can go here.
  store.Unload();
  return t;
}

NodeEvent* NodeEvent::Load(const Hash& key, u32 flags) { return LoadTemplate(key, flags); }

// Cloning is refused; the result is always null.
NodeEvent* NodeEvent::Clone(NodeEvent*, u16) {
  LogError(LOG_LEVELS, "Clone not allowed for NodeEvent");
  return nullptr;
}

NodeEvent* TemplateList_Get(const char* name, u32 key) {
  const char* text = name ? name : "";
  // Only a name that passes IsValidName is used to build a path.
  if (*text && !NodeEvent::IsValidName(text)) {
    LogError(LOG_LEVELS, "Template name refused: %s", text);
    return nullptr;
  }
  if (!*text) {
    // An inline template is its actor's own: never shared, so never listed.
    if (key & 0xFFFF) return NodeEvent::Clone(nullptr, static_cast<u16>(key));
    // Otherwise it is a fresh template of the class in the key's top 16 bits, with one reference
    // held by its actor.
    NodeEvent* t = NodeEvent::LoadTemplate(Hash(), key);
    if (t) t->refCount = 1;
    return t;
  }
  Hash k(text);
  // The key's top 16 bits are the class, as LoadTemplate reads them when the list loads a missing
  // entry.
  k.hash = ListHash(k.hash, key >> 16);
  return Templates().Get(k, key);
}

NodeEvent* TemplateList_Share(NodeEvent* t) {
  if (!t) return nullptr;
  // An unnamed template's count is changed without the list's lock. A named template's count is
  // changed under it, since the list guards that count too.
  if (!t->HasName()) {
    ++t->refCount;
    return t;
  }
  RMutexLock hold(Templates().Lock());
  ++t->refCount;
  return t;
}

int TemplateList_Release(NodeEvent* t) {
  // The last release of an unnamed template deletes it and returns 1; an earlier one returns 0.
  // Named templates and null return whatever the list's Release returns.
  if (t && !t->HasName()) {
    if (t->refCount > 1) {
      --t->refCount;
      return 0;
    }
    delete t;
    return 1;
  }
  return Templates().Release(t);
}

s32 TemplateList_Count() {
  // The count is read under the list's lock.
  RMutexLock hold(Templates().Lock());
  return Templates().Count();
}
