/*
 * Runs two camera menus as state machines: each data class's conditions and handlers are wired
 * into a BehaviorState table, and each Make function pairs a table with a newly allocated data
 * object. The show-cam machine goes through start, set-up, enable and capture steps, then branches
 * to a photo view or to face detection. Both branches leave through a stop step and a wait for the
 * camera to stop, and the machine then returns to its start state. The camera-content machine
 * opens camera 0 without face detection, shows the live picture, and on a touch of its shutter
 * (the menu's grandparent) exports the photo and queues the menu's action, with or without a
 * working camera. The machines share GameState's baby-held flag, room mode, pending room and face
 * point.
 */
#include "game/behaviours/MenuCameras.h"

#include "engine/core/Log.h"
#include "engine/core/RTimer.h"
#include "engine/device/PhotoCam.h"
#include "engine/device/RSound.h"
#include "engine/render/RTexture.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButtonAIs.h"
#include "engine/scene/MenuProps.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/GameStates.h"
#include "game/behaviours/MenuTerms.h"
#include "game/model/GameState.h"
#include "game/model/PhotoExport.h"

using namespace menuterms;

namespace {

// The owner arrives as an untyped pointer; it is cast to Actor and then down to Menu, so it must
// point to an Actor that is a Menu.
Menu* M(void* owner) { return static_cast<Menu*>(static_cast<Actor*>(owner)); }

// The same option bits are passed to every camera this file opens.
constexpr u32 kCameraOptions = 7;

// The capture size comes from the target texture, and a null target gives 0 by 0. faceDetect is
// passed through unchanged, so the show-cam path asks for detection only when the baby is held.
PhotoCamParams ParamsFor(u32 index, const RTexture* target, u8 faceDetect) {
  PhotoCamParams params(index);
  params.options = kCameraOptions;
  params.width = target ? target->GetWidth() : 0;
  params.height = target ? target->GetHeight() : 0;
  params.faceDetect = faceDetect;
  return params;
}

// "AiShowCam".
class AiShowCamData final : public MenuButtonAI {
 public:
  // Clears the baby-held flag and turns music back on before destroying the camera, so neither the
  // flag nor muted music outlives the behaviour.
  ~AiShowCamData() override {
    if (GameState* game = GameState::Get()) game->SetBabyHeld(0);
    RSound::EnableMusic(true);
    camera_.Destroy();
  }

  // Hides the menu's chain before the start test, so the image shows only once GetImage or
  // FaceStep reshows it.
  s32 StartAndHide(void* owner) {
    ShowChain(M(owner), false);
    return Start(M(owner));
  }
  s32 StartTest(void* owner) { return Start(M(owner)); }

  // While the baby is held, advice 109 is requested for 2 s each time this test runs, and the test
  // fails until that advice is the one on screen and has not just changed. Only then does camera 1
  // open, with face detection on exactly when held is nonzero. In the photo path held is usually
  // 0, so the camera opens at once without detection.
  s32 SetUpTest(void* owner) {
    Menu* m = M(owner);
    ShowChain(m, false);
    target_ = m->GetMainTexture();
    GameState* game = GameState::Get();
    const u8 held = game ? game->GetBabyHeld() : 0;
    if (held) {
      game->SetNannyAdvice(109, 2.0f, true);
      if (game->GetShownAdvice() != 109 || game->IsAdviceChanged()) return 0;
    }
    if (!target_) return 0;
    return camera_.Init(ParamsFor(1, target_, held)) ? 1 : 0;
  }

  // Starts capture and binds the current main texture; the machine stays in the active state until
  // the camera reports running.
  s32 CaptureRuns(void* owner) {
    target_ = M(owner)->GetMainTexture();
    if (!target_ || !camera_.Start()) return 0;
    camera_.SetTexture(target_);
    return camera_.IsRunning() ? 1 : 0;
  }

