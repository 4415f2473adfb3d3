# Sound fixtures from tests/data/audio, in a data root ${DVK_FIXTURES}/sound:
#   audio/<name>.sfx         sfxc of each WAV (tick, beep, chirp; beep_adpcm
#                            with --adpcm)
#   audio/<module>.mus       musc of each module source, with the numbered
#   audio/<number>.sfx       samples the modules play
# and the same tree packed as ${DVK_FIXTURES}/soundpak/Sound.pak.
set(SOUND_FIXTURE_SOURCE ${CMAKE_SOURCE_DIR}/tests/data/audio)
set(SOUND_FIXTURE_DIR ${DVK_FIXTURES}/sound/audio)
set(SOUND_FIXTURE_OUTPUTS "")
function(dvk_sfx_fixture wav out)
  add_custom_command(OUTPUT ${SOUND_FIXTURE_DIR}/${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SOUND_FIXTURE_DIR}
    COMMAND $<TARGET_FILE:sfxc> ${ARGN} ${SOUND_FIXTURE_SOURCE}/${wav} ${SOUND_FIXTURE_DIR}/${out}
    DEPENDS sfxc ${SOUND_FIXTURE_SOURCE}/${wav}
    COMMENT "sfxc ${out}"
    VERBATIM)
  set(SOUND_FIXTURE_OUTPUTS ${SOUND_FIXTURE_OUTPUTS} ${SOUND_FIXTURE_DIR}/${out} PARENT_SCOPE)
endfunction()
# musc writes the module and its numbered samples; outputs lists them.
function(dvk_mus_fixture name)
  set(outs ${SOUND_FIXTURE_DIR}/${name}.mus)
  foreach(n ${ARGN})
    list(APPEND outs ${SOUND_FIXTURE_DIR}/${n}.sfx)
  endforeach()
  file(GLOB wavs ${SOUND_FIXTURE_SOURCE}/*.wav)
  add_custom_command(OUTPUT ${outs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SOUND_FIXTURE_DIR}
    COMMAND $<TARGET_FILE:musc> -o ${SOUND_FIXTURE_DIR}/${name}.mus ${SOUND_FIXTURE_SOURCE}/${name}.txt
    DEPENDS musc ${SOUND_FIXTURE_SOURCE}/${name}.txt ${wavs}
    COMMENT "musc ${name}.mus"
    VERBATIM)
  set(SOUND_FIXTURE_OUTPUTS ${SOUND_FIXTURE_OUTPUTS} ${outs} PARENT_SCOPE)
endfunction()
dvk_sfx_fixture(tick.wav tick.sfx)
dvk_sfx_fixture(beep.wav beep.sfx)
dvk_sfx_fixture(chirp.wav chirp.sfx)
dvk_sfx_fixture(beep.wav beep_adpcm.sfx --adpcm)
dvk_mus_fixture(A_wind 0 1)
dvk_mus_fixture(J_fanfare 2)
dvk_mus_fixture(theme 3 4)
add_custom_command(OUTPUT ${DVK_FIXTURES}/soundpak/Sound.pak
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DVK_FIXTURES}/soundpak
  COMMAND $<TARGET_FILE:pakc> ${DVK_FIXTURES}/sound ${DVK_FIXTURES}/soundpak/Sound.pak
  DEPENDS pakc ${SOUND_FIXTURE_OUTPUTS}
  COMMENT "Packing the sound fixture"
  VERBATIM)
add_custom_target(sound_fixtures DEPENDS ${SOUND_FIXTURE_OUTPUTS} ${DVK_FIXTURES}/soundpak/Sound.pak)
add_dependencies(fixtures sound_fixtures)
