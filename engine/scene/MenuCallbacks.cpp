/*
 * Keeps the one installed set of game callback tables in a function-local static and hands out
 * their entries by index. Menu_SetCallbackTables checks that each table arrives together with its
 * count before it copies the whole set over. Every getter passes its own table and count to
 * Lookup, which returns the entry or the table's default and logs a bad index once per template
 * through a bit kept on the template. Menu_GetActionCount lets MenuProps::Update bound a queued
 * index before it looks the action up.
 */
#include "engine/scene/MenuCallbacks.h"

#include "engine/core/Log.h"
#include "engine/scene/Menu.h"

namespace {

struct MenuCallbackState {
  MenuCallbackTables tables;
};

// Built on first use, so a getter called before any install sees only null tables, which Lookup
// answers with the default and no log.
MenuCallbackState& State() {
  static MenuCallbackState s;
  return s;
}

// Indexed by MenuTable, so this order must follow the enum; both the lookup errors and the install
// check name tables through it.
const char* const kTableNames[MENU_TABLE_COUNT] = {"text", "action", "confirm", "disable", "value", "change"};

// True when the entry is usable; otherwise reports (once per template when
// one is named) and the caller takes the default.
template <class F>
F Lookup(const F* table, u16 count, s32 index, MenuTable which, NodeMenu* who, F fallback) {
  // A missing table, or a negative index for a template that names no callback, gives the default
  // silently; only an index into an installed table can be reported.
  if (!table || index < 0) return fallback;
  const bool inside = index < static_cast<s32>(count);
  const F entry = inside ? table[index] : nullptr;
  if (entry) return entry;
  // One bit per table in the template's reportedTables: the confirm table (2) uses bit 4, so a
  // second bad confirm index on that template is not logged again while a bad text index still is.
  // Without a template nothing is remembered, and each such lookup logs.
  const u8 bit = static_cast<u8>(1u << which);
  if (who && (who->reportedTables & bit)) return fallback;
  if (who) who->reportedTables |= bit;
  const char* name = who && who->HasName() ? who->name.GetName() : (who ? "(inline template)" : "?");
  if (inside)
    LogError(LOG_LEVELS, "Menu template %s: %s callback %d is empty; the default is used", name, kTableNames[which],
             static_cast<int>(index));
  else
    LogError(LOG_LEVELS, "Menu template %s: %s callback %d is outside the table of %d; the default is used", name,
             kTableNames[which], static_cast<int>(index), static_cast<int>(count));
  return fallback;
}

}  // namespace

const char* Menu_DefaultText(Menu*) { return "[...]"; }
void Menu_DefaultAction(Menu*, const char*) {}
s32 Menu_DefaultConfirm(Menu*) { return 0; }
s32 Menu_DefaultDisable(s32) { return 0; }
f32 Menu_DefaultValue(f32, f32) { return 0.0f; }
s32 Menu_DefaultChange(Menu*) { return 0; }

// Null clears all six tables back to empty. Otherwise all six pairs are checked before anything is
// written, so a refused set leaves the earlier install in place.
bool Menu_SetCallbackTables(const MenuCallbackTables* tables) {
  if (!tables) {
    State().tables = MenuCallbackTables();
    return true;
  }
  const struct {
    const void* table;
    u16 count;
  } pairs[MENU_TABLE_COUNT] = {{tables->text, tables->textCount},       {tables->action, tables->actionCount},
                               {tables->confirm, tables->confirmCount}, {tables->disable, tables->disableCount},
                               {tables->value, tables->valueCount},     {tables->change, tables->changeCount}};
  for (u32 i = 0; i < MENU_TABLE_COUNT; ++i) {
    // Exactly one of the two present is refused: a table with count 0, or count 3 with a null
    // table.
    if ((pairs[i].table != nullptr) != (pairs[i].count != 0)) {
      LogError(LOG_ENGINE, "Menu_SetCallbackTables: the %s table %s; no table installed", kTableNames[i],
               pairs[i].table ? "has no count" : "is missing for its count");
      return false;
    }
  }
  State().tables = *tables;
  return true;
}

const MenuCallbackTables& Menu_GetCallbackTables() { return State().tables; }

u16 Menu_GetActionCount() {
  const MenuCallbackTables& t = State().tables;
  // With no action table this gives 1, so the bound in MenuProps::Update lets index 0 through, and
  // Lookup then answers it with the default action, silently.
  return t.action ? t.actionCount : 1;
}

MenuTextCallback Menu_GetTextCallback(s32 index, NodeMenu* who) {
  const MenuCallbackTables& t = State().tables;
  return Lookup(t.text, t.textCount, index, MENU_TABLE_TEXT, who, &Menu_DefaultText);
}

MenuActionCallback Menu_GetActionCallback(s32 index, NodeMenu* who) {
  const MenuCallbackTables& t = State().tables;
  return Lookup(t.action, t.actionCount, index, MENU_TABLE_ACTION, who, &Menu_DefaultAction);
}

MenuConfirmCallback Menu_GetConfirmCallback(s32 index, NodeMenu* who) {
  const MenuCallbackTables& t = State().tables;
  return Lookup(t.confirm, t.confirmCount, index, MENU_TABLE_CONFIRM, who, &Menu_DefaultConfirm);
}

MenuDisableCallback Menu_GetDisableCallback(s32 index, NodeMenu* who) {
  const MenuCallbackTables& t = State().tables;
  return Lookup(t.disable, t.disableCount, index, MENU_TABLE_DISABLE, who, &Menu_DefaultDisable);
}

MenuValueCallback Menu_GetValueCallback(s32 index, NodeMenu* who) {
  const MenuCallbackTables& t = State().tables;
  return Lookup(t.value, t.valueCount, index, MENU_TABLE_VALUE, who, &Menu_DefaultValue);
}

MenuChangeCallback Menu_GetChangeCallback(s32 index, NodeMenu* who) {
  const MenuCallbackTables& t = State().tables;
  return Lookup(t.change, t.changeCount, index, MENU_TABLE_CHANGE, who, &Menu_DefaultChange);
}
