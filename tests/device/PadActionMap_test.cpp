// Chords and sequences recognised on a pad status.
#include <gtest/gtest.h>

#include "engine/core/RTimer.h"
#include "engine/device/Input.h"
#include "engine/device/PadActionMap.h"

namespace {

constexpr u32 E = PadActionMap::STEP_END;

// Chords: A+B (code 0x1), A (0x2), Right (0x4). Sequences: Down, Right, A
// at once (0x10); Down, Down, Up deferred (0x40); Down, Down deferred (0x20),
// after it: a complete match ends the scan, so the longer one comes first;
// gesture 5 then B (0x80).
const u32 kChordAB[] = {0x3};
const u32 kChordA[] = {0x1};
const u32 kChordRight[] = {0x10};
const u32 kSeqDRA[] = {0x80, 0, 0, 0x10, 0, 0, 0x1, 0, 0, E, E, E};
const u32 kSeqDD[] = {0x80, 0, 0, 0x80, 0, 0, E, E, E};
const u32 kSeqDDU[] = {0x80, 0, 0, 0x80, 0, 0, 0x40, 0, 0, E, E, E};
const u32 kSeqGestureB[] = {0, 5, 0, 0x2, 5, 0, E, E, E};
const PadActionMap::Action kTable[] = {
    {0x1, PadActionMap::KIND_CHORD, kChordAB},        {0x2, PadActionMap::KIND_CHORD, kChordA},
    {0x4, PadActionMap::KIND_CHORD, kChordRight},     {0x10, PadActionMap::KIND_SEQUENCE, kSeqDRA},
    {0x40, PadActionMap::KIND_SEQUENCE_DEFERRED, kSeqDDU}, {0x20, PadActionMap::KIND_SEQUENCE_DEFERRED, kSeqDD},
    {0x80, PadActionMap::KIND_SEQUENCE, kSeqGestureB}, {0, 0, nullptr}};

class PadActionMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = RTimer::frameTime;
    RTimer::frameTime = 1.0f / 60.0f;
    map_.Init(kTable);
  }
  void TearDown() override { RTimer::frameTime = saved_; }

  // One update with these buttons (and gesture); returns {chords, sequence}.
  std::pair<u32, u32> Step(u32 buttons, u16 gesture = 0) {
    PadStatus s = {};
    s.buttons = buttons;
    s.gesture = gesture;
    u32 out[2] = {0xDEAD, 0xDEAD};
    map_.Update(out, s);
    return {out[0], out[1]};
  }
  // Presses each mask for one frame, releasing in between; returns the
  // sequence results seen, or-ed.
  u32 Tap(std::initializer_list<u32> presses) {
    u32 seen = 0;
    for (u32 b : presses) {
      seen |= Step(b).second;
      seen |= Step(0).second;
    }
    return seen;
  }
  // Idle frames until the step timer has run out; the sequence results seen.
  u32 Wait(int frames = 20) {
    u32 seen = 0;
    for (int i = 0; i < frames; ++i) seen |= Step(0).second;
    return seen;
  }

  PadActionMap map_;
  f32 saved_ = 0.0f;
};

TEST_F(PadActionMapTest, ChordsTakeTheirButtonsInTableOrder) {
  const struct {
    u32 held, chords;
  } table[] = {
      {0x1, 0x2},         // A alone
      {0x3, 0x1},         // A+B takes A away from the A chord
      {0x13, 0x5},        // A+B and Right
      {0x30 | 0x1, 0x2},  // Right and Left together count as neither
      {0xC0 | 0x10, 0x4},
      {0x2, 0x0},
  };
  for (const auto& row : table) EXPECT_EQ(Step(row.held).first, row.chords) << std::hex << row.held;
}

TEST_F(PadActionMapTest, SequencesImmediateAndDeferred) {
  // Kind 1 reports on its last step.
  EXPECT_EQ(Tap({0x80, 0x10, 0x1}), 0x10u);
  EXPECT_EQ(map_.GetStepCount(), 0);
  Wait();

  // Kind 2 waits for the time-out, so that Down, Down, Up can still win...
  EXPECT_EQ(Tap({0x80, 0x80}), 0u);
  EXPECT_EQ(Wait(), 0x20u);
  // ...and does.
  EXPECT_EQ(Tap({0x80, 0x80, 0x40}), 0u);
  EXPECT_EQ(Wait(), 0x40u);

  // A step that matches nothing clears the record.
  EXPECT_EQ(Tap({0x80, 0x2}), 0u);
  EXPECT_EQ(map_.GetStepCount(), 0);
  EXPECT_EQ(Wait(), 0u);

  // A gesture change is a step of its own.
  Step(0, 5);
  EXPECT_EQ(Step(0x2, 5).second, 0x80u);
}

TEST_F(PadActionMapTest, StepsArePartOfOneSequenceOnlyWithinTheStepTime) {
  Tap({0x80, 0x10});
  Wait(12);  // 0.2 s: the record times out
  EXPECT_EQ(Tap({0x1}), 0u);
}

TEST_F(PadActionMapTest, SeventeenthStepWaitsForTheTimeOut) {
  // A sequence of twenty Downs: every Down keeps the record a partial match.
  u32 twentyDowns[21 * 3] = {};
  for (int i = 0; i < 20; ++i) twentyDowns[i * 3] = 0x80;
  for (int i = 60; i < 63; ++i) twentyDowns[i] = E;
  const PadActionMap::Action downs[] = {{0x100, PadActionMap::KIND_SEQUENCE_DEFERRED, twentyDowns}, {0, 0, nullptr}};
  map_.Init(downs);
  for (int i = 0; i < 20; ++i) {
    Step(0x80);
    Step(0);
    EXPECT_LE(map_.GetStepCount(), PadActionMap::MAX_STEPS);
  }
  EXPECT_EQ(map_.GetStepCount(), PadActionMap::MAX_STEPS);
  Wait();
  EXPECT_EQ(map_.GetStepCount(), 0);
}

TEST_F(PadActionMapTest, GetActionsReadsThePadOrRepeatsTheLastResult) {
  Step(0x1);
  u32 out[2] = {};
  map_.GetActions(out);
  EXPECT_EQ(out[0], 0x2u);

  Input::Init(0x60800, 1);
  map_.SetInput(Input::Get(0));
  Input::Get(0)->current.buttons = 0x3;
  map_.GetActions(out);
  EXPECT_EQ(out[0], 0x1u);
  Input::Shutdown();
}

}  // namespace
