/*
 * Screen-level processes: the boot screen's strap images, the load-save menu, the scrolling
 * credits, and the load-slot and game-status menus. Each data class supplies handlers and
 * conditions for its constant state table, and gamestates::Make pairs that table with a new data
 * object. The credit speeds and the running credits data live in one static CreditsState, which
 * the free functions at the end read. The credits draw through an overlay callback that AI_Credits
 * installs on construction and removes on destruction; the callback finds the current screen's
 * credits process and draws it.
 */
#include "game/behaviours/ScreenProcesses.h"

#include <cstdio>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RTimer.h"
#include "engine/device/Input.h"
#include "engine/render/FontPrint.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Credits.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuProps.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/AI_Process.h"
#include "game/behaviours/GameStates.h"
#include "game/behaviours/LevelKeys.h"
#include "game/model/GameState.h"

namespace {

constexpr s32 kOtherScreenHeight = 192;

// ---------------------------------------------------------------------------
// "BootScreen Wii"

const char* const kLetters[6] = {"E", "G", "F", "S", "I", "D"};

class BootScreenData final : public AI_Base {
 public:
  void Init(void*) {
    // Languages are counted from 1. A value of 0 wraps to 255 in the u8, and any index past 5
    // falls back to letter 0.
    const u8 index = static_cast<u8>(GetSystemLanguage() - 1);
    letter_ = index > 5 ? 0 : index;
  }
  void Load(void*) {
    // counter_ starts at 1, so Load shows images 1 to 4; once it reaches 5 a further call loads
    // nothing.
    if (counter_ >= 5) return;
    StrapImageName(counter_, letter_, IsWideScreen(), image_, sizeof image_);
    if (LevelData* level = Process_GetLevelData(PROCESS_SELECT_CURRENT)) level->SetBackground(image_, 2, 0, 0, 0);
    ++counter_;
  }
  // True once the fourth image has been loaded and counter_ is 5.
  s32 Done(void*) { return counter_ > 4; }

 private:
  char image_[32] = {};
  u8 letter_ = 0;
  u8 counter_ = 1;
};

// ---------------------------------------------------------------------------
// "Menu For Load-Save"

class MenuWithLoadSaveData final : public AI_Base {
 public:
  void Init(void*) {
    secondPass_ = 0;
    // Init clears the finished flag; Loop then calls StepSaveLevel on each run, passing
    // secondPass_.
    if (GameState* game = GameState::Get()) game->SetGameFinished(0);
  }
  void Loop(void*) {
    if (GameState* game = GameState::Get()) game->StepSaveLevel(secondPass_);
  }

 private:
  u8 secondPass_ = 0;
};

// ---------------------------------------------------------------------------
// "Credits"

struct CreditsState {
  // Scroll speeds in logical units a draw, positive moving the text up. Level keys may replace
  // them, and because the state is static the values carry over to later credits.
  f32 normal = 0.5f;
  f32 fast = 5.0f;
  // Set while an AI_Credits holds loaded data, and cleared by that object's destructor.
  const CreditsData* running = nullptr;
};

CreditsState& Credits() {
  static CreditsState state;
  return state;
}

void DrawCreditsOverlay();

class AI_Credits final : public AI_Process {
 public:
  AI_Credits() { Process_SetOverlayCallback(DrawCreditsOverlay); }
  ~AI_Credits() override {
    // The callback is cleared only if it is still this one, so a callback installed in between is
    // kept.
    if (Process_GetOverlayCallback() == DrawCreditsOverlay) Process_SetOverlayCallback(nullptr);
    if (data_ && Credits().running == data_.get()) Credits().running = nullptr;
    data_.reset();
    RTimer::minFrameTime = 0.0f;
  }
  bool Is(s32 kind) const override { return kind == PROCESS_CREDITS; }

  void Init(void*) {
    CreditsState& s = Credits();
    if (levelkeys::Has("ScrollSpeed")) s.normal = levelkeys::F32("ScrollSpeed", s.normal);
    if (levelkeys::Has("ScrollSpeedFast")) s.fast = levelkeys::F32("ScrollSpeedFast", s.fast);
    speed_ = s.normal;
    // On dual screen, a DnCredits of 0 makes Init return before loading anything, so that process
    // only steers and scrolls.
    onSecondScreen_ = levelkeys::S32("DnCredits", 0) != 0 ? 1 : 0;
    // The text starts at the bottom: the position is the screen height and falls by speed_ on each
    // draw.
    position_ = static_cast<f32>(BlueRoses::GetLogicalHeight());
    if (IsDualScreen() && !onSecondScreen_) return;
    data_.reset(new CreditsData);
    s.running = data_.get();
    const bool info = data_->LoadInfo(nullptr);
    const bool text = data_->LoadText(nullptr);
    if (info && text) {
      NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
      // The pool's first menu, if any, receives the end action once every line has passed the top.
      endMenu_ = pool ? Menu_Cast(pool->FindFirstByClass(CLASS_MENU)) : nullptr;
    } else {
      LogError(LOG_BEHAVIOURS, "AI_Credits::S_Init() Credits data load failed!!!");
    }
  }
  // LOOP never leaves; the credits end through the menu action that Ended queues.
  s32 Never(void*) { return 0; }

