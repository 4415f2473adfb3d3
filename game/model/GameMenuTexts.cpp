// The text table of the game's menus (41 entries). Formatting entries write
// into one shared buffer of 256 bytes; a text too long for it is cut there.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/GameString.h"
#include "engine/device/RSound.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Channel.h"
#include "engine/scene/CommonAIs.h"
#include "engine/scene/Entity.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/REventTable.h"
#include "game/model/GameMenuTables.h"
#include "game/model/GameMenus.h"
#include "game/model/GameState.h"
#include "game/model/GameText.h"
#include "game/model/Shops.h"

namespace {

// Size of the one buffer all formatting entries share; vsnprintf writes at most 255 characters
// plus the terminating zero, so longer texts are cut.
enum : u32 { kTextBytes = 256 };
// Only the denominator T_Words shows; it is never compared with the learned count, so 23 learned
// words show as "23/20".
constexpr s32 kWordsToLearn = 20;

// A single buffer serves every entry, so a returned text stays valid only until the next Say or
// FormatMenuText call overwrites it.
struct TextState {
  char text[kTextBytes] = {};
};

// Function-local static, built on first use, so any entry or FormatMenuText can reach the buffer
// whenever it is first called.
TextState& S() {
  static TextState s;
  return s;
}

// May be null; every entry that reads the game checks it and falls back to an empty text or 0.
GameState* G() { return GameState::Get(); }

// Formats into the shared buffer and returns it; vsnprintf cuts at kTextBytes and still ends the
// text with a zero.
const char* SayV(const char* format, va_list args) {
  std::vsnprintf(S().text, kTextBytes, format, args);
  return S().text;
}

// Formats into the shared buffer, cut at its end.
const char* Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  SayV(format, args);
  va_end(args);
  return S().text;
}

// The year is kept as an offset from 2000: 25 is passed on as 2025. Style 3 is used for save slots
// and photo captions, 2 for the baby's dates.
const char* Date(u8 day, u8 month, u8 year, s8 style) { return GameString::FormatDate(day, month, year + 2000, style); }

}  // namespace

namespace gamemenu {

// Each signal addressed to the menu on its channel, taken off it in turn:
// index moves by its value, from below 0 to count - 1 and from above
// count - 1 to 0; each is handed to step. With no entries (count 0) the
// signals are taken and nothing moves. True when a signal was taken.
bool StepBySignals(Menu* m, s32* index, s32 count, void (*step)(s32 index, void* user), void* user) {
  // A null menu or a menu without a channel returns false and leaves index untouched.
  Channel* c = m ? m->GetChannel() : nullptr;
  if (!c) return false;
  bool any = false;
  // The value is read before RemoveSignal, since the payload belongs to the signal; removing each
  // one is what ends the loop.
  while (Signal* s = c->GetSignal(m)) {
    const s32 value = SignalValue(s->GetData());
    c->RemoveSignal(s);
    any = true;
    // With no entries the signals are still drained, so they do not pile up on the channel.
    if (count <= 0) continue;
    *index = AiStepIndex(*index, value, count);  // any word, the extremes too
    // Called once per signal, so two signals in one frame step twice and hand each intermediate
    // index to step.
    if (step) step(*index, user);
  }
  return any;
}

}  // namespace gamemenu

