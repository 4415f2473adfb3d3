/*
 * Runs one process per screen slot and changes levels through fades: Go2Level and Process_Change
 * record a request on a slot, and each ProcessSlot::Update moves it from requested through fading
 * out and faded out (old Exit, Switch, fade-in) back to running. All state sits in one
 * ProcessManagerState shared by both slots, including a single current process, the current screen
 * with its pool and level data, the screen-swap request and the music service. Selectors 0, 1,
 * current and other reach slots through SlotIndex. The generic process runs the built-in level
 * operations or installed hooks, which first make the current screen's pool and level data
 * current.
 */
#include "engine/scene/ProcessManager.h"

#include <cstring>

#include "engine/core/FastString.h"
#include "engine/core/Log.h"
#include "engine/core/MemBlockResource.h"
#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/device/RSound.h"
#include "engine/render/Occluders.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/LevelProcess.h"

namespace {

// Also a marker: Switch skips Init when it is this function, so DummyProcess never initialises.
void EmptyOperation() {}

// The music calls go to the sound engine (which ignores them while it is
// not started).
class EngineMusic final : public ProcessMusicService {
 public:
  void PlayMusic(const char* name, f32 fadeTime) override { RSound::PlayMusic(name, fadeTime); }
  bool IsMusicPlaying(const char* name) override { return RSound::IsMusicPlaying(name); }
  s32 GetMusicVolume() override { return RSound::GetMusicVolume(); }
  void SetMusicVolume(s32 volume) override { RSound::SetMusicVolume(volume); }
  void SetMusicScale(f32 scale) override { RSound::SetMusicScale(scale); }
};

typedef FastString<256> LevelName;

// Everything the process manager keeps, for both screens.
struct ProcessManagerState {
  // Slot 0 is the main screen; both start with the black fade-out.
  ProcessSlot slots[PROCESS_SCREEN_COUNT] = {ProcessSlot(0), ProcessSlot(1)};
  // One current process for both screens: a Change on either slot replaces it, and both slots'
  // Update, Draw, Refresh and Exit call it.
  const ProcessDesc* curProcess = nullptr;
  u8 curScreen = 0;
  NodePool* curPool = nullptr;
  LevelData* curLevelData = nullptr;
  // Nonzero asks Process_ApplyScreenSwap, run at the end of each Switch, to flip both slots' touch
  // flags.
  u32 swapPending = 0;
  void (*swapCallback)(void*) = nullptr;
  void* swapArgument = nullptr;
  void (*overlay)() = nullptr;
  LevelName levelNames[PROCESS_SCREEN_COUNT];
  const GenericProcessHooks* genericHooks = nullptr;
  EngineMusic engineMusic;
  // Points at engineMusic unless a service is installed; Process_SetMusicService restores it on
  // null.
  ProcessMusicService* music = &engineMusic;
};

ProcessManagerState& State() {
  // A function-local static is built on its first call, so the state exists whenever any code
  // first reaches it.
  static ProcessManagerState s;
  return s;
}

// The fades of Go2Level by fade type.
const FadeProcess* const kChangeFades[2] = {&FadeOutBlackProcess, &FadeOutWhiteProcess};

// The fade-in after a switch uncovers what the fade-out left on the screen:
// the partner of the fader's fade, or none when nothing covers the screen (a
// change without a fade, whose fader may still hold the fade-out white it
// was initialised with, at alpha 0: its partner would flash the screen
// white and fade in from there).
void StartFadeIn(Fader& fader) {
  // Example: after a fade type 1 change the white fade-out leaves a nonzero alpha, so null goes to
  // Start and the fade-in is the fade-out's partner.
  fader.Start(fader.GetAlpha() ? nullptr : &FadeNoneProcess, PROCESS_FADE_IN_TIME);
}

// The slot index a selector names, or -1.
s32 SlotIndex(s32 selector) {
  // Dual-screen: 0 and 1 name themselves, current is curScreen, other is 1 - curScreen (current 1
  // gives 0).
  if (IsDualScreen()) {
    switch (selector) {
      case 0:
      case 1:
        return selector;
      case PROCESS_SELECT_CURRENT:
        return State().curScreen;
      case PROCESS_SELECT_OTHER:
        return 1 - State().curScreen;
      default:
        return -1;
    }
  }
  // Single-screen: only slot 0, by index or as current; 1 and PROCESS_SELECT_OTHER give -1.
  if (selector == 0) return 0;
  if (selector == PROCESS_SELECT_CURRENT) return State().curScreen;
  return -1;
}

// The other slot in dual-screen mode, which fades along with this one.
ProcessSlot* PartnerSlot(u8 screen) {
  if (!IsDualScreen()) return nullptr;
  return &State().slots[1 - screen];
}

const GenericProcessHooks* GenericHooks() { return State().genericHooks; }

// Every operation of the level process first makes the current screen's
// pool and level data current.
void TakeCurrentLevel() {
  // Read through the slot accessors, so the values come from the current screen's slot and not
  // from curPool or curLevelData as a hook may have left them.
  Process_SetCurPool(Process_GetPool(PROCESS_SELECT_CURRENT));
  Process_SetCurLevelData(Process_GetLevelData(PROCESS_SELECT_CURRENT));
}

// The level operations, or the installed ones that stand in for them.
void GenericInit() {
  const GenericProcessHooks* hooks = GenericHooks();
  if (!hooks) return GenericProcess_Init();
  TakeCurrentLevel();
  if (hooks->Init) hooks->Init();
  // Taken again after Init, so the current pool and level data match the slot even when Init
  // changed the slot's or the current ones.
  TakeCurrentLevel();
}
void GenericUpdate() {
  const GenericProcessHooks* hooks = GenericHooks();
  if (!hooks) return GenericProcess_Update();
  TakeCurrentLevel();
  if (hooks->Update) hooks->Update();
}
void GenericDraw() {
  const GenericProcessHooks* hooks = GenericHooks();
  if (!hooks) return GenericProcess_Draw();
  TakeCurrentLevel();
  if (hooks->Draw) hooks->Draw();
}
void GenericRefresh() {
  const GenericProcessHooks* hooks = GenericHooks();
  if (!hooks) return GenericProcess_Refresh();
  TakeCurrentLevel();
  if (hooks->Refresh) hooks->Refresh();
}
void GenericExit() {
  const GenericProcessHooks* hooks = GenericHooks();
  if (!hooks) return GenericProcess_Exit();
  TakeCurrentLevel();
  if (hooks->Exit) hooks->Exit();
}

}  // namespace

