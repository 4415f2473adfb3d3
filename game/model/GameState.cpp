// The game object's life: construction, Init, the per-frame update, the
// level hooks, the language change and the table loading.
#include "game/model/GameState.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/DB.h"
#include "engine/core/GameString.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/core/RRandom.h"
#include "engine/core/StringUtil.h"
#include "engine/device/Input.h"
#include "engine/device/RSound.h"
#include "engine/device/Speech.h"
#include "engine/render/RScene.h"
#include "engine/scene/Actor.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/Menu.h"
#include "engine/render/FontPrint.h"
#include "engine/scene/MenuCallbacks.h"
#include "engine/scene/MenuProps.h"
#include "engine/scene/MsgBoxMgr.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "game/model/BabyBehavioral.h"
#include "game/model/GameNames.h"
#include "game/model/GameMenus.h"
#include "game/model/Minigames.h"

namespace {

// The order of the names matters: IsBabyLevel searches only the first kBabyLevelCount of them and
// IsDefaultCameraLevel all kDefaultCameraLevelCount, so a level placed after the baby levels gets
// the default camera but is not treated as a baby level.
const char* const kBabyLevels[GameState::kDefaultCameraLevelCount] = {
    "Room_Bathroom",     "Room_Bedroom",    "Room_Romper",      "Room_Kitchen",     "Room_Garden",
    "Room_Name",         "Room_Night",      "MiniG_Bottle",     "MiniG_Bottle0",    "MgQA_Romper01",
    "MiniG_BathFill",    "MiniG_BathFill0", "MiniG_Dish",       "MGCwl_Garden",     "MGCwl_Romper",
    "MGBal_Garden",      "MGBal_Romper",    "MGWlk_Garden",     "MGWlk_Romper",     "MiniG_Lull",
    "MiniG_Swing",       "MiniG_ChNappy",   "Photo_Bathroom",   "Photo_Bedroom",    "Photo_Romper",
    "Photo_Kitchen",     "Photo_Garden",    "PhtCom_Bathroom",  "PhtCom_Bedroom",   "PhtCom_Romper",
    "PhtCom_Kitchen",    "PhtCom_Garden",   "DelPhoto_Bathroom", "DelPhoto_Bedroom", "DelPhoto_Romper",
    "DelPhoto_Kitchen",  "DelPhoto_Garden",
    // The levels that take the default camera without showing the baby.
    "Clean_bathroom",    "Clean_bedroom",   "Clean_Kitchen",    "Clean_romper",     "MiniG_CkBottle",
    "MiniG_Cook_9_12"};

// The fonts the game's screens print with. A menu takes the font its
// "FontID" names from the shared font list without loading it, so the game
// object loads these once at Init and keeps them for the run (the list's
// reference); without them no menu of any screen shows its text.
const char* const kScreenFonts[] = {"f_menu", "f_small"};

// The index of a name is the room number that GetRoomFromLevelName returns for a photo screen, so
// the order must follow the ROOM_ values.
const char* const kRoomNames[ROOM_COUNT] = {"Bathroom", "Bedroom", "Romper", "Kitchen", "Garden"};

// A linear, case-sensitive search of the first count names of kBabyLevels; a null name matches
// nothing. Unlike GetRoomFromLevelName, "room_bathroom" does not match "Room_Bathroom".
bool InList(const char* name, s32 count) {
  if (!name) return false;
  for (s32 i = 0; i < count; ++i)
    if (std::strcmp(name, kBabyLevels[i]) == 0) return true;
  return false;
}

// The running level's "AI_DATA" has a "BabyBhv" key (whatever its value:
// GiveLevelBabyBehaviour judges it).
bool LevelNamesBabyBehaviour() {
  LevelData* level = Process_GetLevelData(PROCESS_SELECT_CURRENT);
  const DBRecord* data = level ? level->GetAiData() : nullptr;
  // The key only has to be present; an empty or wrongly typed value still counts here and is
  // rejected later by GiveLevelBabyBehaviour with a log line.
  return data && data->record && data->record->FindKey("BabyBhv");
}

// The nanny's alert steps, which Nanny::GetAlertRow runs first.
void AlertSteps(void* user) {
  // user is the object the constructor registers with SetAlertStepHook; the destructor unregisters
  // it before the object goes.
  GameState* game = static_cast<GameState*>(user);
  game->PickNannyAlert();
  game->UpdateAlertsAndVisits();
}

// The words of "DB_Words" for the recogniser, kept while it may use them.
Array<Hash>& SpeechWords() {
  // A function-level static, so the word list stays alive after Init returns while the recogniser
  // holds its address; Init and the destructor empty it.
  static Array<Hash> words;
  return words;
}

}  // namespace