namespace {

// No game or a bad slot gives ""; an empty slot gives the localized EMPTY_SLOT text; a damaged
// slot gives "" here, because DamagedText shows it. Otherwise two lines, the name then the date
// with "09:05"-style time.
const char* SlotText(s32 slot) {
  GameState* g = G();
  if (!g || !GameSave::IsSlot(slot)) return "";
  const GameSave::SlotHeader& h = g->SaveFlow().GetHeader(slot);
  if (h.empty) return GameText::Get("EMPTY_SLOT");
  if (h.damaged) return "";
  return Say("%s\n%s %02d:%02d", h.name.c_str(), Date(h.date.day, h.date.month, h.date.year, 3), h.date.hour,
             h.date.minute);
}

// Non-empty only for a damaged slot, so each slot shows either SlotText or this text.
const char* DamagedText(s32 slot) {
  GameState* g = G();
  if (!g || !GameSave::IsSlot(slot) || !g->SaveFlow().GetHeader(slot).damaged) return "";
  return GameText::Get("SLOT_DAMAGED");
}

// The class id is checked before the static_cast; an actor of any other class gives null.
Entity* BabyEntity() {
  GameState* g = G();
  Actor* baby = g ? g->GetBabyActor() : nullptr;
  return baby && baby->GetClassId() == CLASS_ENTITY ? static_cast<Entity*>(baby) : nullptr;
}

// --- the entries ----------------------------------------------------------

const char* T_Slot0(Menu*) { return SlotText(0); }
const char* T_Slot1(Menu*) { return SlotText(1); }
const char* T_Slot2(Menu*) { return SlotText(2); }

const char* T_Words(Menu*) {
  GameState* g = G();
  return Say("%d/%d", g ? static_cast<int>(g->Baby().Behaviour().GetLearnedWords()) : 0, kWordsToLearn);
}

const char* T_Received(Menu* m) {
  const GameMenuHooks& hooks = GetGameMenuHooks();
  const char* text = hooks.receivedText ? hooks.receivedText(m) : nullptr;
  return text ? text : "";
}

// The name is copied through "%s", so it is cut at 255 characters like any formatted text.
const char* T_Name(Menu*) {
  GameState* g = G();
  return Say("%s", g ? g->Baby().GetName() : "");
}

// GetBirthDate fills year, month and day, while Date takes day, month and year.
const char* T_BirthDate(Menu*) {
  GameState* g = G();
  if (!g) return "";
  u8 y, m, d;
  g->Baby().GetBirthDate(&y, &m, &d);
  return Date(d, m, y, 2);
}

const char* T_ClockDate(Menu*) {
  GameState* g = G();
  if (!g) return "";
  const RDate& c = g->Baby().GetClock();
  return Date(c.day, c.month, c.year, 2);
}

const char* T_Money(Menu*) {
  GameState* g = G();
  // From the hundredths: the top of the bound shows 999999.99.
  const s32 cents = g ? g->Baby().GetMoneyCents() : 0;
  // 12345 cents gives 123 and 45, shown as "123.45"; %02d pads 7 cents to "0.07".
  return Say("%d.%02d", static_cast<int>(cents / 100), static_cast<int>(cents % 100));
}

const char* T_ShopName(Menu*) {
  const GameObject* o = GameShop().GetSelectedObject();
  if (!o) return "";
  return GameText::Get(o->name);
}

const char* T_ShopDescription(Menu*) {
  const GameObject* o = GameShop().GetSelectedObject();
  if (!o) return "";
  return GameText::Get(o->description);
}

// %6.2f pads to six characters in total: a price of 5 shows as "  5.00".
const char* T_ShopPrice(Menu*) {
  const GameObject* o = GameShop().GetSelectedObject();
  return o ? Say("%6.2f", static_cast<double>(o->price)) : "";
}

const char* T_ShopQuantity(Menu*) { return Say("%d", GameShop().GetQuantity()); }

const char* T_ShopTotal(Menu*) { return Say("%6.2f", static_cast<double>(GameShop().GetSelectedPrice())); }

const char* T_Thermometer(Menu*) {
  const GameMenuHooks& hooks = GetGameMenuHooks();
  const char* text = hooks.thermometerText ? hooks.thermometerText() : nullptr;
  return text ? text : "";
}

// Fills entry 15, which shows no text.
const char* T_Empty(Menu*) { return ""; }

const char* T_InventoryName(Menu*) {
  GameState* g = G();
  const char* t = g ? g->GetInventory().GetSelectedName() : nullptr;
  return t ? t : "";
}

const char* T_InventoryDescription(Menu*) {
  GameState* g = G();
  const char* t = g ? g->GetInventory().GetSelectedDescription() : nullptr;
  return t ? t : "";
}

const char* T_InventoryQuantity(Menu*) {
  GameState* g = G();
  return Say("%d", g ? g->GetInventory().GetSelectedQuantity() : 0);
}

const char* T_Advice(Menu*) {
  GameState* g = G();
  const char* t = g ? g->GetAdviceText() : nullptr;
  return t ? t : "";
}

// Adds 1 to 3 to the book's first index, so pages are counted from one: first index 0 shows 1, 2
// and 3.
const char* PageNumber(s32 add) {
  GameState* g = G();
  return Say("%d", (g ? g->Photos().GetFirstIndex() : 0) + add);
}
const char* T_Page1(Menu*) { return PageNumber(1); }
const char* T_Page2(Menu*) { return PageNumber(2); }
const char* T_Page3(Menu*) { return PageNumber(3); }

// Shows the groups at the first index plus 0 to 2; a position with no group shows the localized
// EMPTY_SLOT text.
const char* GroupName(s32 add) {
  GameState* g = G();
  if (!g) return "";
  const PhotoBook& book = g->Photos();
  const PhotoGroup* group = book.GetGroup(book.GetFirstIndex() + add);
  if (!group) return GameText::Get("EMPTY_SLOT");
  return Say("%s", group->name.c_str());
}
const char* T_Group0(Menu*) { return GroupName(0); }
const char* T_Group1(Menu*) { return GroupName(1); }
const char* T_Group2(Menu*) { return GroupName(2); }

const char* T_OpenGroup(Menu*) {
  GameState* g = G();
  const PhotoGroup* group = g ? g->Photos().GetGroup(g->Photos().GetOpenGroup()) : nullptr;
  return group ? Say("%s", group->name.c_str()) : "";
}

// With a comment: the comment, then a second line with the date and time; without one, only "date
// 14:03".
const char* T_Caption(Menu*) {
  GameState* g = G();
  const Photo* p = g ? g->Photos().PeekViewedPhoto() : nullptr;
  if (!p) return "";
  const char* date = Date(p->date.day, p->date.month, p->date.year, 3);
  if (!p->comment.IsEmpty())
    return Say("%s\n%s %02d:%02d", p->comment.c_str(), date, p->date.hour, p->date.minute);
  return Say("%s %02d:%02d", date, p->date.hour, p->date.minute);
}

const char* T_Music(Menu*) { return RSound::GetCurrentMusic(); }

// The music picker: each signal moves through the level's musics and starts
// the one it lands on. No musics: nothing starts.
void StartLevelMusic(s32 index, void* level) {
  // Only reached through StepBySignals with at least one music, which needs a level, so level is
  // not null here.
  RSound::PlayMusic(static_cast<const LevelData*>(level)->GetMusic(index).GetName(), 0.3f);
}

// The scan keeps the last match, and index stays -1 when nothing is playing or the music is not in
// the level's list. The display adds one, so no match shows "0/n" and the first music "1/n"; with
// no musics it shows "0/0".
const char* T_MusicPicker(Menu* m) {
  const LevelData* level = Process_GetLevelData(PROCESS_SELECT_CURRENT);
  const s32 n = level ? static_cast<s32>(level->GetMusicList().size()) : 0;
  s32 index = -1;
  const Hash playing(RSound::GetCurrentMusic());
  for (s32 i = 0; i < n && !playing.IsEmpty(); ++i)
    if (level->GetMusicList()[i].GetHash() == playing.GetHash()) index = i;
  // The cast only fits the void* user argument; StartLevelMusic only reads the level.
  gamemenu::StepBySignals(m, &index, n, StartLevelMusic, const_cast<LevelData*>(level));
  return Say("%d/%d", n > 0 ? index + 1 : 0, n);
}

const char* T_ShopHeld(Menu*) { return Say("%d", GameShop().GetHeld()); }

const char* T_Tutorial(Menu*) {
  GameState* g = G();
  const char* t = g ? g->GetNanny().GetTutorialText() : nullptr;
  return t ? t : "";
}

// The baby animation picker: signals move through the baby template's
// animations; a new one is attached (the baby's behaviour off).
const char* T_AnimPicker(Menu* m) {
  Entity* baby = BabyEntity();
  if (!baby) return "???";
  const NodeEntity* t = baby->GetEntityTemplate();
  const s32 count = t ? static_cast<s32>(t->anims.size()) : 0;
  s32 index = baby->GetAnimIndex("");
  // A negative index counts as the first animation.
  if (index < 0) index = 0;
  // Kept so that only a moved index stops the behaviour and attaches an animation; a frame with no
  // signals changes nothing.
  const s32 before = index;
  gamemenu::StepBySignals(m, &index, count, nullptr, nullptr);
  if (index != before) {
    baby->EnableBehavior(false, false);
    baby->AttachAnim(index, 0.4f, 0);
  }
  // Shows the zero-based index over the last index: the third of five animations shows "2/4".
  return Say("%d/%d", index, count - 1);
}

const char* T_AnimName(Menu*) {
  Entity* baby = BabyEntity();
  if (!baby) return "???";
  const REventTable* anim = baby->GetTimeline();
  return anim ? anim->name.GetName() : nullptr;
}

const char* T_ContestMessage(Menu*) {
  GameState* g = G();
  return g ? g->GetContests().GetMessage() : "";
}

const char* OrEmpty(const char* text) { return text ? text : ""; }

// Checked in order: no change under way; the send text when a contest can be entered; otherwise
// only photo-book mode 1 with a viewed photo not yet sent goes on. There, a photo whose month
// falls in the current rules' phase gives "" while the contest is open and the not-ready text when
// it is not; every other case gives the wrong-phase text.
const char* T_ContestState(Menu*) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return "";
  Contests& c = g->GetContests();
  if (g->CanEnterContest()) return OrEmpty(c.GetSendText());
  PhotoBook& book = g->Photos();
  if (book.GetMode() != 1 || book.IsViewedPhotoInContest()) return "";
  const Photo* viewed = book.PeekViewedPhoto();
  const ContestRules* rules = c.GetCurrentRules();
  if (viewed && rules && GameState::GetPhotoPhase(viewed->month) == rules->phase)
    return c.IsOpen(g->Baby()) ? "" : OrEmpty(c.GetNotReadyText());
  return OrEmpty(c.GetWrongPhaseText());
}

