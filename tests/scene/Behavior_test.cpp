// Behaviour state machines and the behaviour registry.
#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/Recorders.h"

namespace {

using scenetest::CleanRegistry;
using scenetest::FrameTime;

struct Probe : BehaviorData {
  int calls[2] = {0, 0};
  int fire = 0;
  static int deleted;
  ~Probe() override { ++deleted; }
  void H0(void*) { ++calls[0]; }
  void H1(void*) { ++calls[1]; }
  s32 Cond(void*) { return fire; }
};
int Probe::deleted = 0;

const BehaviorTransition kStay[] = {{nullptr, -1.0f, -1}};
const BehaviorTransition kAfter025[] = {{nullptr, 0.25f, 1}};
const BehaviorTransition kAtOnce[] = {{nullptr, 0.0f, 1}};
const BehaviorTransition kEvery02[] = {{nullptr, 0.2f, -1}};
const BehaviorTransition kWrong[] = {{nullptr, 0.0f, 2}};
const BehaviorTransition kOnCond[] = {{AsCondition(&Probe::Cond), -1.0f, 1}};
const BehaviorTransition kCondOrTime[] = {{AsCondition(&Probe::Cond), 0.35f, 1}};

BehaviorState Machine(const BehaviorTransition* first, u8 n) {
  return {AsHandler(&Probe::H0), first, n, "PROBE_FIRST"};
}
const BehaviorState kSecond = {AsHandler(&Probe::H1), kStay, 1, "PROBE_SECOND"};

struct StepCase {
  const char* what;
  const BehaviorTransition* transitions;
  int fireAtStep;                 // the condition turns true from this step (1-based), 0 never
  std::vector<int> current;       // state after each step
  std::vector<float> timer;       // timer after each step (empty: not checked)
  int firstHandlerCalls;
  int secondHandlerCalls;
  bool running;
};

// One step: the state's handler, the timer, then the transitions; a firing
// transition resets the timer; the new state's handler runs from the next
// step on; a wrong target stops the machine for good.
TEST(Behavior, TransitionsStepAsTheTableSays) {
  FrameTime dt(0.1f);
  const StepCase cases[] = {
      {"placeholder never leaves", kStay, 0, {0, 0, 0}, {0.1f, 0.2f, 0.3f}, 3, 0, true},
      {"time 0 fires after one handler call", kAtOnce, 0, {1, 1}, {0.0f, 0.1f}, 1, 1, true},
      {"timed jump when the times reach it", kAfter025, 0, {0, 0, 1, 1}, {0.1f, 0.2f, 0.0f, 0.1f}, 3, 1, true},
      {"target -1 restarts the timing", kEvery02, 0, {0, 0, 0, 0}, {0.1f, 0.0f, 0.1f, 0.0f}, 4, 0, true},
      {"condition fires when true", kOnCond, 3, {0, 0, 1, 1}, {}, 3, 1, true},
      {"condition before its time", kCondOrTime, 2, {0, 1, 1}, {}, 2, 1, true},
      {"time before its condition", kCondOrTime, 0, {0, 0, 0, 1}, {}, 4, 0, true},
      {"wrong target stops the machine", kWrong, 0, {0, 0, 0}, {0.0f, 0.0f, 0.0f}, 1, 0, false},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.what);
    LogRecorder log;
    const BehaviorState states[2] = {Machine(c.transitions, 1), kSecond};
    Probe* data = new Probe;
    CBehavior b(states, 2, data);
    b.SetRunning(true);
    for (size_t step = 0; step < c.current.size(); ++step) {
      if (c.fireAtStep && static_cast<int>(step) + 1 >= c.fireAtStep) data->fire = 1;
      b.ElaborateTransitions(nullptr);
      EXPECT_EQ(b.GetCurrent(), c.current[step]) << "step " << step + 1;
      if (!c.timer.empty()) {
        EXPECT_NEAR(b.GetTimer(), c.timer[step], 1e-6f) << "step " << step + 1;
      }
    }
    EXPECT_EQ(data->calls[0], c.firstHandlerCalls);
    EXPECT_EQ(data->calls[1], c.secondHandlerCalls);
    EXPECT_EQ(b.IsRunning(), c.running);
    EXPECT_EQ(log.Contains("Wrong state jump", 'E'), !c.running);
  }
}

