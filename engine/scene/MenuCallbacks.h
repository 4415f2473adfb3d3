#pragma once
// The game's menu callback tables.
//
// Menu templates name their game logic by small indexes into six tables the
// game installs once at start: text providers, actions, confirmations,
// disable tests, value getters and change callbacks. Each table comes with
// its own entry count; the engine never reads past it.
//
// An index is looked up as follows:
//   - no table installed: the table's default (below), silently;
//   - a negative index: the template names no callback (callers test for
//     -1 first; the accessors give the default);
//   - an index at or past the table's count, or an empty (null) entry: the
//     table's default and one error naming the template, logged once per
//     template and table (the template remembers it reported).
// Defaults: text gives "[...]", action does nothing, confirm gives 0,
// disable gives 0, value gives 0.0, change gives 0.
//
// The install copies the table pointers and counts; the entries stay the
// caller's and must outlive the install. GUI thread only.
#include "engine/core/Types.h"

class Menu;
class NodeMenu;

typedef const char* (*MenuTextCallback)(Menu* menu);
// The action actor (null for some extra actions) and the template's
// parameter text ("ActionParams" / "ActionParamsExtra", or null).
typedef void (*MenuActionCallback)(Menu* menu, const char* params);
// Non-zero confirms.
typedef s32 (*MenuConfirmCallback)(Menu* menu);
// Called with the menu's MenuID; above 0 disables.
typedef s32 (*MenuDisableCallback)(s32 menuId);
typedef f32 (*MenuValueCallback)(f32 a, f32 b);
// What a change callback does with the menu is the game's business.
typedef s32 (*MenuChangeCallback)(Menu* menu);

enum MenuTable : u8 {
  MENU_TABLE_TEXT = 0,
  MENU_TABLE_ACTION,
  MENU_TABLE_CONFIRM,
  MENU_TABLE_DISABLE,
  MENU_TABLE_VALUE,
  MENU_TABLE_CHANGE,
  MENU_TABLE_COUNT
};

struct MenuCallbackTables {
  const MenuTextCallback* text = nullptr;
  u16 textCount = 0;
  const MenuActionCallback* action = nullptr;
  u16 actionCount = 0;
  const MenuConfirmCallback* confirm = nullptr;
  u16 confirmCount = 0;
  const MenuDisableCallback* disable = nullptr;
  u16 disableCount = 0;
  const MenuValueCallback* value = nullptr;
  u16 valueCount = 0;
  const MenuChangeCallback* change = nullptr;
  u16 changeCount = 0;
};

// Installs a copy of the tables (null removes them all). Returns false, and
// installs nothing, when a table is given with a count of 0 or a count is
// given without its table (logged).
bool Menu_SetCallbackTables(const MenuCallbackTables* tables);
const MenuCallbackTables& Menu_GetCallbackTables();
// Entries of the action table: its count once installed, 1 before.
u16 Menu_GetActionCount();

// The entry of an index, or the table's default. who is the template whose
// key holds the index; when given, a bad index or empty entry is reported
// once for it (see above); without it, every such lookup is reported.
MenuTextCallback Menu_GetTextCallback(s32 index, NodeMenu* who = nullptr);
MenuActionCallback Menu_GetActionCallback(s32 index, NodeMenu* who = nullptr);
MenuConfirmCallback Menu_GetConfirmCallback(s32 index, NodeMenu* who = nullptr);
MenuDisableCallback Menu_GetDisableCallback(s32 index, NodeMenu* who = nullptr);
MenuValueCallback Menu_GetValueCallback(s32 index, NodeMenu* who = nullptr);
MenuChangeCallback Menu_GetChangeCallback(s32 index, NodeMenu* who = nullptr);

// The defaults, for tests and callers that compare.
const char* Menu_DefaultText(Menu* menu);
void Menu_DefaultAction(Menu* menu, const char* params);
s32 Menu_DefaultConfirm(Menu* menu);
s32 Menu_DefaultDisable(s32 menuId);
f32 Menu_DefaultValue(f32 a, f32 b);
s32 Menu_DefaultChange(Menu* menu);
