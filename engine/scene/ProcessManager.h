#pragma once
// The screen slots and their processes.
//
// The system shows one screen, or two in dual-screen mode (0 the main screen,
// 1 the sub screen). Each screen owns a process slot that runs one process at
// a time, holds the screen's fader and sprite table, and keeps the running
// level's node pool, level data, music name and level behaviour. A process is
// a read-only record of five operations; every level runs under
// "GenericProcess". A change of process on a screen always goes the same
// way: fade out, Exit of the old process, Init of the new one, fade in. The
// fade-in is the partner of the fade on the screen; a change without a fade
// ("FadeNoneProcess", nothing covering the screen) fades in nothing either.
// Go2Level is how game code moves a screen to another level.
//
// Accessors take a screen selector: 0 and 1 name that screen, 2 the current
// screen and 3 the other one. In single-screen mode only 0 and 2 name a slot
// (both slot 0 while screen 0 is current). A selector that names no slot
// gives null, 0 or -1 and changes nothing. The sprite tables are the one
// exception: both exist in every mode, so selectors 0 and 1 always name them.
//
// The slots are made on first use. Everything here runs on the GUI thread.
#include <cstdint>

#include "engine/core/Hash.h"
#include "engine/core/Types.h"
#include "engine/render/OAM_Class.h"
#include "engine/scene/Fader.h"

class NodePool;
class LevelData;
class BehaviorData;
class CBehavior;

enum {
  PROCESS_SCREEN_COUNT = 2,
  PROCESS_SELECT_CURRENT = 2,
  PROCESS_SELECT_OTHER = 3
};

// The process-change machine of a slot.
enum : u8 {
  PROCESS_CHANGE_REQUESTED = 1,  // waits for the fader, then fades out
  PROCESS_FADING_OUT = 4,
  PROCESS_FADED_OUT = 5,         // next idle fader: Exit, Switch, fade in
  PROCESS_FADING_IN = 6,
  PROCESS_RUNNING = 7,           // no change under way
  PROCESS_NEVER_RAN = 255        // after Init: the first change enters at once
};

// Parameter of a slot that has none (every bit set).
constexpr uintptr_t PROCESS_NO_PARAM = ~static_cast<uintptr_t>(0);
// Length of the fade-in that ends every change.
constexpr f32 PROCESS_FADE_IN_TIME = 0.1367f;

// A process: a name and five operations without arguments.
struct ProcessDesc {
  const char* name;
  void (*Init)();     // enters the process; the slot's parameter is set
  void (*Update)();   // per-frame logic
  void (*Draw)();     // per-frame drawing
  void (*Refresh)();  // re-reads what the process caches from its slot
  void (*Exit)();     // leaves the process
};

// The process of every level: the level process's operations
// (LevelProcess.h). While operations are installed by
// Process_SetGenericHooks, they stand in for the level process: each then
// makes the current screen's pool and level data current
// (Process_SetCurPool, Process_SetCurLevelData) and calls the installed
// operation, if any.
extern const ProcessDesc GenericProcess;
// Five empty operations; its Init is never called.
extern const ProcessDesc DummyProcess;

// Operations that "GenericProcess" runs in place of the level process, for
// tests of the slots (any member may be null).
struct GenericProcessHooks {
  void (*Init)();
  void (*Update)();
  void (*Draw)();
  void (*Refresh)();
  void (*Exit)();
};
// Installs the operations (null removes them); returns the previous ones.
const GenericProcessHooks* Process_SetGenericHooks(const GenericProcessHooks* hooks);