GameInfo* MakeGameState() { return new GameState; }

// Null when the registered GameInfo is not a GameState.
GameState* GameState::Get() { return dynamic_cast<GameState*>(GameInfo::Get()); }

GameState::GameState() {
  Minigames::Clear();
  RunGameAiRegistration();
  SetFollowedActor(GetFollowedActor(), 0);
  facePoint_[0] = facePoint_[1] = -1;
  SetByte(1);
  for (s32& t : tools_) t = -1;
  // Registers this object for the nanny's alert steps; ~GameState removes the hook, so no call
  // reaches a destroyed object.
  Nanny::SetAlertStepHook(AlertSteps, this);
  Input::Init(0x60800, 1);
}

GameState::~GameState() {
  Process_SetCurPool(Process_GetPool(PROCESS_SELECT_CURRENT));
  SetFollowedActor(GetFollowedActor(), 0);
  RSpeech::Close();
  MsgBoxMgr::UnloadGUIs();
  Nanny::SetAlertStepHook(nullptr, nullptr);
  // The tables this object read (the body tables among them) go with it.
  UnloadModelTables();
  SpeechWords().Reset();
  Menu_SetCallbackTables(nullptr);
  languages_.Reset();
}

// ---------------------------------------------------------------------------
// Init

s32 GameState::ScanStartupWords(s32 count, const char* const* words, const char** language) {
  // -1 means no start phase; it is also what a bad "-phase" value resets to.
  s32 phase = -1;
  if (language) *language = nullptr;
  if (!words) return phase;
  // Trace of {"game", "-up", "Room_X", "-phase", "x"}: "game" has no dash and is passed by; "-up"
  // skips itself and "Room_X"; "-phase" takes "x", which strtol cannot read, so the result is -1
  // with a warning.
  for (s32 i = 0; i < count; ++i) {
    const char* w = words[i];
    if (!w || w[0] != '-') continue;
    const char* option = w + 1;
    const bool isPhase = std::strcmp(option, "phase") == 0;
    const bool isLang = std::strcmp(option, "lang") == 0;
    // The host's own words (the first and the second screen's level, and
    // its switches: the tools' window, full screen, texture filtering) come
    // in the same list: the game passes them by, the levels' names with
    // them.
    if (std::strcmp(option, "up") == 0 || std::strcmp(option, "dn") == 0) {
      // Consumes the level name that follows; a trailing "-up" pushes i to count and the loop
      // ends.
      ++i;
      continue;
    }
    if (std::strcmp(option, "tools") == 0 || std::strcmp(option, "fullscreen") == 0 ||
        std::strcmp(option, "force_texturefilter") == 0)
      continue;
    if (!isPhase && !isLang) {
      LogWarning(LOG_GAME, "GameState::Init: start-up option \"%s\" is not known: skipped", w);
      continue;
    }
    // A missing or null value ignores only the option word; the next word is still scanned as an
    // option.
    if (i + 1 >= count || !words[i + 1]) {
      LogWarning(LOG_GAME, "GameState::Init: start-up option \"%s\" has no value: ignored", w);
      continue;
    }
    const char* value = words[++i];
    if (isLang) {
      if (language) *language = value;
      // The scan stops at the language, so anything after it is not read: "-lang en -phase 2"
      // gives phase -1.
      break;
    }
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(value, &end, 10);
    // Rejects a word with no digits, a value beyond the range of long, or a number outside
    // 0..kPhaseCount-1. A later valid "-phase" overrides an earlier one, and a later bad one
    // cancels it.
    if (end == value || errno == ERANGE || v < 0 || v >= kPhaseCount) {
      LogWarning(LOG_GAME, "GameState::Init: \"-phase %s\" is not a phase (0..%d): no start phase", value,
                 kPhaseCount - 1);
      phase = -1;
    } else {
      phase = static_cast<s32>(v);
    }
  }
  return phase;
}

