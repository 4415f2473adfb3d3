// The nappy change's props ("MG-Change Nappy") and the room's dirt spots
// ("MG-Clean Room", also scrubbed in the nappy level).
//
// Hierarchies (parents by the level's "superID"):
//   tab, slippable nappy (-> its dirty look)  alone
//   trashable nappy -> icon -> bin, new nappy -> icon -> baby target; what
//     hangs on the trashable nappy (the slipped nappy's dirty look) is shown
//     while it waits on the baby and hidden once it is taken off
//   poo, cream -> the towel's or the jar's icon (the hand tool's menu)
//   dirt spot -> tool menu (MenuID: the tool 0..2) -> the tool's label menu
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/FastString.h"
#include "engine/core/RFile.h"
#include "engine/core/RMatrix.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/device/Touch.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"
#include "engine/render/RScene.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/View.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Effect.h"
#include "engine/scene/Menu.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/CareProcesses.h"
#include "game/behaviours/GameStates.h"
#include "game/behaviours/MiniGameCommon.h"
#include "game/behaviours/MiniGameProps.h"
#include "game/behaviours/PropMechanics.h"
#include "game/behaviours/SoundEvents.h"
#include "game/model/DisplayHelpers.h"
#include "game/model/GameState.h"

namespace {

using gamestates::kTo;

Actor* Self(void* owner) { return static_cast<Actor*>(owner); }

void StopSelf(Actor* a) {
  if (CBehavior* b = a->GetBehavior()) b->SetRunning(false);
}

// A new press whose point hits the actor (nothing moves).
bool PressHits(const Actor* a) {
  if (!GameTouch::IsNewPress()) return false;
  RTouchPos p;
  RTouch::GetPos(&p);
  const s32 point[2] = {p.x, p.y};
  return RTouch::IsValid(p) && GameTouch::HitsPoint(a, point);
}

bool NappyStep(AI_ChangeNappy::Step s) {
  const AI_ChangeNappy* n = ChangeNappyOfScreen();
  return n && n->IsStep(s);
}

void SetNappyStep(AI_ChangeNappy::Step s) {
  if (AI_ChangeNappy* n = ChangeNappyOfScreen()) n->SetStep(s);
}

// ---------------------------------------------------------------------------
// "Nappy-Adhesive"

// A tab's look: drawn full while it waits for a press (to open the worn
// nappy, to close the new one), faded once open.
constexpr u32 kTabClosedAlpha = 255;
constexpr u32 kTabOpenAlpha = 96;

class NappyAdhesive final : public AI_SoundProp {
 public:
  s32 Init(void* owner) {
    Actor* tab = Self(owner);
    if (!ChangeNappyOfScreen()) {
      StopSelf(tab);
      tab->Deactivate();
      return 0;
    }
    // Shown from the start, where it takes the touch: the player sees what
    // to open.
    tab->Show(true, false);
    tab->SetMeshAlpha(kTabClosedAlpha);
    SpawnAiSfx(tab);
    return 1;
  }
  s32 Open(void* owner) {
    Actor* tab = Self(owner);
    AI_ChangeNappy* n = ChangeNappyOfScreen();
    if (!n || !PressHits(tab)) return 0;
    // Open: still there, faded, until the nappy slips out.
    tab->Show(true, false);
    tab->SetMeshAlpha(kTabOpenAlpha);
    PlayAiSfx();
    n->OpenTab();
    return 1;
  }
  void Close(void* owner) {
    Actor* tab = Self(owner);
    AI_ChangeNappy* n = ChangeNappyOfScreen();
    if (!n) return;
    const bool placed = n->IsStep(AI_ChangeNappy::kNewPlaced);
    if (placed) {
      // The new nappy's tab, waiting to be closed: drawn full.
      tab->Show(true, false);
      tab->SetMeshAlpha(kTabClosedAlpha);
    } else if (n->IsStep(AI_ChangeNappy::kSlippedOut)) {
      tab->Hide(false);
    }
    if (placed && PressHits(tab)) {
      tab->Hide(false);
      n->CloseTab();
      tab->Deactivate();
    }
  }
};

// ---------------------------------------------------------------------------
// "Nappy-Slippable Nappy"

class NappySlippable final : public AI_SoundProp {
 public:
  s32 Init(void* owner) {
    Actor* nappy = Self(owner);
    if (!AI_Process::OfScreen(PROCESS_SELECT_CURRENT)) return 0;
    Actor* dirty = nappy->GetParent();
    if (!dirty) {
      minigame::WarnOnce(nappy, "the slippable nappy has no dirty look (its parent): left out");
      nappy->Deactivate();
      return 0;
    }
    dirty->Hide(false);
    nappy->Hide(false);
    SpawnAiSfx(dirty);
    return 1;
  }
  void Slip(void* owner) {
    Actor* nappy = Self(owner);
    Actor* dirty = nappy->GetParent();
    if (!dirty) return;
    dirty->Hide(false);
    AI_ChangeNappy* n = ChangeNappyOfScreen();
    if (!n || n->GetOpenTabs() != 2 || !PressHits(nappy)) return;
    n->SetStep(AI_ChangeNappy::kSlippedOut);
    dirty->Show(true, false);
    PlayAiSfx();
    nappy->Deactivate();
  }
};

// ---------------------------------------------------------------------------
// "Nappy-Trashable Nappy", "Nappy-New Nappy": drags to the bin, to the baby

// Shows or hides the level's actors whose parent is the prop (those without
// a behaviour too, which a recursive Show leaves out).
void ShowHanging(const Actor* prop, bool show) {
  NodePool* pool = prop->GetPool();
  if (!pool) return;
  for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a))
    if (a->GetParent() == prop) a->Show(show, false);
}

