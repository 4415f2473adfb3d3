#include "engine/scene/MenuProps.h"

#include "engine/scene/ProcessManager.h"

struct MenuPropsState {
  MenuProps screens[PROCESS_SCREEN_COUNT];
  MenuPropsState() {
    for (u8 i = 0; i < PROCESS_SCREEN_COUNT; ++i) screens[i].m_screen = i;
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
  m_action = nullptr;
  m_argument = nullptr;
  m_voices = 0;
  m_ready = 0;
  m_runAtOnce = 0;
  m_assigned = 0;
}

void MenuProps::FinishMenuAssignment() { m_assigned = 1; }

void MenuProps::AddVoice(s32, s32) { ++m_voices; }

void MenuProps::Enter() {
  ++m_entered;
  m_ready = 1;
}

void MenuProps::QueueAction(MenuAction action, void* argument, bool runAtOnce) {
  m_action = action;
  m_argument = argument;
  m_runAtOnce = runAtOnce ? 1 : 0;
}

void MenuProps::Update() {
  if (!m_action) return;
  if (!m_runAtOnce && !Process_IsIdle(m_screen)) return;
  // The action may queue the next one: take this one off first.
  MenuAction action = m_action;
  void* argument = m_argument;
  m_action = nullptr;
  m_argument = nullptr;
  m_runAtOnce = 0;
  action(argument);
}