// A name, then Init, Update, Draw, Refresh and Exit in that order.
const ProcessDesc GenericProcess = {"GenericProcess", GenericInit, GenericUpdate, GenericDraw,
                                    GenericRefresh, GenericExit};
const ProcessDesc DummyProcess = {"DummyProcess", EmptyOperation, EmptyOperation, EmptyOperation,
                                  EmptyOperation, EmptyOperation};

// Returns the hooks replaced so a caller can put them back; null brings back the built-in level
// operations.
const GenericProcessHooks* Process_SetGenericHooks(const GenericProcessHooks* hooks) {
  const GenericProcessHooks* previous = State().genericHooks;
  State().genericHooks = hooks;
  return previous;
}

ProcessMusicService* Process_SetMusicService(ProcessMusicService* service) {
  ProcessManagerState& s = State();
  // The engine service is reported as null, so passing the returned value back restores exactly
  // what was installed before.
  ProcessMusicService* previous = s.music == &s.engineMusic ? nullptr : s.music;
  s.music = service ? service : &s.engineMusic;
  return previous;
}

void Process_SetMusicScale(f32 scale) { State().music->SetMusicScale(scale); }

// Slot.

ProcessSlot::ProcessSlot(u8 screen)
    : m_changeFade(&FadeOutBlackProcess), m_screen(screen), m_main(screen == 0 ? 1 : 0) {
  // Each slot's sprite table is set up at construction, so both exist in every mode
  // (Process_GetOAM relies on this).
  m_oam.Init(screen);
}

