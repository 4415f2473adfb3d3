#pragma once
// The bases of the game's behaviour data classes.
//
// AI_Base is the engine's behaviour data base (Behavior.h): every game
// behaviour class derives from it, and deleting a behaviour deletes its
// data through the virtual destructor.
//
// AI_Process is the base of the screen processes of list 11 (the level
// behaviours of the game's screens and mini-games). It carries the baby
// animation request that the baby's mini-game behaviour reads each frame, a
// done flag and a few counters; each process class answers its kind number
// (AI_Process::Is). Menus, controls and props reach the running process of a
// screen through AI_Process::OfScreen, which gives it only when the level
// behaviour's data is a game process (the engine's level behaviours are
// not), and test its kind before they touch it.
#include "engine/core/Types.h"
#include "engine/scene/Behavior.h"

typedef BehaviorData AI_Base;

// What the baby shows during a mini-game: the animation id (the magnitude of
// the id last set), its blend time in seconds and whether it waits for the
// current animation to end (1 when the id set was negative).
struct BabyAnimRequest {
  s32 anim = 0;
  f32 blend = 0.4f;
  u8 wait = 1;
  u8 extra = 0;
};

// Kind numbers of the process classes.
enum ProcessKind : s32 {
  PROCESS_CLEAN_ROOM = 0,
  PROCESS_CHANGE_NAPPY = 1,
  PROCESS_RACIAL_TRAITS = 2,
  PROCESS_NAME = 3,
  PROCESS_BATH_FILL = 4,
  PROCESS_CRAWL_TEACH = 5,
  PROCESS_FEED_BIBERON = 7,
  PROCESS_LULL = 8,
  PROCESS_COOK = 9,
  PROCESS_DISH = 10,
  PROCESS_BALANCE = 11,
  PROCESS_PHOTO_COMMENT = 12,
  PROCESS_ROOM = 13,
  PROCESS_WALK_TEACH = 14,
  PROCESS_SWING = 15,
  PROCESS_QUICK_ACTION = 16,
  PROCESS_MENU_SCREEN = 17,
  PROCESS_CREDITS = 18
};

class AI_Process : public AI_Base {
 public:
  // Every process is listed while it lives, so that OfScreen knows one from
  // its base without a cast through the type information.
  AI_Process();
  AI_Process(const AI_Process&) = delete;
  AI_Process& operator=(const AI_Process&) = delete;
  ~AI_Process() override;

  // Whether kind is this class's kind number.
  virtual bool Is(s32 kind) const = 0;
  virtual s32 GetState() const { return 0; }
  // A counter's progress (0.0 in the base).
  virtual f32 GetProgress(s32 index) const;
  // One event of a counter up or down (nothing in the base).
  virtual void Increment(s32 index);
  virtual void Decrement(s32 index);
  virtual BabyAnimRequest* GetBabyAnim() { return &request_; }
  // Stores |id|, the wait flag (id < 0), the extra flag and the blend time.
  virtual void SetBabyAnim(s16 id, u8 extra, f32 blend);
  virtual s32 GetResult() const { return 0; }
  virtual bool IsDone() const { return done_ != 0; }
  virtual void SetDone() { done_ = 1; }

  // The end of a mini-game: once the process stands in its end state (the
  // result is decided and waits for the player's final tap) it says so each
  // frame (MarkEnd). The way out of a finished game (the Back button, the
  // pad's Select, Escape) is then not a quit: it is handed to the end as its
  // final tap (AskWayOut), which the end takes (TakeWayOut) as soon as it
  // takes a tap, booking the result as the tap does.
  void MarkEnd() { atEnd_ = 1; }
  bool AtEnd() const { return atEnd_ != 0; }
  void AskWayOut() { wayOut_ = 1; }
  bool TakeWayOut() {
    const bool asked = wayOut_ != 0;
    wayOut_ = 0;
    return asked;
  }
  // The mini-game's result is said in the log once (minigame::Result).
  bool ResultSaid() const { return resultSaid_ != 0; }
  void MarkResultSaid() { resultSaid_ = 1; }

  // The game process running on a screen (selector as Process_GetBehaviorData:
  // 2 the current screen, 3 the other), or null when the screen runs none
  // or runs an engine level behaviour. Asked by every prop of a mini-game
  // every frame: a look among the few processes alive.
  static AI_Process* OfScreen(s32 selector);
  // The same, only when it answers kind.
  static AI_Process* OfScreen(s32 selector, s32 kind);
  // A count that changes whenever a process is made or ended: what was
  // found with OfScreen still stands while it reads the same.
  static u32 LiveChanges();

 protected:
  BabyAnimRequest request_;
  u32 word_ = 0;
  u32 done_ = 0;
  u8 atEnd_ = 0;
  u8 wayOut_ = 0;
  u8 resultSaid_ = 0;
  f32 values_[2] = {0.0f, 0.0f};
};
