# Scene files written by scenec from the descriptions in tests/data/scenes:
# ${DVK_FIXTURES}/scenes/<name>.r at the description's version, and
# versions.txt at every format version as versions_v<N>.r; objcube.r from
# objcube.obj with its material library.
set(SCENE_FIXTURE_SOURCE ${CMAKE_SOURCE_DIR}/tests/data/scenes)
set(SCENE_FIXTURE_DIR ${DVK_FIXTURES}/scenes)
set(SCENE_FIXTURE_OUTPUTS "")
function(dvk_scene_fixture src out)
  add_custom_command(OUTPUT ${SCENE_FIXTURE_DIR}/${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SCENE_FIXTURE_DIR}
    COMMAND $<TARGET_FILE:scenec> -o ${SCENE_FIXTURE_DIR}/${out} ${ARGN} ${SCENE_FIXTURE_SOURCE}/${src}
    DEPENDS scenec ${SCENE_FIXTURE_SOURCE}/${src}
    COMMENT "scenec ${out}"
    VERBATIM)
  set(SCENE_FIXTURE_OUTPUTS ${SCENE_FIXTURE_OUTPUTS} ${SCENE_FIXTURE_DIR}/${out} PARENT_SCOPE)
endfunction()
foreach(name cube skinned morph)
  dvk_scene_fixture(${name}.txt ${name}.r)
endforeach()
# Lens flares: elements placed by own positions and by nodes.
dvk_scene_fixture(flare.txt flare.r)
dvk_scene_fixture(flare_nodes.txt flare_nodes.r)
foreach(v RANGE 0 14)
  dvk_scene_fixture(versions.txt versions_v${v}.r --version ${v})
endforeach()
foreach(v 9 10 13)
  dvk_scene_fixture(skinned.txt skinned_v${v}.r --version ${v})
endforeach()
set(OBJ_CUBE ${SCENE_FIXTURE_SOURCE}/objcube.obj)
add_custom_command(OUTPUT ${SCENE_FIXTURE_DIR}/objcube.r
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SCENE_FIXTURE_DIR}
  COMMAND $<TARGET_FILE:scenec> -o ${SCENE_FIXTURE_DIR}/objcube.r ${OBJ_CUBE}
  DEPENDS scenec ${OBJ_CUBE} ${SCENE_FIXTURE_SOURCE}/objcube.mtl
  COMMENT "scenec objcube.r"
  VERBATIM)
list(APPEND SCENE_FIXTURE_OUTPUTS ${SCENE_FIXTURE_DIR}/objcube.r)
add_custom_target(scene_fixtures DEPENDS ${SCENE_FIXTURE_OUTPUTS})
add_dependencies(fixtures scene_fixtures)
