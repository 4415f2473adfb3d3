# Animation files written by ranc from the track lists in tests/data/anim:
# ${DVK_FIXTURES}/anim/<name>.ran.
set(RANC_FIXTURE_SOURCE ${CMAKE_SOURCE_DIR}/tests/data/anim)
file(GLOB RANC_FIXTURE_TEXTS CONFIGURE_DEPENDS ${RANC_FIXTURE_SOURCE}/*.txt)
set(RANC_FIXTURE_OUTPUTS "")
foreach(src ${RANC_FIXTURE_TEXTS})
  get_filename_component(name ${src} NAME_WE)
  set(out ${DVK_FIXTURES}/anim/${name}.ran)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DVK_FIXTURES}/anim
    COMMAND $<TARGET_FILE:ranc> -o ${out} ${src}
    DEPENDS ranc ${src}
    COMMENT "ranc ${name}.ran"
    VERBATIM)
  list(APPEND RANC_FIXTURE_OUTPUTS ${out})
endforeach()
add_custom_target(anim_fixtures DEPENDS ${RANC_FIXTURE_OUTPUTS})
add_dependencies(fixtures anim_fixtures)
