// The game's behaviour registration: 143 behaviours by list and order after
// the engine's, the export run twice, names of 31 characters, what a
// factory makes, the process kinds and the game object's own registration.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/EngineAIs.h"
#include "engine/scene/LevelAIs.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/AI_Process.h"
#include "game/behaviours/GameAIs.h"
#include "game/behaviours/SoundEvents.h"
#include "tests/game/GameStateFixture.h"
#include "tests/scene/GameInfoTestKit.h"
#include "tests/scene/SceneTestKit.h"

namespace {

u32 CountsAfterEngine(u32 list) {
  scenetest::CleanRegistry clean;
  RegisterEngineAIs();
  const u32 engine = GetAiLists()[list].count;
  RegisterGameAIs();
  return GetAiLists()[list].count - engine;
}

const AiListNode* Find(u32 list, const char* name) {
  for (const AiListNode* n = GetAiLists()[list].head; n; n = n->next)
    if (n->name == Hash(name)) return n;
  return nullptr;
}

}  // namespace

TEST(GameAIs, ListsHoldTheGameRegistrationsAfterTheEngines) {
  const u32 expected[AI_LIST_COUNT] = {69, 0, 0, 0, 0, 45, 0, 1, 2, 0, 0, 26};
  for (u32 list = 0; list < AI_LIST_COUNT; ++list) EXPECT_EQ(expected[list], CountsAfterEngine(list)) << list;
  EXPECT_EQ(143, GetGameAiCount());

  scenetest::CleanRegistry clean;
  RegisterGameAIs();
  // Order within list 0: the 61 room objects, then the baby's 8.
  const AiListNode* n = GetAiLists()[0].head;
  for (s32 i = 0; i < 37; ++i) n = n->next;
  EXPECT_EQ(Hash("Scene Placed Object"), n->name);
  EXPECT_EQ(Hash("Cook-9-12-Vegetables"), n->next->next->next->name);
  for (s32 i = 37; i < 61; ++i) n = n->next;
  EXPECT_EQ(Hash("Baby 4-9 mo"), n->name);
  EXPECT_EQ(Hash("AI_Baby_Morphing"), GetAiLists()[0].tail->name);
  // The same name in two lists names two behaviours.
  EXPECT_NE(nullptr, Find(0, "NONE"));
  EXPECT_NE(nullptr, Find(5, "NONE"));
  EXPECT_NE(nullptr, Find(5, "Cook-9-12-Show/Hide"));
  EXPECT_NE(nullptr, Find(8, "Cook-9-12-Show/Hide"));
  EXPECT_EQ(nullptr, Find(0, "Microphone"));
}

TEST(GameAIs, GetAiListTwiceKeepsTheGameRegistrationsOnly) {
  scenetest::CleanRegistry clean;
  gamestate_test::GameRegistration registration;
  RegisterEngineAIs();
  AiList* first = GetAiList();
  AiList* second = GetAiList();
  EXPECT_EQ(first, second);
  u32 total = 0;
  for (u32 list = 0; list < AI_LIST_COUNT; ++list) total += second[list].count;
  EXPECT_EQ(143u, total);
  EXPECT_EQ(nullptr, GetAI(Hash("AI_Wind"), 3));  // the engine's are gone
  EXPECT_TRUE(RunGameAiRegistration());
  EXPECT_EQ(138u, GetAiLists()[0].count);
}

TEST(GameAIs, LongNamesFactoriesAndProcessKinds) {
  scenetest::CleanRegistry clean;
  RegisterGameAIs();
  for (const char* name : {"Feed-Bottle-Biberon PlaceHolder", "Lull-ObjectInRoom Scotoliamento"}) {
    ASSERT_EQ(31u, std::strlen(name));
    const AiListNode* node = Find(0, name);
    ASSERT_NE(nullptr, node) << name;
    EXPECT_STREQ(name, node->name.GetName());
  }
  // Every registration makes its state count, state 0, not running.
  for (s32 i = 0; i < GetGameAiCount(); ++i) {
    const GameAiInfo* info = GetGameAiInfo(i);
    CBehavior* b = GetAI(Hash(info->name), info->list);
    ASSERT_NE(nullptr, b) << info->name;
    EXPECT_EQ(info->states, b->GetStateCount()) << info->name;
    EXPECT_EQ(0, b->GetCurrent());
    EXPECT_FALSE(b->IsRunning());
    AI_Process* p = dynamic_cast<AI_Process*>(b->GetData());
    if (info->list == N_EVENT && info->kind >= 0) {
      ASSERT_NE(nullptr, p) << info->name;
      EXPECT_TRUE(p->Is(info->kind));
      EXPECT_FALSE(p->Is(6));  // no class answers 6
    } else {
      EXPECT_EQ(nullptr, p) << info->name;
    }
    delete b;
  }
  struct Kind {
    const char* name;
    s32 kind;
  } const kinds[] = {{"ProcessRoom", 13}, {"MG-Cook Bib9-12", 9}, {"Sel-Name", 3}, {"Photo - Comment", 12},
                     {"Load Slots", 17}, {"Credits", 18}};
  for (const Kind& k : kinds) {
    CBehavior* b = GetAI(Hash(k.name), N_EVENT);
    ASSERT_NE(nullptr, b);
    EXPECT_TRUE(static_cast<AI_Process*>(b->GetData())->Is(k.kind)) << k.name;
    delete b;
  }
  // The baby animation request of a process.
  CBehavior* room = GetAI(Hash("MG-Cook Bib9-12"), N_EVENT);
  ASSERT_NE(nullptr, room);
  AI_Process* p = static_cast<AI_Process*>(room->GetData());
  EXPECT_FLOAT_EQ(0.4f, p->GetBabyAnim()->blend);
  EXPECT_EQ(1, p->GetBabyAnim()->wait);
  p->SetBabyAnim(-12, 1, 0.2f);
  EXPECT_EQ(12, p->GetBabyAnim()->anim);
  EXPECT_EQ(1, p->GetBabyAnim()->wait);
  p->SetBabyAnim(7, 0, 0.1f);
  EXPECT_EQ(0, p->GetBabyAnim()->wait);
  EXPECT_FALSE(p->IsDone());
  p->SetDone();
  EXPECT_TRUE(p->IsDone());
  delete room;
}

