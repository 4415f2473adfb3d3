# The speech tests' data root ${DVK_FIXTURES}/speech: the stores below
# tests/data/speech/root compiled by rdbc (languages and texts), and the
# English models written by speechc from tests/data/speech/words.txt into
# SphinxData.
set(SPEECH_FIXTURE_SOURCE ${CMAKE_SOURCE_DIR}/tests/data/speech)
set(SPEECH_FIXTURE_ROOT ${DVK_FIXTURES}/speech)
file(GLOB_RECURSE SPEECH_FIXTURE_TEXTS CONFIGURE_DEPENDS ${SPEECH_FIXTURE_SOURCE}/root/*.txt)
set(SPEECH_FIXTURE_OUTPUTS "")
foreach(src ${SPEECH_FIXTURE_TEXTS})
  file(RELATIVE_PATH rel ${SPEECH_FIXTURE_SOURCE}/root ${src})
  string(REGEX REPLACE "\\.txt$" ".bin" rel ${rel})
  set(out ${SPEECH_FIXTURE_ROOT}/${rel})
  get_filename_component(outdir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND $<TARGET_FILE:rdbc> -o ${out} ${src}
    DEPENDS rdbc ${src}
    COMMENT "rdbc speech/${rel}"
    VERBATIM)
  list(APPEND SPEECH_FIXTURE_OUTPUTS ${out})
endforeach()
add_custom_command(OUTPUT ${SPEECH_FIXTURE_ROOT}/SphinxData/English.lm ${SPEECH_FIXTURE_ROOT}/SphinxData/English.dic
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SPEECH_FIXTURE_ROOT}/SphinxData
  COMMAND $<TARGET_FILE:speechc> -o ${SPEECH_FIXTURE_ROOT}/SphinxData English ${SPEECH_FIXTURE_SOURCE}/words.txt
  DEPENDS speechc ${SPEECH_FIXTURE_SOURCE}/words.txt
  COMMENT "speechc speech/SphinxData/English"
  VERBATIM)
list(APPEND SPEECH_FIXTURE_OUTPUTS ${SPEECH_FIXTURE_ROOT}/SphinxData/English.lm)
add_custom_target(speech_fixtures DEPENDS ${SPEECH_FIXTURE_OUTPUTS})
add_dependencies(fixtures speech_fixtures)
