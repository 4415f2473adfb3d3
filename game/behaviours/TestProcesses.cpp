/*
 * Two development processes. AI_TestBabyAnim turns the current screen into a baby viewer. Its Init
 * takes the pool's first entity, deactivates the other actors, makes that entity the game's baby
 * and aims the camera at it. Its Camera step then runs every frame, following the game's baby,
 * zooming with R and L and orbiting on touch drags. TestData reads "MGC5_Moves" into an
 * InnerDBMoves array through reader callbacks, keeps the raw cells the table executes into, and
 * GetTestMoves finds that array through the current screen's behaviour.
 */
#include "game/behaviours/TestProcesses.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/DB.h"
#include "engine/core/Log.h"
#include "engine/core/RString.h"
#include "engine/core/RTimer.h"
#include "engine/device/Input.h"
#include "engine/device/Touch.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/AI_Process.h"
#include "game/behaviours/GameStates.h"
#include "game/model/GameState.h"

namespace {

constexpr f32 kPi = 3.14159265358979f;
constexpr f32 kZoomSpeed = 512.0f;

// "TestAnim".
class AI_TestBabyAnim final : public AI_Process {
 public:
  bool Is(s32 kind) const override { return kind == PROCESS_MENU_SCREEN; }

  void Init(void*) {
    NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
    Actor* target = pool ? pool->FindFirstByClass(CLASS_ENTITY) : nullptr;
    // Without an entity the error is logged and the process's behaviour stops, so the camera is
    // never set up.
    if (!target) {
      LogError(LOG_BEHAVIOURS, "Process TestAnim need an actor enemy!");
      if (CBehavior* b = Process_GetBehavior(PROCESS_SELECT_CURRENT)) b->SetRunning(false);
      return;
    }
    // Walks the pool's update list. Menus and cameras stay active so the screen can still be left
    // and viewed.
    for (ActorListNode* n = pool->GetUpdateList().First(); n; n = n->next) {
      Actor* a = n->actor;
      if (a != target && a->GetClassId() != CLASS_MENU && a->GetClassId() != CLASS_CAMERA) a->Deactivate();
    }
    // The entity's own behaviour is halted so that only this process moves it. Its body is then
    // set up as the game's baby.
    if (CBehavior* b = target->GetBehavior()) b->SetRunning(false);
    if (GameState* game = GameState::Get()) {
      game->SetBabyActor(target);
      game->Baby().Body().InitBabyBody(target, true);
    }
    View& view = BlueRoses::GetCamera();
    // Dolly and rotation settings and a vertical offset for the view, set before it is first
    // updated.
    view.data.pidDolly[0] = 0.0f;
    view.data.pidDolly[1] = 12.0f;
    view.data.pidDolly[2] = 0.0f;
    view.data.pidQuat[0] = 0.0f;
    view.data.pidQuat[1] = 12.0f;
    view.data.pidQuat[2] = 0.0f;
    view.data.offsetY = 384.0f;
    view.SetNearFar(kTestAnimNearest, 7680.0f);
    target_ = target;
    // The view is given the actor's world translation, so it keeps tracking the actor as it moves.
    view.SetTarget(target->GetTransform().world.t, nullptr);
    view.SetDistance(1280.0f);
    // 0.34906584 rad is 20 degrees of pitch.
    view.data.rotX = 0.34906584f;
    // Updating and rebuilding the matrix here means the first frame already shows the baby.
    view.Update(1);
    view.UpdateMatrix();
  }