  f32 GetPosition() const { return position_; }
  bool HasCredits() const { return data_ != nullptr; }

  // The overlay of this screen's frame.
  void Draw() {
    const s32 height = BlueRoses::GetLogicalHeight();
    s32 y = static_cast<s32>(position_);
    if (IsDualScreen() && !onSecondScreen_) y += kOtherScreenHeight;
    if (data_) {
      // NextLine(true) restarts at the first line, so each draw lays out the text from position_
      // downward and stops once y reaches the bottom.
      const char* line = data_->NextLine(true);
      for (; line && y < height; line = data_->NextLine(false)) {
        const CrdModifier* modifier = data_->GetLineModifier();
        FontPrint* font = modifier ? modifier->GetFont() : nullptr;
        const s32 lineHeight = font ? font->GetLineHeight() : 0;
        // Only lines at least partly below the top are printed. The print y is height/2 - y, so
        // with a height of 480 a line at y 0 prints at 240. A line without a font adds no height.
        if (font && y > -lineHeight) {
          GetTextState().colour = modifier->GetDrawColor();
          font->PrintCentered(modifier->GetDisplacementX(), height / 2 - y, line);
        }
        y += lineHeight;
      }
      // Every line has passed the top.
      if (!line && y < 0) Ended(height);
    }
    Steer();
    // At speed 0.5 the text moves up half a unit a draw; the reverse speed -(5 + 0.5) moves it
    // down 5.5, and the clamp stops it at its starting point.
    position_ -= speed_;
    if (position_ > static_cast<f32>(height)) position_ = static_cast<f32>(height);
  }

 private:
  void Ended(s32 height) {
    // Without an end menu the credits start over from the bottom.
    if (!endMenu_) {
      position_ = static_cast<f32>(height);
      return;
    }
    // Ended is reached on every draw after the end, so endQueued_ queues the action only once. On
    // dual screen the extra action goes to the other screen's menu props.
    if (endQueued_) return;
    endQueued_ = 1;
    NodeMenu* t = endMenu_->GetMenuTemplate();
    if (MenuProps* props = MenuProps::Get(PROCESS_SELECT_CURRENT))
      props->QueueAction(t->OnAction, endMenu_, t->GetActionParams(), false);
    if (IsDualScreen())
      if (MenuProps* other = MenuProps::Get(PROCESS_SELECT_OTHER))
        other->QueueAction(t->OnActionExtra, endMenu_, t->GetActionParamsExtra(), false);
  }
  void Steer() {
    Input* pad = Input::Get(0);
    if (!pad) return;
    const CreditsState& s = Credits();
    // Only the low 16 bits of pad 0 count. Pressing up scrolls fast, pressing down scrolls back
    // fast, and releasing either returns to the normal speed.
    const u32 pressed = pad->Pressed() & 0xFFFF, released = pad->Released() & 0xFFFF;
    if (pressed & Input::BUTTON_UP) speed_ = s.fast;
    if (released & Input::BUTTON_UP) speed_ = s.normal;
    if (pressed & Input::BUTTON_DOWN) speed_ = -(s.fast + s.normal);
    if (released & Input::BUTTON_DOWN) speed_ = s.normal;
  }

  std::unique_ptr<CreditsData> data_;
  Menu* endMenu_ = nullptr;
  f32 speed_ = 0.0f;
  f32 position_ = 0.0f;
  u8 endQueued_ = 0;
  u8 onSecondScreen_ = 0;
};

void DrawCreditsOverlay() {
  AI_Process* p = AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_CREDITS);
  // The cast checks the class before Draw is called.
  if (AI_Credits* credits = dynamic_cast<AI_Credits*>(p)) credits->Draw();
}

// ---------------------------------------------------------------------------
// "Load Slots", "Game Status"

class MenuScreenProcess : public AI_Process {
 public:
  bool Is(s32 kind) const override { return kind == PROCESS_MENU_SCREEN; }
};

class LoadSlotsData final : public MenuScreenProcess {
 public:
  void Load(void*) {
    if (GameState* game = GameState::Get()) game->Photos().Reset();
  }
};

