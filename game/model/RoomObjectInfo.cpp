/*
 * Reads what a room entity shows from its template's behaviour data, and finds the entity that
 * shows a given object. Read clears the record and takes the first shop column whose link names a
 * row. It then passes "Id" through the current pool's id generator and maps the four anim links to
 * baby animations. FindActorOfObject walks the current pool with Visit, which runs Read on each
 * active entity's template and keeps the record that NamesObject accepts, together with its actor.
 */
#include "game/model/RoomObjectInfo.h"

#include <cstring>

#include "engine/core/DB.h"
#include "engine/core/Log.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/CommonAIs.h"
#include "engine/scene/NodePool.h"
#include "game/model/BabyBehavioral.h"
#include "game/model/Inventory.h"
#include "game/model/TableRead.h"

namespace {

const char* const kObjectColumns[Objects::kShopCategories] = {"Toys", "Food", "Wellness", "Clothes"};
const char* const kAnimColumns[RoomObjectInfo::kAnimCount] = {"Anim1", "Anim2", "Anim3", "Anim4"};

// The table a link names, as a bounded copy of its 32-byte name image.
void LinkTable(DBRecord& data, const char* key, char out[32]) {
  // A missing link or a record error leaves an empty name, which never equals a column name, so
  // the caller logs it as a mismatch.
  const char* link = static_cast<const char*>(data.GetPtr<34>(key));
  out[0] = 0;
  if (!link || data.error) return;
  std::memcpy(out, link, 31);
  out[31] = 0;
}

const char* TemplateName(const NodeEvent* t) { return t->HasName() ? t->name.name.c_str() : "(inline)"; }

struct Search {
  const GameObject* object;
  RoomObjectInfo found;
};

s32 Visit(Actor* a, void* arg) {
  Search* s = static_cast<Search*>(arg);
  // Returning 1 lets the walk go on; inactive entities and other classes are skipped without
  // reading their templates.
  if (a->GetClassId() != CLASS_ENTITY || !a->IsActive()) return 1;
  RoomObjectInfo info;
  if (!info.Read(a->GetTemplate()) || !info.NamesObject(s->object)) return 1;
  info.actor = a;
  s->found = info;
  return 0;
}

}  // namespace

bool RoomObjectInfo::Read(const NodeEvent* t) {
  *this = RoomObjectInfo();
  if (!t || !t->aiData) return false;
  DBRecord& data = *t->aiData;
  for (s32 c = 0; c < Objects::kShopCategories; ++c) {
    const s32 row = TableRead::LinkRow(data, kObjectColumns[c]);
    if (row < 0) continue;
    char table[32];
    LinkTable(data, kObjectColumns[c], table);
    // A link into another table is still used by its row number; only the mismatch is logged.
    if (std::strcmp(table, kObjectColumns[c]) != 0)
      LogWarning(LOG_GAME, "RoomObjectInfo: template %s: \"%s\" links to \"%s\" row %d, read as \"%s\" row %d",
                 TemplateName(t), kObjectColumns[c], table, row, kObjectColumns[c], row);
    shopCategory = c;
    objectId = row;
    break;
  }
  const u32 id = static_cast<u32>(AiGetS32(t, "Id", 0));
  NodePool* pool = NodePool::GetCurrent();
  // Without a current pool the id is kept only when its low 16 bits are not all zero: 0x10000
  // gives 0, while 0x10005 stays as it is.
  actorId = pool ? pool->GetIdGen().UseID(id) : ((id & 0xFFFFu) ? id : 0u);
  for (s32 i = 0; i < kAnimCount; ++i) {
    const s32 row = TableRead::LinkRow(data, kAnimColumns[i]);
    const s32 anim = row < 0 ? -1 : AnimOnStats::GetBabyAnim(row);
    // A missing link and a row with no animation both store 0.
    anims[i] = anim < 0 ? 0 : anim;
  }
  return shopCategory >= 0;
}

const GameObject* RoomObjectInfo::GetObject() const { return Objects::Get(shopCategory, objectId); }

bool RoomObjectInfo::NamesObject(const GameObject* object) const {
  return object && shopCategory >= 0 && object->shopCategory == shopCategory && object->id == objectId;
}

RoomObjectInfo RoomObjectInfo::FindActorOfObject(const GameObject* object) {
  Search s{object, RoomObjectInfo()};
  NodePool* pool = NodePool::GetCurrent();
  if (object && pool) pool->ForEach(&Visit, &s, true);
  return s.found;
}
