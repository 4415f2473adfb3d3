#pragma once
// The actor part of the level file: class names by revision.
//
// From revision 20 the eleven class names of ActorTemplate.h ("Entity" ...
// "Vehicle") name the counts "N_<class>" and the sections "<class>_<i>";
// below it twenty-three old names, each mapped to a class id or to none
// (CLASS_NONE: its actors take their class from an inline template's
// "eventID" and cannot name a template).
#include "engine/core/Types.h"

struct LevelClassName {
  const char* name;
  u32 classId;
};

// The class names of a revision, in load order; count receives their number.
const LevelClassName* GetLevelClassNames(s32 revision, s32* count);
