/*
 * Builds the layer behaviours whose visibility follows the game's state. One narrows the game
 * viewport to the photo frame while a photo is shown, and deactivates its actor once that stops
 * holding. The other hides its actor at start, then shows or hides it each frame from the cooking
 * process's slide-bar request. Each data class supplies handlers and conditions that the constant
 * state tables call, and the factories pair a table with a new data object.
 */
#include "game/behaviours/LayerAIs.h"

#include "engine/core/StringUtil.h"
#include "engine/render/RenderScreen.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/AI_Process.h"
#include "game/behaviours/FoodProcesses.h"
#include "game/behaviours/GameStates.h"
#include "game/model/GameState.h"

namespace {

Actor* A(void* owner) { return static_cast<Actor*>(owner); }

// The photo frame on the handheld's 256 x 192 screen.
constexpr s32 kFrame[4] = {18, 13, 201, 151};
constexpr s32 kHandheldWidth = 256;
constexpr s32 kHandheldHeight = 192;

// True without a GameState or in photo room mode. Otherwise it holds only on a level named
// "Room_Name" (compared without case) drawn on the screen that is not the touch screen.
bool PhotoTest() {
  const GameState* game = GameState::Get();
  if (!game || game->GetRoomMode() == ROOM_MODE_PHOTO) return true;
  LevelData* level = Process_GetLevelData(PROCESS_SELECT_CURRENT);
  if (!level || StrCmpNoCase(level->GetLevelName().GetName(), "Room_Name") != 0) return false;
  return !Process_IsTouchScreen(Process_GetScreen(PROCESS_SELECT_CURRENT));
}

class ActivePhotoData final : public AI_Base {
 public:
  // Entry condition: when the test fails it deactivates the actor and returns 0, so the behaviour
  // stays out of the idle state. On success it returns 1 and moves to idle.
  s32 Enter(void* owner) {
    if (!PhotoTest()) {
      A(owner)->Deactivate();
      return 0;
    }
    // The frame of the whole screen (the window's size, which a frame kept
    // from the last photo level does not narrow): a photo level entered
    // from another photo does not narrow the narrowed screen again.
    const s32 w = BlueRoses::GetWindowWidth(), h = BlueRoses::GetWindowHeight();
    // Scales the 256 x 192 frame to the window, rounding the start down and the inclusive end up
    // so that every window pixel the frame touches is kept. For a 640 x 480 window, x0 =
    // 18*640/256 = 45, y0 = 13*480/192 = 32, x1 = (202*640+255)/256-1 = 504 and y1 =
    // (152*480+191)/192-1 = 379.
    const s32 x0 = kFrame[0] * w / kHandheldWidth, y0 = kFrame[1] * h / kHandheldHeight;
    const s32 x1 = ((kFrame[2] + 1) * w + kHandheldWidth - 1) / kHandheldWidth - 1;
    const s32 y1 = ((kFrame[3] + 1) * h + kHandheldHeight - 1) / kHandheldHeight - 1;
    if (x1 >= x0 && y1 >= y0)
      BlueRoses::SetGameViewport(-1, static_cast<u16>(x0), static_cast<u16>(y0), static_cast<u32>(x1),
                                 static_cast<u32>(y1));
    return 1;
  }
  // Polled every frame. Once the test fails, it clears the viewport before deactivating, so the
  // narrowed frame does not outlive the photo.
  void Idle(void* owner) {
    if (PhotoTest()) return;
    BlueRoses::ClearGameViewport(-1);
    A(owner)->Deactivate();
  }
};

// The running screen process is a cooking one (kind 9: only AI_Cook answers
// it) and asks for its slide bar.
bool SlideBarShown() {
  const AI_Cook* cook = CookOfScreen();
  return cook && cook->IsSlideRequested();
}

class ShowOnCookData final : public AI_Base {
 public:
  void Init(void* owner) { A(owner)->Hide(false); }
  // The visibility is reevaluated every frame, so the actor follows the slide-bar request as soon
  // as it changes.
  void Loop(void* owner) { A(owner)->Show(SlideBarShown(), false); }
};

const BehaviorTransition kPhotoInit[] = {{AsCondition(&ActivePhotoData::Enter), -1.0f, 1}};
const BehaviorState kActivePhoto[] = {{nullptr, kPhotoInit, 1, "AI_ACTIVEPHOTO_INIT"},
                                      {AsHandler(&ActivePhotoData::Idle), gamestates::kStay, 1, "AI_ACTIVEPHOTO_IDLE"}};

// The layer and menu tables differ only in their state names; both run Init once and then Loop
// every frame.
const BehaviorState kCookLayer[] = {
    {AsHandler(&ShowOnCookData::Init), gamestates::kTo<1>, 1, "AI_SHOWONCOOKPROCESSAI_INIT"},
    {AsHandler(&ShowOnCookData::Loop), gamestates::kStay, 1, "AI_SHOWONCOOKPROCESSAI_LOOP"}};
const BehaviorState kCookMenu[] = {
    {AsHandler(&ShowOnCookData::Init), gamestates::kTo<1>, 1, "AI_Menu_ShowOnCookProcessAI_INIT"},
    {AsHandler(&ShowOnCookData::Loop), gamestates::kStay, 1, "AI_Menu_ShowOnCookProcessAI_LOOP"}};

}  // namespace

CBehavior* MakeActiveWhenPhotoBook() { return gamestates::Make(kActivePhoto, new ActivePhotoData); }
CBehavior* MakeCookShowHideLayer() { return gamestates::Make(kCookLayer, new ShowOnCookData); }
CBehavior* MakeCookShowHideMenu() { return gamestates::Make(kCookMenu, new ShowOnCookData); }
