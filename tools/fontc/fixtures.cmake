# fontc renders with FreeType; the fixture fonts, written into the fixture
# data root's "fonts" folder, are DejaVu Sans at 12 pixels as f_Test and the
# debug overlay's font f_dbg, DejaVu Sans Mono at 10 pixels.
set(FONTC_TTF /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(FONTC_OUT ${DVK_FIXTURES}/root/fonts)
set(FONTC_MONO_TTF /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf)
add_custom_command(OUTPUT ${FONTC_OUT}/f_Test.fnt ${FONTC_OUT}/f_Test.tga ${FONTC_OUT}/f_dbg.fnt ${FONTC_OUT}/f_dbg.tga
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FONTC_OUT}
  COMMAND $<TARGET_FILE:fontc> -s 12 -o ${FONTC_OUT} ${FONTC_TTF} f_Test
  COMMAND $<TARGET_FILE:fontc> -s 10 -o ${FONTC_OUT} ${FONTC_MONO_TTF} f_dbg
  DEPENDS fontc ${FONTC_TTF} ${FONTC_MONO_TTF}
  COMMENT "fontc f_Test f_dbg"
  VERBATIM)
add_custom_target(font_fixtures DEPENDS ${FONTC_OUT}/f_Test.fnt ${FONTC_OUT}/f_Test.tga ${FONTC_OUT}/f_dbg.fnt ${FONTC_OUT}/f_dbg.tga)
add_dependencies(fixtures font_fixtures)
