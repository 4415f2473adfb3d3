# The race test's data root, ${DVK_FIXTURES}/raceroot, made by our tools from
# tests/data/cars (and the vehicle and sound sources of other fixtures):
#   levels/Track.bin                 rdbc of root/levels/Track.txt (a start door)
#   levels_data/Track/Track.rt       terrainc of track.txt (flat floor, a wall)
#   race/track.bin                   rdbc of root/race/track.txt (race description)
#   template/Effect/exhaust.bin, trail.bin  rdbc of root/template/Effect/*.txt
#                                    (the cars' effect templates)
#   vehicles/car.r                   scenec of tests/data/vehicles/car.txt
#   audio/engine.sfx, idle.sfx       sfxc of beep.wav, looping forward
#   audio/gear.sfx                   sfxc of chirp.wav (gear changes)
#   audio/noise.sfx                  sfxc of noise.wav (skids and hits)
set(CAR_FIXTURE_SOURCE ${CMAKE_SOURCE_DIR}/tests/data/cars)
set(CAR_FIXTURE_ROOT ${DVK_FIXTURES}/raceroot)
set(CAR_FIXTURE_OUTPUTS)
# output below the root, tool, then the tool's arguments (input last).
function(dvk_car_fixture rel tool input)
  set(out ${CAR_FIXTURE_ROOT}/${rel})
  get_filename_component(outdir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND $<TARGET_FILE:${tool}> ${ARGN} -o ${out} ${input}
    DEPENDS ${tool} ${input}
    COMMENT "${tool} raceroot/${rel}"
    VERBATIM)
  set(CAR_FIXTURE_OUTPUTS ${CAR_FIXTURE_OUTPUTS} ${out} PARENT_SCOPE)
endfunction()
# sfxc takes its output after the input.
function(dvk_car_sfx rel wav)
  set(out ${CAR_FIXTURE_ROOT}/${rel})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CAR_FIXTURE_ROOT}/audio
    COMMAND $<TARGET_FILE:sfxc> ${ARGN} ${CMAKE_SOURCE_DIR}/tests/data/audio/${wav} ${out}
    DEPENDS sfxc ${CMAKE_SOURCE_DIR}/tests/data/audio/${wav}
    COMMENT "sfxc raceroot/${rel}"
    VERBATIM)
  set(CAR_FIXTURE_OUTPUTS ${CAR_FIXTURE_OUTPUTS} ${out} PARENT_SCOPE)
endfunction()
dvk_car_fixture(levels/Track.bin rdbc ${CAR_FIXTURE_SOURCE}/root/levels/Track.txt)
dvk_car_fixture(race/track.bin rdbc ${CAR_FIXTURE_SOURCE}/root/race/track.txt)
dvk_car_fixture(template/Effect/exhaust.bin rdbc ${CAR_FIXTURE_SOURCE}/root/template/Effect/exhaust.txt)
dvk_car_fixture(template/Effect/trail.bin rdbc ${CAR_FIXTURE_SOURCE}/root/template/Effect/trail.txt)
dvk_car_fixture(levels_data/Track/Track.rt terrainc ${CAR_FIXTURE_SOURCE}/track.txt)
dvk_car_fixture(vehicles/car.r scenec ${CMAKE_SOURCE_DIR}/tests/data/vehicles/car.txt)
dvk_car_sfx(audio/engine.sfx beep.wav --loop forward)
dvk_car_sfx(audio/idle.sfx beep.wav --loop forward)
dvk_car_sfx(audio/gear.sfx chirp.wav)
dvk_car_sfx(audio/noise.sfx noise.wav)
add_custom_target(car_fixtures DEPENDS ${CAR_FIXTURE_OUTPUTS})
add_dependencies(fixtures car_fixtures)