TEST(Behavior, NotRunningWithoutDataOrTableAndOwnsItsData) {
  FrameTime dt(0.1f);
  const BehaviorState states[2] = {Machine(kAtOnce, 1), kSecond};
  Probe::deleted = 0;
  {
    CBehavior idle(states, 2, new Probe);
    idle.ElaborateTransitions(nullptr);  // never set running
    EXPECT_EQ(idle.GetCurrent(), 0);
    CBehavior noData(states, 2, nullptr);
    noData.SetRunning(true);
    noData.ElaborateTransitions(nullptr);
    EXPECT_EQ(noData.GetCurrent(), 0);
    CBehavior noTable(nullptr, 0, new Probe);
    noTable.SetRunning(true);
    EXPECT_FALSE(noTable.IsRunning());
    EXPECT_EQ(noTable.GetStateName(0), nullptr);
  }
  EXPECT_EQ(Probe::deleted, 2);
}

// Outside indexes are refused with a warning; the state and timer stay.
TEST(Behavior, StateIndexesOutsideTheTableAreRefused) {
  FrameTime dt(0.1f);
  LogRecorder log;
  const BehaviorState states[2] = {Machine(kStay, 1), kSecond};
  CBehavior b(states, 2, new Probe);
  b.SetRunning(true);
  b.ElaborateTransitions(nullptr);
  EXPECT_TRUE(b.SetState(1));
  EXPECT_EQ(b.GetCurrent(), 1);
  EXPECT_NEAR(b.GetTimer(), 0.1f, 1e-6f);  // moving keeps the timer
  EXPECT_FALSE(b.SetState(2));
  EXPECT_FALSE(b.SetState(255));
  EXPECT_EQ(b.GetCurrent(), 1);
  EXPECT_STREQ(b.GetStateName(1), "PROBE_SECOND");
  EXPECT_EQ(b.GetStateName(2), nullptr);
  EXPECT_TRUE(log.Contains("outside", 'W'));
}

// Handlers and conditions that reach back into the machine (the owner here
// is the behaviour itself): a handler that moves to another state still has
// the transitions of the state the step began in tried, and the transitions
// after a condition that restarted the machine see the timer the restart
// left.
struct Reentrant : BehaviorData {
  int condCalls = 0;
  void JumpToSecond(void* owner) { static_cast<CBehavior*>(owner)->SetState(1); }
  // First call: restarts the machine (whose nested step calls this again and
  // fires on it, resetting the timer); every call after: false.
  s32 RestartOnce(void* owner) {
    const int call = ++condCalls;
    if (call == 1) static_cast<CBehavior*>(owner)->Restart(owner);
    return call == 2 ? 1 : 0;
  }
};
const BehaviorTransition kStayAtOnce[] = {{nullptr, 0.0f, -1}};
const BehaviorTransition kRestartThenTimed[] = {{AsCondition(&Reentrant::RestartOnce), -1.0f, -1},
                                                {nullptr, 0.05f, 1}};

