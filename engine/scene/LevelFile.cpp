#include "engine/scene/LevelFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/IdMap.h"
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

// Room a load leaves for each actor's behaviour and its data object (a
// guess: what does not fit takes further blocks).
constexpr size_t kBehaviourRoom = 96;

// The named templates of one load: each (name, class) asked of the
// process-wide list once, later actors naming it share it from here.
class LoadTemplates {
 public:
  NodeEvent* Get(const char* name, u32 classId) {
    const u32 key = Key(Hash::Compute(name), classId);
    if (const Entry* e = m_byKey.Find(key)) {
      if (e->classId == classId && std::strcmp(e->name, name) == 0) return TemplateList_Share(e->t);
    }
    NodeEvent* t = TemplateList_Get(name, classId << 16);
    if (t && !m_byKey.Find(key)) {
      m_entries.push_back(std::unique_ptr<Entry>(new Entry{name, classId, t}));
      m_byKey.Insert(key, m_entries.back().get());
    }
    return t;
  }

 private:
  struct Entry {
    const char* name;  // in the level store, which outlives the load
    u32 classId;
    NodeEvent* t;      // one of the list's references is the first actor's
  };
  static u32 Key(u32 nameHash, u32 classId) {
    const u32 k = nameHash ^ ((classId + 1u) * 0x9E3779B1u);
    return k ? k : 1u;
  }
  IdMap<Entry> m_byKey;
  std::vector<std::unique_ptr<Entry>> m_entries;
};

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

// How far ahead the passes over a load's actors ask for the next actors'
// lines: the actors of a large level lie beyond the caches by then.
constexpr size_t kPassAhead = 6;

// The part of the hunk after its free room asked for while an actor is
// made: about the next actor's actor, template and behaviour.
constexpr size_t kActorAheadFrom = 768;
constexpr size_t kActorAheadTo = 1600;

// The lines of an actor's node (id, flags, parent, placement, world matrix),
// what the link and world passes read and write first.
inline void PrefetchNode(const Actor* a) {
  const char* at = reinterpret_cast<const char*>(&a->GetTransform());
  for (size_t offset = 0; offset < sizeof(RPivot); offset += 64) __builtin_prefetch(at + offset, 1);
}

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
  // 16 filter bits per record: size x 8 bits, size being 2 to 4 times n.
  const u32 filterBits = bits + 3;
  m_filter.assign((size_t{1} << filterBits) / 64, 0u);
  m_filterShift = 32 - filterBits;
  for (s32 i = 0; i < n; ++i) {
    const u32 hash = store.GetRecordAt(i)->hash;
    const u32 bit = (hash * 0x85EBCA77u) >> m_filterShift;
    m_filter[bit >> 6] |= u64{1} << (bit & 63);
    u32 at = Slot(hash);
    // A hash met twice keeps its first record.
    while (m_slots[at].record && m_slots[at].hash != hash) at = (at + 1) & m_mask;
    if (!m_slots[at].record) m_slots[at] = Entry{hash, static_cast<u32>(i) + 1};
  }
}

