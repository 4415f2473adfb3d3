#pragma once
// Where the test programs, benchmarks and fuzz targets find their files:
// folders of the checkout and of the build folder they were built in.
//
// The folders are compiled into one source the build writes into its own
// folder (TestPaths.cpp, made by CMake), not into every test's object: the
// objects of two checkouts in different folders are then the same, and the
// compiler cache serves one checkout what another left. Every test sees these
// names (the build includes this header first); each is a function call
// giving a terminated text, so write std::string(DVK_FIXTURE_DIR) + "/x",
// never DVK_FIXTURE_DIR "/x".
//   DVK_SOURCE_DIR      the checkout
//   DVK_TEST_DATA_DIR   its tests/data
//   DVK_FIXTURE_DIR     the build's fixtures (made by our tools at build time)
//   DVK_TOOLS_DIR       the build's tools
//   DVK_BOOT_DATA       the build's boot data root (Data: Game.so, Game.pak)
//   DVK_LAUNCHER        the build's launcher program
//   DVK_LAUNCHER_STUB, DVK_LAUNCHER_STUB_NOEXPORT
//                       the launcher tests' stand-ins for the Game library
//   DVK_TOUCH_PROBE     the launcher tests' Game library that logs each touch
//   DVK_MONKEY          the soak player (tools/monkey)
//   DVK_TEXT_GAME_PAK   the boot archive without its texts, for the text
//                       editor's fixture
//   DVK_TEST_OUTPUT_DIR the build's folder for what a test leaves to be
//                       looked at (test-output: pictures, logs)
// A name whose file the build does not make gives "".

enum DvkTestPath : int {
  DVK_PATH_SOURCE,
  DVK_PATH_TEST_DATA,
  DVK_PATH_FIXTURES,
  DVK_PATH_TOOLS,
  DVK_PATH_BOOT_DATA,
  DVK_PATH_LAUNCHER,
  DVK_PATH_LAUNCHER_STUB,
  DVK_PATH_LAUNCHER_STUB_NOEXPORT,
  DVK_PATH_TEXT_GAME_PAK,
  DVK_PATH_TOUCH_PROBE,
  DVK_PATH_MONKEY,
  DVK_PATH_TEST_OUTPUT,
};

const char* DvkPath(DvkTestPath which);

#define DVK_SOURCE_DIR DvkPath(DVK_PATH_SOURCE)
#define DVK_TEST_DATA_DIR DvkPath(DVK_PATH_TEST_DATA)
#define DVK_FIXTURE_DIR DvkPath(DVK_PATH_FIXTURES)
#define DVK_TOOLS_DIR DvkPath(DVK_PATH_TOOLS)
#define DVK_BOOT_DATA DvkPath(DVK_PATH_BOOT_DATA)
#define DVK_LAUNCHER DvkPath(DVK_PATH_LAUNCHER)
#define DVK_LAUNCHER_STUB DvkPath(DVK_PATH_LAUNCHER_STUB)
#define DVK_LAUNCHER_STUB_NOEXPORT DvkPath(DVK_PATH_LAUNCHER_STUB_NOEXPORT)
#define DVK_TEXT_GAME_PAK DvkPath(DVK_PATH_TEXT_GAME_PAK)
#define DVK_TOUCH_PROBE DvkPath(DVK_PATH_TOUCH_PROBE)
#define DVK_MONKEY DvkPath(DVK_PATH_MONKEY)
#define DVK_TEST_OUTPUT_DIR DvkPath(DVK_PATH_TEST_OUTPUT)
