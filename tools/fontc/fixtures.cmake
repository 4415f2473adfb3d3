# fontc renders with FreeType; the fixture font is DejaVu Sans at 12 pixels,
# written into the fixture data root's "fonts" folder as f_Test.
find_package(Freetype REQUIRED)
target_link_libraries(fontc PRIVATE Freetype::Freetype)
set(FONTC_TTF /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(FONTC_OUT ${DVK_FIXTURES}/root/fonts)
add_custom_command(OUTPUT ${FONTC_OUT}/f_Test.fnt ${FONTC_OUT}/f_Test.tga
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FONTC_OUT}
  COMMAND $<TARGET_FILE:fontc> -s 12 -o ${FONTC_OUT} ${FONTC_TTF} f_Test
  DEPENDS fontc ${FONTC_TTF}
  COMMENT "fontc f_Test"
  VERBATIM)
add_custom_target(font_fixtures DEPENDS ${FONTC_OUT}/f_Test.fnt ${FONTC_OUT}/f_Test.tga)
add_dependencies(fixtures font_fixtures)
