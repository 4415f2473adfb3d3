# Race descriptions compiled by rdbc from the sources in tests/data/race:
#   ${DVK_FIXTURES}/race/<name>.bin   rdbc of tests/data/race/<name>.txt
include(${CMAKE_SOURCE_DIR}/cmake/FixtureTexts.cmake)
set(RACE_FIXTURE_OUTPUTS "")
dvk_compile_texts(rdbc ${CMAKE_SOURCE_DIR}/tests/data/race ${DVK_FIXTURES}/race .bin RACE_FIXTURE_OUTPUTS)
add_custom_target(race_fixtures DEPENDS ${RACE_FIXTURE_OUTPUTS})
add_dependencies(fixtures race_fixtures)
