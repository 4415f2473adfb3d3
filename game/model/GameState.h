#pragma once
// The one game object of the baby game. It derives from the engine's
// GameInfo, which calls it through six virtual operations (Init, Update,
// level load and unload, language change), and it owns the whole model: the
// save flow, the baby, the inventory, the nanny, the relatives, the photo
// book, the contests and the photo being taken or viewed. Behaviours and the
// menus' callbacks reach it through GameState::Get.
//
// Life: MakeGameState builds it (the host's game factory); construction
// registers the game's behaviours after the engine's and starts input for
// one pad from the keyboard. Init (with the start-up words) connects the
// databases, makes a new game, reads the languages and "-phase"/"-lang",
// loads the message-box layouts, prepares the save flow, reads every game
// table (LoadDBs) and starts speech recognition last; its result is speech's,
// and everything before runs whatever speech does. The host destroys it.
//
// Rooms 0 Bathroom, 1 Bedroom, 2 Romper, 3 Kitchen, 4 Garden; outside 8..17
// o'clock the Garden reads as the Romper (GetRoom). Game time passes in a
// room at thirty game seconds a real second (UpdateTime) and in one lump
// after an activity (ApplyPendingTime). Activity ids are "Minigames" rows;
// 17 is none. Nanny advice ids are "NannyAdvices" rows 1..109 (0 none).
//
// Levels: OnLevelLoaded is the engine's level hook. In a level that shows
// the baby (IsBabyLevel) it keeps the active "baby_<phase>" entity, merges
// the phase's baby set "BabyPhase_<phase>" from "/levels", dresses the baby
// and deletes the other phases' models; in photo view (SetPhotoView) it
// poses the baby of the viewed photo instead. Another screen whose level
// names a behaviour for its baby ("BabyBhv" in its "AI_DATA") shows the
// baby of the current phase the same way, outside any room.
//
// Money goes through BabyData's bounded money (0 .. 999,999.99). Texts that
// are formats go through GameText's checked formatter. GUI thread only.
#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/FastString.h"
#include "engine/core/GameString.h"
#include "engine/core/Hash.h"
#include "engine/core/Types.h"
#include "engine/scene/GameInfo.h"
#include "game/model/BabyData.h"
#include "game/model/Contests.h"
#include "game/model/GameSaveUI.h"
#include "game/model/Inventory.h"
#include "game/model/Nanny.h"
#include "game/model/PhotoBook.h"
#include "game/model/Relatives.h"

class Actor;
class MsgBox;
class Sfx;

enum GameRoom : s32 { ROOM_BATHROOM, ROOM_BEDROOM, ROOM_ROMPER, ROOM_KITCHEN, ROOM_GARDEN, ROOM_COUNT };

enum RoomMode : u8 {
  ROOM_MODE_FREE = 0,
  ROOM_MODE_INTERACTION = 1,
  ROOM_MODE_GIVING = 2,
  ROOM_MODE_CRAWLING = 4,
  ROOM_MODE_STANDING = 5,
  ROOM_MODE_SPEAKING = 6,
  ROOM_MODE_PHOTO = 7,
  ROOM_MODE_ACTIVITY = 8,
  ROOM_MODE_NIGHT = 9,
  ROOM_MODE_NIGHT_ENDED = 10
};

class GameState : public GameInfo {
 public:
  enum : s32 {
    kNoActivity = 17,
    kToolSlots = 16,
    kNoAlert = 15,
    kMaxAdvice = 109,
    kNoTool = 150,
    kBabyLevelCount = 37,
    kDefaultCameraLevelCount = 43,
    kMaxTutorials = 23,
    kPhaseCount = 4
  };
  // Sizes of the six menu callback tables (text, action, confirm, disable,
  // value, change).
  enum : u16 {
    kMenuTextCount = 41,
    kMenuActionCount = 83,
    kMenuConfirmCount = 16,
    kMenuDisableCount = 29,
    kMenuValueCount = 12,
    kMenuChangeCount = 10
  };