class NappyDrag final : public AI_SoundProp {
 public:
  explicit NappyDrag(bool newNappy) : newNappy_(newNappy) {}
  s32 Fake(void* owner) {
    Self(owner)->Hide(true);
    return 1;
  }
  s32 PreInit(void* owner) {
    Actor* prop = Self(owner);
    if (!newNappy_) {
      if (!NappyStep(AI_ChangeNappy::kSlippedOut)) return 0;
      prop->Show(true, true);
      return 1;
    }
    prop->Hide(true);
    if (Actor* icon = prop->GetParent())
      if (Actor* target = icon->GetParent()) target->Hide(false);
    return NappyStep(AI_ChangeNappy::kCreamed);
  }
  s32 Init(void* owner) {
    Actor* prop = Self(owner);
    if (newNappy_) return DragPropInitKeepTarget(prop);
    // What hangs on the dirty nappy (the slipped nappy's dirty look) stays
    // on the baby while it waits there and goes as it is taken off.
    const s32 picked = DragPropInit(prop);
    ShowHanging(prop, !picked);
    return picked;
  }
  s32 Drag(void* owner) { return DragPropDrag(Self(owner)); }
  void Close(void* owner) {
    SetNappyStep(newNappy_ ? AI_ChangeNappy::kNewPlaced : AI_ChangeNappy::kTrashed);
    Self(owner)->Deactivate();
  }

 private:
  bool newNappy_;
};

// ---------------------------------------------------------------------------
// "Nappy-Cacca", "Nappy-Cream": scrubbed with a hand tool's icon

