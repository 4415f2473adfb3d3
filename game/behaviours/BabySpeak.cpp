#include "game/behaviours/BabySpeak.h"

#include "engine/device/RSound.h"
#include "engine/device/Sfx.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Sound.h"
#include "game/behaviours/AI_Process.h"
#include "game/behaviours/GameStates.h"
#include "game/model/BabyBehavioral.h"

namespace {

class BabySpeakData final : public AI_Base {
 public:
  void Speak(void* owner) {
    Actor* actor = static_cast<Actor*>(owner);
    Sound* sound = actor->GetClassId() == CLASS_SOUND ? static_cast<Sound*>(actor) : nullptr;
    const Hash& word = BabyWords::GetSound();
    Sfx* sfx = sound && !word.IsEmpty() ? RSound::GetSfx(word.GetName()) : nullptr;
    // A sound that could not be loaded is no instance to play.
    if (sfx && !sfx->IsLoaded()) {
      RSound::ReleaseSfx(sfx);
      sfx = nullptr;
    }
    if (sfx) {
      sound->AdoptSfx(sfx);
    } else if (sound && sound->HasAdoptedSfx()) {
      // No word now: the word it gave last time (the same speaking animation
      // played again) is not said again.
      sound->Stop(0.0f);
      sound->SelectSfx(-1);
    }
    if (CBehavior* b = actor->GetBehavior()) b->SetRunning(false);
  }
};

const BehaviorState kBabySpeak[] = {{AsHandler(&BabySpeakData::Speak), gamestates::kStay, 1, "AI_SOUND_SPEAK_INIT"}};

}  // namespace

CBehavior* MakeBabySpeak() { return gamestates::Make(kBabySpeak, new BabySpeakData); }