// The music calls of a process switch. The default service is the sound
// engine (RSound); tests install a recording one.
class ProcessMusicService {
 public:
  virtual ~ProcessMusicService() = default;
  // Fades the playing music out over fadeTime, then starts name ("" : none).
  virtual void PlayMusic(const char* name, f32 fadeTime) = 0;
  // True when name is the current music and it plays.
  virtual bool IsMusicPlaying(const char* name) = 0;
  // The music volume set by the game (0 to 127), and applying it again.
  virtual s32 GetMusicVolume() = 0;
  virtual void SetMusicVolume(s32 volume) = 0;
  // The factor the music volume is scaled by (a level's decibel setting as
  // a gain). The sound engine's service sets it there; others may ignore it.
  virtual void SetMusicScale(f32 scale) { (void)scale; }
};
// Installs the service (null: the sound engine); returns the previous one.
ProcessMusicService* Process_SetMusicService(ProcessMusicService* service);
// The music scale through the installed service.
void Process_SetMusicScale(f32 scale);

class ProcessSlot {
 public:
  explicit ProcessSlot(u8 screen);
  ProcessSlot(const ProcessSlot&) = delete;
  ProcessSlot& operator=(const ProcessSlot&) = delete;

  // Start-up, once per screen before the first request: no level data, no
  // current process, parameters PROCESS_NO_PARAM, machine PROCESS_NEVER_RAN,
  // change fade "FadeOutBlackProcess" over PROCESS_FADE_IN_TIME; the screen
  // becomes current; fader and sprite table initialised.
  void Init(s32 screen);
  // Requests a change: the descriptor becomes the current process of both
  // slots at once. A slot that never ran a process switches inside the call
  // (no fade, no Exit); otherwise Update does the rest.
  void Change(const ProcessDesc* desc, uintptr_t param, const FadeProcess* fade, f32 fadeTime);
  // Steps the change machine, then the current process's Update.
  void Update();
  // With this screen current: the current process's Draw, Exit or Refresh.
  void Draw();
  void Exit();
  void Refresh();
  // Enters the requested process: parameter taken over, Init, music, sprite
  // table cleared, clock base cleared, pending screen swap performed.
  void Switch();
  // Starts the slot's music: "" leaves the playing music alone, "<Stop>"
  // fades it out over 0.3 s, the playing music only gets its volume back,
  // anything else follows a 0.5 s fade-out.
  void StartMusic();

  uintptr_t GetParam() const { return m_param; }
  uintptr_t GetNextParam() const { return m_nextParam; }
  NodePool* GetPool() const { return m_pool; }
  void SetPool(NodePool* pool) { m_pool = pool; }
  LevelData* GetLevelData() const { return m_levelData; }
  void SetLevelData(LevelData* data) { m_levelData = data; }
  CBehavior* GetBehavior() const { return m_behavior; }
  void SetBehavior(CBehavior* behavior) { m_behavior = behavior; }
  const Hash& GetMusic() const { return m_music; }
  void SetMusic(const char* name) { m_music = name; }
  const FadeProcess* GetChangeFade() const { return m_changeFade; }
  f32 GetChangeFadeTime() const { return m_changeFadeTime; }
  Fader& GetFader() { return m_fader; }
  OAM_Class& GetOAM() { return m_oam; }
  u8 GetChangeState() const { return m_changeState; }
  u8 GetScreen() const { return m_screen; }
  bool IsTouch() const { return m_touch != 0; }
  void SetTouch(bool touch) { m_touch = touch ? 1 : 0; }
  bool IsMain() const { return m_main != 0; }
  bool IsIdle() const {
    return m_changeState == PROCESS_RUNNING || m_changeState == PROCESS_NEVER_RAN;
  }

 private:
  uintptr_t m_param = PROCESS_NO_PARAM;
  uintptr_t m_nextParam = PROCESS_NO_PARAM;
  NodePool* m_pool = nullptr;
  LevelData* m_levelData = nullptr;
  Hash m_music;
  const FadeProcess* m_changeFade;
  f32 m_changeFadeTime = PROCESS_FADE_IN_TIME;
  Fader m_fader;
  OAM_Class m_oam;
  u8 m_changeState = PROCESS_NEVER_RAN;
  u8 m_screen;
  u8 m_touch = 0;  // set by Init
  u8 m_main;
  CBehavior* m_behavior = nullptr;
};

