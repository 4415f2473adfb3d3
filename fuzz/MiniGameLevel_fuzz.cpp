// A mini-game level made from arbitrary bytes: the first byte picks one of
// the twelve mini-game processes ("MG-..."), the next the number of actors
// (1..32); each actor then takes six bytes: entity or menu, a behaviour of
// the game's entity list (props) or menu list (controls), its parent (none,
// an earlier or later actor, itself or an id no actor has: broken chains),
// a channel (one of four names, send or receive) and a position. The level
// is compiled by the store compiler, loaded into a pool, the process set as
// the slot's level behaviour, and 48 frames run (the process's step, then
// the pool's update) with a scripted touch (taps, a double tap, strokes,
// a long hold for the tilt) and, each frame, a 4-byte word of the input
// broadcast on every channel of the level. Bad levels give log lines, never
// a crash. The game's tables are the test root's (the normal build's
// fixtures).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/device/EEPROM_File.h"
#include "engine/device/Touch.h"
#include "engine/render/Projection.h"
#include "engine/device/PhotoCam.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/RenderScreen.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/Channel.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "fuzz/FuzzGameRoot.h"
#include "game/behaviours/GameAIs.h"
#include "game/behaviours/MiniGameCommon.h"
#include "game/model/GameState.h"
#include "tests/render/TestCamera.h"
#include "tools/lib/RDbText.h"

