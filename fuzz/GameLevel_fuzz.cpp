// A room level from arbitrary bytes, run by the game: the input is the
// store of "/levels/Room_Romper.bin" (so the rooms our tools compile are
// seeds as they are), entered through the screen's slot as the host enters
// its first level (the room process, the baby's and the room objects' behaviours
// started), then 60 frames of the level process with a scripted touch (taps,
// a double tap, strokes back and forth) and, each frame, a 4-byte signal
// from the input to every actor on a channel, then a key's text (the tag of
// a key's signal, any bytes, any length) from a second sender and a raw
// payload of 1 to 47 bytes (above 32 refused). The menu screens' levels are
// seeds too: their level keys ("ScrollSpeed", "handVel", "axis", "WaitGo",
// "ControllerID", "OptNum"...) are fuzzed where they stand, the level's
// behaviour being the one its store names. The game's tables are the
// content's, compiled by the store compiler into the fuzz scratch folder
// once (the fuzz build has no fixtures). Bad data gives log lines, never a
// crash; each input starts from a new game, one screen, the same seed, and
// the renderer's view and camera as they start.
#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/device/EEPROM_File.h"
#include "engine/device/PhotoCam.h"
#include "engine/device/Touch.h"
#include "engine/render/Projection.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/RenderScreen.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/Actor.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/Channel.h"
#include "engine/scene/LevelProcess.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "fuzz/FuzzScratch.h"
#include "game/behaviours/BabyAnims.h"
#include "game/behaviours/GameAIs.h"
#include "game/behaviours/MenuTexts.h"
#include "game/behaviours/SpecialBabyAIs.h"
#include "game/model/GameState.h"
#include "tools/lib/RDbText.h"

#ifndef DVK_SOURCE_DIR
#define DVK_SOURCE_DIR "."
#endif