class NappyScrub final : public AI_Base {
 public:
  explicit NappyScrub(bool cream) : cream_(cream) {}
  s32 Init(void* owner) {
    Actor* a = Self(owner);
    Actor* icon = a->GetParent();
    if (!icon) {
      minigame::WarnOnce(a, cream_ ? "the cream has no tool icon (its parent): left out"
                                   : "the poo has no tool icon (its parent): left out");
      a->Deactivate();
      return 0;
    }
    if (cream_) {
      a->Hide(true);
      // The cream of the baby's phase: "<scene name><phase, two digits>".
      const GameState* g = minigame::Game();
      if (g && a->GetScene()) {
        const Hash own(a->GetScene()->name.GetName());
        FastString<64> name;
        name.Printf("%s%02d", own.GetName(), static_cast<int>(g->Baby().GetPhase()));
        RFile::PushDir(false);
        RFile::ChangeDir("/objects", false);
        a->SetMesh(Hash(name.c_str()));
        if (!a->GetScene()) {
          minigame::WarnOnce(a, "the cream has no scene of the baby's phase: it keeps its own");
          a->SetMesh(own);
        }
        RFile::PopDir(false);
      }
    } else {
      a->Hide(false);
    }
    PauseTimeline(icon);
    return 1;
  }
  s32 PostInit(void* owner) {
    Actor* a = Self(owner);
    if (!NappyStep(AI_ChangeNappy::kSlippedOut)) return 0;
    if (cream_) {
      a->Hide(true);
      a->SetMeshAlpha(255u - alpha_);
    } else {
      a->Show(true, false);
      a->SetMeshAlpha(alpha_);
    }
    return 1;
  }
  // The poo's loop (its handler) and the cream's (its condition).
  void WipePoo(void* owner) {
    Actor* a = Self(owner);
    if (!NappyStep(AI_ChangeNappy::kTrashed) || !Stroke(a)) return;
    if (alpha_ > step_) alpha_ = static_cast<u8>(alpha_ - step_);
    a->SetMeshAlpha(alpha_);
    if (alpha_ <= step_) {
      SetNappyStep(AI_ChangeNappy::kCleaned);
      a->Hide(false);
      StopSelf(a);
    }
  }
  s32 SpreadCream(void* owner) {
    Actor* a = Self(owner);
    if (!NappyStep(AI_ChangeNappy::kCleaned)) return 0;
    const Menu* icon = Menu_Cast(a->GetParent());
    if (icon && icon->IsPressed() && GameTouch::IsDragging()) a->Show(true, false);
    if (Stroke(a)) {
      if (alpha_ > step_) alpha_ = static_cast<u8>(alpha_ - step_);
      a->SetMeshAlpha(255u - alpha_);
    }
    if (alpha_ > step_) return 0;
    SetNappyStep(AI_ChangeNappy::kCreamed);
    return 1;
  }
  void End(void* owner) {
    if (NappyStep(AI_ChangeNappy::kNewPlaced)) Self(owner)->Deactivate();
  }
  u8 GetAlpha() const { return alpha_; }

 private:
  // The tool's icon pressed and a stroke over the prop at 40 px/s: the
  // icon animates.
  bool Stroke(Actor* a) {
    Actor* iconActor = a->GetParent();
    const Menu* icon = Menu_Cast(iconActor);
    if (!icon || !icon->IsPressed() || !ScrubTest(a, icon, 40.0f, 2)) return false;
    RestartTimeline(iconActor);
    return true;
  }

  u8 alpha_ = 255;
  u8 step_ = 20;
  bool cream_;
};

// ---------------------------------------------------------------------------
// "Nappy-Cream Jar", "Nappy-Towel": hand tools

class NappyTool final : public AI_SoundProp {
 public:
  explicit NappyTool(s32 category) : category_(category) {}
  s32 PreInit(void* owner) {
    SetToolGfx(Self(owner), category_, "");
    return 1;
  }
  s32 Init(void* owner) { return ToolInit(Self(owner)); }
  s32 Drag(void* owner) { return ToolDrag(Self(owner)); }
  void Close(void* owner) { Self(owner)->Deactivate(); }

 private:
  s32 category_;
};

// ---------------------------------------------------------------------------
// "Clean Room-Dirt"

// Whether the 12 floats at kept hold the matrix's 12 floats (now); they do
// after. Compared as bits, all of them, without an early way out: three
// 16-byte compares, cheaper than a call for 48 bytes.
inline bool KeepMatrix(f32* kept, const void* now) {
  static_assert(sizeof(RMatrix) == 12 * sizeof(f32), "a matrix is 12 floats");
#if defined(__SSE2__)
  const __m128i* n = static_cast<const __m128i*>(now);
  __m128i* k = reinterpret_cast<__m128i*>(kept);
  const __m128i n0 = _mm_loadu_si128(n), n1 = _mm_loadu_si128(n + 1), n2 = _mm_loadu_si128(n + 2);
  const __m128i differ = _mm_or_si128(_mm_or_si128(_mm_xor_si128(n0, _mm_loadu_si128(k)),
                                                   _mm_xor_si128(n1, _mm_loadu_si128(k + 1))),
                                      _mm_xor_si128(n2, _mm_loadu_si128(k + 2)));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF) return true;
  _mm_storeu_si128(k, n0);
  _mm_storeu_si128(k + 1, n1);
  _mm_storeu_si128(k + 2, n2);
  return false;
