// Entry point of the test programs that need no display: the engine's hooks
// are installed as the host installs them at start-up, then the tests run.
#include <gtest/gtest.h>

#include "host/EngineHooks.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  InstallEngineHooks();
  return RUN_ALL_TESTS();
}