namespace {

void Quiet(const char*, va_list) {}

class SilentMusic final : public ProcessMusicService {
 public:
  void PlayMusic(const char*, f32) override {}
  bool IsMusicPlaying(const char*) override { return false; }
  s32 GetMusicVolume() override { return 127; }
  void SetMusicVolume(s32) override {}
};

// Compiles every store source below the folder into the scratch folder.
void CompileTree(const std::string& source, const std::string& rel) {
  DIR* dir = opendir((source + "/" + rel).c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  closedir(dir);
  for (const std::string& name : names) {
    const std::string path = rel.empty() ? name : rel + "/" + name;
    struct stat st;
    if (stat((source + "/" + path).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      CompileTree(source, path);
      continue;
    }
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".txt") != 0) continue;
    RDbText text;
    std::vector<u8> image;
    if (!text.ParseFile((source + "/" + path).c_str()) || !text.Build(image)) continue;
    fuzz_scratch::Write(path.substr(0, path.size() - 4) + ".bin", image.data(), image.size());
  }
}

GameState* Setup() {
  SetLogOutputs(&Quiet, &Quiet, &Quiet);
  CompileTree(std::string(DVK_SOURCE_DIR) + "/content/root", "");
  RFile::SetRootDir(fuzz_scratch::Folder().c_str());
  RFile::InitDirStack();
  static SilentMusic music;
  Process_SetMusicService(&music);
  SetDualScreen(false);
  BlueRoses::SetScreenWidth(640);
  BlueRoses::SetScreenHeight(480);
  EEPROM_File::SetFileName(("host:" + fuzz_scratch::Folder() + "/Dorvelkin.sav").c_str());
  // No camera device is looked for (a camera screen runs as without one).
  PhotoCam::SetSource("/nonexistent/camera.bmp");
  SetGameAiRegistration(RegisterGameAIs);
  GameState* game = new GameState;
  const char* words[] = {"-lang", "en", nullptr};
  game->Init(2, reinterpret_cast<uintptr_t>(words));
  return game;
}

// The touch script of frame f: (x, y, pressed), centred pixels.
void Touch(s32 f) {
  s32 x = 0, y = 0;
  bool down = false;
  if (f >= 4 && f <= 8) down = f != 6;  // a tap, then a double tap
  if (f >= 12 && f < 36) {              // strokes back and forth over the middle
    down = true;
    x = ((f - 12) % 8 < 4 ? (f - 12) % 8 : 8 - (f - 12) % 8) * 40 - 80;
    y = -20;
  }
  if (f >= 40 && f <= 42) down = true;  // a press in the night
  const s32 p[2] = {x + 320, 240 - y};
  RTouch::UpdateFromMouse(p, down);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  static GameState* game = Setup();
  if (!fuzz_scratch::Write("levels/Room_Romper.bin", data, size)) return 0;

  game->NewGame();
  ResetBabyAnimState();
  ResetSpecialBabyState();
  GetRandom().Seed(4242);
  RTimer::frameTime = 1.0f / 30.0f;
  RTimer::gameTime = 100.0f;
  RTouch::Init();
  // The view and the camera as the renderer starts them, and the screen's
  // size and origin: a level that turned, flattened or emptied them must not
  // reach the next input's level.
  BlueRoses::StartProjection();
  BlueRoses::ComputeProjection();
  BlueRoses::SetWindowSize(640, 480);
  BlueRoses::SetViewportOrigin(0, 0);
  Process_GetSlot(0)->Init(0);
  Process_InitOAM(0);
  Process_InitFader(0);
  Process_GetFader(0)->SetAlpha(0);
  Process_SetCurrentScreen(0);
  // Entered through the slot as the host enters its first level (the game's
  // level hook runs), so a change a menu asks for later waits for the slot
  // as in the game instead of unloading the pool under its own update.
  if (Go2Level("Room_Romper", 0, 0, 0.0f) && Process_GetLevelData(0) && Process_GetPool(0)) {
    NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
    Actor* sender = pool ? pool->CreateDefaultActor(CLASS_GENERIC) : nullptr;
    Actor* keys = pool ? pool->CreateDefaultActor(CLASS_GENERIC) : nullptr;
    std::set<Channel*> joined;
    for (s32 f = 0; f < 60; ++f) {
      RTimer::gameTime += RTimer::frameTime;
      Touch(f);
      // Each channel of the level gets a word of the input.
      if (sender && size >= 4) {
        std::set<Channel*> channels;
        for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a))
          if (a != sender && a->GetChannel()) channels.insert(a->GetChannel());
        u32 word = 0;
        std::memcpy(&word, data + (static_cast<size_t>(f) * 4) % (size - 3), sizeof word);
        // A key's text as the keys send it, its bytes and length the input's.
        KeyTextMessage text;
        std::memset(&text, 0, sizeof text);
        text.tag = KeyTextMessage::kTag;
        for (size_t i = 0; i < sizeof text.text; ++i)
          text.text[i] = static_cast<char>(data[(static_cast<size_t>(f) * 7 + i) % size]);
        text.length = static_cast<u8>(word >> 8);
        // A raw payload of 1 to 47 bytes (0 would send a pointer).
        u8 raw[48] = {};
        const size_t rawSize = 1 + (word >> 16) % (sizeof raw - 1);
        for (size_t i = 0; i < rawSize; ++i) raw[i] = data[(static_cast<size_t>(f) * 11 + i) % size];
        for (Channel* c : channels) {
          if (!c->FindMember(sender) && Channel::Join(sender, c->GetName(), CHANNEL_SEND)) joined.insert(c);
          c->Broadcast(sender, -1, &word, sizeof word);
          if (keys && !c->FindMember(keys) && Channel::Join(keys, c->GetName(), CHANNEL_SEND)) joined.insert(c);
          if (keys) c->Broadcast(keys, -1, (f & 1) ? static_cast<const void*>(&text) : raw,
                                 (f & 1) ? sizeof text : rawSize);
        }
      }
      GenericProcess_Update();
    }
    // The sender is no member of its own: it leaves what it joined.
    for (Channel* c : joined)
      if (Channel::Find(c->GetName()) == c) {
        if (c->FindMember(sender)) Channel::Leave(c, sender);
        if (keys && c->FindMember(keys)) Channel::Leave(c, keys);
      }
  }
  game->UnloadLevel();
  return 0;
}
