#pragma once
// Room objects: the entities of a room or mini-game level that show one of
// the player's objects (a toy on the shelf, the food on the table, a garment
// on the baby). What an actor shows is written in its template's behaviour
// data (the record "AI_DATA_<_id>" of the template, NodeEvent::aiData):
//   "Toys", "Food", "Wellness", "Clothes"  links (table, row); the first one
//                                          that is not empty names the object:
//                                          its shop category is the column's,
//                                          its id the row
//   "Id"                                   the actor's id, any number type;
//                                          registered with the current pool's
//                                          id generator (IDGen::UseID)
//   "Anim1" .. "Anim4"                     links to "DB_BabyAnims" rows: the
//                                          baby's four reactions to the object
//                                          (the rows' "AnimID", 0 for none)
// A link to another table than its column names is read by its row all the
// same and logged with the template; a key of another type is logged by the
// table layer and reads as none. A template without behaviour data, or whose
// links are all empty, names no object.
//
// A record holds only numbers and the actor it was found on; it stays valid
// as long as that actor lives.
#include "engine/core/Types.h"

class Actor;
class NodeEvent;
struct GameObject;

struct RoomObjectInfo {
  enum : s32 { kAnimCount = 4 };

  s32 shopCategory = -1;  // 0 "Toys" .. 3 "Clothes"; -1 no object named
  s32 objectId = -1;      // row of the shop category's table
  u32 actorId = 0;        // "Id" as the pool's generator took it; 0 none
  s32 anims[kAnimCount] = {0, 0, 0, 0};
  Actor* actor = nullptr;  // set by FindActorOfObject

  // Reads a room object's template (null: an empty record). True when it
  // names an object.
  bool Read(const NodeEvent* t);
  // The object named, or null (none named, or its row is not in the loaded
  // table).
  const GameObject* GetObject() const;
  // Whether the record names that object (null names nothing).
  bool NamesObject(const GameObject* object) const;

  // The first active entity (class 0) of the current pool, in update order,
  // whose template names the object, with its record; an empty record when
  // none does, there is no current pool or no object.
  static RoomObjectInfo FindActorOfObject(const GameObject* object);
};
