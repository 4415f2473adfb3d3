// Entry point of the test programs that need no display: the start-up
// function of the layer the program tests (DVK_TEST_STARTUP, from
// DVK_TEST_STARTUP_HEADER; tests/CMakeLists.txt) installs the engine's hooks
// as the host's start-up chain does, then the tests run.
#include <gtest/gtest.h>

#include DVK_TEST_STARTUP_HEADER
#include "tests/support/TestStartup.h"

void RunProgramStartup() { DVK_TEST_STARTUP(); }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  RunProgramStartup();
  return RUN_ALL_TESTS();
}