void GameState::Init(uintptr_t count, uintptr_t words) {
  menuActions_ = InstallMenuCallbacks();
  InstallLoadAbortCheck();
  for (f32& d : dirt_) d = kStartingRoomDirt;
  std::memset(reactionAnims_, 0, sizeof reactionAnims_);
  for (s32& t : tools_) t = -1;
  toolCount_ = 0;
  adviceTimer_ = 0.0f;
  visitTimer_ = 0.0f;
  adviceId_ = queuedId_ = adviceChanged_ = 0;
  eventFlag_ = 0;

  // The local state above is reset before the base Init, and NewGame after it, so a new game
  // starts from the base object's defaults.
  GameInfo::Init(count, words);
  SetFollowedActor(GetFollowedActor(), reinterpret_cast<uintptr_t>(GetFollowedActor()));
  NewGame();

  // The language list is read before the start-up words are scanned, so a "-lang" value can be
  // checked against it.
  if (!GameString::LoadLanguages("LangSets")) LogError(LOG_GAME, "GameState::Init: the language list \"LangSets\" cannot be read");
  const char* language = nullptr;
  // Clamps the count, so a value above INT_MAX cannot wrap to a negative s32.
  const s32 n = count > static_cast<uintptr_t>(INT_MAX) ? INT_MAX : static_cast<s32>(count);
  startPhase_ = ScanStartupWords(n, reinterpret_cast<const char* const*>(words), &language);
  if (language) {
    bool known = false;
    for (s32 i = 0; i < GameString::GetLanguageCount(); ++i)
      if (StrCmpNoCase(GameString::GetLanguagePrefix(static_cast<s8>(i), 0), language) == 0) known = true;
    if (!known) LogWarning(LOG_GAME, "GameState::Init: \"-lang %s\" names no language: the first language", language);
    GameString::SetLanguageByPrefix(language);
  }

  baby_.Reset();
  controllerMessage_ = nullptr;

  for (const char* font : kScreenFonts)
    if (!GetFontList().Get(Hash(font), 0))
      LogError(LOG_GAME, "GameState::Init: the font \"%s\" cannot be loaded: the screens' texts that use it are not shown",
               font);

  MsgBoxMgr::Init();
  // Every layout but the modal one, which only the console's controller
  // message uses.
  for (s32 l = 0; l < gamenames::LAYOUT_MODAL; ++l) MsgBoxMgr::LoadGUI(gamenames::Get(static_cast<gamenames::Layout>(l)));
  if (GetPlatform() == PLATFORM_WII) MsgBoxMgr::LoadGUI(gamenames::Get(gamenames::LAYOUT_MODAL));

  GameString::InitTexts();
  SetLanguage(GameString::GetCurrentLanguage());

  // The save flow is set up after the message-box GUIs are loaded, so its questions find a box to
  // ask with instead of ending the operation in IDLE.
  SetupSaveFlow();

  BabyBody::UnloadDB();
  LoadDBs();

  Array<Hash>& list = SpeechWords();
  list.Reset();
  for (s32 i = 0; i < BabyWords::GetWordTableCount(); ++i)
    if (const Hash* key = BabyWords::GetWordKey(i)) list.Add(*key);
  // Only non-null word keys reach the recogniser. A failed start leaves initResult_ false, and
  // SetLanguage then skips rebuilding the dictionary.
  initResult_ = RSpeech::Init(&list);
  if (!initResult_) LogWarning(LOG_GAME, "GameState::Init: speech recognition did not start; the game goes on without it");

  room_ = ROOM_ROMPER;
  gardenFlag_ = babyHeld_ = pendingRoom_ = 0;
}

void GameState::NewGame() {
  baby_.Reset();
  inventory_ = Inventory();
  nanny_ = Nanny();
  activity_ = kNoActivity;
  ResetToolsInUse();
  SetMusicVolume(RSound::GetMusicVolume());
  SetSfxVolume(RSound::GetSfxVolume());
  blinkValue_ = blinkPause_ = mouthOffset_ = mouthDrift_ = 0.0f;
  shopCategory_ = 0;
  SetFollowedActor(nullptr, 0);
  expressionLock_ = 0;
  pendingSeconds_ = 0;
  photoView_ = 0;
  savedRoomMode_ = 0;
  gardenFlag_ = 0;
  foodDeadline_ = 0;
  gameFinished_ = 0;
  mayClose_ = 1;
  const u32 r = GetRandom().Get(65535);
  // r below 32768 gives 1 and from 32768 up gives 2; for example r = 40000 gives 72768 / 65536 + 1
  // = 2. So about half the games start with a count of 1.
  blinkCount_ = static_cast<u8>((r + 32768u) / 65536u + 1u);
  blinkPhase_ = 1;
  sleeping_ = 0;
  contests_.ClearResult();
  lastAlert_ = kNoAlert;
}