  void Camera(void*) {
    View& view = BlueRoses::GetCamera();
    // The view follows the game's baby: when the level's load replaced the
    // actor taken at the start (and deleted it), the view takes the new one.
    GameState* game = GameState::Get();
    Actor* baby = game ? game->GetBabyActor() : nullptr;
    if (baby != target_) {
      target_ = baby;
      // A null baby clears the target instead of leaving it on a deleted actor's transform.
      view.targetPosition = baby ? baby->GetTransform().world.t : nullptr;
    }
    if (Input* pad = Input::Get(0)) {
      // Dolly moves 512 units a second; at 1/60 s per frame, holding R adds about 8.53 units a
      // frame.
      f32& d = view.data.dolly;
      if (pad->current.buttons & Input::BUTTON_R) d += kZoomSpeed * RTimer::frameTime;
      if (pad->current.buttons & Input::BUTTON_L) d -= kZoomSpeed * RTimer::frameTime;
      // Clamped to kTestAnimNearest..kTestAnimFarthest (51.2..6400). Both buttons held cancel out.
      d = d < kTestAnimNearest ? kTestAnimNearest : d > kTestAnimFarthest ? kTestAnimFarthest : d;
    }
    view.Update(1);
    view.UpdateMatrix();
    // Orbit runs after the matrix is rebuilt, because it reads cameraMatrix to pick the yaw sign.
    Orbit(view);
  }

 private:
  Actor* target_ = nullptr;

  static void Orbit(View& view) {
    // The touch screen is made current for the step.
    const s32 current = Process_GetScreen(PROCESS_SELECT_CURRENT);
    s32 touch = current;
    // The two screens are 0 and 1, so when the current screen is not the touch screen, the other
    // one (1 - current) is made current for the read and switched back afterwards.
    if (current >= 0 && !Process_IsTouchScreen(current)) touch = 1 - current;
    if (touch != current) Process_SetCurrentScreen(touch);
    // The finger must have been down on this frame and the last one, so a fresh press, which has
    // no earlier position, does not make the camera jump.
    if (RTouch::IsTouching() && RTouch::WasTouching()) {
      RTouchPos now, before;
      RTouch::GetPos(&now);
      RTouch::GetPrevPos(&before);
      if (RTouch::IsValid(now) && RTouch::IsValid(before)) {
        const f32 halfW = static_cast<f32>(BlueRoses::GetLogicalWidth()) * 0.5f;
        const f32 halfH = static_cast<f32>(BlueRoses::GetLogicalHeight()) * 0.5f;
        // A drag across half the screen turns by π/2. On a 256-wide screen, halfW is 128, and a
        // drag of dx 64 gives a yaw of -π/4.
        const f32 dx = static_cast<f32>(now.x - before.x), dy = static_cast<f32>(now.y - before.y);
        if (halfH > 0.0f) view.OrbitX(-(dy / halfH) * kPi * 0.5f);
        f32 yaw = halfW > 0.0f ? -(dx / halfW) * kPi * 0.5f : 0.0f;
        // The yaw is negated when element 4 of the camera matrix is negative.
        if (view.cameraMatrix.m[4] < 0.0f) yaw = -yaw;
        view.OrbitY(yaw);
      }
    }
    if (touch != current) Process_SetCurrentScreen(current);
  }
};

// "Test".
class TestData final : public AI_Base {
 public:
  ~TestData() override { FreeCells(); }

  // Both the moves and the old cells are cleared first, so that a reload starts empty. FreeCells
  // must run while fields_ still holds the row width that those cells were built with.
  void Load(void*) {
    moves_.Reset();
    FreeCells();
    // Read calls Begin once with the row count and then Row for each row. The reader is registered
    // before the read.
    DB::SetReader(Hash("MGC5_Moves"), &TestData::Begin, &TestData::Row);
    DB::Read(Hash("MGC5_Moves"), this);
    // Our database layer makes every cell a text (RString) cell; a row is
    // as many of them as the table has fields.
    DB* table = DB::Find(Hash("MGC5_Moves"));
    fields_ = DB::GetFieldCount(table);
    if (fields_ > 0) {
      // Rows are executed into cells_ with a stride of fields_ RString cells, which FreeCells
      // destroys in the same layout.
      DB::Execute(Hash("MGC5_Moves"), cells_, fields_ * static_cast<s32>(sizeof(RString)));
    }
    // Every table is unloaded once its data has been copied out.
    DB::UnloadAll();
  }
  s32 Always(void*) { return 1; }
  const Array<InnerDBMoves, 4>& Moves() const { return moves_; }