const char* T_PhotoSent(Menu*) {
  GameState* g = G();
  if (!g || !g->Photos().IsViewedPhotoInContest()) return "";
  return OrEmpty(g->GetContests().GetPhotoSentText());
}

// With no languages "" is returned, so GetLanguage is never called with an empty list.
const char* T_Language(Menu*) {
  if (GameString::GetLanguageCount() <= 0) return "";
  return GameString::GetLanguage(GameString::GetCurrentLanguage()).Name.c_str();
}

const char* T_Damaged0(Menu*) { return DamagedText(0); }
const char* T_Damaged1(Menu*) { return DamagedText(1); }
const char* T_Damaged2(Menu*) { return DamagedText(2); }

// Menus use the position in this table, so the order is fixed. The array has kGameMenuTexts
// entries: one more initializer does not compile, and one fewer leaves the last entries null.
const MenuTextCallback kTexts[kGameMenuTexts] = {
    T_Slot0,          T_Slot1,       T_Slot2,         T_Words,          T_Received,              // 0-4
    T_Name,           T_BirthDate,   T_ClockDate,     T_Money,          T_ShopName,              // 5-9
    T_ShopDescription, T_ShopPrice,  T_ShopQuantity,  T_ShopTotal,      T_Thermometer,           // 10-14
    T_Empty,          T_InventoryName, T_InventoryDescription, T_InventoryQuantity, T_Advice,    // 15-19
    T_Page1,          T_Page2,       T_Page3,         T_Group0,         T_Group1,                // 20-24
    T_Group2,         T_OpenGroup,   T_Caption,       T_Music,          T_MusicPicker,           // 25-29
    T_ShopHeld,       T_Tutorial,    T_AnimPicker,    T_AnimName,       T_ContestMessage,        // 30-34
    T_ContestState,   T_PhotoSent,   T_Language,      T_Damaged0,       T_Damaged1,              // 35-39
    T_Damaged2};                                                                                 // 40

}  // namespace

// The table has static storage, so the pointer stays valid for the whole program.
const MenuTextCallback* GameMenuTextTable() { return kTexts; }

// Writes into the entries' buffer, so its text is lost at the next entry that formats.
const char* FormatMenuText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  SayV(format, args);
  va_end(args);
  return S().text;
}

// A zero first byte makes the buffer an empty string.
void ResetMenuTextState() { S().text[0] = 0; }
