#pragma once
// The behaviour registry: twelve lists of named behaviour factories, one per
// actor class id (0 Entity ... 10 Vehicle) and one for levels (11).
//
// The engine's and the game's behaviour modules register their factories at
// start-up; templates, levels and game code then create a behaviour by name
// and class id (GetAI). Names are compared by their hash alone; with two
// registrations of one name in one list the earlier one wins.
//
// The lists are made on first use and cleared at library exit. The game
// installs its registration with SetGameAiRegistration and runs it with
// RunGameAiRegistration beside the engine's. The export GetAiList clears the
// lists, runs the game's registration again (the engine's own behaviours are
// not registered again) and returns the table of the twelve lists.
#include "engine/core/Hash.h"
#include "engine/core/Types.h"

class CBehavior;

typedef CBehavior* (*BehaviorFactory)();

enum : u32 { N_EVENT = 11, AI_LIST_COUNT = N_EVENT + 1 };

struct AiListNode {
  BehaviorFactory factory;
  Hash name;
  AiListNode* next;
  AiListNode* prev;
};

struct AiList {
  AiListNode* head;
  AiListNode* tail;
  u32 count;
};

// Appends a factory to the list of the class id; false for a class id of 12
// or more (logged) or when no node can be had.
bool RegisterAI(BehaviorFactory factory, const Hash& name, u32 classId);
// Takes out of the class id's list the first node of that name made by that
// factory (a registration given back by whoever made it); false when none
// matches or for a class id of 12 or more.
bool UnregisterAI(BehaviorFactory factory, const Hash& name, u32 classId);
// A new behaviour made by the first factory of that name in the class id's
// list; null when none matches, and for a class id of 12 or more (logged).
// The caller owns the result.
CBehavior* GetAI(const Hash& name, u32 classId);
// The table of the twelve lists (index = class id).
AiList* GetAiLists();
// Frees every node of every list.
void ClearAiLists();
// The game's registration of its behaviours, run again by GetAiList.
void SetGameAiRegistration(void (*registration)());
// Runs the installed game registration into the lists as they are (the
// engine's behaviours stay); false when none is installed. The game object
// calls it once, after the engine's behaviours are registered.
bool RunGameAiRegistration();

// Told of every behaviour GetAI makes (never of a miss): the name asked, the
// class id and the new behaviour, before the caller gets it. One observer at
// a time; null removes it. Returns the one it replaces.
typedef void (*BehaviorObserver)(const Hash& name, u32 classId, CBehavior* behavior);
BehaviorObserver SetBehaviorObserver(BehaviorObserver observer);

// The Game library's export: clears the lists, re-registers the game's
// behaviours and returns the table of the twelve lists.
extern "C" AiList* GetAiList();