  GameState();
  ~GameState() override;

  // The game object, or null while none (or another kind) is published.
  static GameState* Get();

  // count words (a char* array) are the start-up words.
  void Init(uintptr_t count, uintptr_t words) override;
  void Update() override;
  s32 LoadLevel(const char* name) override { return OnLevelLoaded(name); }
  void UnloadLevel() override;
  void SetLanguage(s32 index) override;

  // Lifecycle (6.101).
  void NewGame();
  s32 OnLevelLoaded(const char* name);
  static bool IsBabyLevel(const char* name);
  static bool IsDefaultCameraLevel(const char* name);
  // The default-camera levels by index (the baby's levels first, 0 to
  // kBabyLevelCount - 1, then the six others); null past the last.
  static const char* GetDefaultCameraLevel(s32 index);
  static s32 GetRoomFromLevelName(const char* name);
  // Whether the name is one of the five rooms' levels (compared without
  // regard to case; the night and the name screen are not).
  static bool IsRoomLevel(const char* name);
  // The start-up word scan of Init: "-phase" n (atoi) and "-lang" prefix
  // (which ends the scan); a word without '-', an unknown option or an option
  // without a value is skipped. Returns the phase (-1 when none) and the
  // language prefix (null when none).
  static s32 ScanStartupWords(s32 count, const char* const* words, const char** language);
  void LoadDBs();
  // Frees every model table LoadDBs read (the body tables among them); the
  // destructor calls it, and so can a test that read the tables itself.
  static void UnloadModelTables();
  bool GetInitResult() const { return initResult_; }
  // The action count the menu tables answered at Init (83).
  u16 GetMenuActionCount() const { return menuActions_; }
  s32 GetStartPhase() const { return startPhase_; }

  // The save (6.103, 6.104). Operations of StartSaveProcess: 0 start-up
  // (read the slot headers), 1 load, 2 save, 3 delete the slot, 4 save, 5
  // save the photo book, 6 save after a photo group was deleted.
  enum SaveOperation : s32 {
    SAVE_OP_STARTUP = 0,
    SAVE_OP_LOAD = 1,
    SAVE_OP_SAVE = 2,
    SAVE_OP_DELETE = 3,
    SAVE_OP_SAVE_BOOK = 4,
    SAVE_OP_PHOTOS = 5,
    SAVE_OP_DELETE_GROUP = 6
  };
  // What a frame of the save level did: the flow still runs, the second
  // pass (the photo data) started, the follow-up level was asked for, or
  // there is no follow-up level to go to (logged).
  enum SaveLevelStep { SAVE_LEVEL_RUNNING, SAVE_LEVEL_SECOND_PASS, SAVE_LEVEL_LEFT, SAVE_LEVEL_NO_NEXT };
  // Fields 0-63 (baby), 64-313 (inventory), 314-346, then the header and
  // the BABY block; false (logged, nothing written) on any failure.
  bool SetDataPreSave();
  // The BABY block of the loaded slot into the game; false (logged, the
  // slot marked damaged, the game unchanged) when anything does not read.
  bool GetDataPostLoad();
  bool SetPhotoPreSave();
  bool GetPhotoPostLoad();
  // The game in one line, as a save holds it: name "X" phase P age A stats
  // (the six needs) money (whole.cents) inventory (entries), after "Game
  // summary: ". The pre-save and the post-load of the BABY block log it, so
  // a save and the load of it can be compared from the log. Cut to size - 1.
  void FormatSummary(char* out, s32 size) const;
  // The flow's pre-save and post-load callbacks: the photo data when the
  // request carries it, else the game data. A slot the file buffer does not
  // hold gets both blocks written.
  bool PreSaveSlot();
  bool PostLoadSlot();
  // Keeps the operation and the follow-up level, starts the operation and
  // goes to the save level "Menu_SaveGameProcess".
  void StartSaveProcess(s32 operation, const char* nextLevel);
  // The slot's name becomes the baby's in capitals, then a save (a load).
  // resetLastMode lets a second pass follow in the frame the first ended.
  bool SaveGame(bool resetLastMode);
  bool LoadGame(bool resetLastMode);
  // The current slot's name becomes "SLOT <n>".
  void SetDefaultSlotName();
  // One frame of the save level: the flow's step, then the second pass or
  // the follow-up level once the operation is over. secondPass is the save
  // level's own flag (0 when it starts).
  SaveLevelStep StepSaveLevel(u8& secondPass);
  s32 GetSaveOperation() const { return saveOperation_; }
  const char* GetSaveNextLevel() const { return loadSaveNextLevel_.c_str(); }
  bool IsPhotoData() const { return photoData_ != 0; }