#else
  u32 words[12], seen[12];
  std::memcpy(words, now, sizeof words);
  std::memcpy(seen, kept, sizeof seen);
  u32 differ = 0;
  for (int i = 0; i < 12; ++i) differ |= words[i] ^ seen[i];
  if (differ == 0) return true;
  std::memcpy(kept, words, sizeof words);
  return false;
#endif
}

// A spot's screen box (minigame::ScreenBox), kept: worked out again only
// when the spot's world, its mesh's node or the camera's view (given, read
// in place) changed since; for a spot of one mesh. Inline in the spot's
// loop, so that a spot that stays put costs three compares a frame.
class ScreenBoxCache {
 public:
  bool Get(const Actor* actor, const RMatrix* view, s32 box[4]) {
    const RScene* scene = actor->GetScene();
    if (!scene || scene->meshCount != 1) return minigame::ScreenBox(actor, box);
    // What the box depends on: the actor's world, the mesh's node (the bits
    // of zero without one) and the camera's view, 12 floats each.
    static const f32 kNoNode[12] = {};
    const RPivot* node = scene->meshes[0].GetNode();
    bool same = KeepMatrix(seen_, &actor->GetTransform().world);
    same = KeepMatrix(seen_ + 12, node ? static_cast<const void*>(&node->world) : kNoNode) && same;
    same = KeepMatrix(seen_ + 24, view) && same;
    if (state_ == 0 || !same) state_ = minigame::ScreenBox(actor, box_) ? 1 : 2;
    if (state_ != 1) return false;
    for (int i = 0; i < 4; ++i) box[i] = box_[i];
    return true;
  }

 private:
  f32 seen_[36] = {};
  s32 box_[4] = {0, 0, 0, 0};
  u8 state_ = 0;  // 0 nothing kept, 1 a box, 2 no box
};

// What every dirt spot of a screen reads alike in a frame, taken by the
// first spot that asks and kept for the others: the screen's clean room
// (none in the nappy level), the camera's view and the touch's stroke as
// the clean room sampled it this frame (or, without its sample, as the
// touch gives it), with whether it is fast enough to clean (40 px/s) and
// its box a pixel wider. Taken again when the game time, the frame time,
// the pool or the processes alive change (the pool asked of the spot's tool
// menu, in the spot's pool and shared by the tool's spots).
struct ScrubFrame {
  bool taken = false;
  f32 time = 0.0f;
  f32 dt = 0.0f;
  u32 processes = 0;
  const NodePool* pool = nullptr;
  AI_CleanRoom* clean = nullptr;
  bool fast = false;
  s32 prev[2] = {0, 0};
  s32 cur[2] = {0, 0};
  s32 length = 0;
  s32 reach[4] = {0, 0, 0, 0};
  const RMatrix* view = nullptr;  // the camera's view matrix
};

ScrubFrame& ScrubState() {
  static ScrubFrame s;
  return s;
}

const ScrubFrame& ScrubOfFrame(const Actor* inPool) {
  ScrubFrame& f = ScrubState();
  const u32 processes = AI_Process::LiveChanges();
  if (f.taken && f.time == RTimer::gameTime && f.dt == RTimer::frameTime && f.processes == processes &&
      f.pool == inPool->GetPool())
    return f;
  f.taken = true;
  f.time = RTimer::gameTime;
  f.dt = RTimer::frameTime;
  f.processes = processes;
  f.pool = inPool->GetPool();
  f.view = &BlueRoses::GetCamera().viewMatrix;
  f.clean = CleanRoomOfScreen();
  bool fresh = false;
  const bool moved = f.clean ? f.clean->GetStroke(f.prev, f.cur, &f.length, &fresh) : false;
  const bool stroke = fresh ? moved : GameTouch::GetMovement(f.prev, f.cur, &f.length);
  f.fast = stroke && f.dt > 0.0f && static_cast<f32>(f.length) / f.dt >= 40.0f;
  if (f.fast) minigame::SegmentBox(f.prev, f.cur, 1, f.reach);
  return f;
}

