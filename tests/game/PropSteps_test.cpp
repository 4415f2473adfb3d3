// The step tables of the props: each step waits for its condition and goes
// on to the next, the last state runs its closing handler under the given
// transitions, the names stand in order.
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/Behavior.h"
#include "game/behaviours/PropSteps.h"

namespace {

// Walker is the behaviour data the tables call into: the three conditions answer ready[0],
// ready[1] and ready[2], and the closing handler counts its calls in closed. The tests set ready
// entries to move the steps along.
class Walker final : public BehaviorData {
 public:
  s32 First(void*) { return ready[0]; }
  s32 Second(void*) { return ready[1]; }
  s32 Third(void*) { return ready[2]; }
  void Close(void*) { ++closed; }

  s32 ready[3] = {0, 0, 0};
  s32 closed = 0;
};

typedef Walker W;
// Three condition steps, then a fourth state named CLOSE whose transition kTo<3> leads back to
// state 3, so Close is run on each later frame.
const auto kRepeating = PropSteps<&W::First, &W::Second, &W::Third>::Then(&W::Close, gamestates::kTo<3>,
                                                                         {"FIRST", "SECOND", "THIRD", "CLOSE"});
// Two steps, then an END state with no handler under kStay.
const auto kStaying = PropSteps<&W::First, &W::Second>::Then(nullptr, gamestates::kStay, {"A", "B", "END"});

// Sets the made behaviour running before any frame is stepped, and hands its ownership to the
// unique_ptr.
std::unique_ptr<CBehavior> Running(CBehavior* b) {
  b->SetRunning(true);
  return std::unique_ptr<CBehavior>(b);
}

TEST(PropSteps, EachStepWaitsForItsConditionThenTheCloseRunsEveryFrame) {
  auto* w = new Walker;
  auto b = Running(gamestates::Make(kRepeating, w));
  ASSERT_EQ(b->GetStateCount(), 4);
  const char* names[] = {"FIRST", "SECOND", "THIRD", "CLOSE"};
  for (u32 i = 0; i < 4; ++i) EXPECT_STREQ(b->GetStateName(i), names[i]) << i;

  // Each step gets two frames while its condition is 0, then one frame after it is set, so the
  // current state must advance by exactly one.
  for (s32 step = 0; step < 3; ++step) {
    b->ElaborateTransitions(nullptr);
    b->ElaborateTransitions(nullptr);
    EXPECT_EQ(b->GetCurrent(), step) << "a step leaves only when its condition answers true";
    w->ready[step] = 1;
    b->ElaborateTransitions(nullptr);
    EXPECT_EQ(b->GetCurrent(), step + 1);
  }
  EXPECT_EQ(w->closed, 0) << "no step runs the closing handler";
  // Two frames in CLOSE: the state stays 3 and closed reaches 2, one call per frame.
  b->ElaborateTransitions(nullptr);
  b->ElaborateTransitions(nullptr);
  EXPECT_EQ(b->GetCurrent(), 3);
  EXPECT_EQ(w->closed, 2);
}

TEST(PropSteps, LastStateWithoutHandlerStaysForGood) {
  auto* w = new Walker;
  auto b = Running(gamestates::Make(kStaying, w));
  ASSERT_EQ(b->GetStateCount(), 3);
  EXPECT_STREQ(b->GetStateName(2), "END");
  w->ready[0] = w->ready[1] = 1;
  // Five frames are more than the two steps need; END should keep the behaviour at state 2 and
  // still running.
  for (s32 i = 0; i < 5; ++i) b->ElaborateTransitions(nullptr);
  EXPECT_EQ(b->GetCurrent(), 2);
  EXPECT_TRUE(b->IsRunning());
  EXPECT_EQ(b->GetStates()[2].handler, nullptr);
  EXPECT_EQ(w->closed, 0);
}

}  // namespace
