#pragma once
// A screen's menu properties: the navigation state of the menus on the
// screen and the one action they have queued.
//
// Each screen (0 and 1) has its own record, reached through a screen
// selector like the process slots (ProcessManager.h); a selector that names
// no screen gives null (so with one screen there is no "other" record, and
// an extra action meant for it is not queued).
//
// Navigation: every menu behaviour registers its voice number (its
// template's MenuID) when it starts; the pad or the touch point moves the
// current voice among them, skipping locked voices; every menu compares its
// MenuID with the confirmed voice, the current voice as it stood at the end
// of the previous frame, so all menus of a screen see the same selection
// during one frame. The exit request is published the same way.
//
// Actions: a fired menu writes the index of its action in the game's action
// table (MenuCallbacks.h), itself and its parameter text, and whether the
// action runs at once. Update (the level process, once per frame after the
// actors) runs it: when the screen has no process change under way, or at
// once when so marked. An index at or past the action table's count, or
// below -1, is dropped with "menuActionList OUT OF BOUNDS!!!"; -1 is none.
// The pending state is cleared before the call, so an action may queue the
// next one.
//
// Level entry (GameInfo::LoadLevel): Reset, the actors' behaviours start
// (each menu adds its voice and one to the entered count),
// FinishMenuAssignment, then one voice of no menu (AddVoice(-1, 0)) and
// Enter (one more entered, ready). Ready goes to 1 in the frame in which as
// many menus have entered as there are voices and back to 0 when as many
// have left. GUI thread only.
#include "engine/core/Types.h"

class Menu;

class MenuProps {
 public:
  enum : u8 { MAX_LOCKED = 255 };

  // The record of the selected screen, or null.
  static MenuProps* Get(s32 selector);

  // No voices, no current or confirmed voice, no exit, counters and ready
  // 0, no pending action, no locked voices, no option menu. The action
  // actor, its parameters and the run-at-once flag are left as they are
  // (with no pending action they are never used).
  void Reset();
  // A voice: the lock number (0 or more) is appended to the locked voices;
  // when the current voice is negative or the voice is not 0, the current
  // and confirmed voices become the voice.
  void AddVoice(s32 lock, s8 voice);
  // After the level's menus registered: moves off a locked current voice.
  void FinishMenuAssignment();
  void SelectPrev(bool wrap);
  void SelectNext(bool wrap);
  // Once per frame (see above). force != 0 runs only a run-at-once action.
  void Update(bool force = false);

  // Queues an action over whatever is pending.
  void QueueAction(s8 action, Menu* actor, const char* params, bool runAtOnce);
  bool HasPendingAction() const { return m_pending != -1; }
  s8 GetPendingAction() const { return m_pending; }
  Menu* GetActionActor() const { return m_actor; }
  const char* GetActionParams() const { return m_params; }
  bool IsRunAtOnce() const { return m_runAtOnce != 0; }

  bool IsReady() const { return m_ready != 0; }
  void SetReady(bool ready) { m_ready = ready ? 1 : 0; }
  // The voice of no menu has entered: one more entered, ready.
  void Enter();
  u8 GetEnteredCount() const { return m_entered; }
  void AddEntered() { ++m_entered; }
  u8 GetLeftCount() const { return m_left; }
  void AddLeft() { ++m_left; }
  u8 GetVoiceCount() const { return m_voices; }
  // FinishMenuAssignment ran since the last Reset.
  bool IsAssigned() const { return m_assigned != 0; }

  s8 GetCurrentVoice() const { return m_current; }
  void SetCurrentVoice(s8 voice) { m_current = voice; }
  s8 GetConfirmedVoice() const { return m_confirmed; }
  bool IsLocked(s32 voice) const;
  s32 GetLockedCount() const { return m_lockedCount; }

  bool GetExitRequest() const { return m_exit != 0; }
  void SetExitRequest(bool exit) { m_exit = exit ? 1 : 0; }
  bool IsExitSeen() const { return m_exitSeen != 0; }

  Menu* GetOptionMenu() const { return m_optionMenu; }
  void SetOptionMenu(Menu* menu) { m_optionMenu = menu; }
  // A menu going away: no field keeps naming it.
  void Forget(const Menu* menu);

 private:
  friend struct MenuPropsState;
  void ClearPending();
  void LockVoice(s32 voice);

  s32 m_locked[MAX_LOCKED];  // the locked voices, in the order added
  s32 m_lockedCount = 0;
  Menu* m_optionMenu = nullptr;
  Menu* m_actor = nullptr;
  const char* m_params = nullptr;
  u8 m_exit = 0;
  u8 m_exitSeen = 0;
  s8 m_current = -1;
  s8 m_confirmed = -1;
  u8 m_entered = 0;
  u8 m_left = 0;
  u8 m_ready = 0;
  s8 m_pending = -1;
  u8 m_runAtOnce = 0;
  u8 m_voices = 0;
  u8 m_screen = 0;
  u8 m_assigned = 0;
};
