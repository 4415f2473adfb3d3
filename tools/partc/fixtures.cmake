# Partition files written by partc from tests/data/partitions and the scene
# fixtures' OBJ cube, into ${DVK_FIXTURES}/partitions:
#   floor_red.b      one red square in y = 0 from x, z = -1024 to 1024
#   grid.b           16 tiles, at most 2 a leaf
#   grid_v<N>.b      the same at every record layout 0 to 14
#   grid_octants.b   the tiles in octants of 400 units, one a leaf
#   objcube.b        the OBJ cube cut into pieces of 2 triangles
set(PARTITION_FIXTURE_SOURCE ${CMAKE_SOURCE_DIR}/tests/data/partitions)
set(PARTITION_FIXTURE_DIR ${DVK_FIXTURES}/partitions)
set(PARTITION_FIXTURE_OUTPUTS "")
function(dvk_partition_fixture src out)
  add_custom_command(OUTPUT ${PARTITION_FIXTURE_DIR}/${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PARTITION_FIXTURE_DIR}
    COMMAND $<TARGET_FILE:partc> -o ${PARTITION_FIXTURE_DIR}/${out} ${ARGN} ${src}
    DEPENDS partc ${src}
    COMMENT "partc ${out}"
    VERBATIM)
  set(PARTITION_FIXTURE_OUTPUTS ${PARTITION_FIXTURE_OUTPUTS} ${PARTITION_FIXTURE_DIR}/${out} PARENT_SCOPE)
endfunction()
dvk_partition_fixture(${PARTITION_FIXTURE_SOURCE}/floor_red.txt floor_red.b)
dvk_partition_fixture(${PARTITION_FIXTURE_SOURCE}/grid.txt grid.b --leaf 2)
foreach(v RANGE 0 14)
  dvk_partition_fixture(${PARTITION_FIXTURE_SOURCE}/grid.txt grid_v${v}.b --leaf 2 --version ${v})
endforeach()
dvk_partition_fixture(${PARTITION_FIXTURE_SOURCE}/grid.txt grid_octants.b --octants 400 --leaf 1)
dvk_partition_fixture(${CMAKE_SOURCE_DIR}/tests/data/scenes/objcube.obj objcube.b --triangles 2)
add_custom_target(partition_fixtures DEPENDS ${PARTITION_FIXTURE_OUTPUTS})
add_dependencies(fixtures partition_fixtures)
