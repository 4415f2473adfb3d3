#pragma once
// The race handlers: named tables of {handler, name} pairs that work on the
// race's cars (Car.h: Car_SetRace), and the runs that step them.
//
// A run (NamedRun) is a small behaviour record of its own kind: it points at
// one or two handlers of a table (INIT then LOOP), the current one, and a
// running flag. It is not a state machine of Behavior.h: a run has no
// transitions; RaceRun_Step calls the current handler and moves from a
// first handler to a second one after its first step. Nothing in the game
// makes a run yet (no level names these kinds); a race's owner, or a test,
// initialises one in place by name (RaceRun_Init) for an actor and steps it
// once a frame after the physics world's update.
//
// The cars a run acts on. A handler whose actor is a switch (class 1), or a
// generic actor (class 3) whose parent is one, works on "the cars in the
// switch": the race's cars whose body lies inside the switch's placement
// box ("bbox.pos" corner and "bbox.dim" size in the switch's frame). Each
// step of such a handler writes that selection into the switch's actor
// flags (bit 24 + the car's index, indices 0 to 7), and a run keeps the
// selection of its previous step so that it can tell the cars that have
// just entered.
//
// The handlers, by name (the extra value is the generic template's first
// parameter, "Force", "Torque", "Wind", "Friction (%)", "Gravity" or "Bind";
// the direction is the actor's world z axis):
//   AI_MOD_TORQUE, AI_MOD_FORCE   each car in the switch gets extra x 65536
//                                 (torque) or x 256 (force) along the
//                                 direction as external torque or force.
//   AI_SHAKE_ACTIVATE             shakes the view at the actor ("ShakeRay",
//                                 "ShakeTime", "ShakeIntensity"), then the
//                                 run stops.
//   AI_HUDDIR_ACTIVATE            deactivates the actor.
//   AI_ATAJO_ACTIVATE             deactivates the actor when the tracked car
//                                 (the game's followed car, else the
//                                 player's) is not above it by more than
//                                 51.2.
//   AI_HITOZONE_ACTIVATE          the race's checkpoint zone becomes the
//                                 template's s32 parameter; deactivates.
//   AI_CHANGE_BG, AI_CHANGE_BG_LANG_INIT, AI_CHANGE_BG_LANG
//                                 the current level's background becomes the
//                                 template's "Background" (an image), with
//                                 the language's prefix and "_" in front for
//                                 a language other than the first (LANG).
//   AI_RESPAWN_POINT              the actor becomes the spawn actor of each
//                                 car in the switch.
//   AI_Wind_INIT, AI_Wind_LOOP    gusts of 0.4 to 0.6 s and pauses of 0.2 to
//                                 0.4 s (drawn from the engine's generator),
//                                 each toggling the running bit of the
//                                 actor's child effects; during a gust a car
//                                 entering the switch gets the wind (extra x
//                                 256 along the direction) once as external
//                                 force. INIT asserts "AI_Wind_Init ERROR:
//                                 Generic Wind MUST HAVE switch as super"
//                                 without a switch parent and stops the run.
//   AI_FRICITION_INIT, AI_FRICITION_LOOP
//                                 a car entering the switch at a speed from
//                                 3555.5557 to 56888.89 has its contact
//                                 damping scaled by the extra value; INIT
//                                 asserts as the wind's ("AI_Friction_Init
//                                 ERROR: Generic Friction MUST HAVE switch as
//                                 super").
//   AI_LENSFLARE_INIT, AI_LENSFLARE_LOOP
//                                 the flare "lensFlare" loaded in the
//                                 generic folder ("/objects"), placed at the
//                                 actor and added to the renderer each step
//                                 (a flare that does not load is logged by
//                                 its loader and the run stops).
//   AI_GRAVITY_INIT, AI_GRAVITY_LOOP
//                                 without a parent an error and the run
//                                 stops; each car in the switch gets its own
//                                 gravity magnitude extra x 2511.36.
//   AI_BIND_LOOP                  each car in the switch takes the extra
//                                 value (truncated) as its mode parameter
//                                 (MassCar::SetModeParams).
//   DOOR_CHANGELEVEL              the switch's selection only (its flags).
//   AI_DOOR_CHECKPOINT            a car entering passes a checkpoint: its
//                                 crossing counter grows by one.
//   AI_DOOR_FINISH                a car entering counts a lap (lap counter +
//                                 the lap divisor) and takes the switch as
//                                 its spawn actor; a car that has finished
//                                 counts no more.
//   AI_DOOR_STOPPOINT             nothing.
//   CHECKDAMAGE_INIT, CHECKDAMAGE_LOOP
//                                 a car entering takes the switch's "Param"
//                                 as damage.
//   DOOR_BONUS_INIT, DOOR_BONUS_RUN
//                                 a car entering refills its gauge by the
//                                 switch's "Param" (up to its maximum).
//   SWITCH_CHECK_COLLISION        any car in the switch: its children run,
//                                 else they stop.
//   CHECK_COLLISION_PLAYER        the same for the player's car alone.
//   SWITCH_CHECKTIME              a car entering starts the switch's timer
//                                 ("Param" seconds) and its children; they
//                                 stop when it runs out.
//   CHECK_COLLISIONPLAYER_AT_LAP_INIT, CHECK_COLLISIONPLAYER_AT_LAP
//                                 as CHECK_COLLISION_PLAYER while the
//                                 player's current lap equals the switch's
//                                 "Param" (truncated).
//   AI_LAYER_INIT, AI_LAYER_SCROLL, AI_LAYER_SCROLLBACK
//                                 a layer set: INIT answers 1, the scroll
//                                 handlers 0.
// A handler whose actor lacks what it needs (no switch, no generic
// template, no race) does nothing and answers 0.
#include <memory>