// Returns the slot to the never-ran state; it also clears the shared current process and makes
// this screen current.
void ProcessSlot::Init(s32 screen) {
  m_levelData = nullptr;
  State().curProcess = nullptr;
  m_param = PROCESS_NO_PARAM;
  m_nextParam = PROCESS_NO_PARAM;
  m_changeState = PROCESS_NEVER_RAN;
  m_screen = static_cast<u8>(screen);
  m_main = screen == 0 ? 1 : 0;
  // Single-screen: slot 0 takes touches; dual-screen: only screen 1.
  m_touch = (!IsDualScreen() || screen == 1) ? 1 : 0;
  m_changeFadeTime = PROCESS_FADE_IN_TIME;
  m_changeFade = &FadeOutBlackProcess;
  Process_SetCurrentScreen(screen);
  m_fader.Init(screen);
  m_oam.Init(static_cast<u8>(screen));
}

void ProcessSlot::Change(const ProcessDesc* desc, uintptr_t param, const FadeProcess* fade,
                         f32 fadeTime) {
  // The current process changes at once; param and fade wait in m_nextParam and m_changeFade until
  // Switch and the next Update.
  State().curProcess = desc;
  m_changeFadeTime = fadeTime;
  m_nextParam = param;
  m_changeFade = fade;
  // The first Change after Init has nothing on screen to fade from: it switches at once, passing
  // through FADED_OUT during Switch and ending RUNNING with no fade.
  if (m_changeState == PROCESS_NEVER_RAN) {
    m_changeState = PROCESS_FADED_OUT;
    Process_SetCurrentScreen(m_screen);
    Switch();
    m_changeState = PROCESS_RUNNING;
    LogInfo(LOG_ENGINE, "Process %s: screen change finished", m_screen ? "1" : "0");
    return;
  }
  // Later changes only record the request; Update carries it out over several frames.
  m_changeState = PROCESS_CHANGE_REQUESTED;
}

void ProcessSlot::Update() {
  Process_SetCurrentScreen(m_screen);
  ProcessSlot* partner = PartnerSlot(m_screen);
  // Sampled once, so a frame advances the change by one state at most; only this slot's fader is
  // checked, the partner's is not.
  const bool faderIdle = m_fader.IsIdle();
  switch (m_changeState) {
    case PROCESS_CHANGE_REQUESTED:
      if (faderIdle) {
        m_fader.Start(m_changeFade, m_changeFadeTime);
        // In dual-screen mode the other screen fades out with the same fade and time.
        if (partner) partner->m_fader.Start(m_changeFade, m_changeFadeTime);
        m_changeState = PROCESS_FADING_OUT;
      }
      break;
    case PROCESS_FADING_OUT:
      if (faderIdle) {
        m_changeState = PROCESS_FADED_OUT;
        return;  // no process Update in this frame
      }
      break;
    case PROCESS_FADED_OUT:
      if (faderIdle) {
        // Exit runs while m_param still holds the old value; Switch then takes m_nextParam.
        Exit();
        Switch();
        StartFadeIn(m_fader);
        if (partner) StartFadeIn(partner->m_fader);
        m_changeState = PROCESS_FADING_IN;
      }
      break;
    case PROCESS_FADING_IN:
      if (faderIdle) {
        m_changeState = PROCESS_RUNNING;
        // The new level is uncovered and takes touches: what a player (or a
        // test driving the program) waits for after a change.
        LogInfo(LOG_ENGINE, "Process %s: screen change finished", m_screen ? "1" : "0");
      }
      break;
    default:
      break;
  }
  // Reached in every state but that one frame, so the process also updates under the fades.
  const ProcessDesc* process = State().curProcess;
  if (process) process->Update();
}

void ProcessSlot::Draw() {
  Process_SetCurrentScreen(m_screen);
  const ProcessDesc* process = State().curProcess;
  if (process) process->Draw();
}

void ProcessSlot::Exit() {
  Process_SetCurrentScreen(m_screen);
  const ProcessDesc* process = State().curProcess;
  if (process) process->Exit();
}

void ProcessSlot::Refresh() {
  Process_SetCurrentScreen(m_screen);
  const ProcessDesc* process = State().curProcess;
  if (process) process->Refresh();
}