  // Rooms, time and advice (6.102).
  s32 GetRoom() const;
  s32 GetRawRoom() const { return room_; }
  void SetRoom(s32 room);
  bool IsNightHours() const;
  bool IsGardenAtNight() const;
  const char* GetRoomLevelName() const;
  const char* GetRoomMenuName() const;
  const char* GetPhotoLevelName();
  const char* GetPhotoDeleteLevelName();
  const char* GetPhotoCommentKey();
  void OnRoomChange(s32 event, const char* levelName);
  void SetPhaseTutorial();
  void RestartTutorialsAndContest();
  void SetPendingTime(u32 seconds) { pendingSeconds_ = seconds; }
  u32 GetPendingTime() const { return pendingSeconds_; }
  void SetMinigameTime(s32 row, s32 success);
  void UpdateTime(f32 frameSeconds);
  void ApplyPendingTime(s32 applyDecay);
  void StartNight();
  const char* GetRandomRoomLevel() const;
  bool IsEventPending() const;
  bool CanStartEvent(bool checkRoomMode) const;
  bool IsContestOver() const;
  void SetNannyAdvice(s32 id, f32 seconds, bool mayClose);
  void ResetNannyAndVisits();
  static const NannyAdvices* GetAdviceRow(s32 id);
  bool TakeAdviceChanged();
  // The changed flag as it stands (the balloon takes it when it shows the
  // advice).
  bool IsAdviceChanged() const { return adviceChanged_ != 0; }
  void QueueNannyAdvice(s32 id, f32 seconds, bool mayClose);
  void ShowQueuedNannyAdvice();
  void CloseNannyAdvice();
  void UpdateAdviceTimer(f32 seconds);
  const char* GetAdviceText();
  // The sounds the nanny balloon's faces play (any may be null).
  struct NannySounds {
    Sfx* alert1 = nullptr;  // alerts 12 and 13
    Sfx* alert2 = nullptr;  // the other alerts
    Sfx* knock = nullptr;
    Sfx* payment = nullptr;
  };
  // True with a face to show (its name in *face, never null).
  bool GetNannyFace(const char** face, const NannySounds& sounds);
  void PickNannyAlert();
  void ResetNannyAlert();
  void UpdateAlertsAndVisits();

  // Baby model and face (6.108).
  u8 GetBabyGender() const;
  u8 GetBabyEthnicity() const;
  u8 GetBabyHairColour() const;
  f32 GetBabyGrowth() const;
  // The growth weight at an age in seconds.
  static f32 GetGrowthAtAge(u32 age);
  Actor* ShowBabyOfPhase(s32 phase);
  Actor* FindBabyOfPhase(s32 phase, const Actor* skip);
  void RefreshBaby(s32 phase, Actor* baby, bool replace);
  void DressBaby();
  void UpdateWornClothFlags();
  void LoadViewedPhoto();
  void BeginPhotoRecord();
  void StampPhotoRoom();
  void SetExpressionLock(u8 value) { expressionLock_ = value; }
  void UpdateBabyFace(f32 dt);
  static const char* GetHairTexture(s32 ethnicity, s32 colour);

