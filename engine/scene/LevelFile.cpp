#include "engine/scene/LevelFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/render/RScene.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Generic.h"
#include "engine/scene/NodePool.h"

namespace {

// The loader's own keys of an actor section.
enum : u32 { kTemplate, kSuperId, kLoaderKeyCount };
constexpr u32 kLoaderKeyHashes[kLoaderKeyCount] = {KeyHash("Template"), KeyHash("superID")};
constexpr KeySet<kLoaderKeyCount> kLoaderKeys(kLoaderKeyHashes);

const LevelClassName kNewNames[] = {{"Entity", CLASS_ENTITY}, {"Switch", CLASS_SWITCH},   {"Camera", CLASS_CAMERA},
                                    {"Generic", CLASS_GENERIC}, {"Effect", CLASS_EFFECT}, {"Menu", CLASS_MENU},
                                    {"Light", CLASS_LIGHT},     {"Sound", CLASS_SOUND},   {"Layer", CLASS_LAYER},
                                    {"Spline", CLASS_SPLINE},   {"Vehicle", CLASS_VEHICLE}};

const LevelClassName kOldNames[] = {
    {"EventNull", CLASS_NONE}, {"Enemy", CLASS_ENTITY},     {"Monster", CLASS_NONE},   {"Bonus", CLASS_ENTITY},
    {"Platform", CLASS_NONE},  {"Camera", CLASS_CAMERA},    {"FX", CLASS_NONE},        {"Door", CLASS_SWITCH},
    {"Respawn", CLASS_NONE},   {"Switch", CLASS_SWITCH},    {"Ramp", CLASS_NONE},      {"Vehicle", CLASS_VEHICLE},
    {"Generic", CLASS_GENERIC}, {"Crash", CLASS_ENTITY},    {"Anims", CLASS_ENTITY},   {"Effect", CLASS_EFFECT},
    {"Menu", CLASS_MENU},      {"TextBox", CLASS_MENU},     {"Light", CLASS_LIGHT},    {"Sound", CLASS_SOUND},
    {"Layer", CLASS_LAYER},    {"ActScene", CLASS_ENTITY},  {"Spline", CLASS_SPLINE}};

}  // namespace

RecordIndex::RecordIndex(const RDb& store, bool build) : m_store(store) {
  const s32 n = store.GetRecordCount();
  if (!build || n < 16) return;
  u32 size = 16;
  u32 bits = 4;
  while (size < static_cast<u32>(n) * 2u) {
    size <<= 1;
    ++bits;
  }
  m_slots.assign(size, Entry{0u, 0u});
  m_mask = size - 1;
  m_shift = 32 - bits;
  for (s32 i = 0; i < n; ++i) {
    const u32 hash = store.GetRecordAt(i)->hash;
    u32 at = Slot(hash);
    // A hash met twice keeps its first record.
    while (m_slots[at].record && m_slots[at].hash != hash) at = (at + 1) & m_mask;
    if (!m_slots[at].record) m_slots[at] = Entry{hash, static_cast<u32>(i) + 1};
  }
}

const LevelClassName* GetLevelClassNames(s32 revision, s32* count) {
  if (revision >= 20) {
    if (count) *count = static_cast<s32>(sizeof kNewNames / sizeof kNewNames[0]);
    return kNewNames;
  }
  if (count) *count = static_cast<s32>(sizeof kOldNames / sizeof kOldNames[0]);
  return kOldNames;
}

