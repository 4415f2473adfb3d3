/*
 * Holds one MenuProps record per screen in a function-local static and implements voice
 * registration, pad navigation over locked voices and the single pending action. While the level's
 * menus start they call AddVoice, then FinishMenuAssignment moves the selection off a locked
 * voice. During play SelectPrev and SelectNext move the current voice, and Update, once per frame,
 * runs a pending action and copies the current voice and exit flag into the confirmed and seen
 * copies that menus compare with in the next frame.
 */
#include "engine/scene/MenuProps.h"

#include "engine/core/Log.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuCallbacks.h"
#include "engine/scene/ProcessManager.h"

struct MenuPropsState {
  MenuProps screens[PROCESS_SCREEN_COUNT];
  // Each record learns its own index, which Update passes to Process_IsIdle.
  MenuPropsState() {
    for (u8 i = 0; i < PROCESS_SCREEN_COUNT; ++i) {
      screens[i].m_screen = i;
      screens[i].Reset();
    }
  }
};

namespace {

MenuPropsState& State() {
  static MenuPropsState s;
  return s;
}

}  // namespace

MenuProps* MenuProps::Get(s32 selector) {
  const s32 screen = Process_GetScreen(selector);
  return screen < 0 ? nullptr : &State().screens[screen];
}

void MenuProps::Reset() {
  m_voices = 0;
  m_current = -1;
  m_confirmed = -1;
  m_exit = 0;
  m_exitSeen = 0;
  m_entered = 0;
  m_left = 0;
  m_ready = 0;
  m_pending = -1;
  m_lockedCount = 0;
  m_optionMenu = nullptr;
  m_assigned = 0;
}

// Clearing the actor leaves any pending action in place, so it later runs with a null actor.
void MenuProps::Forget(const Menu* menu) {
  if (!menu) return;
  if (m_optionMenu == menu) m_optionMenu = nullptr;
  if (m_actor == menu) m_actor = nullptr;
}

bool MenuProps::IsLocked(s32 voice) const {
  for (s32 i = 0; i < m_lockedCount; ++i)
    if (m_locked[i] == voice) return true;
  return false;
}

void MenuProps::LockVoice(s32 voice) {
  // Past MAX_LOCKED entries the voice is only logged and stays selectable, which keeps IsLocked
  // within m_locked.
  if (m_lockedCount >= MAX_LOCKED) {
    LogError(LOG_LEVELS, "MenuProps::AddVoice: more than %d locked voices; voice %d stays unlocked",
             static_cast<int>(MAX_LOCKED), static_cast<int>(voice));
    return;
  }
  m_locked[m_lockedCount++] = voice;
}

void MenuProps::AddVoice(s32 lock, s8 voice) {
  ++m_voices;
  if (lock >= 0) LockVoice(lock);
  // The first voice takes the selection; after that voice 0 never moves it. Registering 0, 2, 1 in
  // that order: -1 becomes 0, then 2, then 1, so voice 1 is current and confirmed.
  if (m_current < 0 || voice != 0) {
    m_current = voice;
    m_confirmed = voice;
  }
}

void MenuProps::FinishMenuAssignment() {
  m_assigned = 1;
  if (m_lockedCount == 0 || !IsLocked(m_current)) {
    m_confirmed = m_current;
    return;
  }
  // Only a locked current voice that is also the last one is logged; SelectNext without wrap then
  // walks back down from it.
  if (m_current == static_cast<s32>(m_voices) - 1)
    LogError(LOG_LEVELS, "MenuProps::FinishMenuAssignment() All menu voices are locked!!! %d==%d-1",
             static_cast<int>(m_current), static_cast<int>(m_voices));
  SelectNext(false);
  m_confirmed = m_current;
}