class CleanRoomDirt final : public AI_Base {
 public:
  s32 Init(void* owner) {
    Actor* spot = Self(owner);
    if (!AI_Process::OfScreen(PROCESS_SELECT_CURRENT)) return 0;
    Actor* icon = spot->GetParent();
    Actor* label = icon ? icon->GetParent() : nullptr;
    if (!label) {
      minigame::WarnOnce(spot, "the dirt spot needs its tool menu and the tool's label (parent and grandparent)");
      spot->Deactivate();
      return 0;
    }
    // Dirty in the nappy level; in a room as dirty as the room is.
    const GameState* g = minigame::Game();
    const bool nappy = ChangeNappyOfScreen() != nullptr;
    const f32 dirt = g ? g->GetRoomDirt(g->GetRoom()) : 0.0f;
    if (nappy || dirt >= GetRandom().GetUnit()) {
      MakeDirty();
    } else {
      alpha_ = 0;
      step_ = 40;
    }
    spot->SetMeshAlpha(alpha_);
    if (Menu* m = Menu_Cast(label)) m->SetImageState(MENU_LOOK_NORMAL);
    if (AI_CleanRoom* c = CleanRoomOfScreen()) c->SpotStarting();
    return 1;
  }
  s32 PostInit(void* owner) {
    Actor* spot = Self(owner);
    const Menu* icon = Menu_Cast(spot->GetParent());
    tool_ = icon ? icon->GetMenuTemplate()->MenuID : -1;
    AI_CleanRoom* clean = CleanRoomOfScreen();
    if (clean && (tool_ < 0 || tool_ >= AI_CleanRoom::kTools))
      minigame::WarnOnce(spot, "the dirt spot's tool menu has no MenuID 0..2: its cleaning counts for no tool");
    // Every tool has at least one spot; a clean spot beside others goes.
    if (clean && clean->GetSpotTotal(tool_) == 0 && alpha_ == 0) {
      MakeDirty();
      spot->SetMeshAlpha(alpha_);
    }
    const bool kept = alpha_ != 0;
    if (!kept) spot->Deactivate();
    if (clean) clean->SpotSettled(tool_, kept);
    return kept;
  }
  void Loop(void* owner) {
    Actor* spot = Self(owner);
    Actor* iconActor = spot->GetParent();
    const Menu* icon = Menu_Cast(iconActor);
    if (!icon || !icon->IsPressed()) return;
    Scrub(spot, iconActor);
  }
  u32 GetAlpha() const { return alpha_; }
  u32 GetStep() const { return step_; }

