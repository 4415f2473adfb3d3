// Room object templates on arbitrary bytes: a key/record store from the
// input is read as an entity template, each of its first records in turn
// standing for the template's section (so a template file our tools compiled
// is a seed as it is), over the game tables of the test root
// (build/fixtures/gameroot, or the folder in DVK_GAMEROOT). RoomObjectInfo
// reads what the template names; then an entity of the template is the one
// active actor of the current pool, and the search for the object the
// template names must find it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/RDb.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/LevelFile.h"
#include "engine/scene/NodePool.h"
#include "fuzz/FuzzGameRoot.h"
#include "game/model/BabyBehavioral.h"
#include "game/model/Inventory.h"
#include "game/model/RoomObjectInfo.h"

namespace {

bool Setup() {
  if (fuzz_gameroot::Connect()) {
    Objects::LoadDB();
    AnimOnStats::LoadBabyAnims();
  }
  return true;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

void Run(RDb& store, const RecordIndex& index, const RDb::Record* record) {
  NodePool pool;
  NodePool* saved = NodePool::GetCurrent();
  NodePool::SetCurrent(&pool);
  NodeEvent* t = TemplateList_Get("", CLASS_ENTITY << 16);
  // As the level loader reads an actor's section: its keys walked once.
  const ActorSectionValues keys(record);
  NodeEvent::Read(t, store, index, keys, "T", CLASS_ENTITY, "fuzz.bin");
  t->bhv = Hash();  // no behaviours are registered here
  t->id = Hash();   // no scene: the data root's pictures need GL

  RoomObjectInfo info;
  const bool names = info.Read(t);
  Check(names == (info.shopCategory >= 0 && info.shopCategory < Objects::kShopCategories && info.objectId >= 0));
  for (s32 anim : info.anims) Check(anim >= 0);
  const GameObject* object = info.GetObject();
  Check(object == (names ? Objects::Get(info.shopCategory, info.objectId) : nullptr));

  Actor* a = pool.CreateActor(t);
  if (!a) {
    TemplateList_Release(t);
  } else {
    pool.AddActivate(a);
    const RoomObjectInfo found = RoomObjectInfo::FindActorOfObject(object);
    Check(found.actor == (object ? a : nullptr));
    if (object) Check(found.shopCategory == info.shopCategory && found.objectId == info.objectId);
  }
  pool.Clear();
  NodePool::SetCurrent(saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  if (!ready || size > 0xFFFFFFFFu) return 0;
  RDb store;
  if (!store.LoadFromMemory(data, static_cast<u32>(size), "fuzz.bin")) return 0;
  const RecordIndex index(store, false);
  for (s32 i = 0; i < store.GetRecordCount() && i < 4; ++i) Run(store, index, store.GetRecordAt(i));
  return 0;
}
