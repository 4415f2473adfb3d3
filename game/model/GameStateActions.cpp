// What the player does to the baby: activities with their tools, inventory
// objects, mini-game results, prepared food, a new baby, photos, contests
// and the relatives' visits.
#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/RRandom.h"
#include "engine/core/StringUtil.h"
#include "engine/device/Input.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/View.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Entity.h"
#include "engine/scene/REventTable.h"
#include "game/model/GameState.h"
#include "game/model/GameText.h"
#include "game/model/Minigames.h"
#include "game/model/RoomObjectInfo.h"
#include "game/model/Shops.h"

namespace {

// Shop categories as the inventory's and RoomObjectInfo's shopCategory hold them (toys 0, food 1),
// and the object categories of a prepared bottle (35) and a prepared dish (36). CheckActivity
// refuses a second bottle or dish while one of these is held.
enum : s32 { kShopToys = 0, kShopFood = 1, kPreparedBottle = 35, kPreparedDish = 36 };

// What a room actor shows, read from its template (an empty record for none).
RoomObjectInfo ShownObject(const Actor* actor) {
  RoomObjectInfo info;
  info.Read(actor ? actor->GetTemplate() : nullptr);
  return info;
}

// Falls back to an empty string when the advice row is missing or GameText has no text for its
// message, so callers may append or format the result without a null check.
const char* AdviceText(s32 id) {
  const NannyAdvices* a = GameState::GetAdviceRow(id);
  const char* text = a ? GameText::Get(a->message) : nullptr;
  return text ? text : "";
}

// An empty name for a null object; MakePreparedFood tests for that emptiness before it trims a
// bottle's name.
const char* ModelName(const GameObject* o) { return o ? o->model.GetName() : ""; }

// The model name less its last character.
FastString<64> WithoutLastChar(const char* model) {
  // Copies at most 63 characters, so a long model is cut rather than written past head; an empty
  // model gives an empty result. Example: "abc1" has n = 4, trimmed to 3, giving "abc".
  char head[64];
  size_t n = std::strlen(model);
  n = n > 0 ? n - 1 : 0;
  if (n >= sizeof head) n = sizeof head - 1;
  std::memcpy(head, model, n);
  head[n] = 0;
  FastString<64> out;
  out = head;
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tools

void GameState::ResetToolsInUse() {
  // Every slot becomes kNoTool (150) and the count 0, so GetToolInUse finds nothing and
  // UpdateBabyStatusAfterMinigame uses no tool.
  for (s32& t : tools_) t = kNoTool;
  toolCount_ = 0;
}

s32 GameState::GetToolInUse(s32 category) const {
  // Only the first toolCount_ slots are read, and the first whose entry holds an object of the
  // category wins. After CheckActivity sorts the slots, that is the highest entry index of the
  // category. A slot whose entry holds no object is passed over.
  for (s32 i = 0; i < toolCount_ && i < kToolSlots; ++i) {
    const InventoryData* d = inventory_.GetEntry(tools_[i]);
    const GameObject* o = d ? d->Object() : nullptr;
    if (o && o->category == category) return tools_[i];
  }
  return -1;
}

// True for every activity except 0, 1 and 12, so the no-activity value 17 also answers true.
bool GameState::IsClothActivity() const { return activity_ != 0 && activity_ != 1 && activity_ != 12; }

bool GameState::TakeTool(s32 category, bool* anyMissing) {
  // The sex passed to the inventory is the gender trait plus one.
  const u32 month = baby_.GetMonth();
  const u32 sex = baby_.Body().GetTraits().gender + 1u;
  const s32 entry = inventory_.FindBestObj(category, month, sex);
  // A slot is taken even for a missing object (entry -1) while fewer than 16 are used. The slots
  // therefore follow the order of the categories asked for.
  if (toolCount_ < kToolSlots) tools_[toolCount_++] = entry;
  if (entry >= 0) return true;
  const char* name = GameText::Get(Objects::GetCategoryName(category));
  // anyMissing also records that a name was already written, which decides whether ", " comes
  // first. The raw category key stands in when GameText has no text for it.
  if (*anyMissing) nannyText_ += ", ";
  nannyText_ += name ? name : Objects::GetCategoryName(category).GetName();
  *anyMissing = true;
  return false;
}

s32 GameState::CheckActivity(s32 activity, const char* foodName) {
  // Returns 1 when the activity may start. Returns 0 after showing a nanny advice when the row's
  // stat bounds, the phase and prepared-food rules, or the tools refuse it. activity_ is set first
  // and stays set even on refusal.
  activity_ = activity;
  const MiniGame* row = Minigames::Get(activity);
  if (row) {
    const BabyStats& st = baby_.Stats();
    const u8* e = row->enter;
    // Bound e[5] is a ceiling on energy for activity 5 and a floor for every other activity; 0
    // means no test. Example: e[5] = 40 and energy 30 lets activity 5 pass but refuses any other.
    const bool energyRefused = e[5] && (activity == 5 ? st.Get(BabyStats::kEnergy) > e[5] : st.Get(BabyStats::kEnergy) < e[5]);
    // Nourishment (e[0]) and cleanliness (e[4]) are ceilings; love, happiness and health are
    // floors. Any bound that fails shows advice 88.
    if ((e[0] && st.Get(BabyStats::kNourishment) > e[0]) || (e[1] && st.Get(BabyStats::kLove) < e[1]) ||
        (e[2] && st.Get(BabyStats::kHappiness) < e[2]) || (e[3] && st.Get(BabyStats::kHealth) < e[3]) ||
        (e[4] && st.Get(BabyStats::kCleanliness) > e[4]) || energyRefused) {
      SetNannyAdvice(88, 0.0f, true);
      return 0;
    }
  } else {
    LogError(LOG_GAME, "GameState::CheckActivity: \"Minigames\" has no row %d: no entry test", activity);
  }

  const s32 phase = baby_.GetPhase();
  s32 first = 0, count = 0;
  // Shows the advice at once, closable, and answers 0, so each refusal below is a single return.
  auto refuse = [this](s32 advice) {
    SetNannyAdvice(advice, 0.0f, true);
    return 0;
  };
  // Each case picks a run of consecutive object categories, first to first + count - 1, that the
  // activity needs as tools. Example: activity 1 takes categories 20..24 in phase 0 and 20..25 in
  // later phases.
  switch (activity) {
    case 0: first = 17, count = 3; break;
    case 1: first = 20, count = phase == 0 ? 5 : 6; break;
    // Activities 2, 3 and 4 need no tools, but each is allowed in only one phase (1, 3 and 2). Any
    // other phase gives advice 82.
    case 2: if (phase != 1) return refuse(82); break;
    case 3: if (phase != 3) return refuse(82); break;
    case 4: if (phase != 2) return refuse(82); break;
    case 6:
      // An existing prepared bottle refuses a second with advice 80. The bottle is only for phases
      // 0 and 1 (otherwise advice 79); activity 7's dish is only from phase 2 on.
      if (inventory_.FindEntryOfObjCategory(kPreparedBottle) >= 0) return refuse(80);
      if (phase > 1) return refuse(79);
      // The suffix is kept for MakePreparedFood, which builds the made food's model name from it
      // after a successful mini-game.
      foodSuffix_ = foodName ? foodName : "";
      first = 30, count = 4;
      break;
    case 7:
      if (inventory_.FindEntryOfObjCategory(kPreparedDish) >= 0) return refuse(80);
      if (phase < 2) return refuse(79);
      foodSuffix_ = foodName ? foodName : "";
      first = 37, count = 4;
      break;
    case 8: first = 35, count = 1; break;
    case 9:
      foodSuffix_ = foodName ? foodName : "";
      first = 36, count = 2;
      break;
    default:
      // Activity 5 and every activity above 9 (the toy 11 and food 13 given from the inventory
      // among them) pass here, once their row's stat test has passed.
      if (activity == 5 || activity > 9) {
        // No tools: none of an earlier check's may follow it into its result.
        ResetToolsInUse();
        return 1;
      }
      break;
  }

  // The nanny text is set up before the tool search so TakeTool can append each missing category's
  // name after advice 81's text and ": ". Activities 2..4 reach this point with count 0, take no
  // tool and pass. Only the count is zeroed; the sort and the readers never go past it.
  nannyText_ = AdviceText(81);
  nannyText_ += ": ";
  toolCount_ = 0;
  bool missing = false;
  for (s32 j = 0; j < count; ++j) TakeTool(first + j, &missing);
  // Activity 7 adds categories chosen by the food: "tapioc" 43, "rice" 42, "meat" 42 and 45,
  // "fish" 42 and 46. Any other food adds none. Activities 8 and 9 take the else branch.
  if (activity >= 7 && activity <= 9) {
    if (activity == 7) {
      const char* f = foodName ? foodName : "";
      s32 extra[2] = {-1, -1};
      if (std::strcmp(f, "tapioc") == 0) extra[0] = 43;
      if (std::strcmp(f, "rice") == 0) extra[0] = 42;
      if (std::strcmp(f, "meat") == 0) extra[0] = 42, extra[1] = 45;
      if (std::strcmp(f, "fish") == 0) extra[0] = 42, extra[1] = 46;
      for (s32 c : extra)
        if (c >= 0) TakeTool(c, &missing);
    } else {
      // An optional warmer of category 15: taken only when it stands in the room.
      s32 entry = -1;
      // Unlike TakeTool, a warmer that is missing or not in the room neither refuses nor names
      // anything, and it takes a slot only when it is in the room.
      const InventoryData* d = inventory_.GetBestObj(15, baby_.GetMonth(), baby_.Body().GetTraits().gender + 1u, &entry);
      if (d && d->inRoom && toolCount_ < kToolSlots) tools_[toolCount_++] = entry;
    }
  }
  // Advice 81 is shown with its text already extended by the missing categories' names. The slots
  // taken stay as they are.
  if (missing) {
    SetNannyAdvice(81, 0.0f, true);
    cachedAdvice_ = nullptr;
    return 0;
  }
  // The slots are sorted by entry index, highest first, and are used in this order after the
  // mini-game. Should using an entry shift the entries after it, the lower indices still to be
  // used stay in place.
  std::sort(tools_, tools_ + toolCount_, [](s32 a, s32 b) { return a > b; });
  return 1;
}

// ---------------------------------------------------------------------------
// Inventory objects

s32 GameState::UseInventoryObj() {
  // Acts on the selected entry according to its object category and returns that category. It
  // returns 0 with no object, for categories 0 and 34, and for a refused category-2 toy. The
  // caller tells the outcome from the value.
  const s32 entry = inventory_.GetSelected();
  InventoryData* d = inventory_.GetEntry(entry);
  const GameObject* o = d ? d->Object() : nullptr;
  if (!o) {
    LogError(LOG_GAME, "GameState::UseInventoryObj: no object at the selected inventory entry %d", entry);
    return 0;
  }
  const s32 category = o->category;
  LogInfo(LOG_GAME, "GameState::UseInventoryObj: entry %d, %s of object category %d", entry, Objects::LogName(*o),
          category);
  switch (category) {
    case 0:
    case 34:
      SetRoomMode(ROOM_MODE_FREE);
      return 0;
    // For objects given to the baby, the shop category picks activity 13 (food) or 11 (toy). A
    // pass enters room mode 2, which the baby's behaviour ends through UseSelectedObj. A refusal
    // queues advice 35 or 36 for 5 seconds behind the refusal advice CheckActivity showed.
    case 1:
    case 3:
    case 4:
    case 48: {
      const bool food = d->shopCategory == kShopFood;
      if (CheckActivity(food ? 13 : 11, nullptr)) {
        SetRoomMode(ROOM_MODE_GIVING);
      } else {
        QueueNannyAdvice(food ? 35 : 36, 5.0f, true);
        SetRoomMode(ROOM_MODE_FREE);
      }
      break;
    }
    // A category-2 object is put in the room before the check, and it stays there even when
    // activity 11 is refused.
    case 2:
      SetRoomMode(ROOM_MODE_FREE);
      inventory_.SetInvObjInRoom(entry);
      if (!CheckActivity(11, nullptr)) {
        QueueNannyAdvice(36, 5.0f, true);
        return 0;
      }
      break;
    case 5:
    case 9:
    case 26:
      inventory_.SetInvObjInRoom(entry);
      SetRoomMode(ROOM_MODE_FREE);
      break;
    case 6:
      QueueNannyAdvice(91, 5.0f, true);
      // The garden flag is raised here; CreateBaby lowers it again.
      gardenFlag_ = 1;
      break;
    case 7:
      QueueNannyAdvice(90, 5.0f, true);
      // The weight is written with one decimal after advice 90's text; e.g. 7.46 becomes "7.5 kg".
      // The temperature below is written the same way.
      nannyText_.Printf("%s: %.1f kg", AdviceText(90), static_cast<double>(baby_.GetWeight()));
      break;
    case 8:
      QueueNannyAdvice(89, 5.0f, true);
      nannyText_.Printf("%s: %.1f", AdviceText(89), static_cast<double>(baby_.GetTemperature()));
      break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 47: {
      // Each clothing category first takes out of the room the categories that cannot be worn with
      // it. 10 and 11 share a list, so they can be worn together. 12 removes only 14 and 47, and
      // 15 removes nothing. The entry's own category is never in its list.
      static const s32 k10[] = {13, 14, 47, -1}, k12[] = {14, 47, -1}, k13[] = {10, 11, 14, 47, -1},
                       k14[] = {10, 11, 12, 13, 47, -1}, k15[] = {-1}, k47[] = {10, 11, 12, 13, 14, -1};
      const s32* off = category <= 11 ? k10 : category == 12 ? k12 : category == 13 ? k13 : category == 14 ? k14
                                                                                      : category == 15 ? k15 : k47;
      for (; *off >= 0; ++off) inventory_.RemoveCategoryFromRoom(*off);
      // The entry then toggles: worn means taken off, otherwise put in the room. DressBaby
      // redresses the model from the result.
      if (d->inRoom)
        d->inRoom = 0;
      else
        inventory_.SetInvObjInRoom(entry);
      DressBaby();
      SetRoomMode(ROOM_MODE_FREE);
      break;
    }
    // These categories toggle in the room the same way but dress nothing.
    case 16:
    case 28:
    case 29:
      if (d->inRoom)
        d->inRoom = 0;
      else
        inventory_.SetInvObjInRoom(entry);
      SetRoomMode(ROOM_MODE_FREE);
      break;
    case 20:
      QueueNannyAdvice(92, 5.0f, true);
      inventory_.SetInvObjInRoom(entry);
      SetRoomMode(ROOM_MODE_FREE);
      break;
    // Other categories change nothing and only report their category.
    default:
      break;
  }
  return category;
}

void GameState::UseSelectedObj(bool showNow) {
  // Ends a giving activity. It applies the selected object's stat changes within the limits of row
  // 13 (food) or 11 (toy), falling back to 0 when that row is missing. It then uses up the object
  // and shows or queues the thanks advice.
  const s32 entry = inventory_.GetSelected();
  const InventoryData* d = inventory_.GetEntry(entry);
  const GameObject* o = d ? d->Object() : nullptr;
  if (!o) {
    LogError(LOG_GAME, "GameState::UseSelectedObj: the selected inventory entry %d holds no object", entry);
    return;
  }
  inventory_.Select(entry);
  const bool food = d->shopCategory == kShopFood;
  // The given object stops counting as held in the work photo: food clears roomObjects[3], the
  // held-food slot, and a toy clears heldToy.
  if (food)
    photos_.WorkPhoto().roomObjects[3] = -1;
  else
    photos_.WorkPhoto().heldToy = -1;
  const MiniGame* limits = Minigames::Get(food ? 13 : 11);
  // The stats before the change are kept only for the log line.
  s32 before[BabyStats::kCount];
  for (s32 i = 0; i < BabyStats::kCount; ++i) before[i] = baby_.Stats().Get(i);
  for (s32 i = 0; i < BabyStats::kCount; ++i) baby_.Stats().Change(i, o->var[i], limits ? limits->limit[i] : 0);
  {
    const BabyStats& st = baby_.Stats();
    LogInfo(LOG_GAME, "GameState::UseSelectedObj: %s given; stats %d %d %d %d %d %d -> %d %d %d %d %d %d",
            Objects::LogName(*o), before[0], before[1], before[2], before[3], before[4], before[5], st.Get(0), st.Get(1),
            st.Get(2), st.Get(3), st.Get(4), st.Get(5));
  }
  PickNannyAlert();
  // The object is copied first, so its name and category are read from the copy and not from the
  // entry that the use may change.
  const GameObject object = *o;
  // When the use fails, the shown advice is cleared (id 0, changed flag raised, closable) and no
  // thanks advice follows.
  if (!inventory_.UseObjSelected()) {
    adviceId_ = 0;
    adviceChanged_ = 1;
    mayClose_ = 1;
    return;
  }
  // Advice 37 follows a toy, 108 food of category 48, and 107 any other food.
  const s32 advice = !food ? 37 : object.category == 48 ? 108 : 107;
  if (food) {
    // For food, the nanny text becomes the advice's text formatted through GameText's checked
    // formatter. The food's name (its text, or else its key) is the single string argument.
    const char* name = GameText::Get(object.name);
    const NannyAdvices* row = GetAdviceRow(advice);
    char text[512];
    GameText::Format(text, sizeof text, row ? row->message.GetName() : "", AdviceText(advice), "s",
                     name ? name : object.name.GetName());
    nannyText_ = text;
  }
  if (showNow)
    SetNannyAdvice(advice, 5.0f, true);
  else
    QueueNannyAdvice(advice, 5.0f, true);
}

void GameState::GiveObject(const GameObject* object) {
  // Adds one of the object under its own shop category; a null object is ignored.
  if (object) inventory_.AddObj(object, object->shopCategory, 1);
}

// ---------------------------------------------------------------------------
// Mini-game results and prepared food

void GameState::UpdateBabyStatusAfterMinigame(s32 activity, s32 success) {
  // Sets the game time the activity costs from its row. On success it applies the row's stat
  // changes, then each tool's, all within the row's limits, uses up every tool and adds the food
  // made. A failure leaves the tools in their slots.
  const MiniGame* row = Minigames::Get(activity);
  if (!row) {
    LogError(LOG_GAME, "GameState::UpdateBabyStatusAfterMinigame: \"Minigames\" has no row %d", activity);
    return;
  }
  if (!success) {
    pendingSeconds_ = static_cast<u32>(row->failedTime);
    return;
  }
  pendingSeconds_ = static_cast<u32>(row->successTime);
  // Activities 10 and 12 clear the nanny text and the slots before the tools are read, so they use
  // no tool.
  if (activity == 10 || activity == 12) {
    nannyText_ = "";
    ResetToolsInUse();
  }
  const GameObject* prepared = nullptr;
  // Activities 6..9 make food from their tool of category 30, 38, 35 or 36, in that order. The
  // food is found before the tools are used up, while GetToolInUse can still read the tool's
  // entry.
  static const s32 kToolOfDish[] = {30, 38, 35, 36};
  if (activity >= 6 && activity <= 9) prepared = MakePreparedFood(kToolOfDish[activity - 6]);
  for (s32 i = 0; i < BabyStats::kCount; ++i) baby_.Stats().Change(i, row->var[i], row->limit[i]);
  for (s32 j = 0; j < toolCount_ && j < kToolSlots; ++j) {
    // A slot of -1 is a missing tool that CheckActivity let through; it is logged and skipped.
    if (tools_[j] < 0) {
      LogError(LOG_GAME, "Error: 'UpdateBabyStatusAfterMinigameSuccess()' toolsInUse NONE");
      continue;
    }
    const InventoryData* d = inventory_.GetEntry(tools_[j]);
    const GameObject* tool = d ? d->Object() : nullptr;
    if (!tool) {
      LogError(LOG_GAME, "GameState::UpdateBabyStatusAfterMinigame: tool entry %d holds no object: skipped", tools_[j]);
      continue;
    }
    // A copy is kept because UseObj may change the entry while the tool's stat changes are still
    // to be read.
    const GameObject used = *tool;
    inventory_.UseObj(tools_[j]);
    for (s32 i = 0; i < BabyStats::kCount; ++i) baby_.Stats().Change(i, used.var[i], row->limit[i]);
  }
  // The food made is added only after every tool has been used, so the loop above reads the
  // entries as CheckActivity chose them.
  if (prepared) inventory_.AddObj(prepared, kShopFood, 1);
  ResetToolsInUse();
  PickNannyAlert();
}

// Builds the made food's model name from the tool of the category in use and looks it up among
// food-shop objects. Returns null when there is no tool or no such object. For category 35 the
// name is the model less its last character. For 36 it is the kept suffix alone. Otherwise it is
// model plus suffix (e.g. "m" + "s" gives "ms"), and a deadline is set 7200 seconds of age ahead.
const GameObject* GameState::MakePreparedFood(s32 category) {
  const InventoryData* d = inventory_.GetEntry(GetToolInUse(category));
  const GameObject* tool = d ? d->Object() : nullptr;
  if (!tool) return nullptr;
  FastString<64> name;
  const char* model = ModelName(tool);
  if (category == kPreparedBottle) {
    const size_t n = std::strlen(model);
    if (n == 0) {
      LogError(LOG_GAME, "GameState::MakePreparedFood: the tool of category %d has no model name: nothing made", category);
      return nullptr;
    }
    name = WithoutLastChar(model);
  } else if (category == kPreparedDish) {
    name = foodSuffix_.c_str();
  } else {
    name = model;
    name += foodSuffix_.c_str();
    foodDeadline_ = baby_.GetAge() + 7200u;
  }
  const GameObject* food = Shops::FindObjectByModel(name.c_str(), kShopFood);
  if (!food) LogError(LOG_GAME, "GameState::MakePreparedFood: \"Food\" has no object \"%s\"", name.c_str());
  return food;
}

void GameState::RemovePrepareFoodItem() {
  // Does nothing until a deadline is set and the age has passed it; an age equal to the deadline
  // is still in time. The deadline is cleared before the scan, so the advice shows once.
  if (!foodDeadline_ || baby_.GetAge() <= foodDeadline_) return;
  foodDeadline_ = 0;
  // The scan runs from the last entry down, so RemoveEntry cannot make it skip an entry, and food
  // added at the end is never visited. Each bottle becomes the food named by its model less the
  // last character, and each dish becomes "dish".
  for (s32 i = inventory_.GetCount() - 1; i >= 0; --i) {
    const InventoryData* d = inventory_.GetEntry(i);
    const GameObject* o = d ? d->Object() : nullptr;
    if (!o || (o->category != kPreparedBottle && o->category != kPreparedDish)) continue;
    FastString<64> name;
    if (o->category == kPreparedBottle) {
      name = WithoutLastChar(ModelName(o));
    } else {
      name = "dish";
    }
    inventory_.RemoveEntry(i);
    const GameObject* spoilt = Shops::FindObjectByModel(name.c_str(), kShopFood);
    if (spoilt)
      inventory_.AddObj(spoilt, kShopFood, 1);
    else
      LogError(LOG_GAME, "RemovePrepareFoodItem: \"Food\" has no object \"%s\": the dish is thrown away", name.c_str());
  }
  SetNannyAdvice(78, 5.0f, true);
}

// ---------------------------------------------------------------------------
// A new baby

void GameState::CreateBaby(const BabyBody::Traits& parent1, const BabyBody::Traits& parent2) {
  // Money survives the reset only once the game is finished; otherwise the new baby starts with
  // the money Reset gives.
  const f32 money = baby_.GetMoney();
  baby_.Reset();
  if (gameFinished_) baby_.SetMoney(money);
  baby_.Behaviour().RollBirthValue();
  // The traits are inherited before DressBaby, which dresses the model they shape.
  baby_.Body().InheritTraits(parent1, parent2);
  DressBaby();
  // The contests are reset before InitContest starts the new baby's phase, and the inventory is
  // cleared before LoadInit refills it.
  contests_.Reset();
  SetRoom(ROOM_ROMPER);
  gardenFlag_ = 0;
  // A new baby's rooms are as a fresh program has them, not as the game
  // played before it in this run left them.
  for (s32 r = 0; r < ROOM_COUNT; ++r) SetRoomDirt(r, kStartingRoomDirt);
  nanny_.SetTutorial(22);
  contests_.InitContest(baby_.GetPhase());
  inventory_.Clear();
  inventory_.LoadInit();
}

// ---------------------------------------------------------------------------
// Photos

void GameState::AddPhotoRoomObj(s32 objectId) {
  // Fills roomObjects[0..2] in call order; after three objects, further calls are ignored. Slot 3
  // holds the held food, not a room object.
  if (photoObjCount_ >= 3) return;
  photos_.WorkPhoto().roomObjects[photoObjCount_++] = static_cast<s8>(objectId);
}

void GameState::SetPhotoCloth(s32 objectId) { photos_.WorkPhoto().wornObject = static_cast<s8>(objectId); }
void GameState::SetPhotoHeldFood(s32 id) { photos_.WorkPhoto().roomObjects[3] = static_cast<s8>(id); }
void GameState::SetPhotoHeldToy(s32 id) { photos_.WorkPhoto().heldToy = static_cast<s8>(id); }
void GameState::SetPhotoExpression(u8 value) { photos_.WorkPhoto().expression = value; }

bool GameState::ViewedPhotoHasHeldObj() const {
  // Reads workPhoto_, which photo view compares against, not the book's work photo. True only with
  // a held food or toy and in photo room mode (7).
  if (workPhoto_.roomObjects[3] == -1 && workPhoto_.heldToy == -1) return false;
  return GetRoomMode() == ROOM_MODE_PHOTO;
}

void GameState::DoPostShotPhoto() {
  // Completes the photo just taken: it records the view (near or not), the four outfit slots, the
  // clock, and the baby's animation with its time, then rates it. The rating may set flags to 1
  // before the book poses it.
  Photo& photo = photos_.WorkPhoto();
  photo.state = nearView_;
  static const s32 kOutfit[4] = {BabyBody::kBody, BabyBody::kLegs, BabyBody::kBib, BabyBody::kShoes};
  for (s32 i = 0; i < 4; ++i) photo.outfit[i] = static_cast<s8>(baby_.Body().GetSlotPart(kOutfit[i]));
  photo.date = baby_.GetClock();
  if (Actor* baby = GetBabyActor()) {
    // Only an Entity baby supplies an animation index; a baby of another class leaves the photo's
    // animation as it was.
    if (baby->GetClassId() == CLASS_ENTITY)
      photo.animation = static_cast<s8>(static_cast<Entity*>(baby)->GetAnimIndex(""));
    const REventTable* table = baby->GetTimeline();
    const REventTable* linked = table ? table->next : nullptr;
    if (!linked) {
      LogError(LOG_GAME, "GameState::DoPostShotPhoto: the baby's timeline has no animation: time 0");
      photo.SetAnimTime(0.0f);
    } else {
      // The time comes from the linked table's first rotation event, else its first position
      // event, else 0.
      const REvent* e = linked->FindEvent(EvtNodeRot);
      if (!e) e = linked->FindEvent(EvtNodePos);
      if (!e) LogError(LOG_GAME, "GameState::DoPostShotPhoto: the baby's animation has no node track: time 0");
      photo.SetAnimTime(e ? e->time : 0.0f);
    }
  }
  RatePhotoForContest(photo);
  photos_.PoseWorkPhoto();
}

// ---------------------------------------------------------------------------
// Room objects

Actor* GameState::FindSelectedObjActor() {
  const GameObject* object = inventory_.SelectUnderCursor();
  const RoomObjectInfo info = RoomObjectInfo::FindActorOfObject(object);
  for (s32 i = 0; i < RoomObjectInfo::kAnimCount; ++i) {
    const s32 anim = info.actor ? info.anims[i] : 0;
    // Reaction animations outside 0..255 are stored as 0, as is every slot when no actor shows the
    // object.
    reactionAnims_[i] = static_cast<u8>(anim < 0 || anim > 255 ? 0 : anim);
  }
  return info.actor;
}

s32 GameState::GetActorInvEntry(const Actor* actor) const {
  return inventory_.FindEntry(ShownObject(actor).GetObject());
}

s32 GameState::CheckPhotoHandObj(const Actor* actor) {
  // A shopCategory below 0 means the actor shows no shop object. Outside photo view, an object not
  // in the inventory finds no entry and answers 0.
  const RoomObjectInfo info = ShownObject(actor);
  if (IsPhotoView()) {
    if (info.shopCategory < 0) return 0;
    if (info.shopCategory == kShopToys) return workPhoto_.heldToy == info.objectId ? 1 : 0;
    return workPhoto_.roomObjects[3] == info.objectId ? 1 : 0;
  }
  const InventoryData* d = inventory_.GetEntry(inventory_.FindEntry(info.GetObject()));
  if (!d) return 0;
  if (const GameObject* o = d->Object()) {
    if (d->shopCategory == kShopFood)
      SetPhotoHeldFood(o->id);
    else
      SetPhotoHeldToy(o->id);
  }
  return 1;
}

bool GameState::WasObjInPhoto(const Actor* actor) const {
  // Only roomObjects[0..2] are compared. The held food in slot 3 is not, and the worn object is
  // WasClothInPhoto's test.
  const RoomObjectInfo info = ShownObject(actor);
  if (info.shopCategory < 0) return false;
  for (s32 i = 0; i < 3; ++i)
    if (workPhoto_.roomObjects[i] == info.objectId) return true;
  return false;
}

bool GameState::WasClothInPhoto(const Actor* actor) const {
  const RoomObjectInfo info = ShownObject(actor);
  return info.shopCategory >= 0 && workPhoto_.wornObject == info.objectId;
}

// ---------------------------------------------------------------------------
// Camera

s32 GameState::ToggleBabyCamera() {
  // Needs both the baby and the camera, or else answers 0 with nothing changed. It flips
  // nearView_, which DoPostShotPhoto stores as the photo's state, moves smoothly to the camera's
  // parent when there is one, and aims the render camera's target at the baby's world position.
  Actor* baby = GetBabyActor();
  Actor* camera = GetCamera();
  if (!baby || !camera) return 0;
  nearView_ = nearView_ ? 0 : 1;
  if (Actor* parent = camera->GetParent()) SetCamera(parent, CAMERA_MODE_SMOOTH);
  BlueRoses::GetCamera().targetPosition = baby->GetTransform().world.t;
  return 1;
}

void GameState::ReturnToParentCamera() {
  if (Actor* camera = GetCamera())
    if (Actor* parent = camera->GetParent()) SetCamera(parent, CAMERA_MODE_SMOOTH);
}

void GameState::SetCameraFromLinked() {
  Actor* camera = GetCamera();
  Actor* linked = camera ? camera->GetLinkedActor() : nullptr;
  // Only a linked actor of the camera class is taken, and it is placed at once instead of
  // smoothly.
  if (linked && linked->GetClassId() == CLASS_CAMERA) SetCamera(linked, CAMERA_MODE_PLACE);
}

// ---------------------------------------------------------------------------
// Contests

s32 GameState::GetPhotoPhase(u32 month) { return month <= 4 ? 0 : month <= 9 ? 1 : month <= 12 ? 2 : 3; }

bool GameState::CanEnterContest() {
  // Needs current rules, no photo already sent (bit 2), photo book mode 1, an open contest, and a
  // viewed photo whose month falls in the rules' phase. Months 0..4 are phase 0, 5..9 phase 1,
  // 10..12 phase 2 and later months phase 3; e.g. month 7 gives phase 1.
  const ContestRules* rules = contests_.GetCurrentRules();
  if (!rules || (contests_.GetSentPhotoFlags() & 2) || photos_.GetMode() != 1 || !contests_.IsOpen(baby_)) return false;
  const Photo* viewed = photos_.GetViewedPhoto();
  return viewed && GetPhotoPhase(viewed->month) == rules->phase;
}

bool GameState::CanPayContestFee() const {
  const ContestRules* rules = contests_.GetCurrentRules();
  // The integer fee is compared with the money as f32; a fee equal to the money can be paid.
  return rules && static_cast<f32>(rules->entryFee) <= baby_.GetMoney();
}

bool GameState::EnterContest() {
  const ContestRules* rules = contests_.GetCurrentRules();
  if (!rules) {
    LogError(LOG_GAME, "GameState::EnterContest: no contest is current: refused");
    return false;
  }
  // One photo a contest, one fee: a photo already sent, or none of the
  // book's viewed, is refused before any money is taken.
  if (!photos_.FindViewedBookPhoto()) {
    LogError(LOG_GAME, "GameState::EnterContest: no photo is viewed: refused, no fee taken");
    return false;
  }
  Photo* viewed = photos_.GetViewedPhotoToEdit();
  if ((contests_.GetSentPhotoFlags() & 2) || (viewed->flags & 2)) {
    LogError(LOG_GAME, "GameState::EnterContest: a photo is already in the contest: refused, no fee taken");
    return false;
  }
  if (static_cast<f32>(rules->entryFee) > baby_.GetMoney()) {
    LogError(LOG_GAME, "GameState::EnterContest: the fee %d is more than the money %.2f: refused",
             static_cast<s32>(rules->entryFee), static_cast<double>(baby_.GetMoney()));
    return false;
  }
  // The fee is taken as a negative amount through BabyData's bounded money. Bit 2, set on the
  // photo and copied into the contests' sent flags, blocks a second entry. EndContest and
  // ClearContestPhotoMark clear that bit on the photo.
  baby_.AddMoney(-static_cast<f32>(rules->entryFee));
  viewed->flags |= 2;
  contests_.ClearResult();
  contests_.SetSentPhotoFlags(viewed->flags);
  contests_.SetSentContest(contests_.GetCurrent());
  LogInfo(LOG_GAME, "GameState::EnterContest: the photo is in contest %d, fee %d paid, %.2f of money left",
          static_cast<s32>(contests_.GetCurrent()), static_cast<s32>(rules->entryFee),
          static_cast<double>(baby_.GetMoney()));
  return true;
}

s32 GameState::RatePhotoForContest(Photo& photo) {
  const BabyStats& st = baby_.Stats();
  // The mean of love, happiness, health and cleanliness uses integer division; the inventory's
  // dress score and a draw are added. Example: 60, 50, 70 and 40 give a mean of 55; with dress
  // score 10 and draw 0 the score is 65.
  const s32 mean = (st.Get(BabyStats::kLove) + st.Get(BabyStats::kHappiness) + st.Get(BabyStats::kHealth) +
                    st.Get(BabyStats::kCleanliness)) / 4;
  const u32 r = GetRandom().Get(65535);
  // Rounds r * 10 / 65536 and subtracts 5, giving -5..5 for r in 0..65535. r = 32768 gives 360448
  // / 65536 = 5 and a draw of 0.
  const s32 draw = static_cast<s32>((r * 10u + 32768u) / 65536u) - 5;
  const s32 score = mean + inventory_.GetDressScore() + draw;
  const ContestRules* rules = nullptr;
  const s32 n = Contests::GetCount();
  // The rules come from the first contest of the baby's phase, else the last contest. A winning
  // score sets flags to exactly 1; a lower score leaves them unchanged.
  for (s32 i = 0; i < n && !rules; ++i)
    if (Contests::GetRules(i)->phase == baby_.GetPhase()) rules = Contests::GetRules(i);
  if (!rules && n > 0) rules = Contests::GetRules(n - 1);
  if (rules && score >= static_cast<s32>(rules->winThreshold)) photo.flags = 1;
  return score;
}

void GameState::EndContest() {
  // The sent flags are read before ClearResult. The prize is paid only when a photo had been sent
  // and the shown advice is 105. The result and the photo's sent bit are cleared in every case.
  const bool sent = (contests_.GetSentPhotoFlags() & 2) != 0;
  contests_.ClearResult();
  if (Photo* p = photos_.FindContestPhoto()) p->flags &= static_cast<u8>(~2u);
  if (adviceId_ != 105 || !sent) return;
  if (const ContestRules* c = Contests::GetRules(contests_.GetSentContest())) baby_.AddMoney(static_cast<f32>(c->prize));
}

void GameState::ClearContestPhotoMark() {
  // Clears a contest photo's sent bit only while the contests hold no sent photo.
  if (contests_.GetSentPhotoFlags() & 2) return;
  if (Photo* p = photos_.FindContestPhoto()) p->flags &= static_cast<u8>(~2u);
}

void GameState::ResetVolumes() {
  SetMusicVolume(127);
  SetSfxVolume(127);
}

// ---------------------------------------------------------------------------
// Visits

void GameState::UpdateRelativeVisit(f32 dt) {
  // Runs only while eventFlag_ is raised; every path past the timer lowers it. When the timer
  // reaches zero: a door that opens restarts it at 6.5 s and gives the gift, or otherwise money,
  // after the doctor's bill; a shown message ends a visit that does not pay, or shows the doctor's
  // pay text for another 6.5 s.
  if (!eventFlag_) return;
  if (visitTimer_ > 0.0f) {
    visitTimer_ -= dt;
    if (Input* pad = Input::Get(0)) {
      const u32 pressed = pad->Pressed();
      // Pad 0 pressing button bit 0 alone skips the rest of the wait; if any other button is
      // pressed with it, the timer keeps running.
      if ((pressed & 1u) && !(pressed & ~1u)) visitTimer_ = 0.0f;
    }
  }
  if (visitTimer_ > 0.0f) return;
  nanny_.HideAlert();
  // With no visitor and no visit, the event ends without touching the door.
  if (relatives_.GetVisitor() < 0 && relatives_.GetDoorState() == FiguresDB::kNoVisit) {
    eventFlag_ = 0;
    return;
  }
  if (relatives_.OpenDoor()) {
    visitTimer_ = 6.5f;
    if (const GameObject* gift = relatives_.GetGift()) {
      inventory_.AddObj(gift, relatives_.GetGiftCategory(), 1);
    } else {
      if (IsVisitorDoctor()) relatives_.DoctorBill(baby_.Stats(), baby_.GetMoney(), false);
      baby_.AddMoney(relatives_.GetVisitMoney());
    }
  } else if (relatives_.GetDoorState() == FiguresDB::kMessageShown) {
    if (!relatives_.DoesRelativePay()) {
      relatives_.EndVisit();
      // An unpaid visit ends with the alert set to 15, meaning none.
      nanny_.SetAlert(kNoAlert);
    } else {
      visitTimer_ = 6.5f;
      relatives_.PayDoctorText();
    }
  }
  eventFlag_ = 0;
}
