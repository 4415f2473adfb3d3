/*
 * Answers the menu model's questions from the running screen process and the baby's behaviour
 * data. InstallGameMenuHooks fills a GameMenuHooks record with these helpers and other modules'
 * functions, then passes it to SetGameMenuHooks. Each helper looks at the current screen's process
 * or at the given actor each time it is called.
 */
#include "game/behaviours/GameMenuHooks.h"

#include "engine/scene/Behavior.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/AI_Process.h"
#include "game/behaviours/BabyAI.h"
#include "game/behaviours/CareProcesses.h"
#include "game/behaviours/MenuTexts.h"
#include "game/behaviours/MiniGameCommon.h"
#include "game/model/GameMenus.h"

namespace {

// False when the current screen runs no swing process. A null progress only tests whether one is
// running.
bool SwingProgress(f32* progress) {
  const AI_Process* swing = AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_SWING);
  if (!swing) return false;
  if (progress) *progress = swing->GetProgress(0);
  return true;
}

// The processes of the mini-games (and of the quick action the baby
// starts by itself), against those of the screens and the room.
constexpr s32 kMiniGameKinds[] = {PROCESS_CLEAN_ROOM, PROCESS_CHANGE_NAPPY, PROCESS_BATH_FILL, PROCESS_CRAWL_TEACH,
                                  PROCESS_FEED_BIBERON, PROCESS_LULL, PROCESS_COOK, PROCESS_DISH,
                                  PROCESS_BALANCE, PROCESS_WALK_TEACH, PROCESS_SWING, PROCESS_QUICK_ACTION};

// Returns false unless the level's behaviour runs, the screen has a process and the screen is
// idle. Only then is the process's kind compared with the mini-game kinds.
bool MiniGameRunning() {
  const CBehavior* level = Process_GetBehavior(PROCESS_SELECT_CURRENT);
  const AI_Process* process = AI_Process::OfScreen(PROCESS_SELECT_CURRENT);
  if (!level || !level->IsRunning() || !process || !Process_IsIdle(PROCESS_SELECT_CURRENT)) return false;
  for (s32 kind : kMiniGameKinds)
    if (process->Is(kind)) return true;
  return false;
}

// Only a process at its end is asked for its way out; true tells the caller that the request was
// made.
bool WayOutToEnd() {
  AI_Process* process = AI_Process::OfScreen(PROCESS_SELECT_CURRENT);
  if (!process || !process->AtEnd()) return false;
  process->AskWayOut();
  return true;
}

// Zero for an actor that has no baby behaviour data.
u32 BabyFlags(Actor* baby) {
  const BabyAIData* data = BabyAIData::Of(baby);
  return data ? data->GetFlags() : 0u;
}

}  // namespace

void InstallGameMenuHooks() {
  GameMenuHooks hooks;
  hooks.swingProgress = SwingProgress;
  hooks.receivedText = GetReceivedText;
  hooks.thermometerText = BathThermometerText;
  hooks.babyFlags = BabyFlags;
  hooks.miniGameRunning = MiniGameRunning;
  hooks.wayOutToEnd = WayOutToEnd;
  hooks.miniGameResult = minigame::Result;
  SetGameMenuHooks(&hooks);
}