namespace {

void NoStep() {}

struct Names {
  std::vector<const char*> processes, props, controls;
};

Names& Lists() {
  static Names n;
  return n;
}

GameState* Setup() {
  fuzz_gameroot::Enter();
  EEPROM_File::SetFileName("");
  SetGameAiRegistration(RegisterGameAIs);
  // No camera device is looked for (a camera screen runs as without one).
  PhotoCam::SetSource("/nonexistent/camera.bmp");
  GameState* game = new GameState;
  const char* words[] = {"-lang", "en", nullptr};
  game->Init(2, reinterpret_cast<uintptr_t>(words));
  // Level changes asked by the games are not carried out.
  static const GenericProcessHooks hooks = {NoStep, NoStep, NoStep, nullptr, NoStep};
  Process_SetGenericHooks(&hooks);
  SetDualScreen(false);
  PlaceTestCamera();
  Names& n = Lists();
  for (s32 i = 0; i < GetGameAiCount(); ++i) {
    const GameAiInfo* info = GetGameAiInfo(i);
    if (!info) continue;
    if (info->list == 11 && std::strncmp(info->name, "MG-", 3) == 0) n.processes.push_back(info->name);
    if (info->list == 0) n.props.push_back(info->name);
    if (info->list == 5) n.controls.push_back(info->name);
  }
  return game;
}

// The touch script of frame f (centred pixels, x right, y up).
void Touch(s32 f) {
  s32 x = 0, y = 0;
  bool down = false;
  if (f >= 3 && f <= 7) down = f != 5;  // a tap, then a double tap
  if (f >= 10 && f < 30) {              // strokes back and forth, 100 px a frame
    down = true;
    x = (f % 2 ? 100 : -100) + (f % 4 < 2 ? 20 : -20);
    y = (f - 20) * 10;
  }
  if (f >= 34 && f < 46) {  // held right of centre: a tilt
    down = true;
    x = 120;
    y = -40;
  }
  const s32 p[2] = {x + 320, 240 - y};
  RTouch::UpdateFromMouse(p, down);
}

std::string LevelText(const uint8_t* data, size_t size, size_t* used) {
  const Names& n = Lists();
  size_t at = 0;
  auto next = [&]() -> u32 { return at < size ? data[at++] : 0u; };
  const s32 count = static_cast<s32>(next() % 32) + 1;
  std::string entities, menus;
  s32 ne = 0, nm = 0;
  static const char* const kChannels[] = {"MG_A", "MG_B", "Water", "Slide"};
  for (s32 i = 0; i < count; ++i) {
    const u32 kind = next(), which = next(), parent = next(), channel = next(), px = next(), py = next();
    const bool menu = (kind & 1) != 0;
    const std::vector<const char*>& names = menu ? n.controls : n.props;
    std::string s = menu ? "[Menu_" + std::to_string(nm++) + "]\n" : "[Entity_" + std::to_string(ne++) + "]\n";
    s += "id _id = " + std::to_string(i + 1) + "\n";
    if (menu) {
      s += "u16 flag = 0x80\n29 Pos = " + std::to_string(static_cast<s32>(px) * 640 / 256) + " " +
           std::to_string(static_cast<s32>(py) * 480 / 256) +
           " 0\nbool bImage = 1\nname MeshName = b_icon\ns8 MenuID = " + std::to_string(static_cast<s32>(kind >> 1) % 5 - 1) +
           "\n";
    } else {
      s += std::string("name id = ") + ((kind & 2) ? "mg_square2" : "mg_square") + "\nu16 flag = 0x200\n29 Pos = " +
           std::to_string(static_cast<s32>(px) * 2 - 256) + " " + std::to_string(static_cast<s32>(py) * 2 - 256) +
           " 400\n";
    }
    if (!names.empty() && (kind & 4) == 0)
      s += std::string("name bhv = \"") + names[which % names.size()] + "\"\n";
    // Parent: 0 none; else any id 1..count (itself, later ones, cycles) or
    // one no actor has.
    if (parent != 0) s += "id superID = " + std::to_string(parent % 40) + "\n";
    if (channel & 0x80) {
      s += std::string("name ChannelName = ") + kChannels[channel & 3] + "\nu8 ChnType = " +
           std::to_string((channel >> 2) & 3) + "\n";
    }
    (menu ? menus : entities) += s;
  }
  *used = at;
  return "[LEVEL]\nint N_Entity = " + std::to_string(ne) + "\nint N_Menu = " + std::to_string(nm) + "\n" + entities +
         menus;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  static GameState* game = Setup();
  const Names& n = Lists();
  if (n.processes.empty()) return 0;
  size_t used = 0;
  const char* processName = n.processes[data[0] % n.processes.size()];
  const std::string text = LevelText(data + 1, size - 1, &used);
  RDbText src;
  src.SetRevision(20, false);
  std::vector<u8> image;
  if (!src.Parse(text.data(), text.size(), "minigame.txt") || !src.Build(image)) return 0;

  game->NewGame();
  GetRandom().Seed(4242);
  RTimer::frameTime = 1.0f / 64.0f;
  RTimer::gameTime = 100.0f;
  RTouch::Init();
  RMotion::DisableTilt();
  Process_GetSlot(0)->Init(0);
  Process_InitOAM(0);
  Process_InitFader(0);
  Process_GetFader(0)->SetAlpha(0);
  Process_SetCurrentScreen(0);
  minigame::ForgetWarnings();

  NodePool pool;
  Process_SetPool(&pool, PROCESS_SELECT_CURRENT);
  NodePool::SetCurrent(&pool);
  RDb store;
  if (store.LoadFromMemory(image.data(), static_cast<u32>(image.size()), "minigame") &&
      pool.Load(store, "minigame")) {
    for (Actor* a = pool.GetFirstActor(); a; a = NodePool::GetNextActor(a)) {
      a->GetTransform().UpdateWorld();
      if (a->GetBehavior()) a->GetBehavior()->SetRunning(true);
    }
    if (Actor* baby = pool.GetFirstActor()) game->SetBabyActor(baby);
    CBehavior* process = GetAI(Hash(processName), 11);
    if (process) {
      Process_SetBehavior(process, PROCESS_SELECT_CURRENT);
      process->SetState(0);
      process->SetRunning(true);
    }
    Actor* sender = pool.CreateDefaultActor(CLASS_GENERIC);
    std::set<Channel*> joined;
    const uint8_t* words = data + 1 + used;
    const size_t nwords = size - 1 - used;
    for (s32 f = 0; f < 48; ++f) {
      RTimer::gameTime += RTimer::frameTime;
      Touch(f);
      RMotion::Update();
      if (sender && nwords >= 4) {
        std::set<Channel*> channels;
        for (Actor* a = pool.GetFirstActor(); a; a = NodePool::GetNextActor(a))
          if (a != sender && a->GetChannel()) channels.insert(a->GetChannel());
        u32 word = 0;
        std::memcpy(&word, words + (static_cast<size_t>(f) * 4) % (nwords - 3), sizeof word);
        for (Channel* c : channels) {
          if (!c->FindMember(sender) && Channel::Join(sender, c->GetName(), CHANNEL_SEND)) joined.insert(c);
          c->Broadcast(sender, -1, &word, sizeof word);
        }
      }
      if (CBehavior* b = Process_GetBehavior(PROCESS_SELECT_CURRENT))
        if (b->IsRunning()) b->ElaborateTransitions(Process_GetSlot(PROCESS_SELECT_CURRENT));
      pool.Update();
    }
    for (Channel* c : joined)
      if (Channel::Find(c->GetName()) == c) Channel::Leave(c, sender);
  }
  if (CBehavior* b = Process_GetBehavior(PROCESS_SELECT_CURRENT)) {
    Process_SetBehavior(nullptr, PROCESS_SELECT_CURRENT);
    delete b;
  }
  game->SetBabyActor(nullptr);
  pool.Clear();
  Process_SetPool(nullptr, PROCESS_SELECT_CURRENT);
  NodePool::SetCurrent(nullptr);
  RMotion::DisableTilt();
  return 0;
}
