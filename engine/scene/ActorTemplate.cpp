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

const char* const kClassNames[ACTOR_CLASS_COUNT] = {"Entity", "Switch", "Camera", "Generic", "Effect", "Menu",
                                                    "Light",  "Sound",  "Layer",  "Spline",  "Vehicle"};

// The class rides in the list key's hash, so one name in two class folders
// gives two entries. The empty name keeps hash 0 (never shared).
u32 ListHash(u32 nameHash, u32 classId) {
  if (nameHash == 0) return 0;
  u32 h = nameHash ^ ((classId + 1u) * 0x9E3779B1u);
  h ^= h >> 15;
  return h ? h : 1u;
}

// The template keys, read in one walk over a section's keys.
enum : u32 {
  kEventId,
  kFlag0,
  kPriority,
  kName,
  kChannelName,
  kChnType,
  kId,
  kBhv,
  kAsset,
  kAnimNum,
  kMassCenterN,
  kTemplateKeyCount
};
constexpr u32 kTemplateKeyHashes[kTemplateKeyCount] = {
    KeyHash("eventID"), KeyHash("flag0"), KeyHash("Priority"), KeyHash("Name"),    KeyHash("ChannelName"),
    KeyHash("ChnType"), KeyHash("_id"),   KeyHash("bhv"),      KeyHash("id"),      KeyHash("AnimNum"),
    KeyHash("MassCenter_N")};
constexpr KeySet<kTemplateKeyCount> kTemplateKeys(kTemplateKeyHashes);
constexpr u32 kKeyEventId = KeyHash("eventID");

}  // namespace

template <>
struct RResourceOps<NodeEvent> {
  static NodeEvent* Load(const Hash& key, u32 flags) { return NodeEvent::Load(key, flags); }
  static NodeEvent* Clone(NodeEvent* resource, u32 flags) { return NodeEvent::Clone(resource, static_cast<u16>(flags)); }
};

namespace {
RResourceList<NodeEvent>& Templates() {
  static RResourceList<NodeEvent> list(1024);
  return list;
}
}  // namespace

const char* GetClassName(u32 classId) { return classId < ACTOR_CLASS_COUNT ? kClassNames[classId] : nullptr; }

NodeEvent::NodeEvent() { sections.Clear(); }

NodeEvent::~NodeEvent() {
  sections.Unload();
  delete aiData;
}

void NodeEvent::ReadClass(RDb&, const char*) {}

NodeEvent* NodeEvent::Create(u32 classId) {
  switch (classId) {
    case CLASS_ENTITY: return new NodeEntity;
    case CLASS_SWITCH: return new NodeSwitch;
    case CLASS_CAMERA: return new NodeCamera;
    case CLASS_GENERIC: return new NodeGeneric;
    case CLASS_EFFECT: return new NodeEffect;
    case CLASS_MENU: return new NodeMenu;
    case CLASS_LIGHT: return new NodeLight;
    case CLASS_SOUND: return new NodeSound;
    case CLASS_LAYER: return new NodeLayer;
    case CLASS_SPLINE: return new NodeSpline;
    case CLASS_VEHICLE: return new NodeVehicle;
    default: return new NodeEvent;
  }
}

bool NodeEvent::IsValidName(const char* text) {
  if (!text) return false;
  const size_t n = strnlen(text, Hash::NAME_CAPACITY);
  if (n >= static_cast<size_t>(Hash::NAME_CAPACITY)) return false;
  if (std::strchr(text, '/') || std::strchr(text, '\\') || std::strstr(text, "..")) return false;
  for (size_t i = 0; i + 5 <= n; ++i) {
    char c[5];
    for (int j = 0; j < 5; ++j) c[j] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + j])));
    if (std::memcmp(c, "host:", 5) == 0) return false;
  }
  return true;
}

u32 NodeEvent::ReadEventId(RDb& store, const char* section) {
  return SectionKeys(store, section).Get<u8>(kKeyEventId, 0);
}

namespace {

// Copies the section whose name hash is from (found through the index) into
// dst as "<to>"; false when the store lacks it.
bool CopySection(const RecordIndex& index, RDb& dst, const NameHasher& from, const SectionName& to) {
  const RDb::Record* r = index.Find(from.Get());
  if (!r) return false;
  return dst.AddRecord(r, to.c_str()) != nullptr;
}

}  // namespace

void NodeEvent::Read(NodeEvent* t, RDb& store, const char* section, u32 classId, const char* label) {
  if (!t || !section) return;
  const RecordIndex index(store, false);
  Read(t, store, index, store.FindRecord(section), section, classId, label);
}

