# The archive fixture: tests/data/pakroot packed into fixtures/pak/Game.pak.
set(PAK_FIXTURE_SOURCE ${CMAKE_SOURCE_DIR}/tests/data/pakroot)
file(GLOB_RECURSE PAK_FIXTURE_FILES CONFIGURE_DEPENDS ${PAK_FIXTURE_SOURCE}/*)
add_custom_command(
  OUTPUT ${DVK_FIXTURES}/pak/Game.pak
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DVK_FIXTURES}/pak
  COMMAND pakc ${PAK_FIXTURE_SOURCE} ${DVK_FIXTURES}/pak/Game.pak
  DEPENDS pakc ${PAK_FIXTURE_FILES}
  COMMENT "Packing the archive fixture")
add_custom_target(fixture_pak DEPENDS ${DVK_FIXTURES}/pak/Game.pak)
add_dependencies(fixtures fixture_pak)
