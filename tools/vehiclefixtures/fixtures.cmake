# Vehicle scenes written by scenec from the descriptions in tests/data/vehicles,
# in a data root ${DVK_FIXTURES}/vehicles whose folder "vehicles" holds them:
#   vehicles/car.r    the whole 18-part model (54 meshes)
#   vehicles/short.r  the model cut after 12 meshes
#   vehicles/alloy.r  an alloy model (one mesh)
set(VEHICLE_FIXTURE_SOURCE ${CMAKE_SOURCE_DIR}/tests/data/vehicles)
set(VEHICLE_FIXTURE_DIR ${DVK_FIXTURES}/vehicles/vehicles)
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
add_custom_target(vehicle_fixtures DEPENDS ${VEHICLE_FIXTURE_OUTPUTS})
add_dependencies(fixtures vehicle_fixtures)