// Order: the parameter first, so Init reads the new one; the open count reset before Init, so the
// log counts only the files Init opens; the pending screen swap last.
void ProcessSlot::Switch() {
  m_param = m_nextParam;
  BlueRoses::ClearOccluders();
  RFile::ResetOpenCount();
  const ProcessDesc* process = State().curProcess;
  if (process && process->Init != EmptyOperation) process->Init();
  LogInfo(LOG_ENGINE, "Process %s: %d files opened", m_screen ? "1" : "0",
          static_cast<s32>(RFile::GetOpenCount()));
  StartMusic();
  m_oam.Clear();
  MemOnProcessChange();
  RTimer::ClearBase();
  RTimer::fpsMeter.Reset();
  Process_ApplyScreenSwap();
}

void ProcessSlot::StartMusic() {
  static const u32 kStop = Hash::Compute("<Stop>");
  ProcessMusicService* music = State().music;
  // An empty name leaves whatever plays untouched; "<Stop>" plays the empty name with a 0.3 fade.
  if (m_music.IsEmpty()) return;
  if (m_music.GetHash() == kStop) {
    music->PlayMusic("", 0.3f);
    return;
  }
  if (music->IsMusicPlaying(m_music.GetName())) {
    // Music already playing is not restarted; its volume is set again to its own value.
    music->SetMusicVolume(music->GetMusicVolume());
    return;
  }
  music->PlayMusic(m_music.GetName(), 0.5f);
}

// Selector accessors.

ProcessSlot* Process_GetSlot(s32 selector) {
  const s32 i = SlotIndex(selector);
  return i < 0 ? nullptr : &State().slots[i];
}

s32 Process_GetScreen(s32 selector) {
  const ProcessSlot* slot = Process_GetSlot(selector);
  return slot ? slot->GetScreen() : -1;
}

uintptr_t Process_GetParam(s32 selector) {
  const ProcessSlot* slot = Process_GetSlot(selector);
  return slot ? slot->GetParam() : 0;
}

NodePool* Process_GetPool(s32 selector) {
  const ProcessSlot* slot = Process_GetSlot(selector);
  return slot ? slot->GetPool() : nullptr;
}

void Process_SetPool(NodePool* pool, s32 selector) {
  if (ProcessSlot* slot = Process_GetSlot(selector)) slot->SetPool(pool);
}

LevelData* Process_GetLevelData(s32 selector) {
  const ProcessSlot* slot = Process_GetSlot(selector);
  return slot ? slot->GetLevelData() : nullptr;
}

void Process_SetLevelData(LevelData* data, s32 selector) {
  if (ProcessSlot* slot = Process_GetSlot(selector)) slot->SetLevelData(data);
}

// Clears every slot and the current pointer that hold the pool, so the accessors return null for
// it afterwards.
void Process_ForgetPool(const NodePool* pool) {
  if (!pool) return;
  ProcessManagerState& s = State();
  for (ProcessSlot& slot : s.slots)
    if (slot.GetPool() == pool) slot.SetPool(nullptr);
  if (s.curPool == pool) s.curPool = nullptr;
}

void Process_ForgetLevelData(const LevelData* data) {
  if (!data) return;
  ProcessManagerState& s = State();
  for (ProcessSlot& slot : s.slots)
    if (slot.GetLevelData() == data) slot.SetLevelData(nullptr);
  if (s.curLevelData == data) s.curLevelData = nullptr;
}

CBehavior* Process_GetBehavior(s32 selector) {
  const ProcessSlot* slot = Process_GetSlot(selector);
  return slot ? slot->GetBehavior() : nullptr;
}

BehaviorData* Process_GetBehaviorData(s32 selector) {
  const CBehavior* behavior = Process_GetBehavior(selector);
  return behavior ? behavior->GetData() : nullptr;
}

void Process_SetBehavior(CBehavior* behavior, s32 selector) {
  ProcessSlot* slot = Process_GetSlot(selector);
  if (!slot) {
    LogWarning(LOG_ENGINE, "Process_SetBehavior: selector %d names no screen", selector);
    return;
  }
  slot->SetBehavior(behavior);
}

