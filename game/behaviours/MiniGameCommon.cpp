/*
 * Implements the shared mini-game helpers over the current screen's process, fader and level data
 * and the game state. Every lookup goes through PROCESS_SELECT_CURRENT, so each helper acts on
 * whichever screen is current when it is called. One function-local static State keeps what lasts
 * between calls: the last baby animation id played, the once-only warning record and the buffer
 * that BabyAnimName returns. The common end runs EndingTap, then Leave, which stops the level and
 * goes back to the room. ScreenBox projects each mesh's view-space box and merges the results into
 * one screen box.
 */
#include "game/behaviours/MiniGameCommon.h"

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "engine/core/FastString.h"
#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/core/RMatrix.h"
#include "engine/device/Touch.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"
#include "engine/render/RScene.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/View.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Fader.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/REventTable.h"
#include "game/behaviours/AI_Process.h"
#include "game/behaviours/BabyAnims.h"
#include "game/model/GameMenus.h"
#include "game/model/GameState.h"
#include "game/model/GameText.h"
#include "game/model/Nanny.h"

namespace minigame {

namespace {

constexpr f32 kLevelFadeTime = 0.1367f;

// Default animation of the running activity (id 0), by activity id.
s32 ActivityDefaultAnim(s32 activity) {
  // Activities 6, 7, 10 and any unlisted id fall to the default and give 0.
  switch (activity) {
    case 0: return 55;
    case 1: return 59;
    case 2: return 49;
    case 3: return 84;
    case 4: return 79;
    case 5: return 70;
    case 8: return 63;
    case 9: return 73;
    case 11: return 42;
    default: return 0;
  }
}

// One record of SayOnce: the hash of the level name, the actor's address and the exact text.
struct Warned {
  u32 level;
  const Actor* actor;
  std::string what;
};

struct State {
  s32 lastAnim = -1;
  std::vector<Warned> warned;
  FastString<32> animName;
};

// Built on the first call and shared by every helper in this file.
State& S() {
  static State state;
  return state;
}

}  // namespace

GameState* Game() { return GameState::Get(); }

namespace {

// The running level's name for the log lines.
const char* LoggedLevel() {
  // LevelName answers "" without level data, so log lines show "(no level)" instead of an empty
  // name.
  const char* level = LevelName();
  return *level ? level : "(no level)";
}

}  // namespace

void Advice(s32 id) {
  GameState* g = Game();
  if (!g) return;
  // The advice shown is read before and after, so only a real change is logged; asking again for
  // the advice already shown logs nothing.
  const s32 before = g->GetShownAdvice();
  g->SetNannyAdvice(id, 0.0f, true);
  if (g->GetShownAdvice() == before) return;
  LogInfo(LOG_BEHAVIOURS, "mini-game %s: advice \"%s\"", LoggedLevel(), ShownAdviceText());
}

s32 ShownAdvice() {
  GameState* g = Game();
  return g ? g->GetShownAdvice() : 0;
}

const char* ShownAdviceText() {
  const NannyAdvices* row = GameState::GetAdviceRow(ShownAdvice());
  const char* text = row ? GameText::Get(row->message) : nullptr;
  return text ? text : "";
}

void Result(bool success) {
  AI_Process* process = AI_Process::OfScreen(PROCESS_SELECT_CURRENT);
  // The process is marked before the log line, so only the first call per process is logged and
  // later calls return here.
  if (!process || process->ResultSaid()) return;
  process->MarkResultSaid();
  LogInfo(LOG_BEHAVIOURS, "mini-game %s: %s, advice \"%s\"", LoggedLevel(), success ? "success" : "failure",
          ShownAdviceText());
}

bool NewTouch() { return RTouch::IsPressed(); }

void StopLevel() {
  if (CBehavior* b = Process_GetBehavior(PROCESS_SELECT_CURRENT)) b->SetRunning(false);
}

const char* LevelName() {
  const LevelData* level = Process_GetLevelData(PROCESS_SELECT_CURRENT);
  return level ? level->GetLevelName().GetName() : "";
}

bool RestartLevel() {
  // Returns false while the current screen is not idle, and also when no level is running (empty
  // name).
  if (!Process_IsIdle(PROCESS_SELECT_CURRENT)) return false;
  const std::string name = LevelName();  // the level data goes with the change
  if (name.empty()) return false;
  // Fade type 0 and kLevelFadeTime; a nonzero answer from Go2Level counts as asked.
  return Go2Level(name.c_str(), PROCESS_SELECT_CURRENT, 0, kLevelFadeTime) != 0;
}

bool EndingTap() {
  AI_Process* process = AI_Process::OfScreen(PROCESS_SELECT_CURRENT);
  // Marked on every call, whether or not a tap follows.
  if (process) process->MarkEnd();
  // Both asked: a way out waiting is taken with the touch.
  const bool wayOut = process && process->TakeWayOut();
  return NewTouch() || wayOut;
}

void Leave() {
  StopLevel();
  GoToRoom(nullptr);
}

bool EndOnTap() {
  if (!EndingTap()) return false;
  Leave();
  return true;
}

Actor* Baby() {
  GameState* g = Game();
  return g ? g->GetBabyActor() : nullptr;
}

void AdoptBaby(Actor* baby) {
  static const Hash kExtern("Baby ExternAnim");
  // Only entities are adopted, and a baby whose behaviour's first state is already
  // "AI_BABY_EXTERNANIM_INIT" is left as it is.
  if (!baby || baby->GetClassId() != CLASS_ENTITY) return;
  const CBehavior* b = baby->GetBehavior();
  if (b && b->GetStates() && b->GetStateName(0) && std::string(b->GetStateName(0)) == "AI_BABY_EXTERNANIM_INIT")
    return;
  baby->SetBehavior(kExtern);
}

bool AnimDone(const Actor* actor) {
  if (!actor || !actor->GetTimeline()) return true;
  // True without a timeline, or once the timeline is no longer idle or reports its end.
  return !actor->IsTimelineIdle() || actor->IsTimelineEnded();
}

bool AnimReachedEnd(const Actor* actor) {
  if (!actor || !actor->GetTimeline()) return true;
  // Entities answer by IsAnimOver being zero; other actors by the timeline no longer being idle.
  if (const Entity* e = actor->GetClassId() == CLASS_ENTITY ? dynamic_cast<const Entity*>(actor) : nullptr)
    return e->IsAnimOver() == 0;
  return !actor->IsTimelineIdle();
}

bool AnimChanging(const Actor* actor) {
  const Entity* e = actor && actor->GetClassId() == CLASS_ENTITY ? dynamic_cast<const Entity*>(actor) : nullptr;
  return e && e->IsAnimChanging() != 0;
}

bool AnimNearEnd(const Actor* actor, f32 frames) {
  if (AnimDone(actor)) return true;
  const REventTable* t = actor->GetTimeline();
  // With no chain, or an empty first chain, there is nothing to measure, so it counts as near the
  // end.
  if (t->GetChainCount() == 0) return true;
  const REvent* e = t->GetChain(0);
  if (!e || e->count == 0) return true;
  const f32 last = static_cast<f32>(e->TimeAt(e->count - 1));
  // Example: last event at 120, current time 115, frames 10: 120 - 115 = 5 <= 10, so true.
  return last - e->time <= frames;
}

s32 PlayBabyAnim(Actor* baby, s32 id, f32 blend) {
  GameState* g = Game();
  // No baby or id -1 clears the sleeping flag and returns -1 without touching lastAnim.
  if (!baby || id == -1) {
    if (g) g->SetSleeping(0);
    return -1;
  }
  // Id 0 becomes the activity's default with the blend forced to 0; activity 2, for example, plays
  // 49 at once.
  if (id == 0) {
    id = ActivityDefaultAnim(g ? g->GetActivity() : GameState::kNoActivity);
    blend = 0.0f;
  }
  // A template that names its animations by id ("anim_<id>") plays that
  // one; the babies' templates list theirs by phase, whose maps give the
  // index of the id.
  if (Entity* e = baby->GetClassId() == CLASS_ENTITY ? dynamic_cast<Entity*>(baby) : nullptr) {
    FastString<32> name;
    name.Printf("anim_%d", static_cast<int>(id));
    s32 index = e->GetAnimIndex(name.c_str());
    if (index < 0) {
      const NodeEntity* t = e->GetEntityTemplate();
      index = MapBabyAnim(id, t && t->HasName() ? t->name.name.c_str() : "mini-game");
      // No template, or an index past its animation list, drops to -1, so nothing is attached.
      if (!t || index >= static_cast<s32>(t->anims.size())) index = -1;
    }
    if (index >= 0) e->AttachAnim(index, blend, 0);
  }
  // Only id 71 sets the sleeping flag; every other id played clears it.
  if (g) g->SetSleeping(id == 71 ? 1 : 0);
  // Recorded even for a non-entity or when no animation index was found.
  S().lastAnim = id;
  return id;
}

s32 LastBabyAnim() { return S().lastAnim; }

const char* BabyAnimName(s32 id) {
  // The pointer returned stays valid only until the next call, which rewrites the same buffer.
  S().animName.Printf("anim_%d", static_cast<int>(id));
  return S().animName.c_str();
}

void TendCover() {
  Fader* f = Process_GetFader(PROCESS_SELECT_CURRENT);
  if (!f || !Process_IsIdle(PROCESS_SELECT_CURRENT)) return;
  // A pending, running or turning-point fade is left alone, so calling this each frame does not
  // restart a fade in progress.
  if (f->IsPending() || f->GetRemaining() > 0.0f || f->IsAtTurningPoint()) return;
  // Alpha 0 means the screen is uncovered, so the black fade-out starts.
  if (f->GetAlpha() == 0)
    f->Start(&FadeOutBlackProcess, kLevelFadeTime);
  else
    f->Start(nullptr, kLevelFadeTime);  // covered: the fade-out's own fade-in
}

bool FadeAtTurningPoint() {
  TendCover();
  const Fader* f = Process_GetFader(PROCESS_SELECT_CURRENT);
  return f && f->IsAtTurningPoint();
}

void RestartCurrentFade() {
  Fader* f = Process_GetFader(PROCESS_SELECT_CURRENT);
  const FadeProcess* fade = f ? f->GetCurrent() : nullptr;
  if (!fade) return;
  // Start and Draw are each optional and are called only when set.
  if (fade->Start) fade->Start(*f);
  if (fade->Draw) fade->Draw(*f);
}

// Both bounds are inclusive: 35.95 and 38.05 pass, 38.06 does not.
bool WaterInRange(f32 t) { return t >= 35.95f && t <= 38.05f; }

namespace {

void SayOnce(const Actor* actor, const char* what, bool error) {
  const char* level = LevelName();
  const u32 h = Hash::Compute(level);
  std::vector<Warned>& w = S().warned;
  // The record holds one level at a time: when its first entry's hash differs from the current
  // level's, the whole list is dropped.
  if (!w.empty() && w.front().level != h) w.clear();
  // A linear scan; the same actor with the same text is said only once per level.
  for (const Warned& x : w)
    if (x.actor == actor && x.what == what) return;
  w.push_back({h, actor, what});
  const char* l = *level ? level : "(no level)";
  const char* a = actor ? actor->GetName() : "(no actor)";
  if (error)
    LogError(LOG_BEHAVIOURS, "%s: %s: %s", l, a, what);
  else
    LogWarning(LOG_BEHAVIOURS, "%s: %s: %s", l, a, what);
}

}  // namespace

void WarnOnce(const Actor* actor, const char* what) { SayOnce(actor, what, false); }
void ErrorOnce(const Actor* actor, const char* what) { SayOnce(actor, what, true); }

void ForgetWarnings() { S().warned.clear(); }

bool ScreenPosition(const Actor* actor, s32 out[2]) {
  if (!actor) return false;
  f32 p[3];
  actor->GetTransform().GetWorldPosition(p);
  return BlueRoses::WorldToScreen(out, p);
}

bool ScreenBox(const Actor* actor, s32 box[4]) {
  const RScene* scene = actor ? actor->GetScene() : nullptr;
  if (!scene || scene->meshCount == 0) return false;
  const View& camera = BlueRoses::GetCamera();
  // With ACTOR_SCENE_ON_NODE the mesh nodes' world matrices are used alone; otherwise each is
  // multiplied by the actor's transform.
  const RPivot* parent = (actor->GetFlags() & ACTOR_SCENE_ON_NODE) ? nullptr : &actor->GetTransform();
  const bool ortho = BlueRoses::GetOrtho3D() != 0;
  const f32 nearPlane = BlueRoses::GetNearPlane();
  // The view-space box of each mesh's box, then its extremes seen through
  // the projection (x / z and y / z; the orthographic view scales x and y
  // alone): two points projected per mesh.
  f32 lo[2] = {FLT_MAX, FLT_MAX}, hi[2] = {-FLT_MAX, -FLT_MAX};
  for (u16 i = 0; i < scene->meshCount; ++i) {
    const RMesh& mesh = scene->meshes[i];
    RMatrix m;
    m.Identity();
    if (const RPivot* node = mesh.GetNode()) m = node->world;
    if (parent) {
      RMatrix withParent;
      MulMatrix(&withParent, &m, &parent->world);
      m = withParent;
    }
    RMatrix toView;
    MulMatrix(&toView, &m, &camera.viewMatrix);
    f32 vlo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, vhi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    BlueRoses::TransformBox(vlo, vhi, mesh.box, &toView);
    // One mesh not wholly beyond the near plane fails the whole box, leaving it unwritten; the
    // negated test also fails on NaN.
    if (!(vlo[2] > nearPlane)) return false;
    for (int c = 0; c < 2; ++c) {
      // The quotients at the nearest and farthest depth are compared so the extremes are kept
      // whatever the sign: x from -2, z from 4 to 8 gives -0.5 and -0.25, so -0.5.
      const f32 a = ortho ? vlo[c] : std::min(vlo[c] / vlo[2], vlo[c] / vhi[2]);
      const f32 b = ortho ? vhi[c] : std::max(vhi[c] / vlo[2], vhi[c] / vhi[2]);
      lo[c] = std::min(lo[c], a);
      hi[c] = std::max(hi[c], b);
    }
  }
  // The merged extremes are already divided by depth, so they go to ViewToScreen at depth 1.
  const f32 a[3] = {lo[0], lo[1], 1.0f}, b[3] = {hi[0], hi[1], 1.0f};
  s32 p[2], q[2];
  BlueRoses::ViewToScreen(p, a);
  BlueRoses::ViewToScreen(q, b);
  // min and max order the two projected corners, whichever way ViewToScreen turns the axes.
  box[0] = std::min(p[0], q[0]);
  box[1] = std::min(p[1], q[1]);
  box[2] = std::max(p[0], q[0]);
  box[3] = std::max(p[1], q[1]);
  return true;
}

}  // namespace minigame