// Empties every table that LoadDBs fills; the destructor uses it so nothing read by this object
// outlives it.
void GameState::UnloadModelTables() {
  BabyBody::UnloadDB();
  Objects::UnloadDB();
  UnloadBehaviourTables();
  Minigames::Clear();
  Nanny::UnloadDB();
  FiguresDB::UnloadDB();
  Contests::UnloadDB();
  BabyWords::ClearSound();
}

void GameState::LoadDBs() {
  // The body: material lists, parts and presets.
  BabyBody::LoadDB();
  // The four object tables and the object categories.
  Objects::LoadDB();
  inventory_.LoadInit();
  FiguresDB::LoadDB();
  AnimOnStats::LoadBabyAnims();
  Minigames::LoadDB();
  Nanny::LoadDB();
  StatsOnAction::LoadDB();
  AnimOnStats::LoadDB();
  BabyWords::LoadDB();
  Contests::LoadDB();
  DB::UnloadAll();
  baby_.Body().ApplyPresets(nullptr);
  nanny_.SetTutorial(22);
  // The presets, the tutorial and the contest are set after every table is read, so they find the
  // data they use.
  contests_.InitContest(baby_.GetPhase());
}

// ---------------------------------------------------------------------------
// Per frame

void GameState::Update() {
  GameInfo::Update();
  LeaveMiniGameOnEscape();
  // The controller check runs only on the Wii, and only while system bit 1 is set.
  if (GetPlatform() != PLATFORM_WII || !GetSystemBit(1)) return;
  Input* pad = Input::Get(0);
  // A missing pad reads as connection 0.
  const u32 status = pad ? pad->connection : 0;
  // Three cases: the remote is gone and no notice is open, so a modal notice is added; it is still
  // gone and the notice was closed, so it is shown again; it is back, so the notice is asked to
  // close and forgotten.
  if (status == Input::NO_REMOTE && !controllerMessage_) {
    controllerMessage_ = MsgBoxMgr::Add(Hash("WII_CONT_10"), Hash("MsgBox_Modal_NoBtn"), 0);
  } else if (status == Input::NO_REMOTE) {
    if (controllerMessage_->GetMode() == MSGBOX_CLOSED) controllerMessage_->SetMode(MSGBOX_MODAL);
  } else if (controllerMessage_) {
    controllerMessage_->RequestClose();
    controllerMessage_ = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Levels

bool GameState::IsBabyLevel(const char* name) { return InList(name, kBabyLevelCount); }

bool GameState::IsDefaultCameraLevel(const char* name) { return InList(name, kDefaultCameraLevelCount); }

const char* GameState::GetDefaultCameraLevel(s32 index) {
  // Null for an index outside the table.
  return index >= 0 && index < kDefaultCameraLevelCount ? kBabyLevels[index] : nullptr;
}

// Case-insensitive mapping: "Room_Night" gives the bedroom and "Room_Name" the romper.
// "photo_kitchen" matches the "Photo_" prefix and then "Kitchen", giving ROOM_KITCHEN. Mini-game
// levels such as "MGCwl_Garden" give -1.
s32 GameState::GetRoomFromLevelName(const char* name) {
  if (!name) return -1;
  if (StrCmpNoCase(name, "Room_Bathroom") == 0) return ROOM_BATHROOM;
  if (StrCmpNoCase(name, "Room_Night") == 0 || StrCmpNoCase(name, "Room_Bedroom") == 0) return ROOM_BEDROOM;
  if (StrCmpNoCase(name, "Room_Romper") == 0 || StrCmpNoCase(name, "Room_Name") == 0) return ROOM_ROMPER;
  if (StrCmpNoCase(name, "Room_Kitchen") == 0) return ROOM_KITCHEN;
  if (StrCmpNoCase(name, "Room_Garden") == 0) return ROOM_GARDEN;
  // The photo screens of a room: prefix and room name, both without case.
  static const char* const kPrefixes[] = {"Photo_", "DelPhoto_", "PhtCom_"};
  for (const char* prefix : kPrefixes) {
    const size_t n = std::strlen(prefix);
    size_t i = 0;
    while (i < n && name[i] && FoldUp(name[i]) == FoldUp(prefix[i])) ++i;
    if (i != n) continue;
    for (s32 r = 0; r < ROOM_COUNT; ++r)
      if (StrCmpNoCase(name + n, kRoomNames[r]) == 0) return r;
  }
  return -1;
}

s32 GameState::OnLevelLoaded(const char* name) {
  // System bit 1 is cleared for the load, which also pauses Update's controller check, and is set
  // back to its earlier value at the end.
  const bool running = GetSystemBit(1) != 0;
  SetSystemBit(1, false);
  const bool babyLevel = IsBabyLevel(name);
  const bool photoView = photoView_ != 0;
  s32 phase = 0;
  if (babyLevel) {
    if (photoView) {
      LoadViewedPhoto();
      // The room mode is saved only when it is not already the photo mode. Otherwise a second
      // photo load would overwrite the saved mode with ROOM_MODE_PHOTO, and leaving the photo
      // could not restore the room.
      if (GetRoomMode() != ROOM_MODE_PHOTO) savedRoomMode_ = GetRoomMode();
      SetRoomMode(ROOM_MODE_PHOTO);
      // A viewed photo shows the baby of the phase given by the photo's month, not the current
      // phase.
      phase = GetPhotoPhase(workPhoto_.month);
    } else {
      if (GetRoomMode() == ROOM_MODE_PHOTO) SetRoomMode(savedRoomMode_);
      BeginPhotoRecord();
      phase = baby_.GetPhase();
    }
  }

  const s32 result = GameInfo::LoadLevel(name);
  // A screen outside the baby's levels that names a behaviour for its baby
  // (the status screen) shows the baby of the current phase as well:
  // dressed, posed where the screen puts it, driven by that behaviour.
  const bool babyScreen = result && !babyLevel && LevelNamesBabyBehaviour();
  if (babyScreen) phase = baby_.GetPhase();
  if (result && (babyLevel || babyScreen)) {
    Actor* model = ShowBabyOfPhase(phase);
    UpdateWornClothFlags();
    const s32 room = GetRoomFromLevelName(name);
    if (room >= 0) {
      activity_ = kNoActivity;
      // Viewing a photo leaves the current room and the photo room stamp unchanged.
      if (!photoView) {
        SetRoom(room);
        StampPhotoRoom();
      }
      RefreshBaby(phase, model, false);
      if (!photoView) BabyWords::ClearSound();
    } else if (model) {
      RefreshBaby(phase, model, true);
    }
    nearView_ = 0;
    if (Actor* baby = GetBabyActor()) {
      if (!photoView) {
        DressBaby();
        baby_.Body().InitBabyBody(baby, true);
      } else {
        // The photo's body is copied into a local BabyBody and applied, so baby_'s own body is not
        // changed by viewing a photo.
        BabyBody posed = photos_.PhotoBody();
        posed.InitBabyBody(baby, true);
      }
    }
    PoseLoadedBaby(model);
    GiveLevelBabyBehaviour();
  }

  // The models of the other phases (and the placeholder) go.
  if (NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT)) {
    // The actors are collected first and deleted afterwards, so deleting does not break the walk
    // over the pool's list. Only inactive entities other than the followed baby go, among them the
    // model that PoseLoadedBaby deactivated.
    std::vector<Actor*> idle;
    for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a))
      if (a->GetClassId() == CLASS_ENTITY && !a->IsActive() && a != GetBabyActor()) idle.push_back(a);
    for (Actor* a : idle) pool->Delete(a);
  }
  // The music is stopped only when a photo is viewed in a baby level.
  if (result && photoView && babyLevel) Process_SetMusic("<Stop>", PROCESS_SELECT_CURRENT);
  if (result && IsDefaultCameraLevel(name)) SetDefaultCamera();
  if (Actor* baby = GetBabyActor())
    if (RScene* scene = baby->GetScene()) scene->SetMaterialFlag(128);
  SetSystemBit(1, running);
  return result;
}

