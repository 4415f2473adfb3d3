// Menu templates read from a key/record store, then used by a menu without
// GL: its texts refreshed over the store's own text table and its option
// stepped.
//
// Input: byte 0 the number k (0..31) of step bytes that follow, then the k
// step bytes, then a ".bin" image. Every section of the image named like a
// template of the tests' data (or like a level's menu section) is read as a
// menu template. The image's record "Texts", when present, is the language's
// text table; the text providers return texts with '%' in them. A step byte:
// bits 0-1 the operation (set, next, previous, refresh), bit 2 wrap (reset
// for a refresh), bits 3-7 the value set (signed, -16..15).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/GameString.h"
#include "engine/core/RDb.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuCallbacks.h"

namespace {

const char* const kSections[] = {"Voice", "Counter", "Old",    "Spinner", "Plain", "NoDisabled",
                                 "BadIndex", "M",     "Menu_0", "Menu_1",  "Menu_2"};

const char* Percent(Menu*) { return "%s%%%d%"; }
const char* Long(Menu*) {
  static char text[400];
  if (!text[0]) {
    std::memset(text, 'w', sizeof text - 1);
    text[sizeof text - 1] = 0;
  }
  return text;
}
const char* Null(Menu*) { return nullptr; }

void CheckShown(Menu& menu) {
  char out[MENU_TEXT_CAPACITY];
  menu.ComposeText(out, sizeof out);
  if (std::strlen(out) >= sizeof out) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t k = data[0] & 31u;
  if (size < 1 + k) return 0;
  const uint8_t* steps = data + 1;
  RDb store;
  if (!store.LoadFromMemory(data + 1 + k, static_cast<u32>(size - 1 - k), "fuzz.bin")) return 0;

  static const MenuTextCallback texts[] = {Percent, Long, Null};
  MenuCallbackTables tables;
  tables.text = texts;
  tables.textCount = 3;
  Menu_SetCallbackTables(&tables);
  RDb::Record* savedTexts = GameString::texts;
  GameString::texts = store.FindRecord("Texts");

  for (const char* section : kSections) {
    if (!store.FindRecord(section)) continue;
    NodeEvent* t = NodeEvent::Create(CLASS_MENU);
    NodeEvent::Read(t, store, section, CLASS_MENU, "fuzz.bin");
    t->refCount = 1;  // the menu's own: freed with it
    Menu menu(nullptr, t);
    CheckShown(menu);
    const s32 last = menu.LastOption();
    for (size_t i = 0; i < k; ++i) {
      const u8 s = steps[i];
      const bool flag = (s & 4) != 0;
      const s32 value = static_cast<s8>(s) >> 3;
      switch (s & 3) {
        case 0:
          menu.SetOption(value, flag);
          if (menu.GetOption() < 0 || (last > 0 && menu.GetOption() > last) || (last <= 0 && menu.GetOption() != 0))
            __builtin_trap();
          break;
        case 1: menu.NextOption(flag); break;
        case 2: menu.PrevOption(flag); break;
        default: menu.RefreshText(flag); break;
      }
      menu.RefreshText(false);
      CheckShown(menu);
    }
  }

  GameString::texts = savedTexts;
  Menu_SetCallbackTables(nullptr);
  store.Unload();
  return 0;
}
