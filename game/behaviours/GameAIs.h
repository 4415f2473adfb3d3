#pragma once
// The game's behaviour registration: 143 behaviours by display name in five
// of the runtime's twelve lists, in six groups registered in this order:
//   RegisterGameEntityAIs   list 0 (room and mini-game objects), 61
//   RegisterGameMenuAIs     list 5 (menus), 45 (the last two, "SendPicture
//                           if par sel" and "SendTime", our own senders,
//                           MenuSenders.h)
//   RegisterGameProcessAIs  list 11 (screen and mini-game processes), 26
//   RegisterBabySpeakAI     list 7 (sound), 1
//   RegisterGameBabyAIs     list 0 (the baby), 8
//   RegisterGameLayerAIs    list 8 (layers), 2
// Within a list the order is the table's (GameAIs.cpp); a display name holds
// at most 31 characters and no name repeats in one list ("NONE" stands in
// lists 0 and 5, "Cook-9-12-Show/Hide" in lists 5 and 8: different
// behaviours).
//
// A factory makes a CBehavior with the registration's state table and state
// count, state 0, not running, timer 0, and a new instance of its class.
// Every row registers its behaviour's factory (the table of factories in
// GameAIs.cpp; a row without one does not build).
//
// The Game library installs RegisterGameAIs as the runtime's game
// registration (SetGameAiRegistration) from a static initialiser; the game
// object's constructor runs it after the engine's registrations
// (RunGameAiRegistration) and the export GetAiList runs it again on empty
// lists.
#include "engine/core/Types.h"

void RegisterGameAIs();
void RegisterGameEntityAIs();
void RegisterGameMenuAIs();
void RegisterGameProcessAIs();
void RegisterBabySpeakAI();
void RegisterGameBabyAIs();
void RegisterGameLayerAIs();

// One row of the registration table, for tests and tools.
struct GameAiInfo {
  u8 list;           // behaviour list (actor class id, 11 processes)
  const char* name;  // display name
  u8 states;         // number of states
  s8 kind;           // list 11: the kind number, -1 for a class of AI_Base
};
s32 GetGameAiCount();
const GameAiInfo* GetGameAiInfo(s32 index);
