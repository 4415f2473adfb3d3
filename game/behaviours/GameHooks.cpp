/*
 * Installs the scene runtime's hooks, then makes RegisterGameAIs the game's behaviour
 * registration.
 */
#include "game/behaviours/GameHooks.h"

#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/SceneHooks.h"
#include "game/behaviours/GameAIs.h"

void InstallGameHooks() {
  InstallSceneHooks();
  SetGameAiRegistration(&RegisterGameAIs);
}
