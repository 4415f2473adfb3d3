# Race descriptions compiled by rdbc from the sources in tests/data/race:
#   ${DVK_FIXTURES}/race/<name>.bin   rdbc of tests/data/race/<name>.txt
set(RACE_FIXTURE_SOURCE ${CMAKE_SOURCE_DIR}/tests/data/race)
set(RACE_FIXTURE_OUTPUTS "")
file(GLOB RACE_FIXTURE_TEXTS CONFIGURE_DEPENDS ${RACE_FIXTURE_SOURCE}/*.txt)
foreach(src ${RACE_FIXTURE_TEXTS})
  get_filename_component(stem ${src} NAME_WE)
  set(out ${DVK_FIXTURES}/race/${stem}.bin)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DVK_FIXTURES}/race
    COMMAND $<TARGET_FILE:rdbc> -o ${out} ${src}
    DEPENDS rdbc ${src}
    COMMENT "rdbc race/${stem}.bin"
    VERBATIM)
  list(APPEND RACE_FIXTURE_OUTPUTS ${out})
endforeach()
add_custom_target(race_fixtures DEPENDS ${RACE_FIXTURE_OUTPUTS})
add_dependencies(fixtures race_fixtures)
