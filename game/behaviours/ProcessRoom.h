#pragma once
// "ProcessRoom": the level behaviour of the room levels (behaviour list 11,
// process kind 13). While a room runs it lets game time pass and decides
// when the game leaves the room by itself: the garden at night, the night
// and its end (with the change of phase), the nanny's tutorials, the end of
// a beauty contest and the activities the baby starts on its own.
//
// States: 0 "P_AI_ROOM_INIT" (room entry, once), 1 "P_AI_ROOM_LOOP" (the
// room step, every frame), 2 "P_AI_ROOM_END" (idles until the level goes).
//
// Level changes go to the current screen (black fade, 0.1367 s), the game
// status menu to the other screen; each is asked only while the current
// screen is idle. A change is asked for before the model changes: the model
// changes only when the screen took the request, and a refused request
// (a level file missing, a change under way) leaves the room in its loop
// to ask again on a later frame. The end of the night books its stats
// (Minigames row 12), time and phase change once and then only asks again.
// The status menu's request on the other screen is refused when there is
// one screen, by design.
//
// Night falls only while no fade covers the current screen: its fader is
// idle and its cover's alpha is 0.
//
// The random activities: a clock armed at entry; one draw per whole game
// hour, whose chance grows by 0.25 an hour since the clock was armed. A
// placed category-5 object (the best for the baby's month and gender)
// takes the activity's place: one use is taken from it (advice 29 when a
// unit was used up).
#include "engine/core/FastString.h"
#include "engine/core/Types.h"
#include "game/behaviours/AI_Process.h"

class CBehavior;

class ProcessRoom final : public AI_Process {
 public:
  enum : u8 { FLAG_CLOCK_ARMED = 1 };

  ProcessRoom();
  bool Is(s32 kind) const override { return kind == PROCESS_ROOM; }

  // State 0 and 1 handlers (the argument, the screen's slot, is not read).
  void Enter(void* slot);
  void Step(void* slot);
  // The activity level on the current screen, the status menu on the other;
  // true when the activity started.
  bool StartRandomActivity(const char* level);

  u32 GetStartMark() const { return startMark_; }
  u32 GetLastCheck() const { return lastCheck_; }
  u8 GetFlags() const { return flags_; }
  // Arms the clock at a time of day (tests).
  void ArmClock(u32 timeOfDay);

 private:
  bool EndNight();
  void Leave();

  u32 startMark_ = 0;
  u32 lastCheck_ = 0;
  u8 flags_ = FLAG_CLOCK_ARMED;
  u8 nightBooked_ = 0;
  FastString<64> nightLevel_;
};

CBehavior* MakeProcessRoom();