TEST(GameAIs, TheGameObjectRegistersAfterTheEngineAndEmptySoundsDoNothing) {
  gamestate_test::GameScope game;
  // The engine's registrations stand first, the game's after them.
  std::unique_ptr<CBehavior> room(GetAI(Hash("ProcessRoom"), N_EVENT));
  EXPECT_NE(nullptr, room);
  u32 total = 0;
  for (u32 list = 0; list < AI_LIST_COUNT; ++list) total += GetAiLists()[list].count;
  EXPECT_GT(total, 141u);
  EXPECT_EQ(Hash("AI_Baby_Morphing"), GetAiLists()[0].tail->name);
  // No screen runs a game process here.
  EXPECT_EQ(nullptr, AI_Process::OfScreen(PROCESS_SELECT_CURRENT));
  // A prop without sound keys keeps empty sounds.
  AI_SoundProp prop;
  prop.SpawnAiSfx(nullptr);
  prop.PlayAiSfx();
  prop.StopCollisionSfx();
  EXPECT_EQ(nullptr, prop.GetAiSound());
  // A named sound without an owner, or without a slot to keep it, plays
  // nothing and keeps none.
  Actor* slot = nullptr;
  EXPECT_FALSE(PlayNamedSound(nullptr, "baby_giggle", &slot, true));
  EXPECT_EQ(nullptr, slot);
  EXPECT_FALSE(PlayNamedSound(nullptr, "baby_giggle", nullptr, false));
}

// The running process of a screen is a game process only when the level
// behaviour's data is one: the engine's level behaviours ("AiProcessDummy")
// and the game's screens of AI_Base ("Test") give none, a game process
// answers its kind (also among other processes alive), and selector 3
// names no slot with one screen.
TEST(GameAIs, RunningProcessAccessorTellsGameProcessesByKind) {
  scenetest::CleanRegistry clean;
  gametest::Screens screens;
  RegisterLevelAIs();
  RegisterGameAIs();
  struct Case {
    const char* name;
    bool game;
  } const cases[] = {{"AiProcessDummy", false}, {"Test", false}, {"ProcessRoom", true}, {"MG-Swing", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CBehavior> level(GetAI(Hash(c.name), N_EVENT));
    ASSERT_NE(nullptr, level);
    Process_SetBehavior(level.get(), 0);
    AI_Process* p = AI_Process::OfScreen(PROCESS_SELECT_CURRENT);
    EXPECT_EQ(c.game, p != nullptr);
    EXPECT_EQ(nullptr, AI_Process::OfScreen(PROCESS_SELECT_OTHER));
    if (p) {
      const s32 kind = std::strcmp(c.name, "ProcessRoom") == 0 ? PROCESS_ROOM : PROCESS_SWING;
      EXPECT_EQ(p, AI_Process::OfScreen(PROCESS_SELECT_CURRENT, kind));
      EXPECT_EQ(nullptr, AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_CREDITS));
    }
    Process_SetBehavior(nullptr, 0);
  }
  EXPECT_EQ(nullptr, AI_Process::OfScreen(PROCESS_SELECT_CURRENT));
  // With several processes alive the screen's own is given, before and
  // after another one ends, and none once the screen's ended.
  std::unique_ptr<CBehavior> room(GetAI(Hash("ProcessRoom"), N_EVENT));
  std::unique_ptr<CBehavior> swing(GetAI(Hash("MG-Swing"), N_EVENT));
  ASSERT_TRUE(room && swing);
  AI_Process* const swingData = dynamic_cast<AI_Process*>(swing->GetData());
  ASSERT_NE(nullptr, swingData);
  Process_SetBehavior(swing.get(), 0);
  EXPECT_EQ(swingData, AI_Process::OfScreen(PROCESS_SELECT_CURRENT));
  room.reset();
  EXPECT_EQ(swingData, AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_SWING));
  Process_SetBehavior(nullptr, 0);
  swing.reset();
  EXPECT_EQ(nullptr, AI_Process::OfScreen(PROCESS_SELECT_CURRENT));
}