const RDb::Record* RecordIndex::FindKnown(u32 hash) {
  if (m_slots.empty()) return m_store.FindRecordByHash(hash);
  if (m_seen.empty()) m_seen.assign(static_cast<size_t>(m_store.GetRecordCount()), 0u);
  const u32 number = RecordNumber(hash);
  if (!number) return nullptr;
  u8& seen = m_seen[number - 1];
  m_known += seen ^ 1u;
  seen = 1;
  return m_store.GetRecordAt(static_cast<s32>(number - 1));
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

  const s32 listedBefore = m_update.Count();
  s32 listed = 0;
  bool inOrder = true;
  std::vector<Actor*> stepping;  // the generics that step once the level is there
  // Every section is found through one index of the store's records: the
  // level's own and every actor's first, so that the templates' readers
  // know whether the store holds any other section.
  RecordIndex index(store, total > 0);
  index.FindKnown(KeyHash("FILE_INFO"));
  index.FindKnown(KeyHash("LEVEL"));
  std::vector<const RDb::Record*> sections(total);
  for (s32 c = 0, at = 0; c < nNames; ++c) {
    const NameHasher classPrefix = NameHasher().Text(names[c].name).Text("_");
    DecimalCounter number;
    for (s32 i = 0; i < counts[static_cast<size_t>(c)]; ++i, ++at, number.Next())
      sections[static_cast<size_t>(at)] = index.FindKnown(NameHasher(classPrefix).Text(number.c_str()).Get());
  }
  index.Seal();
  std::vector<Actor*> created;
  created.reserve(total);
  m_byId.Reserve(static_cast<size_t>(m_allCount) + total);
  // One block of the hunk for the load's actors, their inline templates and
  // their behaviours.
  size_t room = 0;
  for (s32 c = 0; c < nNames; ++c) {
    // Sections of the old names without a class may hold any class.
    size_t each = 0;
    for (u32 k = 0; k < ACTOR_CLASS_COUNT; ++k) {
      if (names[c].classId != CLASS_NONE && names[c].classId != k) continue;
      const size_t bytes = ActorHunkSize(k) + NodeEvent::HunkSize(k);
      if (bytes > each) each = bytes;
    }
    room += static_cast<size_t>(counts[static_cast<size_t>(c)]) * (each + kBehaviourRoom);
  }
  if (room) m_hunk.Reserve(room);
  LoadTemplates named;
  // The ids the actors take as they are made are filed all at once after.
  const bool idsDeferred = m_idsDeferred;
  m_idsDeferred = true;
  {
    // Behaviours made for these actors take their room from the hunk too.
    const HunkScope scope(&m_hunk);
    const RDb::Record* const* record = sections.data();
    const RDb::Record* const* const lastRecord = record + total;
    for (s32 c = 0; c < nNames; ++c) {
      // The class's start written once; each section writes its number after it.
      SectionName sectionName;
      sectionName.Text(names[c].name).Text("_");
      const int classLength = sectionName.Length();
      const s32 count = counts[static_cast<size_t>(c)];
      DecimalCounter number;
      for (s32 i = 0; i < count; ++i, ++record, number.Next()) {
        // The records lie all over the store: two actors ahead a section's
        // key entries are asked for, one ahead (the entries there by then)
        // its values.
        if (lastRecord - record > 2 && record[2] && record[2]->entries) {
          const u8* entries = record[2]->entries;
          const u32 bytes = record[2]->entryCount * 12u;
          __builtin_prefetch(entries);
          __builtin_prefetch(entries + (bytes > 64 ? 64 : bytes - 1));
          __builtin_prefetch(entries + bytes - 1);
        }
        if (lastRecord - record > 1 && record[1] && record[1]->entries) {
          const u8* value = record[1]->image + ReadLE32(record[1]->entries + 4);
          __builtin_prefetch(value);
          __builtin_prefetch(value + 64);
        }
        sectionName.Keep(classLength).Text(number.c_str());
        // The room the next actor will be made in, asked for ahead: the
        // stores of making an actor then do not wait for their lines.
        if (const u8* ahead = m_hunk.GetNextFree())
          for (size_t offset = kActorAheadFrom; offset < kActorAheadTo; offset += 64)
            __builtin_prefetch(ahead + offset, 1);
        const char* section = sectionName.c_str();
        // The section's keys, walked once for every reader.
        const ActorSectionValues keys(*record);
        const char* templateName = keys.GetString(AK_TEMPLATE, "");
        u32 classId = names[c].classId;
        NodeEvent* t = nullptr;
        if (!*templateName) {
          if (classId == CLASS_NONE) {
            classId = keys.Get<u8>(AK_EVENT_ID, 0);
            if (classId >= ACTOR_CLASS_COUNT) {
              LogError(LOG_LEVELS, "%s: [%s] eventID: %d names no actor class", level, section,
                       static_cast<s32>(classId));
              continue;
            }
          }
          // An inline template is its actor's own: made beside it.
          t = NodeEvent::Create(classId, &m_hunk);
          t->refCount = 1;
          NodeEvent::Read(t, store, index, keys, section, classId, level);
        } else {
          if (classId == CLASS_NONE) {
            LogError(LOG_LEVELS, "%s: [%s] Template: %s refused: the class %s has no template folder", level,
                     section, templateName, names[c].name);
            continue;
          }
          t = named.Get(templateName, classId);
          if (!t) {
            LogError(LOG_LEVELS, "%s: [%s] Template: %s cannot be used", level, section, templateName);
            continue;
          }
        }
        Actor* a = CreateActor(t, &m_hunk);
        if (!a) {
          TemplateList_Release(t);
          continue;
        }
        a->ReadPlacement(keys);
        a->SetPendingSuperId(keys.Get<u16>(AK_SUPER_ID, 0));
        a->InitFromTemplate(t->HasName() ? a->GetId() : 0);
        if (t->flag0 & TEMPLATE_START_ACTIVE) AddActivate(a);
        created.push_back(a);
        // Whether the update list is still just this load's listed actors
        // in the order they were made (nothing else listed or left it).
        if (a->m_updateNode) ++listed;
        inOrder = inOrder && m_update.Count() == listedBefore + listed &&
                  (!a->m_updateNode || a->m_updateNode == m_update.Last());
        if (a->GetClassId() == CLASS_GENERIC && Generic::StepsAfterLoad(t->bhv)) stepping.push_back(a);
      }
    }
  }

  m_idsDeferred = idsDeferred;
  FileIds(created);

  const size_t made = created.size();
  for (size_t i = 0; i < made; ++i) {
    if (i + kPassAhead < made) PrefetchNode(created[i + kPassAhead]);
    created[i]->Link();
  }

  // The update list is sorted like the actors: when it holds just the
  // actors this load listed, in the order they were made, it takes them in
  // their sorted order; otherwise it is sorted on its own.
  const bool listIsThisLoads = listedBefore == 0 && inOrder && m_update.Count() == listed;
  // One depth per actor for both sorts.
  const u32 stamp = NewDepthStamp();
  SortByDepth(created.data(), static_cast<s32>(created.size()), stamp);
  for (size_t i = 0; i < made; ++i) {
    if (i + kPassAhead < made) PrefetchNode(created[i + kPassAhead]);
    Actor* a = created[i];
    RPivot& node = a->GetTransform();
    node.flags &= static_cast<u16>(~PIVOT_UPDATED);
    node.flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
    node.UpdateWorld();
    if (RScene* scene = a->GetScene()) {
      scene->ClearNodeFlag(PIVOT_UPDATED);
      scene->UpdateNodes();
    }
  }
  if (listIsThisLoads)
    RelistInOrder(created);
  else
    SortUpdateList(stamp);
  // Wind and background changers act as soon as the level is there, in
  // the order of the sorted actors.
  std::stable_sort(stepping.begin(), stepping.end(),
                   [](const Actor* x, const Actor* y) { return x->m_depth < y->m_depth; });
  for (Actor* a : stepping)
    if (CBehavior* b = a->GetBehavior()) b->ElaborateTransitions(a);
  RFile::PopDir(false);
  return true;
}