 private:
  // The spot with its tool pressed (kept out of the loop, which most spots
  // leave at once while their tool waits).
  __attribute__((noinline)) void Scrub(Actor* spot, Actor* iconActor) {
    // The clean room and the stroke, once a frame for all the spots.
    const ScrubFrame& frame = ScrubOfFrame(iconActor);
    if (!frame.fast) return;
    if (Hit(spot, frame)) {
      if (alpha_ > step_) alpha_ -= step_;
      spot->SetMeshAlpha(alpha_ > 110u ? alpha_ : 110u);
      RestartTimeline(iconActor);
      const Menu* label = Menu_Cast(iconActor->GetParent());
      if (!label || label->GetMenuTemplate()->MenuID != 2) Shoot(spot, frame.clean);
    }
    if (alpha_ > step_) return;
    if (AI_Process* p = AI_Process::OfScreen(PROCESS_SELECT_CURRENT)) p->Increment(tool_);
    spot->Deactivate();
  }
  void MakeDirty() {
    RRandom& r = GetRandom();
    alpha_ = 128u + ((r.Get(65535) * 127u + 32768u) >> 16);
    step_ = 20u + ((r.Get(65535) * 20u + 32768u) >> 16);
  }
  // The stroke sampled every 2 pixels against the spot, after a cheap look
  // at the boxes: a stroke whose box misses the spot's screen box misses it,
  // and only the samples inside the spot's box (a pixel wider) are tested.
  bool Hit(const Actor* spot, const ScrubFrame& stroke) {
    s32 box[4];
    if (!screenBox_.Get(spot, stroke.view, box))
      return GameTouch::HitsAlongMovement(spot, stroke.prev, stroke.cur, stroke.length, 2);
    if (minigame::BoxesMiss(stroke.reach, box)) return false;
    const s32 wider[4] = {box[0] - 1, box[1] - 1, box[2] + 1, box[3] + 1};
    return GameTouch::HitsAlongMovement(spot, stroke.prev, stroke.cur, stroke.length, 2, wider);
  }
  static void Shoot(const Actor* spot, const AI_CleanRoom* clean) {
    Actor* emitter = clean ? clean->GetEmitter() : nullptr;
    if (!emitter || emitter->GetClassId() != CLASS_EFFECT) return;
    f32 p[3];
    spot->GetTransform().GetWorldPosition(p);
    emitter->GetTransform().SetPosition(p[0], p[1], p[2]);
    static_cast<Effect*>(emitter)->Shoot();
  }

  u32 alpha_ = 0;
  u32 step_ = 40;
  s32 tool_ = -1;
  ScreenBoxCache screenBox_;
};

// ---------------------------------------------------------------------------
// State tables

typedef NappyAdhesive Ad;
const BehaviorTransition kAd0[] = {{AsCondition(&Ad::Init), -1.0f, 1}};
const BehaviorTransition kAd1[] = {{AsCondition(&Ad::Open), -1.0f, 2}};
const BehaviorState kAdhesive[] = {{nullptr, kAd0, 1, "AI_ADHESIVE_INIT"},
                                   {nullptr, kAd1, 1, "AI_ADHESIVE_OPEN"},
                                   {AsHandler(&Ad::Close), kTo<2>, 1, "AI_ADHESIVE_CLOSE"}};

typedef NappySlippable Sl;
const BehaviorTransition kSl0[] = {{AsCondition(&Sl::Init), -1.0f, 1}};
const BehaviorState kSlippable[] = {{nullptr, kSl0, 1, "AI_SLIP_INIT"},
                                    {AsHandler(&Sl::Slip), kTo<1>, 1, "AI_SLIP_SLIP"}};

typedef NappyDrag Nd;
const BehaviorTransition kNd0[] = {{AsCondition(&Nd::Fake), -1.0f, 1}};
const BehaviorTransition kNd1[] = {{AsCondition(&Nd::PreInit), -1.0f, 2}};
const BehaviorTransition kNd2[] = {{AsCondition(&Nd::Init), -1.0f, 3}};
const BehaviorTransition kNd3[] = {{AsCondition(&Nd::Drag), -1.0f, 4}};
const BehaviorState kTrashable[] = {{nullptr, kNd0, 1, "AI_DRAG2D3D_FAKE"},
                                    {nullptr, kNd1, 1, "AI_DRAG2D3D_PRE_INIT"},
                                    {nullptr, kNd2, 1, "AI_DRAG2D3D_INIT"},
                                    {nullptr, kNd3, 1, "AI_DRAG2D3D_DRAG"},
                                    {AsHandler(&Nd::Close), kTo<4>, 1, "AI_DRAG2D3D_CLOSE"}};
const BehaviorState kNewNappy[] = {{nullptr, kNd0, 1, "AI_DRAG2D3DNAPPY_FAKE"},
                                   {nullptr, kNd1, 1, "AI_DRAG2D3DNAPPY_PRE_INIT"},
                                   {nullptr, kNd2, 1, "AI_DRAG2D3DNAPPY_INIT"},
                                   {nullptr, kNd3, 1, "AI_DRAG2D3DNAPPY_DRAG"},
                                   {AsHandler(&Nd::Close), kTo<4>, 1, "AI_DRAG2D3DNAPPY_CLOSE"}};

