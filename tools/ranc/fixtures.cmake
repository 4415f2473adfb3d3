# Animation files written by ranc from the track lists in tests/data/anim:
# ${DVK_FIXTURES}/anim/<name>.ran.
include(${CMAKE_SOURCE_DIR}/cmake/FixtureTexts.cmake)
set(RANC_FIXTURE_OUTPUTS "")
dvk_compile_texts(ranc ${CMAKE_SOURCE_DIR}/tests/data/anim ${DVK_FIXTURES}/anim .ran RANC_FIXTURE_OUTPUTS)
add_custom_target(anim_fixtures DEPENDS ${RANC_FIXTURE_OUTPUTS})
add_dependencies(fixtures anim_fixtures)