void GameState::GiveLevelBabyBehaviour() {
  Actor* baby = GetBabyActor();
  LevelData* level = Process_GetLevelData(PROCESS_SELECT_CURRENT);
  const DBRecord* data = level ? level->GetAiData() : nullptr;
  if (!baby || !data || !data->record) return;
  const RDb::KeyRef k = data->record->FindKey("BabyBhv");
  if (!k) return;
  const char* levelName = level->GetLevelName().IsEmpty() ? "?" : level->GetLevelName().GetName();
  // A text (35) or a name (36, 37: the text first), ended inside the value.
  const u8 type = k.GetType();
  // The value counts as text only for types 35 to 37, and only if a terminating zero lies inside
  // its size, so the name can be read as a string. An empty name is rejected next.
  const bool text = type >= 35 && type <= 37 && k.size && std::memchr(k.value, 0, k.size);
  if (!text || !*reinterpret_cast<const char*>(k.value)) {
    LogError(LOG_GAME, "%s: \"BabyBhv\" names no behaviour: the baby keeps its own", levelName);
    return;
  }
  const char* name = reinterpret_cast<const char*>(k.value);
  const Hash bhv(name);
  bool registered = false;
  // The name must be one of the behaviours registered for entities; otherwise the baby keeps the
  // behaviour it has.
  for (const AiListNode* n = GetAiLists()[CLASS_ENTITY].head; n && !registered; n = n->next) registered = n->name == bhv;
  if (!registered) {
    LogError(LOG_GAME, "%s: \"BabyBhv\" names \"%s\", no behaviour of an entity: the baby keeps its own", levelName,
             name);
    return;
  }
  baby->SetBehavior(bhv);
}