TEST(Behavior, StepsSeeWhatReentrantHandlersAndConditionsDid) {
  FrameTime dt(0.1f);
  struct Case {
    const char* what;
    BehaviorState first;
    u8 current;
    float timer;
  };
  const Case cases[] = {
      // The first state's "stay at once" fires: the timer is reset although
      // the handler moved to a state that never fires.
      {"handler jumps", {AsHandler(&Reentrant::JumpToSecond), kStayAtOnce, 1, "JUMPS"}, 1, 0.0f},
      // The restart reset the timer to 0: the 0.05 s transition does not fire
      // on the 0.1 s the step had counted before the condition.
      {"condition restarts", {nullptr, kRestartThenTimed, 2, "RESTARTS"}, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BehaviorState states[2] = {c.first, {nullptr, kStay, 1, "STAYS"}};
    CBehavior b(states, 2, new Reentrant);
    b.SetRunning(true);
    b.ElaborateTransitions(&b);
    EXPECT_EQ(b.GetCurrent(), c.current);
    EXPECT_NEAR(b.GetTimer(), c.timer, 1e-6f);
  }
}

CBehavior* MakeFirst() {
  static const BehaviorState states[1] = {{nullptr, kStay, 1, "FIRST"}};
  return new CBehavior(states, 1, new Probe);
}
CBehavior* MakeSecond() {
  static const BehaviorState states[1] = {{nullptr, kStay, 1, "SECOND"}};
  return new CBehavior(states, 1, new Probe);
}

TEST(BehaviorRegistry, FindsByNameWithinTheClassOnly) {
  CleanRegistry clean;
  LogRecorder log;
  ASSERT_TRUE(RegisterAI(MakeFirst, Hash("AI_Probe"), 3));
  ASSERT_TRUE(RegisterAI(MakeSecond, Hash("AI_Probe"), 3));  // later one of the same name
  ASSERT_TRUE(RegisterAI(MakeSecond, Hash("AI_Level"), 11));
  EXPECT_EQ(GetAiLists()[3].count, 2u);

  struct Lookup {
    const char* name;
    u32 classId;
    const char* firstState;  // null: no behaviour
  } lookups[] = {
      {"AI_Probe", 3, "FIRST"},  {"ai_probe", 3, "FIRST"},  {"AI_Probe", 0, nullptr},
      {"AI_Level", 11, "SECOND"}, {"AI_Level", 12, nullptr}, {"AI_Probe", 0xFFFF, nullptr},
      {"AI_None", 3, nullptr},
  };
  for (const Lookup& l : lookups) {
    SCOPED_TRACE(std::string(l.name) + " class " + std::to_string(l.classId));
    CBehavior* b = GetAI(Hash(l.name), l.classId);
    if (!l.firstState) {
      EXPECT_EQ(b, nullptr);
      continue;
    }
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->GetStateName(0), l.firstState);
    EXPECT_FALSE(b->IsRunning());
    delete b;
  }
  EXPECT_TRUE(log.Contains("Wrong classID", 'E'));
  EXPECT_FALSE(RegisterAI(MakeFirst, Hash("AI_Bad"), 12));
}