  // Activities, objects, photos, contests and visits (6.109).
  s32 CheckActivity(s32 activity, const char* foodName);
  // Giving a toy or food sets the activity (11 or 13) and room mode 2; the
  // model does not end it: the baby's behaviour does, once its reaction is
  // over, with UseSelectedObj and a reload of the room level, whose load
  // sets the activity back to none (17). Until then the relatives' visit,
  // which runs only without an activity, and with it the room clock wait.
  s32 UseInventoryObj();
  void UseSelectedObj(bool showNow);
  void UpdateBabyStatusAfterMinigame(s32 activity, s32 success);
  const GameObject* MakePreparedFood(s32 category);
  void RemovePrepareFoodItem();
  void ResetToolsInUse();
  bool IsClothActivity() const;
  // The entry under the inventory screen's cursor becomes the selected
  // entry; the active room actor that shows its object gives the object
  // reaction animations (all 0 when none does). Returns that actor or null.
  Actor* FindSelectedObjActor();
  // The inventory entry of the object a room actor's template names, or -1
  // (no actor, no object named, or the object is not held).
  s32 GetActorInvEntry(const Actor* actor) const;
  void CreateBaby(const BabyBody::Traits& parent1, const BabyBody::Traits& parent2);
  void GiveObject(const GameObject* object);
  void AddPhotoRoomObj(s32 objectId);
  void SetPhotoCloth(s32 objectId);
  void SetPhotoHeldFood(s32 id);
  void SetPhotoHeldToy(s32 id);
  bool ViewedPhotoHasHeldObj() const;
  // Outside photo view: records the held object the actor shows (food or
  // toy) and answers 1, 0 when the object is not held. In photo view:
  // whether it is the viewed photo's held toy ("Toys") or held food.
  s32 CheckPhotoHandObj(const Actor* actor);
  // Photo view: the actor's object is one of the viewed photo's three room
  // objects, or its worn object. An actor that names no object answers false.
  bool WasObjInPhoto(const Actor* actor) const;
  bool WasClothInPhoto(const Actor* actor) const;
  void SetPhotoExpression(u8 value);
  void DoPostShotPhoto();
  s32 ToggleBabyCamera();
  // The camera's parent actor becomes the camera (smooth).
  void ReturnToParentCamera();
  // A camera linked to the camera actor becomes the camera (placed at once).
  void SetCameraFromLinked();
  bool CanEnterContest();
  bool CanPayContestFee() const;
  // Takes the fee and marks the viewed photo as sent; without a viewed
  // photo, with a photo already sent or a fee beyond the money: refused
  // with a log line, nothing changed.
  bool EnterContest();
  // Returns the score; at or above the contest's "Win Soil" the photo's
  // flags become 1.
  s32 RatePhotoForContest(Photo& photo);
  static s32 GetPhotoPhase(u32 month);
  void EndContest();
  void ClearContestPhotoMark();
  void UpdateContestMessage() { contests_.UpdateMessage(baby_); }
  void ResetVolumes();
  void UpdateRelativeVisit(f32 frameSeconds);
  bool IsVisitorDoctor() const { return relatives_.GetVisitor() == 0; }

  // The model.
  BabyData& Baby() { return baby_; }
  const BabyData& Baby() const { return baby_; }
  Inventory& GetInventory() { return inventory_; }
  Nanny& GetNanny() { return nanny_; }
  FiguresDB& Relatives() { return relatives_; }
  PhotoBook& Photos() { return photos_; }
  Contests& GetContests() { return contests_; }
  GameSaveUI& SaveFlow() { return save_; }
  const Photo& GetWorkPhoto() const { return workPhoto_; }

