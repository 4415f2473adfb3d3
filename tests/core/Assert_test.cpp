#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "tests/support/Recorders.h"

namespace {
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
  int line = __LINE__ - 1;
  R_ASSERT_MSG(x == 4, "buffer string overrun: [%d->%d]", 16, 17);
  ASSERT_EQ(rec.count(), 2u);
  EXPECT_NE(rec.records()[0].file.find("Assert_test.cpp"), std::string::npos);
  EXPECT_EQ(rec.records()[0].line, line);
  EXPECT_EQ(rec.records()[0].func, "TestBody");
  EXPECT_EQ(rec.records()[0].cond, "x < 2");
  EXPECT_FALSE(rec.records()[0].hasMsg);
  EXPECT_EQ(rec.records()[1].cond, "x == 4");
  EXPECT_EQ(rec.records()[1].msg, "buffer string overrun: [16->17]");
}

TEST(Assert, BreakAnswerWithoutDebuggerContinues) {
  AssertRecorder rec(ASSERT_ANSWER_BREAK);
  bool reached = false;
  R_ASSERT(1 == 2);
  reached = true;
  EXPECT_TRUE(reached);
  EXPECT_EQ(rec.count(), 1u);
  EXPECT_FALSE(IsDebuggerAttached());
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
  ToggleLogMask(0x11);
  EXPECT_EQ(GetLogMask(), 0x2u);
  EXPECT_TRUE(IsLogMaskSet(0x2));
  EXPECT_FALSE(IsLogMaskSet(0x3));
  ClearLogOutputs();
  EXPECT_EQ(GetLogMask(), 0u);
}
