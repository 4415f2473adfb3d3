# Vehicle scenes written by scenec from the descriptions in tests/data/vehicles,
# in a data root ${DVK_FIXTURES}/vehicles:
#   vehicles/car.r                          the whole 18-part model (54 meshes)
#   vehicles/short.r                        the model cut after 12 meshes
#   vehicles/alloy.r                        an alloy model (one mesh)
#   vehicles/ambient_default.tga            the models' reflection map, 4 x 4 grey
#   levels_data/track/ambient_reflect.tga   a level's reflection map, 8 x 8 white
set(VEHICLE_FIXTURE_SOURCE ${CMAKE_SOURCE_DIR}/tests/data/vehicles)
set(VEHICLE_FIXTURE_ROOT ${DVK_FIXTURES}/vehicles)
set(VEHICLE_FIXTURE_DIR ${VEHICLE_FIXTURE_ROOT}/vehicles)
set(VEHICLE_FIXTURE_OUTPUTS)
foreach(name car short alloy)
  set(out ${VEHICLE_FIXTURE_DIR}/${name}.r)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VEHICLE_FIXTURE_DIR}
    COMMAND $<TARGET_FILE:scenec> -o ${out} ${VEHICLE_FIXTURE_SOURCE}/${name}.txt
    DEPENDS scenec ${VEHICLE_FIXTURE_SOURCE}/${name}.txt
    COMMENT "scenec vehicles/${name}.r"
    VERBATIM)
  list(APPEND VEHICLE_FIXTURE_OUTPUTS ${out})
endforeach()
find_program(DVK_IM_CONVERT NAMES convert-im6.q16 convert-im6 convert)
if(DVK_IM_CONVERT)
  foreach(spec "vehicles/ambient_default.tga|4x4|gray50" "levels_data/track/ambient_reflect.tga|8x8|white")
    string(REPLACE "|" ";" parts "${spec}")
    list(GET parts 0 file)
    list(GET parts 1 size)
    list(GET parts 2 colour)
    set(out ${VEHICLE_FIXTURE_ROOT}/${file})
    get_filename_component(folder ${out} DIRECTORY)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${DVK_IM_CONVERT} -size ${size} xc:${colour} -type truecolor -compress none ${out}
      DEPENDS ${CMAKE_CURRENT_LIST_FILE}
      COMMENT "ImageMagick ${file}"
      VERBATIM)
    list(APPEND VEHICLE_FIXTURE_OUTPUTS ${out})
  endforeach()
else()
  message(WARNING "vehicle fixtures need ImageMagick (scripts/setup.sh installs it)")
endif()
add_custom_target(vehicle_fixtures DEPENDS ${VEHICLE_FIXTURE_OUTPUTS})
add_dependencies(fixtures vehicle_fixtures)