bool Process_IsTouchScreen(s32 screen) {
  const ProcessSlot* slot = Process_GetSlot(screen);
  return slot && slot->IsTouch();
}

bool Process_IsIdle(s32 selector) {
  const ProcessSlot* slot = Process_GetSlot(selector);
  return slot && slot->IsIdle();
}

// Single-screen mode checks slot 0 only.
bool Process_IsIdle() {
  const s32 slots = IsDualScreen() ? 2 : 1;
  for (s32 i = 0; i < slots; ++i)
    if (!State().slots[i].IsIdle()) return false;
  return true;
}

OAM_Class* Process_GetOAM(s32 selector) {
  // Both sprite tables exist in every mode: the renderer reads them by
  // screen index.
  if (selector == 0 || selector == 1) return &State().slots[selector].GetOAM();
  // Selectors 0 and 1 skip SlotIndex above, so slot 1's table is returned even outside dual-screen
  // mode.
  ProcessSlot* slot = Process_GetSlot(selector);
  return slot ? &slot->GetOAM() : nullptr;
}

Fader* Process_GetFader(s32 selector) {
  ProcessSlot* slot = Process_GetSlot(selector);
  return slot ? &slot->GetFader() : nullptr;
}

void Process_InitOAM(s32 selector) {
  const s32 i = SlotIndex(selector);
  if (i >= 0) State().slots[i].GetOAM().Init(static_cast<u8>(i));
}

void Process_InitFader(s32 selector) {
  const s32 i = SlotIndex(selector);
  if (i >= 0) State().slots[i].GetFader().Init(i);
}

void Process_SetMusic(const char* name, s32 selector) {
  // A null name is stored as empty, which StartMusic takes as leaving the music alone.
  if (ProcessSlot* slot = Process_GetSlot(selector)) slot->SetMusic(name ? name : "");
}

// Other values are ignored; the slot's pool and level data are copied here, so a later SetPool on
// the slot is seen only after the next call.
void Process_SetCurrentScreen(s32 screen) {
  if (screen != 0 && screen != 1) return;
  ProcessManagerState& s = State();
  s.curScreen = static_cast<u8>(screen);
  s.curPool = s.slots[screen].GetPool();
  s.curLevelData = s.slots[screen].GetLevelData();
}

void Process_DrawFader(s32 screen) {
  if (screen != 0 && screen != 1) return;
  State().slots[screen].GetFader().Draw();
}

void Process_UpdateFaders(f32 dt) {
  // Screen 1's fader is updated first, and only in dual-screen mode.
  if (IsDualScreen()) State().slots[1].GetFader().Update(dt);
  State().slots[0].GetFader().Update(dt);
}

void Process_ResetFpsMeter() { RTimer::fpsMeter.Reset(); }

const ProcessDesc* Process_GetCurProcess() { return State().curProcess; }
NodePool* Process_GetCurPool() { return State().curPool; }
void Process_SetCurPool(NodePool* pool) { State().curPool = pool; }
LevelData* Process_GetCurLevelData() { return State().curLevelData; }
void Process_SetCurLevelData(LevelData* data) { State().curLevelData = data; }

void Process_SetSwapPending(u32 pending) { State().swapPending = pending; }
u32 Process_GetSwapPending() { return State().swapPending; }

void Process_SetSwapCallback(void (*callback)(void*), void* argument) {
  State().swapCallback = callback;
  State().swapArgument = argument;
}

void Process_ApplyScreenSwap() {
  ProcessManagerState& s = State();
  if (!s.swapPending) return;
  // Flips both slots, slot 1 included in single-screen mode.
  for (ProcessSlot& slot : s.slots) slot.SetTouch(!slot.IsTouch());
  // Cleared before the callback: a swap the callback requests waits for the next Switch.
  s.swapPending = 0;
  if (s.swapCallback) s.swapCallback(s.swapArgument);
}

void Process_SetOverlayCallback(void (*callback)()) { State().overlay = callback; }
void (*Process_GetOverlayCallback())() { return State().overlay; }

// Requests.

