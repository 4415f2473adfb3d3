# The speech tests' data root ${DVK_FIXTURES}/speech: the stores below
# tests/data/speech/root compiled by rdbc (languages and texts), and the
# English models written by speechc from tests/data/speech/words.txt into
# SphinxData.
include(${CMAKE_SOURCE_DIR}/cmake/FixtureTexts.cmake)
set(SPEECH_FIXTURE_SOURCE ${CMAKE_SOURCE_DIR}/tests/data/speech)
set(SPEECH_FIXTURE_ROOT ${DVK_FIXTURES}/speech)
set(SPEECH_FIXTURE_OUTPUTS "")
dvk_compile_texts(rdbc ${SPEECH_FIXTURE_SOURCE}/root ${SPEECH_FIXTURE_ROOT} .bin SPEECH_FIXTURE_OUTPUTS)
add_custom_command(OUTPUT ${SPEECH_FIXTURE_ROOT}/SphinxData/English.lm ${SPEECH_FIXTURE_ROOT}/SphinxData/English.dic
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SPEECH_FIXTURE_ROOT}/SphinxData
  COMMAND $<TARGET_FILE:speechc> -o ${SPEECH_FIXTURE_ROOT}/SphinxData English ${SPEECH_FIXTURE_SOURCE}/words.txt
  DEPENDS speechc ${SPEECH_FIXTURE_SOURCE}/words.txt
  COMMENT "speechc speech/SphinxData/English"
  VERBATIM)
list(APPEND SPEECH_FIXTURE_OUTPUTS ${SPEECH_FIXTURE_ROOT}/SphinxData/English.lm)
add_custom_target(speech_fixtures DEPENDS ${SPEECH_FIXTURE_OUTPUTS})
add_dependencies(fixtures speech_fixtures)