void MenuProps::SelectPrev(bool wrap) {
  const s32 last = static_cast<s32>(m_voices) - 1;
  const s8 start = m_current;
  s32 cur = m_current;
  // With wrap one round of the voices at most; without it the walk down
  // ends at voice 0.
  for (s32 round = 0; round <= last + 1; ++round) {
    --cur;
    if (wrap) {
      // With wrap, a step below 0 comes round to the last voice; the loop's last + 2 rounds are
      // enough to pass every voice once.
      if (cur < 0) cur = last;
      if (cur > last) cur = 0;
    } else if (cur <= 0) {
      // Voice 0 ends the walk: a locked one sends the selection back.
      m_current = IsLocked(0) ? m_confirmed : 0;
      return;
    }
    if (!IsLocked(cur)) {
      m_current = static_cast<s8>(cur);
      return;
    }
    if (!wrap) --round;  // bounded by the walk down to 0
  }
  m_current = start;  // every voice is locked
}

void MenuProps::SelectNext(bool wrap) {
  const s32 last = static_cast<s32>(m_voices) - 1;
  const s8 start = m_current;
  s32 cur = m_current;
  for (s32 round = 0; round <= last + 1; ++round) {
    // Without wrap the step is held at the last voice. With 3 voices, current 0 and voices 1 and 2
    // locked: 1 is locked, 2 is locked and last, so the current becomes 2 and SelectPrev(false)
    // walks down to 1 (locked) and then 0, which is free, so voice 0 stays selected.
    ++cur;
    if (wrap) {
      if (cur < 0) cur = last;
      if (cur > last) cur = 0;
    } else if (cur > last) {
      cur = last;
    }
    if (!IsLocked(cur)) {
      m_current = static_cast<s8>(cur);
      return;
    }
    if (!wrap) {
      if (cur >= last) {
        // The last voice is locked: back down from there.
        m_current = static_cast<s8>(cur);
        SelectPrev(false);
        return;
      }
      --round;  // bounded by the walk up to the last voice
    }
  }
  m_current = start;  // every voice is locked
}

// Overwrites whatever is pending; callers that must not overwrite test HasPendingAction first.
void MenuProps::QueueAction(s8 action, Menu* actor, const char* params, bool runAtOnce) {
  m_pending = action;
  m_actor = actor;
  m_params = params;
  m_runAtOnce = runAtOnce ? 1 : 0;
}

void MenuProps::ClearPending() {
  m_params = nullptr;
  m_runAtOnce = 0;
  m_pending = -1;
  m_actor = nullptr;
}

void MenuProps::Update(bool force) {
  // With force only a run-at-once action runs; without it an idle screen also lets it run. A
  // normal action queued while the screen is changing stays pending for a later frame.
  const bool considered = (!force && Process_IsIdle(m_screen)) || m_runAtOnce;
  if (considered && m_pending != -1) {
    const s32 index = m_pending;
    if (index < -1 || index >= static_cast<s32>(Menu_GetActionCount())) {
      LogError(LOG_LEVELS, "menuActionList OUT OF BOUNDS!!!");
      ClearPending();
    } else {
      Menu* actor = m_actor;
      const char* params = m_params;
      // Taken off first: the action may queue the next one.
      ClearPending();
      // The actor's template lets Lookup report a bad entry once for that template.
      MenuActionCallback action = Menu_GetActionCallback(index, actor ? actor->GetMenuTemplate() : nullptr);
      action(actor, params);
    }
  }
  // Done after the action, so a selection or exit set during this frame is what every menu sees
  // next frame.
  m_confirmed = m_current;
  m_exitSeen = m_exit;
  // With 3 voices, the frame in which the third has entered sets ready and restarts the count; the
  // test is for equality, so the count must meet the voice count exactly.
  if (m_entered == m_voices) {
    m_ready = 1;
    m_entered = 0;
  }
  if (m_left == m_voices) {
    m_ready = 0;
    m_left = 0;
  }
}

// Sets ready at once rather than waiting for Update to see the counts meet.
void MenuProps::Enter() {
  ++m_entered;
  m_ready = 1;
}
