/*
 * Maps the layout, level and food enums to Hash constants through three fixed tables, one per enum
 * and in enum order. Each Get checks the range and answers the shared, default-constructed kNone
 * for any value outside it, so LevelName never indexes past a table.
 */
#include "game/model/GameNames.h"

namespace gamenames {

namespace {

// Entries follow the Layout enum order one for one; inserting a name here without the matching
// enum shifts every later lookup.
const Hash kLayouts[LAYOUT_COUNT] = {"MsgBox_NoBtn",       "MsgBox_Ok",          "MsgBox_YesNo",
                                     "MsgBox_RetryCancel", "MsgBox_WiiBackMenu", "MsgBox_Modal_NoBtn"};
const Hash kLevels[LEVEL_COUNT] = {"Menu_BabyStatus", "Menu_GameStatus", "MiniG_Swing",
                                   "Room_Night",      "Room_Bedroom",    "Room_Romper",
                                   "Tutorial",        "Tutorial_Final_Dn", "Tutorial_Away_Dn"};
const Hash kFoods[FOOD_COUNT] = {"elem_rice", "elem_tapioc", "elem_meat", "elem_fish"};
// Default-constructed and shared by all three Get overloads as their out-of-range answer.
const Hash kNone;

}  // namespace

const Hash& Get(Layout layout) { return layout >= 0 && layout < LAYOUT_COUNT ? kLayouts[layout] : kNone; }
const Hash& Get(Level level) { return level >= 0 && level < LEVEL_COUNT ? kLevels[level] : kNone; }
const Hash& Get(Food food) { return food >= 0 && food < FOOD_COUNT ? kFoods[food] : kNone; }

const char* LevelName(Level level) { return Get(level).name.c_str(); }

// Tests the three enum values and not the names.
bool IsSecondScreenLevel(Level level) {
  return level == LEVEL_BABY_STATUS || level == LEVEL_TUTORIAL_FINAL || level == LEVEL_TUTORIAL_AWAY;
}

}  // namespace gamenames