// Selector accessors.
ProcessSlot* Process_GetSlot(s32 selector);
s32 Process_GetScreen(s32 selector);  // 0 or 1, or -1
uintptr_t Process_GetParam(s32 selector);  // 0 for no slot
NodePool* Process_GetPool(s32 selector);
void Process_SetPool(NodePool* pool, s32 selector);
LevelData* Process_GetLevelData(s32 selector);
void Process_SetLevelData(LevelData* data, s32 selector);
// A pool or level data going away: no slot and no current pointer keeps
// naming it.
void Process_ForgetPool(const NodePool* pool);
void Process_ForgetLevelData(const LevelData* data);
CBehavior* Process_GetBehavior(s32 selector);
void Process_SetBehavior(CBehavior* behavior, s32 selector);
// The data object of the selected slot's behaviour; null without a slot or
// a behaviour.
BehaviorData* Process_GetBehaviorData(s32 selector);
// The screen takes pointer and touch input: always in single-screen mode,
// only screen 1 in dual-screen mode (until the screens swap).
bool Process_IsTouchScreen(s32 screen);
// The selected slot has no change under way.
bool Process_IsIdle(s32 selector);
// No slot has a change under way.
bool Process_IsIdle();
OAM_Class* Process_GetOAM(s32 selector);
Fader* Process_GetFader(s32 selector);
void Process_InitOAM(s32 selector);
void Process_InitFader(s32 selector);
// The music that the slot's next switch starts.
void Process_SetMusic(const char* name, s32 selector);

// Makes screen 0 or 1 (an index, not a selector) current: its slot, pool and
// level data become the current ones. Other values change nothing.
void Process_SetCurrentScreen(s32 screen);
// Draws the fader of screen 0 or 1 over everything its view drew.
void Process_DrawFader(s32 screen);
// Advances the faders by dt seconds, as the host does once per frame (in
// dual-screen mode screen 1's first).
void Process_UpdateFaders(f32 dt);
void Process_ResetFpsMeter();

// The process both slots run, null while none.
const ProcessDesc* Process_GetCurProcess();
// The node pool and level data of the level that runs now. The slots set
// them when a screen becomes current; a pool sets itself while it works.
NodePool* Process_GetCurPool();
void Process_SetCurPool(NodePool* pool);
LevelData* Process_GetCurLevelData();
void Process_SetCurLevelData(LevelData* data);

// Screen swap: the game sets the flag (while the current slot is idle) and
// requests a level; that switch exchanges the touch flags of both slots,
// clears the flag and calls the host's callback with its argument.
void Process_SetSwapPending(u32 pending);
u32 Process_GetSwapPending();
void Process_SetSwapCallback(void (*callback)(void*), void* argument);
// The swap step of a switch, on its own.
void Process_ApplyScreenSwap();

// Called by the level process at the end of its Draw; null while none.
void Process_SetOverlayCallback(void (*callback)());
void (*Process_GetOverlayCallback())();

// Moves the selected screen to the level name (the text before any ';'),
// fading out to black (fadeType 0) or white (1) over fadeTime seconds. A
// request on a screen whose change is under way is dropped (0); so is a name
// of 256 characters or more (logged), and, under the level process, a name
// without a level file "/levels/<name>.bin" (logged; the running level
// stays). 1 when requested.
s32 Go2Level(const char* name, s32 selector, s32 fadeType, f32 fadeTime);
// Go2Level of the name with index n (0 the first) of a '|'-separated list.
// 0 when the list has fewer names, does not fit 255 characters, or the
// selector names no screen; 1 when a name was handed to Go2Level.
s32 Go2LevelFromList(const char* list, s32 n, s32 selector, s32 fadeType, f32 fadeTime);
// A change to "GenericProcess" with the parameter and fade given directly.
void Process_Change(uintptr_t param, s32 selector, const FadeProcess* fade, f32 fadeTime);
