#pragma once
// A screen's menu properties: whether the screen's menus are ready to take
// input, how many times a level has been entered on the screen, and the one
// menu action waiting to run at the end of the screen's frame.
//
// Each screen (0 and 1) has its own record, reached through a screen
// selector like the process slots (ProcessManager.h); a selector that names
// no screen gives null. The level loader resets the record and marks it
// ready once the level's menus are assigned; the level process runs the
// pending action at the end of every Update.
//
// A queued action runs once: at once-marked actions run at the end of the
// frame whatever the screen does; the others wait until no process change
// is under way on the screen. Queuing over a pending action replaces it.
// The navigation between menu voices comes later; until then the voices
// added are only counted. GUI thread only.
#include "engine/core/Types.h"

typedef void (*MenuAction)(void* argument);

class MenuProps {
 public:
  // The record of the selected screen, or null.
  static MenuProps* Get(s32 selector);

  // Not ready, no pending action, no voices; the entered count is kept.
  void Reset();
  // Ends the assignment of the level's menus to this screen.
  void FinishMenuAssignment();
  // Adds a voice to the navigation (-1: the first free place).
  void AddVoice(s32 voice, s32 flags);
  // Runs the pending action when its time has come (see above).
  void Update();

  void QueueAction(MenuAction action, void* argument, bool runAtOnce);
  bool HasPendingAction() const { return m_action != nullptr; }

  bool IsReady() const { return m_ready != 0; }
  void SetReady(bool ready) { m_ready = ready ? 1 : 0; }
  // One more level entered on the screen; the menus become ready.
  void Enter();
  u32 GetEnteredCount() const { return m_entered; }
  s32 GetVoiceCount() const { return m_voices; }
  bool IsAssigned() const { return m_assigned != 0; }

 private:
  friend struct MenuPropsState;
  MenuAction m_action = nullptr;
  void* m_argument = nullptr;
  u32 m_entered = 0;
  s32 m_voices = 0;
  u8 m_screen = 0;
  u8 m_ready = 0;
  u8 m_runAtOnce = 0;
  u8 m_assigned = 0;
};