  // Checked first in both the select and face states, so the photo view takes priority over face
  // detection and over the time-out.
  s32 PhotoView(void*) {
    const GameState* game = GameState::Get();
    return game && game->GetRoomMode() == ROOM_MODE_PHOTO && game->GetPendingRoom() != 0;
  }
  // Resets the face clock and point, so each hold counts its 3 s and 25 s from zero.
  s32 Held(void*) {
    const GameState* game = GameState::Get();
    if (!game || !game->GetBabyHeld()) return 0;
    ClearFace();
    return 1;
  }
  void GetImage(void* owner) {
    Menu* m = M(owner);
    ShowChain(m, true);
    target_ = m->GetMainTexture();
    camera_.SetTexture(target_);
    RSound::EnableMusic(false);
    camera_.SetEnabled(true);
    camera_.UpdateTexture();
  }
  // Only a change of room mode ends the photo view; music is turned back on here, not in StopTest.
  s32 LeftPhotoView(void*) {
    const GameState* game = GameState::Get();
    if (game && game->GetRoomMode() == ROOM_MODE_PHOTO) return 0;
    RSound::EnableMusic(true);
    return 1;
  }

  // late is taken before this frame's time is added, so the clear below runs on the single frame
  // where timer_ crosses 3 s with a face already found. Example: face found at 1.2 s, timer 2.99
  // then 3.02 gives late false, so the clear runs once. A face first seen after 3 s never triggers
  // it, because faceFound_ is still 0 on that frame and late is true from the next frame on.
  void FaceStep(void* owner) {
    Menu* m = M(owner);
    camera_.SetEnabled(true);
    const bool late = faceFound_ && timer_ > 3.0f;
    timer_ += RTimer::frameTime;
    // The frame after the face point first shows starts its clock afresh.
    if (faceFound_ && !late && timer_ > 3.0f) RTimer::ClearBase();
    camera_.UpdateTexture();
    // Each new detection overwrites the stored centre; faceFound_ stays 1 until ClearFace, so the
    // last centre is kept between detections.
    if (camera_.IsFaceFound()) {
      camera_.GetFaceCenter(&face_[0], &face_[1]);
      faceFound_ = 1;
      camera_.ClearFaceFound();
    }
    if (camera_.HasFrame()) ShowChain(m, true);
    GameState* game = GameState::Get();
    if (!game) return;
    // The point is published only when there is a baby actor, a face has been found and more than
    // 3 s have passed; every other frame writes (-1, -1).
    if (game->GetBabyActor() && faceFound_ && timer_ > 3.0f)
      game->SetFacePoint(face_[0], face_[1]);
    else
      game->SetFacePoint(-1, -1);
  }
  // The negated comparison means a NaN timer never times out.
  s32 TimeUp(void*) {
    if (!(timer_ > 25.0f)) return 0;
    ClearFace();
    return 1;
  }

  // Clears the pending room and the baby-held flag before stopping, so the next Start cannot pick
  // up stale photo or face state. The machine moves on only once Stop succeeds.
  s32 StopTest(void* owner) {
    LogInfo(LOG_DEVICES, "AiShowCamDisable");
    ShowChain(M(owner), false);
    if (GameState* game = GameState::Get()) {
      game->SetPendingRoom(0);
      game->SetBabyHeld(0);
    }
    return camera_.Stop() ? 1 : 0;
  }
  // The camera is closed only after capture has stopped running.
  s32 Stopped(void*) {
    if (camera_.IsRunning()) return 0;
    camera_.Close();
    return 1;
  }

 private:
  void ClearFace() {
    timer_ = 0.0f;
    faceFound_ = 0;
    face_[0] = face_[1] = 0;
  }
  // In photo mode with a pending room, only a texture is needed; otherwise the baby must be held,
  // and the face clock is reset.
  s32 Start(Menu* m) {
    GameState* game = GameState::Get();
    if (!game) return 0;
    if (game->GetRoomMode() == ROOM_MODE_PHOTO && game->GetPendingRoom()) {
      target_ = m->GetMainTexture();
      return target_ != nullptr;
    }
    if (!game->GetBabyHeld()) return 0;
    ClearFace();
    target_ = m->GetMainTexture();
    return target_ != nullptr;
  }