bool NodePool::Load(RDb& store, const char* label) {
  const char* level = label ? label : "level";
  RFile::PushDir(false);
  m_warnedFull = false;

  s32 revision = store.GetRevision();
  if (revision == 0) revision = store.Get<s32, 13>("NodePool_Revision", "LEVEL", 0);
  if (revision < 0) revision = revision == INT32_MIN ? INT32_MAX : -revision;
  s32 nNames = 0;
  const LevelClassName* names = GetLevelClassNames(revision, &nNames);

  // Counts first: negative is none, more than the store's records is refused.
  std::vector<s32> counts(static_cast<size_t>(nNames), 0);
  size_t total = 0;
  char key[64];
  for (s32 c = 0; c < nNames; ++c) {
    std::snprintf(key, sizeof key, "N_%s", names[c].name);
    s32 n = store.Get<s32, 9>(key, "LEVEL", 0);
    if (n < 0) n = 0;
    if (n > store.GetRecordCount()) {
      LogError(LOG_LEVELS, "%s: [LEVEL] %s: %d is more than the store's %d records", level, key, n,
               store.GetRecordCount());
      n = 0;
    }
    counts[static_cast<size_t>(c)] = n;
    total += static_cast<size_t>(n);
  }

  // Every section is found through one index of the store's records.
  const RecordIndex index(store, total > 0);
  std::vector<Actor*> created;
  created.reserve(total);
  m_byId.reserve(static_cast<size_t>(m_allCount) + total);
  for (s32 c = 0; c < nNames; ++c) {
    for (s32 i = 0; i < counts[static_cast<size_t>(c)]; ++i) {
      const SectionName sectionName = SectionName().Text(names[c].name).Text("_").Dec(i);
      const char* section = sectionName.c_str();
      const RDb::Record* record = index.Find(Hash::Compute(section));
      const SectionValues<kLoaderKeyCount> keys(record, kLoaderKeys);
      const char* templateName = keys.GetString(kTemplate, "");
      u32 classId = names[c].classId;
      NodeEvent* t = nullptr;
      if (!*templateName) {
        if (classId == CLASS_NONE) {
          classId = NodeEvent::ReadEventId(store, section);
          if (classId >= ACTOR_CLASS_COUNT) {
            LogError(LOG_LEVELS, "%s: [%s] eventID: %d names no actor class", level, section,
                     static_cast<s32>(classId));
            continue;
          }
        }
        t = TemplateList_Get("", classId << 16);
        if (t) NodeEvent::Read(t, store, index, record, section, classId, level);
      } else {
        if (classId == CLASS_NONE) {
          LogError(LOG_LEVELS, "%s: [%s] Template: %s refused: the class %s has no template folder", level, section,
                   templateName, names[c].name);
          continue;
        }
        t = TemplateList_Get(templateName, classId << 16);
        if (!t) {
          LogError(LOG_LEVELS, "%s: [%s] Template: %s cannot be used", level, section, templateName);
          continue;
        }
      }
      if (!t) continue;
      Actor* a = CreateActor(t);
      if (!a) {
        TemplateList_Release(t);
        continue;
      }
      a->ReadPlacement(record);
      a->SetPendingSuperId(keys.Get<u16>(kSuperId, 0));
      a->InitFromTemplate(t->HasName() ? a->GetId() : 0);
      if (t->flag0 & TEMPLATE_START_ACTIVE) AddActivate(a);
      created.push_back(a);
    }
  }

  for (Actor* a : created) a->Link();

  // One depth per actor for both sorts.
  const u32 stamp = NewDepthStamp();
  SortByDepth(created.data(), static_cast<s32>(created.size()), stamp);
  for (Actor* a : created) {
    RPivot& node = a->GetTransform();
    node.flags &= static_cast<u16>(~PIVOT_UPDATED);
    node.flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
    node.UpdateWorld();
    if (RScene* scene = a->GetScene()) {
      scene->ClearNodeFlag(PIVOT_UPDATED);
      scene->UpdateNodes();
    }
  }
  SortUpdateList(stamp);
  // Wind and background changers act as soon as the level is there.
  for (Actor* a : created) {
    if (a->GetClassId() != CLASS_GENERIC || !a->GetTemplate() || !Generic::StepsAfterLoad(a->GetTemplate()->bhv))
      continue;
    if (CBehavior* b = a->GetBehavior()) b->ElaborateTransitions(a);
  }
  RFile::PopDir(false);
  return true;
}