void GameState::PoseLoadedBaby(Actor* model) {
  // The model is always deactivated, even when it is itself the baby, so the cleanup in
  // OnLevelLoaded can remove it.
  if (!model) return;
  model->Deactivate();
  Actor* baby = GetBabyActor();
  if (!baby || baby == model) return;
  const RTransform& pose = model->GetTransform().transform;
  baby->GetTransform().SetTransform(pose);
  RPivot* moved[2] = {&baby->GetTransform(), nullptr};
  // The held object follows the pose only in the giving mode, or when the viewed photo has a held
  // object.
  if (GetRoomMode() == ROOM_MODE_GIVING || ViewedPhotoHasHeldObj()) {
    if (Actor* held = baby->GetLinkedActor()) {
      held->GetTransform().SetTransform(pose);
      moved[1] = &held->GetTransform();
    }
  }
  if (NodePool* pool = baby->GetPool())
    for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a)) {
      RPivot* parent = a->GetTransform().parent;
      // Children of the one or two moved pivots get their world and local valid flags cleared. The
      // non-null parent test keeps an empty moved[1] from matching actors that have no parent.
      if (parent && (parent == moved[0] || parent == moved[1]))
        a->GetTransform().flags &= static_cast<u16>(~(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID));
    }
}

void GameState::UnloadLevel() {
  // The menu props of the current process are reset before the base class unloads the level.
  if (MenuProps* props = MenuProps::Get(PROCESS_SELECT_CURRENT)) props->Reset();
  GameInfo::UnloadLevel();
}

void GameState::SetLanguage(s32 index) {
  GameString::SelectLanguage(index, true, true);
  Menu_RefreshPoolTexts(Process_GetPool(0), false);
  if (IsDualScreen()) Menu_RefreshPoolTexts(Process_GetPool(1), false);
  MsgBoxMgr::RefreshMenuTexts();
  contests_.UpdateMessage(baby_);
  cachedAdvice_ = nullptr;
  // The recogniser's dictionary follows the language once speech runs.
  if (initResult_) RSpeech::BuildDictionary(nullptr);
}

void GameState::SetBabyActor(Actor* actor) { SetFollowedActor(actor, reinterpret_cast<uintptr_t>(actor)); }

void GameState::SetObjectReactionAnims(const u8 anims[4]) {
  // A null pointer sets all four animations to 0.
  for (s32 i = 0; i < 4; ++i) reactionAnims_[i] = anims ? anims[i] : 0;
}

void GameState::SetRoomDirt(s32 room, f32 dirt) {
  if (room < 0 || room >= ROOM_COUNT) return;
  // A room outside 0..ROOM_COUNT-1 is ignored; the dirt is clamped to 0..1, so 1.3 becomes 1.0 and
  // -0.2 becomes 0.
  dirt_[room] = dirt < 0.0f ? 0.0f : dirt > 1.0f ? 1.0f : dirt;
}
