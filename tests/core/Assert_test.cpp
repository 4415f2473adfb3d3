/*
 * Checks the assertion and logging macros of the core. R_ASSERT evaluates nothing without an
 * installed handler, and an AssertRecorder installs one that records file, line, function,
 * condition text and message. The R_GUARD family always evaluates its condition once and returns
 * from the enclosing function when it fails, whether or not a handler exists. MEMCOPY and MEMZERO
 * report null pointers instead of touching them, and the Log tests cover the category mask and the
 * missing-sink case.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "tests/support/Recorders.h"

namespace {
// Counts the calls to CountedFalse, showing whether R_ASSERT evaluated its condition.
int g_evaluations = 0;
bool CountedFalse() {
  ++g_evaluations;
  return false;
}
}  // namespace

TEST(Assert, NoCheckWithoutHandler) {
  ASSERT_EQ(GetAssertHandler(), nullptr);
  g_evaluations = 0;
  R_ASSERT(CountedFalse());
  EXPECT_EQ(g_evaluations, 0);
}

TEST(Assert, ReportsFileLineFunctionConditionAndMessage) {
  AssertRecorder rec;
  int x = 3;
  R_ASSERT(x < 2);
  // Line of the R_ASSERT above, compared with the recorded line.
  int line = __LINE__ - 1;
  R_ASSERT_MSG(x == 4, "buffer string overrun: [%d->%d]", 16, 17);
  ASSERT_EQ(rec.count(), 2u);
  EXPECT_NE(rec.records()[0].file.find("Assert_test.cpp"), std::string::npos);
  EXPECT_EQ(rec.records()[0].line, line);
  // The recorded function is the test body method that gtest generates.
  EXPECT_EQ(rec.records()[0].func, "TestBody");
  EXPECT_EQ(rec.records()[0].cond, "x < 2");
  EXPECT_FALSE(rec.records()[0].hasMsg);
  EXPECT_EQ(rec.records()[1].cond, "x == 4");
  EXPECT_EQ(rec.records()[1].msg, "buffer string overrun: [16->17]");
}

TEST(Assert, BreakAnswerWithoutDebuggerContinues) {
  // A break answer with no debugger attached lets execution go on past the assertion.
  AssertRecorder rec(ASSERT_ANSWER_BREAK);
  bool reached = false;
  R_ASSERT(1 == 2);
  reached = true;
  EXPECT_TRUE(reached);
  EXPECT_EQ(rec.count(), 1u);
  EXPECT_FALSE(IsDebuggerAttached());
}

namespace {
int g_guardEvaluations = 0;
bool Counted(bool value) {
  ++g_guardEvaluations;
  return value;
}
// Each records how far it got: 1 when the guard let it through.
void GuardVoid(bool pass, int* reached) {
  R_GUARD(Counted(pass));
  *reached = 1;
}
void GuardVoidMsg(bool pass, int* reached) {
  R_GUARD_MSG(Counted(pass), "guard %d", 7);
  *reached = 1;
}
int GuardValue(bool pass, int* reached) {
  R_GUARD_V(Counted(pass), -1);
  *reached = 1;
  return 5;
}
int GuardValueMsg(bool pass, int* reached) {
  R_GUARD_V_MSG(Counted(pass), -1, "guard %d", 7);
  *reached = 1;
  return 5;
}
}  // namespace

TEST(Assert, GuardsEvaluateOnceReportWithTheHandlerAndReturnEitherWay) {
  struct Case {
    int macro;  // 0 R_GUARD, 1 R_GUARD_MSG, 2 R_GUARD_V, 3 R_GUARD_V_MSG
    bool pass;
    bool handler;
    int answer;
  };
  // Each macro runs passing and failing, with and without a handler, and with a break answer; a
  // failing guard returns early in every combination.
  const Case cases[] = {
      {0, true, true, 0},  {0, false, true, 0},  {0, false, false, 0}, {0, false, true, ASSERT_ANSWER_BREAK},
      {1, true, true, 0},  {1, false, true, 0},  {1, false, false, 0}, {1, true, false, 0},
      {2, true, true, 0},  {2, false, true, 0},  {2, false, false, 0}, {2, true, false, 0},
      {3, true, true, 0},  {3, false, true, 0},  {3, false, false, 0}, {3, false, true, ASSERT_ANSWER_BREAK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "macro " << c.macro << " pass " << c.pass << " handler "
                                    << c.handler << " answer " << c.answer);
    // The recorder of the previous case was destroyed at the end of its iteration, so no handler
    // may remain installed.
    ASSERT_EQ(GetAssertHandler(), nullptr);
    std::unique_ptr<AssertRecorder> rec;
    if (c.handler) rec.reset(new AssertRecorder(c.answer));
    g_guardEvaluations = 0;
    int reached = 0;
    int result = 0;
    switch (c.macro) {
      case 0: GuardVoid(c.pass, &reached); break;
      case 1: GuardVoidMsg(c.pass, &reached); break;
      case 2: result = GuardValue(c.pass, &reached); break;
      default: result = GuardValueMsg(c.pass, &reached); break;
    }
    // Guards evaluate their condition exactly once even without a handler, unlike R_ASSERT.
    EXPECT_EQ(g_guardEvaluations, 1);
    EXPECT_EQ(reached, c.pass ? 1 : 0);
    if (c.macro >= 2) {
      // The value guards return their fallback of -1 when the condition fails.
      EXPECT_EQ(result, c.pass ? 5 : -1);
    }
    if (!rec) continue;
    if (c.pass) {
      EXPECT_TRUE(rec->empty());
      continue;
    }
    ASSERT_EQ(rec->count(), 1u);
    EXPECT_EQ(rec->last().cond, "Counted(pass)");
    EXPECT_NE(rec->last().file.find("Assert_test.cpp"), std::string::npos);
    const bool withMsg = c.macro == 1 || c.macro == 3;
    EXPECT_EQ(rec->last().hasMsg, withMsg);
    if (withMsg) {
      EXPECT_EQ(rec->last().msg, "guard 7");
    }
  }
}

TEST(Assert, MemCopyAndZeroCheckPointersAndNeverTouchNull) {
  AssertRecorder rec;
  char src[4] = {'a', 'b', 'c', 'd'};
  char dst[4] = {0, 0, 0, 0};
  MEMCOPY(dst, src, 4);
  EXPECT_EQ(std::memcmp(dst, src, 4), 0);
  EXPECT_TRUE(rec.empty());

  char* none = nullptr;
  MEMCOPY(none, src, 4);
  ASSERT_EQ(rec.count(), 1u);
  // The reported condition text includes the macro's name as a string literal.
  EXPECT_EQ(rec.last().cond, "none && src && \"MEMCOPY\"");
  MEMZERO(none, 4);
  ASSERT_EQ(rec.count(), 2u);
  EXPECT_EQ(rec.last().cond, "none && \"MEMZERO\"");
  MEMZERO(dst, 4);
  EXPECT_EQ(dst[0] | dst[1] | dst[2] | dst[3], 0);
}

TEST(Log, CategoryFilterAndSinks) {
  struct Case {
    u32 mask;
    u32 categories;
    bool passes;
  };
  // A message passes only when every category bit is set in the mask: 0x1000 is within 0xFF000 and
  // passes, 0xFF000 is not within 0x1000 and is dropped, and categories 0 always pass.
  const Case cases[] = {
      {0xFFFFFFFFu, 0x4, true},
      {0x3, 0x4, false},
      {0x0, 0x0, true},
      {0xFF000, 0x1000, true},
      {0x1000, 0xFF000, false},
  };
  for (const Case& c : cases) {
    LogRecorder log;
    SetLogMask(c.mask);
    LogError(c.categories, "value %d", 7);
    EXPECT_EQ(log.Contains("value 7", 'E'), c.passes) << std::hex << c.mask << " " << c.categories;
  }
}

TEST(Log, MissingSinkDropsAndMaskOperations) {
  SetLogOutputs(nullptr, nullptr, nullptr);
  EXPECT_EQ(GetLogMask(), 0xFFFFFFFFu);
  LogWarning(0, "dropped");  // no sink: nothing happens
  SetLogMask(0x10);
  AddLogMask(0x3);
  EXPECT_EQ(GetLogMask(), 0x13u);
  // Toggling flips the bits: 0x13 with 0x11 flipped gives 0x2.
  ToggleLogMask(0x11);
  EXPECT_EQ(GetLogMask(), 0x2u);
  EXPECT_TRUE(IsLogMaskSet(0x2));
  // Every bit asked for must be set, so 0x3 fails against a mask of 0x2.
  EXPECT_FALSE(IsLogMaskSet(0x3));
  ClearLogOutputs();
  // Clearing the outputs also leaves the mask at zero.
  EXPECT_EQ(GetLogMask(), 0u);
}