  PhotoCam camera_;
  RTexture* target_ = nullptr;
  f32 timer_ = 0.0f;
  s32 faceFound_ = 0;
  s32 face_[2] = {0, 0};
};

// ForEach callback that hides menu-class actors and leaves other actors as they are; it returns 1
// for every actor.
s32 HideMenu(Actor* actor, void*) {
  if (actor->GetClassId() == CLASS_MENU) actor->Hide(false);
  return 1;
}

// "Show Camera Content".
class AiCameraContentData final : public MenuButtonAI {
 public:
  ~AiCameraContentData() override { camera_.Destroy(); }

  // The image chain starts hidden and the shutter button (the grandparent) is shown, so a shot can
  // be taken before any frame arrives.
  void Init(void* owner) {
    Menu* m = M(owner);
    target_ = m->GetMainTexture();
    params_ = ParamsFor(0, target_, 0);
    ShowChain(m, false);
    if (Actor* shutter = Shutter(m)) shutter->Show(true, false);
  }
  // The camera start; true (the NOCAMERA way) when it cannot show pictures.
  s32 NoCamera(void* owner) {
    Menu* m = M(owner);
    // Init, Start and IsSourceOpen short-circuit. Any failure closes the camera, hides the image
    // and keeps the shutter visible, so the no-camera state can still lead to Save.
    if (camera_.Init(params_) && camera_.Start() && camera_.IsSourceOpen()) {
      camera_.SetTexture(target_);
      camera_.SetEnabled(true);
      camera_.UpdateTexture();
      return 0;
    }
    camera_.Close();
    ShowChain(m, false);
    if (Actor* shutter = Shutter(m)) shutter->Show(true, false);
    return 1;
  }
  void Loop(void* owner) {
    camera_.UpdateTexture();
    if (camera_.HasFrame()) ShowChain(M(owner), true);
  }
  s32 ShotTest(void* owner) {
    Menu* m = M(owner);
    Menu* shutter = Menu_Cast(Shutter(m));
    // Requires a parent and a grandparent menu whose touch has started. Every menu in the current
    // selection pool is then hidden, the picture chain is shown again if a frame exists, and the
    // shutter is hidden.
    if (!m->GetParent() || !shutter || !shutter->IsTouchStarted()) return 0;
    if (NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT)) pool->ForEach(HideMenu, nullptr, true);
    if (camera_.HasFrame()) ShowChain(m, true);
    shutter->Hide(false);
    return 1;
  }
  s32 ShutterTouched(void* owner) {
    const Menu* shutter = Menu_Cast(Shutter(M(owner)));
    return shutter && shutter->IsTouchStarted();
  }
  // Exports before queuing; the table sends this state straight to the end state.
  void Save(void* owner) {
    SaveBabyPhotoOnDevice();
    Queue(owner);
  }
  // Queues only when no action is pending, so running this more than once cannot stack a second
  // action.
  void Queue(void* owner) {
    Menu* m = M(owner);
    MenuProps* props = MenuAI_Props();
    if (props && !props->HasPendingAction())
      props->QueueAction(Template(m)->OnAction, m, Template(m)->GetActionParams(), true);
  }

 private:
  // A menu without a parent has no shutter.
  static Actor* Shutter(const Menu* m) { return m->GetParent() ? m->GetParent()->GetParent() : nullptr; }

  PhotoCam camera_;
  PhotoCamParams params_;
  RTexture* target_ = nullptr;
};

