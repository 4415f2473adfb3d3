#pragma once
// The game's name constants, each a Hash made once from its text when the
// library loads: the message-box layouts, the levels the room process and
// the menu callbacks go to by name, and the room objects' food elements.
//
// The second screen's levels of a two-screen system ("Menu_BabyStatus",
// "Tutorial_Final_Dn", "Tutorial_Away_Dn") are named with them; the desktop
// game runs its tutorials and status on one screen, so its content has no
// such level and nothing goes to them.
#include "engine/core/Hash.h"

namespace gamenames {

enum Layout {
  LAYOUT_NO_BUTTON,    // "MsgBox_NoBtn"
  LAYOUT_OK,           // "MsgBox_Ok"
  LAYOUT_YES_NO,       // "MsgBox_YesNo"
  LAYOUT_RETRY_CANCEL, // "MsgBox_RetryCancel"
  LAYOUT_BACK_MENU,    // "MsgBox_WiiBackMenu"
  LAYOUT_MODAL,        // "MsgBox_Modal_NoBtn"
  LAYOUT_COUNT
};

enum Level {
  LEVEL_BABY_STATUS,     // "Menu_BabyStatus" (second screen)
  LEVEL_GAME_STATUS,     // "Menu_GameStatus"
  LEVEL_SWING,           // "MiniG_Swing"
  LEVEL_NIGHT,           // "Room_Night"
  LEVEL_BEDROOM,         // "Room_Bedroom"
  LEVEL_ROMPER,          // "Room_Romper"
  LEVEL_TUTORIAL,        // "Tutorial"
  LEVEL_TUTORIAL_FINAL,  // "Tutorial_Final_Dn" (second screen)
  LEVEL_TUTORIAL_AWAY,   // "Tutorial_Away_Dn" (second screen)
  LEVEL_COUNT
};

enum Food { FOOD_RICE, FOOD_TAPIOCA, FOOD_MEAT, FOOD_FISH, FOOD_COUNT };  // "elem_rice", ...

// The constant (an empty Hash outside the list); its text is Get(...).name.
const Hash& Get(Layout layout);
const Hash& Get(Level level);
const Hash& Get(Food food);
// The level's text, for the calls that go by name ("" outside the list).
const char* LevelName(Level level);
// True for the second screen's levels, which the desktop content lacks.
bool IsSecondScreenLevel(Level level);

}  // namespace gamenames
