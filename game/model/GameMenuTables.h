#pragma once
// The six callback tables of the game's menus, each made in the source file
// of its kind, and what those files share. Only the menu files include it.
#include "engine/core/Types.h"
#include "engine/scene/MenuCallbacks.h"
#include "game/model/GameState.h"

class Menu;

// The sizes the game object names (41, 83, 16, 29, 12, 10; action 82,
// confirm 15 and disable 28 are ours, see GameMenus.h).
constexpr u16 kGameMenuTexts = GameState::kMenuTextCount;
constexpr u16 kGameMenuActions = GameState::kMenuActionCount;
constexpr u16 kGameMenuConfirms = GameState::kMenuConfirmCount;
constexpr u16 kGameMenuDisables = GameState::kMenuDisableCount;
constexpr u16 kGameMenuValues = GameState::kMenuValueCount;
constexpr u16 kGameMenuChanges = GameState::kMenuChangeCount;

const MenuTextCallback* GameMenuTextTable();
const MenuActionCallback* GameMenuActionTable();
const MenuConfirmCallback* GameMenuConfirmTable();
const MenuDisableCallback* GameMenuDisableTable();
const MenuValueCallback* GameMenuValueTable();
const MenuChangeCallback* GameMenuChangeTable();

// Each file's state back to its start values.
void ResetMenuActionState();
void ResetMenuTextState();
void ResetMenuChangeState();
// A shop screen starts: its preview shows the selection it starts with,
// even one equal to the last screen's (another department's first object).
void ForgetShopPreview();

namespace gamemenu {
// The current screen has no change under way.
bool Idle();
// Go2Level on the current screen, black fade of 0.1367 s.
void Go(const char* level);
void GoFromList(const char* list, s32 n);
// The menu's MenuID (-1 without a menu).
s32 MenuId(const Menu* menu);
// The first 4 bytes of a signal's payload as a number.
s32 SignalValue(const void* payload);
// Takes the signals addressed to the menu on its channel; each moves index
// by its value within 0..count - 1 (wrapping: below 0 to the last, past the
// last to 0) and is handed to step (may be null). No entries: the signals
// go, nothing moves. True when one was taken.
bool StepBySignals(Menu* menu, s32* index, s32 count, void (*step)(s32 index, void* user), void* user);
}  // namespace gamemenu