#include "engine/core/Types.h"

class Actor;
class RFlare;
struct NamedRun;

// One step of a handler for its actor; 1 when it did its work.
typedef s32 (*RaceHandler)(Actor* self, NamedRun& run);

struct NamedHandler {
  RaceHandler handler;
  const char* name;
};

// A named run: the handlers it steps and what its steps keep.
struct NamedRun {
  NamedRun();
  ~NamedRun();
  NamedRun(const NamedRun&) = delete;
  NamedRun& operator=(const NamedRun&) = delete;

  const NamedHandler* states = nullptr;
  u8 count = 0;     // 1 or 2
  u8 current = 0;
  u8 running = 0;
  u32 inside = 0;   // the cars in the switch at the previous step (bit per car index)
  f32 timer = 0.0f; // gust or pause left
  u8 gust = 0;      // the wind blows
  std::unique_ptr<RFlare> flare;
};

// The tables: every named run, its handlers (one or two) in order.
struct NamedRunDef {
  const char* name;  // the run's first handler's name
  const NamedHandler* handlers;
  u8 count;
};
const NamedRunDef* RaceRun_GetDefs(s32* count);
// The run whose first handler has that name (case-sensitive), or null.
const NamedRunDef* RaceRun_Find(const char* name);

// Points the run at the handlers of that name, current 0, running, its
// kept values cleared; false (the run untouched) for an unknown name.
bool RaceRun_Init(NamedRun& run, const char* name);
// One step: the current handler with the actor; a run of two moves to its
// second handler after the first's step. 0 while not running.
s32 RaceRun_Step(NamedRun& run, Actor* self);

// The race's checkpoint zone (AI_HITOZONE_ACTIVATE); 0 at start.
s32 RaceRun_GetCheckpointZone();
void RaceRun_SetCheckpointZone(s32 zone);
// The race's cars inside a switch's box (bit per car index); the switch's
// flags take them. 0 for an actor that is not a switch.
u32 RaceRun_SelectCars(Actor* sw);