class GameStatusData final : public MenuScreenProcess {
 public:
  void Init(void*) {
    GameState* game = GameState::Get();
    if (!game) return;
    if (game->GetShownAdvice() == 100) game->SetNannyAdvice(0, 0.0f, true);
    // The nanny alert, the relatives' message and, in Loop, the relative visit are advanced only
    // while no activity runs.
    if (game->GetActivity() != GameState::kNoActivity) return;
    game->GetNanny().MarkAlertChanged();
    game->Relatives().RepeatMessage();
  }
  void Loop(void*) {
    GameState* game = GameState::Get();
    if (game && game->GetActivity() == GameState::kNoActivity) game->UpdateRelativeVisit(RTimer::frameTime);
  }
};

// State tables.

typedef BootScreenData Bs;
// Done is tried first, so after the fourth image LOAD goes to END; otherwise it goes to WAIT,
// whose single transition leads back to LOAD.
const BehaviorTransition kBsLoad[] = {{AsCondition(&Bs::Done), -1.0f, 3}, {nullptr, 0.0f, 2}};
const BehaviorTransition kBsWait[] = {{nullptr, 5.0f, 1}};
const BehaviorState kBootScreen[] = {{AsHandler(&Bs::Init), gamestates::kTo<1>, 1, "BSWII_INIT"},
                                     {AsHandler(&Bs::Load), kBsLoad, 2, "BSWII_LOAD"},
                                     {nullptr, kBsWait, 1, "BSWII_WAIT"},
                                     {nullptr, gamestates::kStay, 1, "BSWII_END"}};

typedef MenuWithLoadSaveData Ls;
const BehaviorState kLoadSave[] = {{AsHandler(&Ls::Init), gamestates::kTo<1>, 1, "MENULOADSAVE_INIT"},
                                   {AsHandler(&Ls::Loop), gamestates::kStay, 1, "MENULOADSAVE_LOOP"}};

const BehaviorTransition kCreditsLoop[] = {{AsCondition(&AI_Credits::Never), -1.0f, 2}};
const BehaviorState kCredits[] = {{AsHandler(&AI_Credits::Init), gamestates::kTo<1>, 1, "MENUCREDITS_INIT"},
                                  {nullptr, kCreditsLoop, 1, "MENUCREDITS_LOOP"},
                                  {nullptr, gamestates::kStay, 1, "MENUCREDITS_END"}};

const BehaviorState kLoadSlots[] = {{AsHandler(&LoadSlotsData::Load), gamestates::kTo<1>, 1, "P_AI_LOADSLOT_LOAD"},
                                    {nullptr, gamestates::kStay, 1, "P_AI_LOADSLOT_NONE"}};

const BehaviorState kGameStatus[] = {
    {AsHandler(&GameStatusData::Init), gamestates::kTo<1>, 1, "P_AI_GSTATUS_INIT"},
    {AsHandler(&GameStatusData::Loop), gamestates::kStay, 1, "P_AI_GSTATUS_LOOP"}};

}  // namespace

const char* StrapImageName(s32 counter, s32 letterIndex, bool wide, char* out, s32 capacity) {
  // A null buffer or a non-positive capacity returns out unwritten; snprintf truncates to the
  // capacity and ends the string.
  if (!out || capacity <= 0) return out;
  // An index outside 0 to 5 uses letter 0. Odd counters take strap A and even ones strap B, and
  // wide screens add _2, so counter 1 with letter 0 on a wide screen gives b_strapA_E_2.
  const char* letter = kLetters[letterIndex >= 0 && letterIndex <= 5 ? letterIndex : 0];
  std::snprintf(out, static_cast<size_t>(capacity), counter & 1 ? "b_strapA_%s%s" : "b_strapB_%s%s", letter,
                wide ? "_2" : "");
  return out;
}

const CreditsData* GetRunningCredits() { return Credits().running; }

// Reads the static speeds, which exist even when no credits are running.
f32 GetCreditsSpeed(bool fast) { return fast ? Credits().fast : Credits().normal; }

f32 GetCreditsScroll() {
  const AI_Credits* c = dynamic_cast<const AI_Credits*>(AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_CREDITS));
  // 0 when the current screen has no credits process.
  return c ? c->GetPosition() : 0.0f;
}

// Each call allocates a new data object for its table.
CBehavior* MakeBootScreen() { return gamestates::Make(kBootScreen, new BootScreenData); }
CBehavior* MakeLoadSaveProcess() { return gamestates::Make(kLoadSave, new MenuWithLoadSaveData); }
CBehavior* MakeCreditsProcess() { return gamestates::Make(kCredits, new AI_Credits); }
CBehavior* MakeLoadSlotsProcess() { return gamestates::Make(kLoadSlots, new LoadSlotsData); }
CBehavior* MakeGameStatusProcess() { return gamestates::Make(kGameStatus, new GameStatusData); }