typedef AiShowCamData Sc;
// Indices into kShowCam; their order must match the order of the table's rows.
enum : s8 { kStart, kInit, kEnable, kActive, kSelect, kGetImage, kFaceDetect, kDisable, kEnd };
const BehaviorTransition kScStart[] = {{AsCondition(&Sc::StartAndHide), -1.0f, kInit}};
const BehaviorTransition kScInit[] = {{AsCondition(&Sc::SetUpTest), -1.0f, kEnable}};
const BehaviorTransition kScEnable[] = {{AsCondition(&Sc::StartTest), -1.0f, kActive}};
const BehaviorTransition kScActive[] = {{AsCondition(&Sc::CaptureRuns), -1.0f, kSelect}};
const BehaviorTransition kScSelect[] = {{AsCondition(&Sc::PhotoView), -1.0f, kGetImage},
                                        {AsCondition(&Sc::Held), -1.0f, kFaceDetect}};
const BehaviorTransition kScGetImage[] = {{AsCondition(&Sc::LeftPhotoView), -1.0f, kDisable}};
const BehaviorTransition kScFace[] = {{AsCondition(&Sc::PhotoView), -1.0f, kGetImage},
                                      {AsCondition(&Sc::TimeUp), -1.0f, kDisable}};
const BehaviorTransition kScDisable[] = {{AsCondition(&Sc::StopTest), -1.0f, kEnd}};
// After the camera closes the machine restarts, so one behaviour can run capture after capture.
const BehaviorTransition kScEnd[] = {{AsCondition(&Sc::Stopped), -1.0f, kStart}};
const BehaviorState kShowCam[] = {{nullptr, kScStart, 1, "AI_MENU_SHOWCAM_START"},
                                  {nullptr, kScInit, 1, "AI_MENU_SHOWCAM_INIT"},
                                  {nullptr, kScEnable, 1, "AI_MENU_SHOWCAM_ENABLE"},
                                  {nullptr, kScActive, 1, "AI_MENU_SHOWCAM_ACTIVE"},
                                  {nullptr, kScSelect, 2, "AI_MENU_SHOWCAM_LOOP_SELECT"},
                                  {AsHandler(&Sc::GetImage), kScGetImage, 1, "AI_MENU_SHOWCAM_LOOP_GETIMAGE"},
                                  {AsHandler(&Sc::FaceStep), kScFace, 2, "AI_MENU_SHOWCAM_LOOP_FACEDETECT"},
                                  {nullptr, kScDisable, 1, "AI_MENU_SHOWCAM_DISABLE"},
                                  {nullptr, kScEnd, 1, "AI_MENU_SHOWCAM_END"}};

typedef AiCameraContentData Cc;
// When NoCamera returns true the machine goes to the no-camera state; otherwise the second,
// unconditioned entry leads to the loop.
const BehaviorTransition kCcInit[] = {{AsCondition(&Cc::NoCamera), -1.0f, 2}, {nullptr, 0.0f, 1}};
const BehaviorTransition kCcLoop[] = {{AsCondition(&Cc::ShotTest), -1.0f, 3}};
const BehaviorTransition kCcNoCamera[] = {{AsCondition(&Cc::ShutterTouched), -1.0f, 3}};
const BehaviorState kCameraContent[] = {{AsHandler(&Cc::Init), kCcInit, 2, "AI_SCC_INIT"},
                                        {AsHandler(&Cc::Loop), kCcLoop, 1, "AI_SCC_LOOP"},
                                        {nullptr, kCcNoCamera, 1, "AI_SCC_NOCAMERA"},
                                        {AsHandler(&Cc::Save), gamestates::kTo<5>, 1, "AI_SCC_SAVE"},
                                        {AsHandler(&Cc::Queue), gamestates::kStay, 1, "AI_SCC_EXECUTEACTION"},
                                        {nullptr, gamestates::kStay, 1, "AI_SCC_END"}};

}  // namespace

CBehavior* MakeShowCam() { return gamestates::Make(kShowCam, new AiShowCamData); }
CBehavior* MakeShowCameraContent() { return gamestates::Make(kCameraContent, new AiCameraContentData); }