void NodeEvent::Read(NodeEvent* t, RDb& store, const RecordIndex& index, const RDb::Record* record,
                     const char* section, u32 classId, const char* label) {
  if (!t || !section) return;
  const char* where = label ? label : "?";
  const SectionValues<kTemplateKeyCount> keys(record, kTemplateKeys);
  // The class first: the caller's class wins over what the section says.
  const RDb::KeyRef ev = keys.Find(kEventId);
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
    t->eventID = keys.Get<u8>(kEventId, 0);
  }
  t->flag0 = keys.Get<u16>(kFlag0, 1);
  t->Priority = keys.Get<u16>(kPriority, 0);
  t->Name = keys.GetString(kName, "");
  t->ChannelName = keys.GetString(kChannelName, "");
  t->ChnType = keys.Get<u8>(kChnType, 0);
  t->_id = keys.Get<u16>(kId, 0);
  t->bhv = keys.GetString(kBhv, "");
  t->id = keys.GetString(kAsset, "");

  const u32 id = t->_id;
  if (const RDb::Record* ai = index.Find(NameHasher(KeyHash("AI_DATA_")).Hex(id).Get())) {
    RDb::Record* copy = new RDb::Record;
    copy->CopyFrom(ai, nullptr);
    delete t->aiData;
    t->aiData = new DBRecord(copy, nullptr);
  }

  if (t->eventID < ACTOR_CLASS_COUNT) t->ReadClass(store, section);

  const u8 animNum = keys.Get<u8>(kAnimNum, 0);
  s32 nMass = keys.Get<s32>(kMassCenterN, 0);
  if (nMass < 0) nMass = 0;
  if (nMass > store.GetRecordCount()) {
    LogError(LOG_LEVELS, "%s: [%s] MassCenter_N: %d is more than the store's %d records", where, section, nMass,
             store.GetRecordCount());
    nMass = store.GetRecordCount();
  }
  if (animNum + nMass) t->sections.GetRecords().Realloc(animNum + nMass);

  // Section names hashed piece by piece from hashes of their fixed starts;
  // the copies' names are spelt only for the sections found.
  const NameHasher massPrefix = NameHasher(KeyHash("MassCenter_")).Hex(id).Text("_");
  for (s32 k = 0;; ++k) {
    if (!CopySection(index, t->sections, NameHasher(massPrefix).Dec(k), SectionName().Text("MassCenter_").Dec(k)))
      break;
  }
  const NameHasher timelinePrefix = NameHasher(KeyHash("Timeline_")).Hex(id);
  const NameHasher eventPrefix = NameHasher(KeyHash("evt_")).Hex(id).Text("_");
  s32 nTimelines = 0;
  if (animNum) {
    for (s32 k = 0;; ++k) {
      if (!CopySection(index, t->sections, NameHasher(timelinePrefix).Text("_").Dec(k),
                       SectionName().Text("Timeline_").Dec(k)))
        break;
      ++nTimelines;
    }
    for (s32 k = 0; k < nTimelines; ++k) {
      for (s32 j = 0;; ++j) {
        if (!CopySection(index, t->sections, NameHasher(eventPrefix).Dec(k).Text("_").Dec(j),
                         SectionName().Text("evt_").Dec(k).Text("_").Dec(j)))
          break;
      }
    }
  } else {
    if (CopySection(index, t->sections, timelinePrefix, SectionName().Text("Timeline_0"))) nTimelines = 1;
    for (s32 j = 0;; ++j) {
      if (!CopySection(index, t->sections, NameHasher(eventPrefix).Dec(j), SectionName().Text("evt_0_").Dec(j)))
        break;
    }
  }
  t->sections.SortRecords();
  t->revision = store.GetRevision();
}

const char* NodePool_GetDirTemplate(u32 classId) {
  static char buffer[64];
  if (classId >= ACTOR_CLASS_COUNT) {
    LogError(LOG_LEVELS, "invalid classID: %d", static_cast<s32>(classId));
    return nullptr;
  }
  std::snprintf(buffer, sizeof buffer, "%s/%s", "/template", kClassNames[classId]);
  return buffer;
}

NodeEvent* NodeEvent::LoadTemplate(const Hash& key, u32 flags) {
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
  if (store.Load(path))
    Read(t, store, key.GetName(), classId, path);
  else
    LogError(LOG_LEVELS, "Cannot load template: %s", path);
  store.Unload();
  return t;
}

NodeEvent* NodeEvent::Load(const Hash& key, u32 flags) { return LoadTemplate(key, flags); }

NodeEvent* NodeEvent::Clone(NodeEvent*, u16) {
  LogError(LOG_LEVELS, "Clone not allowed for NodeEvent");
  return nullptr;
}

NodeEvent* TemplateList_Get(const char* name, u32 key) {
  const char* text = name ? name : "";
  if (*text && !NodeEvent::IsValidName(text)) {
    LogError(LOG_LEVELS, "Template name refused: %s", text);
    return nullptr;
  }
  if (!*text) {
    // An inline template is its actor's own: never shared, so never listed.
    if (key & 0xFFFF) return NodeEvent::Clone(nullptr, static_cast<u16>(key));
    NodeEvent* t = NodeEvent::LoadTemplate(Hash(), key);
    if (t) t->refCount = 1;
    return t;
  }
  Hash k(text);
  k.hash = ListHash(k.hash, key >> 16);
  return Templates().Get(k, key);
}

int TemplateList_Release(NodeEvent* t) {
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
  RMutexLock hold(Templates().Lock());
  return Templates().Count();
}
