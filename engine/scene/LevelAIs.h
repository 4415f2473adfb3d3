#pragma once
// The engine's small behaviours of layers, sound and effect actors, and two
// level behaviours.
//
// Layer (class 8):
//   "AI_LayerNone"          disables itself; the layer stays as its data made it.
// Sound (class 7):
//   "Random"                picks a sample by the weights ("SFX_<i>_param")
//                           of the template's entries, once.
//   "Random No Repetition"  picks another sample than the one last picked
//                           for the template (up to seven draws, then an
//                           eighth whatever it gives, logged), once.
// Effect (class 4):
//   "AI_ParticlesEffect"    driven from outside by its state (timeline action
//                           keys): 1 restart, 2 Effect::SetEnabled (0), 3
//                           Effect::SetEnabled (1), 4 timed shot (particles
//                           made while the actor's timer runs down, then
//                           none), 5 shoot, 6 shoot once, 7 SetEnabled (1);
//                           each returns to 0 once it has acted. The bit
//                           SetEnabled switches is the particle code's stop
//                           bit: state 2 lets the systems make particles,
//                           3 and 7 stop them.
// Level (class 11, registered by RegisterLevelAIs, which nothing calls):
//   "AiProcessDummy"        a counter machine that stays in its second state.
//   "AiProcessTestAnim"     keeps only the pool's first entity and camera
//                           running, then stops.
#include "engine/core/Types.h"

class CBehavior;

CBehavior* MakeLayerNoneAI();
CBehavior* MakeSoundRandomAI();
CBehavior* MakeSoundRandomNoRepetitionAI();
CBehavior* MakeParticlesEffectAI();
CBehavior* MakeProcessDummyAI();
CBehavior* MakeProcessTestAnimAI();

// States of "AI_ParticlesEffect".
enum : u32 {
  PARTICLES_IDLE = 0,
  PARTICLES_RESTART,
  PARTICLES_ENABLEGENERATION,
  PARTICLES_DISABLEGENERATION,
  PARTICLES_TIMEDSHOOT,
  PARTICLES_SHOOT,
  PARTICLES_SHOOT_ONCE,
  PARTICLES_DISABLE_ACTOR
};

// The two level behaviours into the registry's level list.
void RegisterLevelAIs();
