// One frame (NodePool::Update, then NodePool::Draw into the sprite table and
// the frame's lists, no GL) of a pool of 1000 listed actors of the actor
// classes, against the same two walks over 1000 bare actors in the same
// run.
//
// The pool: 160 positional sounds (16 playing near the camera on the 16
// channels, the others silent beyond their far radius), 168 generics with
// a blinking behaviour, 168 switches with two children each (the
// generics), 168 lights, 168 layers with a picture and 168 idle effects
// with two particle systems. Samples and the layer picture are the build's
// fixtures; the sound engine runs on the offline output, its Handler not
// called (channels stay taken).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/device/AudioOutput.h"
#include "engine/device/Mixer.h"
#include "engine/device/RSound.h"
#include "engine/device/Sfx.h"
#include "engine/render/FrameLists.h"
#include "engine/render/OAM_Class.h"
#include "engine/render/OTable.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/View.h"
#include "engine/scene/ActorClasses.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "tools/lib/RDbText.h"

namespace {

constexpr int kActors = 1000;
constexpr f32 kDt = 1.0f / 60.0f;

struct Blink : BehaviorData {};
const BehaviorTransition kToOff[] = {{nullptr, 0.25f, 1}};
const BehaviorTransition kToOn[] = {{nullptr, 0.25f, 0}};
const BehaviorState kBlinkStates[] = {{nullptr, kToOff, 1, "BENCH_ON"}, {nullptr, kToOn, 1, "BENCH_OFF"}};
CBehavior* MakeBlink() { return new CBehavior(kBlinkStates, 2, new Blink); }

// A template of a class from source text under the section "T".
NodeEvent* Template(u32 classId, const std::string& keys) {
  RDbText src;
  src.SetRevision(16, false);
  const std::string text = "[T]\n" + keys;
  std::vector<u8> image;
  RDb store;
  if (!src.Parse(text.data(), text.size(), "bench.txt") || !src.Build(image) ||
      !store.LoadFromMemory(image.data(), static_cast<u32>(image.size()), "bench.bin"))
    return nullptr;
  NodeEvent* t = NodeEvent::Create(classId);
  NodeEvent::Read(t, store, "T", classId, "bench");
  t->refCount = 1000;  // shared by the actors made from it; never released to 0 here
  return t;
}

// Empties what one frame's drawing queued.
void EndFrame() {
  BlueRoses::FreeRenderCallbacks();
  BlueRoses::EmptyFrameLists(true);
  if (OAM_Class* oam = Process_GetOAM(PROCESS_SELECT_CURRENT)) oam->Clear();
  BlueRoses::GetTableOSD().Clear();
}

struct ClassPool {
  std::vector<NodeEvent*> templates;
  NodePool pool;
  ClassPool() {
    RTimer::frameTime = kDt;
    ClearAiLists();
    RegisterAI(MakeBlink, Hash("BENCH_Blink"), CLASS_GENERIC);
    BlueRoses::GetCamera().cameraMatrix.Identity();
    NodePool::SetCurrent(&pool);
    NodeEvent* near = Template(CLASS_SOUND, "int nSfx = 1\nname SFX_0_id = beep\nfloat vol = 0\n");
    NodeEvent* far = Template(CLASS_SOUND, "int nSfx = 1\nname SFX_0_id = tick\nfloat vol = 0\nfloat rayMax = 3000\n");
    NodeEvent* generic = Template(CLASS_GENERIC, "name bhv = BENCH_Blink\n");
    NodeEvent* sw = Template(CLASS_SWITCH, "u16 nChilds = 2\n");
    NodeEvent* light = Template(CLASS_LIGHT, "color Diffuse = 0xFF8080FF\n");
    NodeEvent* layer = Template(CLASS_LAYER, "name MapName = b_layer\nu8 BGPriority = 2\n");
    NodeEvent* effect = Template(CLASS_EFFECT,
                                 "name id = T\n[T_System_1]\nint NumAtom = 20\nfloat LifeTime = 1\n"
                                 "[T_System_2]\nint NumAtom = 20\nfloat LifeTime = 1\n");
    templates = {near, far, generic, sw, light, layer, effect};
    std::vector<Actor*> generics;
    SetRoot("sound");
    for (int i = 0; i < 160; ++i) {
      Sound* s = static_cast<Sound*>(pool.CreateActor(i < 16 ? near : far));
      const f32 d = i < 16 ? 500.0f : 20000.0f;
      s->GetTransform().transform.position.Set((i & 1) ? d : -d, 0.0f, static_cast<f32>(i));
      s->SelectSfx(0);
      Add(s);
      if (i < 16)
        s->Play();
      else
        s->GetSfx()->SetVolume(0);  // silent out of range: stopped each frame until it comes back
    }
    SetRoot("actors");
    for (int i = 0; i < 168; ++i) generics.push_back(Add(pool.CreateActor(generic)));
    for (int i = 0; i < 168; ++i) {
      Switch* s = static_cast<Switch*>(Add(pool.CreateActor(sw)));
      s->AddChild(generics[static_cast<size_t>(i)]);
      s->AddChild(generics[static_cast<size_t>((i + 1) % 168)]);
    }
    for (int i = 0; i < 168; ++i) Add(pool.CreateActor(light));
    for (int i = 0; i < 168; ++i) Add(pool.CreateActor(layer));
    for (int i = 0; i < 168; ++i) {
      Effect* e = static_cast<Effect*>(Add(pool.CreateActor(effect)));
      e->SetRunning(false);
    }
  }
  ~ClassPool() {
    pool.Clear();
    for (NodeEvent* t : templates) delete t;
    NodePool::SetCurrent(nullptr);
    ClearAiLists();
  }
  static void SetRoot(const char* folder) {
    RFile::SetRootDir((std::string(DVK_FIXTURE_DIR) + "/" + folder).c_str());
    RFile::InitDirStack();
  }
  Actor* Add(Actor* a) {
    pool.AddActivate(a);
    a->Activate();
    return a;
  }
};

struct BarePool {
  NodePool pool;
  BarePool() {
    for (int i = 0; i < kActors; ++i) {
      Actor* a = new Actor(&pool);
      a->Init(nullptr, nullptr, CLASS_GENERIC);
      pool.AddActivate(a);
      a->Activate();
    }
  }
};

void BM_ActorClassesFrame(benchmark::State& state) {
  const std::string savedRoot = RFile::GetRootDir();
  Mixer_Reset();
  Output_Select(AudioOutputKind::Offline);
  RSound::Init(1);
  {
    ClassPool* world = new ClassPool;
    s32 listed = 0;
    for (ActorListNode* n = world->pool.GetUpdateList().First(); n; n = n->next) ++listed;
    if (listed != kActors) state.SkipWithError("the pool lost actors while it was made");
    for (auto _ : state) {
      world->pool.Update();
      world->pool.Draw();
      EndFrame();
      benchmark::ClobberMemory();
    }
    listed = 0;
    for (ActorListNode* n = world->pool.GetUpdateList().First(); n; n = n->next) ++listed;
    if (listed != kActors) state.SkipWithError("actors left the update list");
    delete world;
  }
  RSound::ReleaseAll();
  RSound::Shutdown();
  Mixer_Reset();
  RFile::SetRootDir(savedRoot.c_str());
  RFile::InitDirStack();
  state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(BM_ActorClassesFrame);

void BM_BareActorsFrame(benchmark::State& state) {
  BarePool world;
  NodePool::SetCurrent(&world.pool);
  RTimer::frameTime = kDt;
  for (auto _ : state) {
    world.pool.Update();
    world.pool.Draw();
    EndFrame();
    benchmark::ClobberMemory();
  }
  NodePool::SetCurrent(nullptr);
  state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(BM_BareActorsFrame);

}  // namespace
