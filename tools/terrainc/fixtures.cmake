# Collision terrains written by terrainc, in ${DVK_FIXTURES}/terrain:
#   ramp.rt         a floor and a ramp on it (fixtures/ramp.txt), version 2;
#   ramp_v0.rt, ramp_v1.rt  the same in the old versions (byte materials);
#   floor.rt        a floor from OBJ (fixtures/floor.obj), as scenec reads it;
#   flat.rt         a flat grid of 16 x 16 squares of 256 units at height 0,
#                   cells of 1024 units;
#   wave.rt         32768 triangles: 128 x 128 squares of 64 units on a wave,
#                   one cell a square (at most 16 triangles a cell).
set(TERRAIN_FIXTURE_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/terrainc/fixtures)
set(TERRAIN_FIXTURE_DIR ${DVK_FIXTURES}/terrain)
set(TERRAIN_FIXTURE_OUTPUTS "")
function(dvk_terrain_fixture out)
  cmake_parse_arguments(T "" "" "DEPENDS" ${ARGN})
  add_custom_command(OUTPUT ${TERRAIN_FIXTURE_DIR}/${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TERRAIN_FIXTURE_DIR}
    COMMAND $<TARGET_FILE:terrainc> -o ${TERRAIN_FIXTURE_DIR}/${out} ${T_UNPARSED_ARGUMENTS}
    DEPENDS terrainc ${T_DEPENDS}
    COMMENT "terrainc ${out}"
    VERBATIM)
  set(TERRAIN_FIXTURE_OUTPUTS ${TERRAIN_FIXTURE_OUTPUTS} ${TERRAIN_FIXTURE_DIR}/${out} PARENT_SCOPE)
endfunction()
dvk_terrain_fixture(ramp.rt ${TERRAIN_FIXTURE_SOURCE}/ramp.txt DEPENDS ${TERRAIN_FIXTURE_SOURCE}/ramp.txt)
foreach(v 0 1)
  dvk_terrain_fixture(ramp_v${v}.rt --version ${v} ${TERRAIN_FIXTURE_SOURCE}/ramp.txt
    DEPENDS ${TERRAIN_FIXTURE_SOURCE}/ramp.txt)
endforeach()
dvk_terrain_fixture(floor.rt --shift 9 ${TERRAIN_FIXTURE_SOURCE}/floor.obj
  DEPENDS ${TERRAIN_FIXTURE_SOURCE}/floor.obj ${TERRAIN_FIXTURE_SOURCE}/floor.mtl)
dvk_terrain_fixture(flat.rt --grid 16 16 256 --shift 10)
dvk_terrain_fixture(wave.rt --grid 128 128 64 --shift 6 --wave 300)
add_custom_target(terrain_fixtures DEPENDS ${TERRAIN_FIXTURE_OUTPUTS})
add_dependencies(fixtures terrain_fixtures)
