# Where the tests and benchmarks find their files (tests/support/TestPaths.h):
# the folders are written into one source of this build folder, TestPaths.cpp,
# compiled into the library dvk_test_paths, and into no other object. The
# objects of the tests are then the same whatever folder the checkout is in,
# so the compiler cache serves a clone in another folder what an earlier
# build left. Programs that link dvk_test_paths see the header's names in
# every source (it is included first).
set(DVK_FIXTURES_BUILD ${CMAKE_BINARY_DIR})
if(DORVELKIN_FIXTURES_FROM)
  get_filename_component(DVK_FIXTURES_BUILD ${DORVELKIN_FIXTURES_FROM} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
endif()

set(DVK_PATH_LAUNCHER "")
set(DVK_PATH_LAUNCHER_STUB "")
set(DVK_PATH_LAUNCHER_STUB_NOEXPORT "")
if(TARGET launcher)
  set(DVK_PATH_LAUNCHER "$<TARGET_FILE:launcher>")
endif()
if(TARGET launcher_stub)
  set(DVK_PATH_LAUNCHER_STUB "$<TARGET_FILE:launcher_stub>")
  set(DVK_PATH_LAUNCHER_STUB_NOEXPORT "$<TARGET_FILE:launcher_stub_noexport>")
endif()

file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/TestPaths.cpp CONTENT "// Made by cmake/TestPaths.cmake for this build folder.
#include \"tests/support/TestPaths.h\"

const char* DvkPath(DvkTestPath which) {
  switch (which) {
    case DVK_PATH_SOURCE: return \"${CMAKE_SOURCE_DIR}\";
    case DVK_PATH_TEST_DATA: return \"${CMAKE_SOURCE_DIR}/tests/data\";
    case DVK_PATH_FIXTURES: return \"${DVK_FIXTURES_BUILD}/fixtures\";
    case DVK_PATH_TOOLS: return \"${CMAKE_BINARY_DIR}/tools\";
    case DVK_PATH_BOOT_DATA: return \"${DVK_FIXTURES_BUILD}/Data\";
    case DVK_PATH_LAUNCHER: return \"${DVK_PATH_LAUNCHER}\";
    case DVK_PATH_LAUNCHER_STUB: return \"${DVK_PATH_LAUNCHER_STUB}\";
    case DVK_PATH_LAUNCHER_STUB_NOEXPORT: return \"${DVK_PATH_LAUNCHER_STUB_NOEXPORT}\";
    case DVK_PATH_TOUCH_PROBE: return \"$<$<TARGET_EXISTS:launcher_touch_probe>:$<TARGET_FILE:launcher_touch_probe>>\";
    case DVK_PATH_MONKEY: return \"$<$<TARGET_EXISTS:monkey>:$<TARGET_FILE:monkey>>\";
    case DVK_PATH_TEXT_GAME_PAK: return \"${CMAKE_BINARY_DIR}/tests/textgame/Game.pak\";
    case DVK_PATH_TEST_OUTPUT: return \"${CMAKE_BINARY_DIR}/test-output\";
  }
  return \"\";
}
")
add_library(dvk_test_paths STATIC ${CMAKE_BINARY_DIR}/TestPaths.cpp)
target_include_directories(dvk_test_paths PUBLIC ${CMAKE_SOURCE_DIR})
# (A program whose precompiled header holds it takes it from there:
# cmake/Precompiled.cmake.)
target_compile_options(dvk_test_paths PUBLIC
  "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:DVK_PCH_TEST_PATHS>>>:SHELL:-include tests/support/TestPaths.h>")