 private:
  // Caps both the array size set in Begin and the rows that Row adds.
  static constexpr s32 kMaxRows = 4096;

  static void Begin(s32 rows, void* user) {
    TestData* self = static_cast<TestData*>(user);
    self->moves_.Reset();
    if (rows > 0) self->moves_.Realloc(rows < kMaxRows ? rows : kMaxRows);
  }
  static void Row(DBRecord* row, void* user) {
    TestData* self = static_cast<TestData*>(user);
    if (self->moves_.Count() >= kMaxRows) return;
    InnerDBMoves m;
    m.moves = LinkedValue(*row, "Moves");
    m.id = row->Get<s32, 13>("Id");
    m.firstCheckPoint = row->Get<s32, 13>("FirstCheckPoint");
    m.lastCheckPoint = row->Get<s32, 13>("LastCheckPoint");
    m.direction = row->Get<s32, 13>("Direction");
    m.firstFrame = row->Get<s32, 13>("FirstFrame");
    m.lastFrame = row->Get<s32, 13>("LastFrame");
    m.sound = row->GetString("Sound");
    self->moves_.Add(m);
  }
  // The value of the linked row's field the table names for the link.
  static s32 LinkedValue(DBRecord& row, const char* key) {
    // Follows the record's key to the linked row and reads the field that the field definition
    // names in linkField. It gives 0 when the record, the field or the link is missing.
    const DBFieldDefs* field = row.FindField(key);
    if (!row.record || !field) return 0;
    const RDb::KeyRef k = DB::GetLinkedKey(row.record->FindKey(key), field->linkField.c_str());
    if (!k) return 0;
    s32 v = 0;
    RDb::ReadValue(k, &v, sizeof v);
    return v;
  }
  void FreeCells() {
    if (cells_.data) {
      // The cells were placed in malloc'd memory, so each RString is destroyed by hand before the
      // block is freed. There are count × fields_ of them.
      RString* cells = reinterpret_cast<RString*>(cells_.data);
      const s32 n = cells_.count * fields_;
      for (s32 i = 0; i < n; ++i) cells[i].~RString();
      std::free(cells_.data);
    }
    cells_ = DBRows();
  }

  Array<InnerDBMoves, 4> moves_;
  DBRows cells_;
  s32 fields_ = 0;
};

// TestAnim runs Init once, then moves to state 1 and runs Camera every frame.
const BehaviorState kTestAnim[] = {{AsHandler(&AI_TestBabyAnim::Init), gamestates::kTo<1>, 1, "P_AI_TESTBABYANIM_INIT"},
                                   {AsHandler(&AI_TestBabyAnim::Camera), gamestates::kStay, 1, "P_AI_TESTBABYANIM_LOOP"}};

const BehaviorTransition kTestInit[] = {{AsCondition(&TestData::Always), -1.0f, 1}};
// Test always moves on after Load. Its second state has no handler and only keeps the process
// alive.
const BehaviorState kTest[] = {{AsHandler(&TestData::Load), kTestInit, 1, "TEST_INIT"},
                               {nullptr, gamestates::kStay, 1, "TEST_LOOP"}};

}  // namespace

const Array<InnerDBMoves, 4>* GetTestMoves() {
  CBehavior* b = Process_GetBehavior(PROCESS_SELECT_CURRENT);
  // dynamic_cast gives null when the current screen's behaviour data is not a TestData.
  const TestData* t = b ? dynamic_cast<const TestData*>(b->GetData()) : nullptr;
  return t ? &t->Moves() : nullptr;
}

CBehavior* MakeTestAnimProcess() { return gamestates::Make(kTestAnim, new AI_TestBabyAnim); }
CBehavior* MakeTestProcess() { return gamestates::Make(kTest, new TestData); }