  // Fields the behaviours and menus share with the model.
  s32 GetActivity() const { return activity_; }
  void SetActivity(s32 activity) { activity_ = activity; }
  u8 GetRoomMode() const { return baby_.Behaviour().GetRoomMode(); }
  void SetRoomMode(u8 mode) { baby_.Behaviour().SetRoomMode(mode); }
  // Every room's dirt when the program starts and when a new baby is made.
  static constexpr f32 kStartingRoomDirt = 0.3f;
  f32 GetRoomDirt(s32 room) const { return room >= 0 && room < ROOM_COUNT ? dirt_[room] : 0.0f; }
  void SetRoomDirt(s32 room, f32 dirt);
  // The inventory entry of the tool in use of an object category, or -1.
  s32 GetToolInUse(s32 category) const;
  // Tool slot i as set (-1 missing, 150 none).
  s32 GetToolSlot(s32 i) const { return i >= 0 && i < kToolSlots ? tools_[i] : -1; }
  s32 GetToolCount() const { return toolCount_; }
  u32 GetFoodDeadline() const { return foodDeadline_; }
  const char* GetPreparedFoodSuffix() const { return foodSuffix_.c_str(); }
  const char* GetNannyText() const { return nannyText_.c_str(); }
  s32 GetShownAdvice() const { return adviceId_; }
  s32 GetQueuedAdvice() const { return queuedId_; }
  f32 GetAdviceTimer() const { return adviceTimer_; }
  bool MayCloseAdvice() const { return mayClose_ != 0; }
  f32 GetVisitTimer() const { return visitTimer_; }
  bool IsEventFlag() const { return eventFlag_ != 0; }
  void SetEventFlag(bool on) { eventFlag_ = on ? 1 : 0; }
  u8 GetLastAlert() const { return lastAlert_; }
  u8 GetGardenFlag() const { return gardenFlag_; }
  u8 GetNearView() const { return nearView_; }
  u8 GetPeekaboo() const { return peekaboo_; }
  void SetPeekaboo(u8 on) { peekaboo_ = on; }
  u8 IsGameFinished() const { return gameFinished_; }
  void SetGameFinished(u8 on) { gameFinished_ = on; }
  u8 GetPhotoView() const { return photoView_; }
  void SetPhotoView(u8 on) { photoView_ = on; }
  u8 GetPendingRoom() const { return pendingRoom_; }
  void SetPendingRoom(u8 on) { pendingRoom_ = on; }
  u8 GetBabyHeld() const { return babyHeld_; }
  void SetBabyHeld(u8 on) { babyHeld_ = on; }
  u8 GetSleeping() const { return sleeping_; }
  void SetSleeping(u8 on) { sleeping_ = on; }
  u8 GetExpressionLock() const { return expressionLock_; }
  u8 GetClothInRoom() const { return clothInRoom_; }
  u8 GetBodyMorph() const { return bodyMorph_; }
  u8 GetSavedRoomMode() const { return savedRoomMode_; }
  u8 GetShopCategory() const { return static_cast<u8>(shopCategory_); }
  void SetShopCategory(u32 c) { shopCategory_ = c; }
  const u8* GetObjectReactionAnims() const { return reactionAnims_; }
  void SetObjectReactionAnims(const u8 anims[4]);
  u8 GetBlinkCount() const { return blinkCount_; }
  f32 GetBlinkValue() const { return blinkValue_; }
  f32 GetBlinkPause() const { return blinkPause_; }
  s32 GetFacePoint(s32 i) const { return facePoint_[i & 1]; }
  void SetFacePoint(s32 x, s32 y) {
    facePoint_[0] = x;
    facePoint_[1] = y;
  }
  u8 GetViewedTrait(s32 i) const { return i >= 0 && i < 5 ? viewedTraits_[i] : 0; }
  // The baby actor of the level (GameInfo's followed actor), or null.
  Actor* GetBabyActor() const { return GetFollowedActor(); }
  void SetBabyActor(Actor* actor);
  MsgBox* GetControllerMessage() const { return controllerMessage_; }

