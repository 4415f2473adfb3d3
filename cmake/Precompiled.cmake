# Precompiled headers: the headers most sources of a target include and that
# cost the most to parse (the standard library's, GoogleTest's, the
# toolkit's) are parsed once per target instead of once per source.
#
#   dvk_precompile(<target> [TEST_PATHS] [GTEST] [WX])
#
# Every C++ source of <target> then sees the standard library headers below,
# with GTEST GoogleTest's too, with WX the toolkit's most used window headers
# (the target must link GoogleTest, or dvk_wx, itself). TEST_PATHS: the
# target links dvk_test_paths, whose header every source sees first
# (cmake/TestPaths.cmake); it comes first in the precompiled header instead,
# since the compiler takes a precompiled header only before anything else.
# Other than that one, only headers from outside the checkout are
# precompiled: our own headers stay included where
# they are needed, so the layering check (no include points up a layer) sees
# every include as written, and a source that forgets an include of ours
# still fails to build. No GL or X11 header is among them (GLEW must come
# before GL, and X11 defines names like None and Status).
#
# Only with gcc: a clang precompiled header records the paths and times of
# the files it was made from, so one the compiler cache made for another
# checkout would be refused. DORVELKIN_PCH=OFF builds without them.
set(DVK_PCH_STD algorithm cmath cstddef cstdint cstdio cstdlib cstring functional map memory string vector)
set(DVK_PCH_GTEST gtest/gtest.h)
set(DVK_PCH_WX wx/app.h wx/frame.h wx/image.h wx/utils.h wx/textctrl.h wx/toolbar.h wx/menu.h wx/sizer.h)

function(dvk_precompile target)
  if(NOT DORVELKIN_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  cmake_parse_arguments(P "TEST_PATHS;GTEST;WX" "" "" ${ARGN})
  set(headers ${DVK_PCH_STD})
  if(P_TEST_PATHS)
    list(PREPEND headers tests/support/TestPaths.h)
    set_property(TARGET ${target} PROPERTY DVK_PCH_TEST_PATHS ON)
  endif()
  if(P_GTEST)
    list(APPEND headers ${DVK_PCH_GTEST})
  endif()
  if(P_WX)
    list(APPEND headers ${DVK_PCH_WX})
  endif()
  set(cxx_headers "")
  foreach(header ${headers})
    list(APPEND cxx_headers "$<$<COMPILE_LANGUAGE:CXX>:<${header}>>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${cxx_headers})
endfunction()
