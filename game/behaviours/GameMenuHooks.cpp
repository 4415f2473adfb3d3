#include "game/behaviours/GameMenuHooks.h"

#include "engine/scene/ProcessManager.h"
#include "game/behaviours/AI_Process.h"
#include "game/behaviours/BabyAI.h"
#include "game/behaviours/CareProcesses.h"
#include "game/behaviours/MenuTexts.h"
#include "game/model/GameMenus.h"

namespace {

bool SwingProgress(f32* progress) {
  const AI_Process* swing = AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_SWING);
  if (!swing) return false;
  if (progress) *progress = swing->GetProgress(0);
  return true;
}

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
  SetGameMenuHooks(&hooks);
}