s32 Go2Level(const char* name, s32 selector, s32 fadeType, f32 fadeTime) {
  // Turns the selector into a screen index, which later calls use as selector 0 or 1.
  const s32 i = Process_GetScreen(selector);
  if (i < 0) return 0;
  if (!name) {
    LogError(LOG_GAME, "Go2Level: no level name");
    return 0;
  }
  LogInfo(LOG_GAME, "Go2Level: <%s>", name);
  // A slot that is not idle refuses the request, after the name was logged.
  if (!Process_IsIdle(i)) return 0;
  // The name must fit the buffer with its terminator: _n - 1 characters at most.
  const size_t length = strnlen(name, LevelName::_n);
  if (length >= static_cast<size_t>(LevelName::_n)) {
    LogError(LOG_GAME, "Go2Level: level name longer than %d characters", LevelName::_n - 1);
    return 0;
  }
  if (fadeType != 0 && fadeType != 1) {
    LogError(LOG_GAME, "Go2Level: <%s>: fade type %d is neither 0 (black) nor 1 (white)", name,
             fadeType);
    return 0;
  }
  LevelName wanted(name);
  // Everything from the first ';' is cut: "castle;2" asks for "castle".
  if (const char* cut = std::strchr(wanted.c_str(), ';'))
    wanted.Truncate(static_cast<int>(cut - wanted.c_str()));
  // The level process refuses a level without a file before anything
  // changes: the running level stays (installed test operations load
  // nothing, so they take any name).
  if (!GenericHooks() && !GenericProcess_LevelExists(wanted.c_str())) {
    LogError(LOG_GAME, "Go2Level: <%s>: no level file \"/levels/%s.bin\", the running level stays",
             wanted.c_str(), wanted.c_str());
    return 0;
  }
  // The slot's parameter points into the buffer.
  LevelName& buffer = State().levelNames[i];
  buffer = wanted;
  // fadeType indexes kChangeFades: 0 black, 1 white.
  State().slots[i].Change(&GenericProcess, reinterpret_cast<uintptr_t>(buffer.c_str()),
                          kChangeFades[fadeType], fadeTime);
  return 1;
}

s32 Go2LevelFromList(const char* list, s32 n, s32 selector, s32 fadeType, f32 fadeTime) {
  const s32 i = Process_GetScreen(selector);
  if (i < 0) return 0;
  if (!list) {
    LogError(LOG_GAME, "Go2LevelFromList: no list");
    return 0;
  }
  if (strnlen(list, LevelName::_n) >= static_cast<size_t>(LevelName::_n)) {
    LogError(LOG_GAME, "Go2LevelFromList: list longer than %d characters", LevelName::_n - 1);
    return 0;
  }
  if (n < 0) return 0;
  LevelName rest(list);
  // Picked apart here: the slot's buffer keeps the running level's name
  // until Go2Level accepts the new one.
  LevelName buffer;
  // Picks entry n of the '|'-separated list: n + 1 passes each take the text before the next bar
  // and drop it with the bar. Example "a|b|c", n 1: "a" with rest "b|c", then "b" with rest "c".
  // With n 3 the third pass finds no bar at k 1 and returns 0.
  for (s32 k = n; k >= 0; --k) {
    const char* bar = std::strchr(rest.c_str(), '|');
    if (bar) {
      const int taken = static_cast<int>(bar - rest.c_str());
      if (taken > 0)
        buffer.Copy(rest.c_str(), 0, taken);
      else
        buffer = "";
      LevelName after;
      after.CopyTillEnd(rest.c_str(), taken + 1);
      rest = after;
    } else {
      if (k != 0) return 0;
      buffer = rest;
    }
  }
  // Returns 1 even when Go2Level refuses the entry picked.
  Go2Level(buffer.c_str(), i, fadeType, fadeTime);
  return 1;
}

void Process_Change(uintptr_t param, s32 selector, const FadeProcess* fade, f32 fadeTime) {
  // A null fade falls back to black; a selector naming no screen does nothing, and no idle check
  // is made.
  if (ProcessSlot* slot = Process_GetSlot(selector))
    slot->Change(&GenericProcess, param, fade ? fade : &FadeOutBlackProcess, fadeTime);
}
