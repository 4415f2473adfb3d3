# The debug overlay's font "f_dbg", made by fontc from DejaVu Sans Mono at 10
# pixels into the fixture data root's "fonts" folder.
set(DEBUGFONT_TTF /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf)
set(DEBUGFONT_OUT ${DVK_FIXTURES}/root/fonts)
add_custom_command(OUTPUT ${DEBUGFONT_OUT}/f_dbg.fnt ${DEBUGFONT_OUT}/f_dbg.tga
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEBUGFONT_OUT}
  COMMAND $<TARGET_FILE:fontc> -s 10 -o ${DEBUGFONT_OUT} ${DEBUGFONT_TTF} f_dbg
  DEPENDS fontc ${DEBUGFONT_TTF}
  COMMENT "fontc f_dbg"
  VERBATIM)
add_custom_target(debug_font_fixture DEPENDS ${DEBUGFONT_OUT}/f_dbg.fnt ${DEBUGFONT_OUT}/f_dbg.tga)
add_dependencies(fixtures debug_font_fixture)
