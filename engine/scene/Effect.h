#pragma once
// Effect actors (class 4): particle effects placed in a level or hung on
// another actor.
//
// The template (NodeEffect) holds the parameter sets of one or more particle
// systems; each actor runs one ParticlesSystem per set, bound to it. Every
// particle of every effect is a block of the renderer's particle pool: the
// first effect alive makes it, the last one destroyed frees it.
//
// Template keys, S being the template's section and I its "id" name:
//   "<S>_GROUP": "Mode" u8 (7) 1, "Num sys" s32 (13) 0.
//   "<S>_System_<n>" / "<S>_Emitter_<n>": parameter set n, n from 1.
// "Num sys" 0 counts the records "<I>_System_<n>" from n = 1 up to the first
// missing one (none: a warning and no systems) and still reads the sets
// from S. A count above 255 is capped (warned, naming the template). Sets
// are read from the last to the first: the template's first set is number
// count, its last number 1.
//
// Mode 1 keeps particles in the effect's own frame (drawn with its world
// matrix); 2 emits them through the world matrix and draws them in world
// space; other values draw as 1 while their systems also emit through the
// world matrix.
//
// An effect updates its emitting systems (state 0x4) only while on screen
// (actor flag 0x2, as its last Draw left it). Effect flag 0x2 makes it
// deactivate itself once no system has live particles. Mesh particles draw
// in Draw; billboards later in the frame through a render callback.
#include <memory>
#include <vector>

#include "engine/core/Types.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"

class ParticlesSystem;
class ParticlesSystemData;

// Effect flags.
enum : u32 { EFFECT_ONE_SHOT = 0x2 };
// Actor flag of actors that were on screen at their last draw.
enum : u32 { ACTOR_ON_SCREEN = 0x2 };
// System state bits as effects use them: 0x1 (switched by SetEnabled), 0x4
// emitting (switched by SetRunning; the particle code's PS_UPDATE), 0x10
// drawn (PS_DRAW).
enum : u8 { EFFECT_SYSTEM_ENABLED = 0x1, EFFECT_SYSTEM_RUNNING = 0x4, EFFECT_SYSTEM_DRAWN = 0x10 };
// States of the particles behaviour ("AI_ParticlesEffect") that the
// requests below set.
enum : u32 {
  EFFECT_STATE_ENABLE_GENERATION = 2,   // "PARTICLES_ENABLEGENERATION"
  EFFECT_STATE_DISABLE_GENERATION = 3,  // "PARTICLES_DISABLEGENERATION"
  EFFECT_STATE_TIMED_SHOOT = 4,         // "PARTICLES_TIMEDSHOOT"
  EFFECT_STATE_SHOOT = 5,               // "PARTICLES_SHOOT"
  EFFECT_STATE_SHOOT_ONCE = 6,          // "PARTICLES_SHOOT_ONCE"
  EFFECT_STATE_DISABLE_ACTOR = 7        // "PARTICLES_DISABLE_ACTOR"
};
// At most this many parameter sets per template.
enum : s32 { EFFECT_MAX_SYSTEMS = 255 };

class NodeEffect : public NodeEvent {
 public:
  NodeEffect();
  ~NodeEffect() override;
  void ReadClass(RDb& store, const char* section) override;

  s32 GetSystemCount() const { return static_cast<s32>(systems.size()); }
  ParticlesSystemData* GetSystemData(s32 i) const;

  std::vector<std::unique_ptr<ParticlesSystemData>> systems;
  u8 Mode = 1;
};

class Effect : public Actor {
 public:
  Effect(NodePool* pool, NodeEvent* t);
  // Returns every particle; the last effect frees the pool.
  ~Effect() override;

  void Update() override;
  void Draw() override;

  // Into the current pool's update list and active (unless active already);
  // behaviour enabled at state 5.
  void Shoot();
  // Into the update list and active whether active or not; state 6.
  void ShootOnce();
  // State requests to the effect's behaviour: each enables it (not the
  // actors below) and sets its state, keeping its timer; nothing without a
  // behaviour, and a behaviour without that state refuses it (warned).
  // With "AI_ParticlesEffect" the systems make particles again (on, state
  // 2) or stop making them (off, state 3); live particles play out.
  void EnableGeneration(bool on);
  // userTime = seconds, then state 4: particles while the timer runs down.
  void TimedShoot(f32 seconds);
  // State 7: the effect's end; the systems stop making particles.
  void DisableActor();
  // Bit 0x1 of every system on or off.
  void SetEnabled(bool on);
  // Bit 0x4 of every system on or off.
  void SetRunning(bool on);
  // Every live particle of every system back to the pool.
  void Clear();
  // The timelines' and paths' restart: the particles start again.
  void Restart();

  u32 effectFlags = 0;

  s32 GetSystemCount() const { return m_count; }
  ParticlesSystem* GetSystem(s32 i) const;
  // The template when it is of the class (set once at construction).
  NodeEffect* GetEffectTemplate() const { return m_node; }
  // Live particles of all systems.
  s32 CountParticles() const;
  // Effects alive in the process.
  static s32 GetLiveCount();

 private:
  // The billboard draw of the frame's render callbacks.
  static void DrawDeferred(void* effect);
  // Sets up the modelview of the effect's systems over saved (the caller
  // restores it).
  void BeginDraw(f32 saved[12]) const;

  std::unique_ptr<ParticlesSystem[]> m_systems;
  s32 m_count = 0;
  bool m_holdsPool = false;
 private:
  NodeEffect* m_node = nullptr;
};