 private:
  void SetupSaveFlow();
  void SelectTutorial(s32 id);
  // Tool slot j of CheckActivity: the best object of the category, or -1
  // with the category named in the nanny text; false when missing.
  bool TakeTool(s32 category, bool* anyMissing);
  void PoseLoadedBaby(Actor* phaseModel);
  // The behaviour the running level gives its baby in place of its phase's
  // (the level's "AI_DATA" key "BabyBhv"): the baby keeps its template, by
  // whose name the game finds it, and takes this behaviour.
  void GiveLevelBabyBehaviour();
  bool IsPhotoView() const { return photoView_ != 0 && GetRoomMode() == ROOM_MODE_PHOTO; }
  u32 MonthForDress() const;

  GameSaveUI save_;
  s32 saveOperation_ = 0;
  // The running save operation's "save done" line was logged (the save
  // level asks to leave each frame until the change starts).
  u8 saveDoneTold_ = 0;
  // A '|'-separated list of levels for some operations, so as long as a
  // level list may be (255 characters).
  FastString<256> loadSaveNextLevel_;
  u8 photoData_ = 0;
  Array<LanguageParam, 4> languages_;
  s32 startPhase_ = -1;
  s32 activity_ = kNoActivity;
  BabyData baby_;
  Inventory inventory_;
  Nanny nanny_;
  FiguresDB relatives_;
  PhotoBook photos_;
  Contests contests_;
  u32 shopCategory_ = 0;
  f32 dirt_[ROOM_COUNT] = {kStartingRoomDirt, kStartingRoomDirt, kStartingRoomDirt, kStartingRoomDirt,
                           kStartingRoomDirt};
  u8 reactionAnims_[4] = {0, 0, 0, 0};
  s32 tools_[kToolSlots];
  s32 toolCount_ = 0;
  FastString<64> foodSuffix_;
  u32 foodDeadline_ = 0;
  MsgBox* controllerMessage_ = nullptr;
  f32 visitTimer_ = 0.0f;
  f32 adviceTimer_ = 0.0f;
  f32 queuedDelay_ = 0.0f;
  const NannyAdvices* cachedAdvice_ = nullptr;
  char adviceText_[512] = {};
  f32 wonPrize_ = 0.0f;
  FastString<512> nannyText_;
  FastString<32> face_;
  u8 adviceId_ = 0;
  u8 queuedId_ = 0;
  u8 adviceChanged_ = 0;
  u8 mayClose_ = 1;
  u8 queuedMayClose_ = 1;
  u8 eventFlag_ = 0;
  u8 photoObjCount_ = 0;
  u8 room_ = ROOM_ROMPER;
  u8 nearView_ = 0;
  u8 gardenFlag_ = 0;
  u8 bodyMorph_ = 0;
  u8 expressionLock_ = 0;
  u8 clothInRoom_ = 0;
  u8 peekaboo_ = 0;
  u8 gameFinished_ = 0;
  u8 photoView_ = 0;
  u8 pendingRoom_ = 0;
  u8 babyHeld_ = 0;
  u8 viewedTraits_[5] = {1, 0, 0, 0, 0};
  Photo workPhoto_;
  f32 blinkValue_ = 0.0f;
  f32 blinkPause_ = 0.0f;
  f32 mouthOffset_ = 0.0f;
  f32 mouthDrift_ = 0.0f;
  f32 mouthTimer_ = 0.0f;
  u8 blinkCount_ = 1;
  u8 blinkPhase_ = 1;
  u8 sleeping_ = 0;
  u8 shotState_ = 0;
  u32 pendingSeconds_ = 0;
  u8 lastAlert_ = kNoAlert;
  u8 savedRoomMode_ = 0;
  s32 facePoint_[2] = {-1, -1};
  bool initResult_ = false;
  u16 menuActions_ = 0;
};

// The host's game factory for the baby game (SetGameFactory).
GameInfo* MakeGameState();