// A registration given back leaves the list linked as before: the node of
// that name and factory goes, wherever it stands, and nothing else.
TEST(BehaviorRegistry, UnregisterTakesOutOnlyTheNodeOfThatNameAndFactory) {
  struct Case {
    const char* what;
    BehaviorFactory factory;
    const char* name;
    u32 classId;
    bool taken;
    std::vector<std::string> left;  // the list's first states, head to tail
  };
  const Case cases[] = {
      {"the head", MakeFirst, "AI_A", 3, true, {"SECOND", "SECOND"}},
      {"the middle", MakeSecond, "AI_A", 3, true, {"FIRST", "SECOND"}},
      {"the tail", MakeSecond, "AI_B", 3, true, {"FIRST", "SECOND"}},
      {"another factory's name", MakeFirst, "AI_B", 3, false, {"FIRST", "SECOND", "SECOND"}},
      {"another class", MakeFirst, "AI_A", 4, false, {"FIRST", "SECOND", "SECOND"}},
      {"a class out of range", MakeFirst, "AI_A", 12, false, {"FIRST", "SECOND", "SECOND"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CleanRegistry clean;
    ASSERT_TRUE(RegisterAI(MakeFirst, Hash("AI_A"), 3));
    ASSERT_TRUE(RegisterAI(MakeSecond, Hash("AI_A"), 3));
    ASSERT_TRUE(RegisterAI(MakeSecond, Hash("AI_B"), 3));
    EXPECT_EQ(UnregisterAI(c.factory, Hash(c.name), c.classId), c.taken);
    const AiList& list = GetAiLists()[3];
    EXPECT_EQ(list.count, c.left.size());
    auto state = [](const AiListNode* n) {
      std::unique_ptr<CBehavior> made(n->factory());
      return std::string(made->GetStateName(0));
    };
    std::vector<std::string> forward, backward;
    for (const AiListNode* n = list.head; n; n = n->next) forward.push_back(state(n));
    for (const AiListNode* n = list.tail; n; n = n->prev) backward.insert(backward.begin(), state(n));
    EXPECT_EQ(forward, c.left);
    EXPECT_EQ(backward, c.left);
  }
  // The last node given back leaves the list empty, and a name asked again
  // then finds nothing.
  CleanRegistry clean;
  ASSERT_TRUE(RegisterAI(MakeFirst, Hash("AI_A"), 3));
  EXPECT_TRUE(UnregisterAI(MakeFirst, Hash("AI_A"), 3));
  EXPECT_FALSE(UnregisterAI(MakeFirst, Hash("AI_A"), 3));
  EXPECT_EQ(GetAiLists()[3].head, nullptr);
  EXPECT_EQ(GetAiLists()[3].tail, nullptr);
  EXPECT_EQ(GetAiLists()[3].count, 0u);
  EXPECT_EQ(GetAI(Hash("AI_A"), 3), nullptr);
}

void RegisterGameProbe() { RegisterAI(MakeSecond, Hash("AI_Game"), 5); }

TEST(BehaviorRegistry, GetAiListKeepsOnlyTheGamesRegistrations) {
  CleanRegistry clean;
  RegisterAI(MakeFirst, Hash("AI_Engine"), 5);
  SetGameAiRegistration(RegisterGameProbe);
  AiList* lists = GetAiList();
  SetGameAiRegistration(nullptr);
  ASSERT_EQ(lists, GetAiLists());
  EXPECT_EQ(lists[5].count, 1u);
  ASSERT_NE(lists[5].head, nullptr);
  EXPECT_EQ(lists[5].head->name, Hash("AI_Game"));
  EXPECT_EQ(lists[5].head, lists[5].tail);
  for (u32 c = 0; c < AI_LIST_COUNT; ++c)
    if (c != 5) {
      EXPECT_EQ(lists[c].count, 0u) << c;
    }
}

// The Game library exports the registry's table by its C name; the export
// gives the game's 143 registrations (its library installs them), by list.
TEST(BehaviorRegistry, GameLibraryExportsGetAiList) {
  const std::string path = std::string(DVK_FIXTURE_DIR) + "/../Game.so";
  // Kept mapped after dlclose: what the library made at load for good (its
  // list-node pool) stays reachable for the leak checker.
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ASSERT_NE(lib, nullptr) << dlerror();
  typedef AiList* (*GetAiListFn)();
  GetAiListFn fn = reinterpret_cast<GetAiListFn>(dlsym(lib, "GetAiList"));
  ASSERT_NE(fn, nullptr);
  AiList* lists = fn();
  ASSERT_NE(lists, nullptr);
  const u32 expected[AI_LIST_COUNT] = {69, 0, 0, 0, 0, 45, 0, 1, 2, 0, 0, 26};
  u32 total = 0;
  for (u32 c = 0; c < AI_LIST_COUNT; ++c) {
    EXPECT_EQ(lists[c].count, expected[c]) << c;
    total += lists[c].count;
  }
  EXPECT_EQ(total, 143u);
  ASSERT_NE(lists[11].head, nullptr);
  EXPECT_EQ(lists[11].head->name, Hash("Test"));
  EXPECT_EQ(fn(), lists);  // again: the same table, no duplicates
  EXPECT_EQ(lists[0].count, 69u);
  EXPECT_EQ(dlsym(lib, "RegisterAI"), nullptr);  // the C++ names stay inside
  dlclose(lib);
}

}  // namespace
