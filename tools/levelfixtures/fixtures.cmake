# A data root of whole levels, ${DVK_FIXTURES}/levelroot, made by our tools
# from the sources in tests/data/levels:
#   levels/<name>.bin               rdbc of root/levels/<name>.txt
#   objects/crate.r                 scenec of scenes/crate.txt
#   levels_data/<scene>/<scene>.r   scenec of scenes/floor.txt (the green floor)
#   levels_data/Meadow/Meadow.rt    terrainc of terrain/slope.txt
#   levels_data/<scene>/<scene>.b   partc of partitions/redfloor.txt (Meadow, Painted)
include(${CMAKE_SOURCE_DIR}/cmake/FixtureTexts.cmake)
set(LEVEL_FIXTURE_SOURCE ${CMAKE_SOURCE_DIR}/tests/data/levels)
set(LEVEL_FIXTURE_ROOT ${DVK_FIXTURES}/levelroot)
set(LEVEL_FIXTURE_OUTPUTS "")

dvk_compile_texts(rdbc ${LEVEL_FIXTURE_SOURCE}/root ${LEVEL_FIXTURE_ROOT} .bin LEVEL_FIXTURE_OUTPUTS)

# tool, source, output below the root, then the tool's options.
function(dvk_level_fixture tool src rel)
  set(out ${LEVEL_FIXTURE_ROOT}/${rel})
  get_filename_component(outdir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND $<TARGET_FILE:${tool}> -o ${out} ${ARGN} ${LEVEL_FIXTURE_SOURCE}/${src}
    DEPENDS ${tool} ${LEVEL_FIXTURE_SOURCE}/${src}
    COMMENT "${tool} levelroot/${rel}"
    VERBATIM)
  set(LEVEL_FIXTURE_OUTPUTS ${LEVEL_FIXTURE_OUTPUTS} ${out} PARENT_SCOPE)
endfunction()

dvk_level_fixture(scenec scenes/crate.txt objects/crate.r)
foreach(scene Meadow Painted Grass)
  dvk_level_fixture(scenec scenes/floor.txt levels_data/${scene}/${scene}.r)
endforeach()

dvk_level_fixture(terrainc terrain/slope.txt levels_data/Meadow/Meadow.rt)
foreach(scene Meadow Painted)
  dvk_level_fixture(partc partitions/redfloor.txt levels_data/${scene}/${scene}.b)
endforeach()

add_custom_target(level_fixtures DEPENDS ${LEVEL_FIXTURE_OUTPUTS})
add_dependencies(fixtures level_fixtures)