typedef NappyScrub Ns;
const BehaviorTransition kNs0[] = {{AsCondition(&Ns::Init), -1.0f, 1}};
const BehaviorTransition kNs1[] = {{AsCondition(&Ns::PostInit), -1.0f, 2}};
const BehaviorTransition kNsCream[] = {{AsCondition(&Ns::SpreadCream), -1.0f, 3}};
const BehaviorState kCacca[] = {{nullptr, kNs0, 1, "AI_DIRTCACCA_INIT"},
                                {nullptr, kNs1, 1, "AI_DIRTCACCA_POST_INIT"},
                                {AsHandler(&Ns::WipePoo), kTo<2>, 1, "AI_DIRTCACCA_LOOP"}};
const BehaviorState kCream[] = {{nullptr, kNs0, 1, "AI_DIRTCREAM_INIT"},
                                {nullptr, kNs1, 1, "AI_DIRTCREAM_POST_INIT"},
                                {nullptr, kNsCream, 1, "AI_DIRTCREAM_LOOP"},
                                {AsHandler(&Ns::End), kTo<3>, 1, "AI_DIRTCREAM_END"}};

typedef NappyTool Nt;
const BehaviorTransition kNt0[] = {{AsCondition(&Nt::PreInit), -1.0f, 1}};
const BehaviorTransition kNt1[] = {{AsCondition(&Nt::Init), -1.0f, 2}};
const BehaviorTransition kNt2[] = {{AsCondition(&Nt::Drag), -1.0f, 3}};
const BehaviorState kCreamJar[] = {{nullptr, kNt0, 1, "AI_SKINCREAM_PRE_INIT"},
                                   {nullptr, kNt1, 1, "AI_SKINCREAM_INIT"},
                                   {nullptr, kNt2, 1, "AI_SKINCREAM_DRAG"},
                                   {AsHandler(&Nt::Close), kTo<3>, 1, "AI_SKINCREAM_CLOSE"}};
const BehaviorState kTowel[] = {{nullptr, kNt0, 1, "AI_NAPPYTOWEL_PRE_INIT"},
                                {nullptr, kNt1, 1, "AI_NAPPYTOWEL_INIT"},
                                {nullptr, kNt2, 1, "AI_NAPPYTOWEL_DRAG"},
                                {AsHandler(&Nt::Close), kTo<3>, 1, "AI_NAPPYTOWEL_CLOSE"}};

typedef CleanRoomDirt Dt;
const BehaviorTransition kDt0[] = {{AsCondition(&Dt::Init), -1.0f, 1}};
const BehaviorTransition kDt1[] = {{AsCondition(&Dt::PostInit), -1.0f, 2}};
const BehaviorState kDirt[] = {{nullptr, kDt0, 1, "AI_DIRT_INIT"},
                               {nullptr, kDt1, 1, "AI_DIRT_POST_INIT"},
                               {AsHandler(&Dt::Loop), kTo<2>, 1, "AI_DIRT_LOOP"}};

}  // namespace

CBehavior* MakeCleanRoomDirt() { return gamestates::Make(kDirt, new CleanRoomDirt); }
CBehavior* MakeNappyAdhesive() { return gamestates::Make(kAdhesive, new NappyAdhesive); }
CBehavior* MakeNappySlippable() { return gamestates::Make(kSlippable, new NappySlippable); }
CBehavior* MakeNappyTrashable() { return gamestates::Make(kTrashable, new NappyDrag(false)); }
CBehavior* MakeNappyNew() { return gamestates::Make(kNewNappy, new NappyDrag(true)); }
CBehavior* MakeNappyCacca() { return gamestates::Make(kCacca, new NappyScrub(false)); }
CBehavior* MakeNappyCream() { return gamestates::Make(kCream, new NappyScrub(true)); }
CBehavior* MakeNappyCreamJar() { return gamestates::Make(kCreamJar, new NappyTool(19)); }
CBehavior* MakeNappyTowel() { return gamestates::Make(kTowel, new NappyTool(18)); }
