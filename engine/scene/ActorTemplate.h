#pragma once
// Actor templates: the shared, read-only data of one kind of actor of one
// class (behaviour name, channel, priority, flags, behaviour parameters and
// copies of the sections describing its bodies and timelines).
//
// A named template is read from "/template/<Class>/<name>.bin" (the section
// named like the template holds its keys) and shared by every actor naming it
// through the process-wide template list, keyed by class and name: the same
// name in two class folders gives two templates. A template read inline from
// an actor's level section has no name and is never shared.
//
// Section keys (type codes of the getters): "flag0" u16 (8, default 1),
// "Priority" u16 (12), "eventID" u8 (7), "Name" text (37), "ChannelName" text
// (37), "ChnType" u8 (7), "_id" u16 (18), "bhv" text (37), "id" text (37),
// "AnimNum" u8 (7), "MassCenter_N" s32 (9). The class id comes from whoever
// asks for the template: a differing "eventID" is logged and ignored; only a
// reader that names no class (the old level class names without a class)
// takes it from "eventID". The template's store receives copies of
// "MassCenter_<id>_<k>" as "MassCenter_<k>", of "Timeline_<id>[_<k>]" as
// "Timeline_<k>" and of "evt_<id>_..." as "evt_<k>_<j>" (id in lower-case
// hex), each run up to its first gap, sorted by name hash; a template whose
// section names none of them has no such store.
//
// Templates are HunkObjects: the level loader makes an actor's inline
// template in its load's hunk, beside the actor; named templates live on the
// heap, in the process-wide list. Either goes through TemplateList_Release.
//
// A template name is one path component of at most 31 characters without
// '/', '\', ".." or "host:"; others are refused with an error.
#include <memory>

#include "engine/core/Hash.h"
#include "engine/core/Hunk.h"
#include "engine/core/RDb.h"
#include "engine/core/Types.h"

struct DBRecord;
class RecordIndex;
class NodeGeneric;
struct ActorSectionValues;

// Actor class ids.
enum : u32 {
  CLASS_ENTITY = 0,
  CLASS_SWITCH,
  CLASS_CAMERA,
  CLASS_GENERIC,
  CLASS_EFFECT,
  CLASS_MENU,
  CLASS_LIGHT,
  CLASS_SOUND,
  CLASS_LAYER,
  CLASS_SPLINE,
  CLASS_VEHICLE,
  ACTOR_CLASS_COUNT = 11,
  ACTOR_CLASS_LEVEL = 11,
  CLASS_NONE = 0xFFFF  // old level class names without a class
};

// Template flags (flag0).
enum : u16 {
  TEMPLATE_START_ACTIVE = 0x1,
  TEMPLATE_DEFERRED_ASSETS = 0x20,
  TEMPLATE_ACTOR_FLAGS = 0x244  // copied into the actor's flags
};

// "Entity" ... "Vehicle" for 0..10, null otherwise.
const char* GetClassName(u32 classId);

class NodeEvent : public HunkObject {
 public:
  Hash name;         // key in the template list; empty for an inline template
  u16 refCount = 0;  // holders through the template list

  NodeEvent();
  virtual ~NodeEvent();
  NodeEvent(const NodeEvent&) = delete;
  NodeEvent& operator=(const NodeEvent&) = delete;

  // A new template of the class (a bare NodeEvent for other ids), on the
  // heap or in the hunk given.
  static NodeEvent* Create(u32 classId, Hunk* hunk = nullptr);
  // The size of the class's template (what Create takes in a hunk, header
  // and alignment included).
  static size_t HunkSize(u32 classId);
  // Reads the template's keys from a section of a store. classId names the
  // class whose keys are read (CLASS_NONE: "eventID" decides); label names
  // the store in log lines.
  static void Read(NodeEvent* t, RDb& store, const char* section, u32 classId, const char* label);
  // The same from the section's keys as one walk over its record read them
  // (the level loader's walk for all of an actor's readers), the store's
  // other sections found through index (built over store).
  static void Read(NodeEvent* t, RDb& store, const RecordIndex& index, const ActorSectionValues& keys,
                   const char* section, u32 classId, const char* label);
  // The class id a section asks for through "eventID" (for readers that name
  // no class).
  static u32 ReadEventId(RDb& store, const char* section);
  // Creates the class's template and reads it from its file; a file that
  // cannot be read leaves the defaults (logged). Null for a class without
  // folder or a bad name.
  static NodeEvent* LoadTemplate(const Hash& name, u32 key);
  // Templates are not copied: reported, null.
  static NodeEvent* Clone(NodeEvent* t, u16 flags);
  // What RResourceList asks for: the key's class rides in flags >> 16.
  static NodeEvent* Load(const Hash& key, u32 flags);

  bool HasName() const { return !name.IsEmpty(); }
  // True when the name is one path component that fits (see above).
  static bool IsValidName(const char* name);

  // The class's own keys; empty in this base.
  virtual void ReadClass(RDb& store, const char* section);
  // The value a start door's template gives the game's byte (see
  // GameInfo::CheckStartDoor); -1 for none, which every template gives until
  // the Switch template holds one.
  virtual s32 GetStartValue() const { return -1; }
  // The template as a generic's (its own class or one made from it), or
  // null: what a cast would give, without comparing type names.
  virtual NodeGeneric* AsGeneric() { return nullptr; }

  DBRecord* aiData = nullptr;  // owned copy of "AI_DATA_<id>", or null
  Hash bhv;
  u16 flag0 = 1;
  u16 _id = 0;
  u16 Priority = 0;
  u8 eventID = 0xFF;
  u8 ChnType = 0;
  Hash ChannelName;
  Hash id;
  std::unique_ptr<RDb> sections;  // copies of the bodies' and timelines' sections, or null
  s32 revision = 1;  // of the store the template was read from
  Hash Name;     // display name
};

// The class templates; their class readers are empty until the classes come.
template <u32 CLASS>
class NodeClass : public NodeEvent {
 public:
  NodeClass() { eventID = static_cast<u8>(CLASS); }
};
class NodeEntity;   // Entity.h
class NodeSwitch;   // Switch.h
class NodeCamera;   // Camera.h
class NodeEffect;   // Effect.h
class NodeMenu;     // Menu.h
class NodeLight;    // Light.h
class NodeSound;    // Sound.h
class NodeLayer;    // Layer.h
class NodeSpline;   // Spline.h
class NodeVehicle;  // Vehicle.h

// The process-wide template list, made on first use.
// Shares the template of (name, class) or loads it; an empty name gives a
// new, unshared template each time. key = class id << 16; a non-zero low half
// asks for a copy, which templates refuse (null). Null for a refused name.
NodeEvent* TemplateList_Get(const char* name, u32 key);
// One more reference on a template the list gave out (Get), for a caller
// that shares it again without asking by name; t itself.
NodeEvent* TemplateList_Share(NodeEvent* t);
// One reference less; deleted at 0. 1 deleted, 0 still held, 2 null or not
// listed.
int TemplateList_Release(NodeEvent* t);
// Number of templates listed.
s32 TemplateList_Count();

// "/template/<Class>" for 0..10, null otherwise (logged).
const char* NodePool_GetDirTemplate(u32 classId);
