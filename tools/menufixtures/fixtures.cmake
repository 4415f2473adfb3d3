# The menus' data root, ${DVK_FIXTURES}/menuroot, made by our tools:
#   <path>.bin           rdbc of tests/data/menus/templates/root/<path>.txt
#                        (menu templates in template/Menu, levels, texts)
#   fonts/f_Test.*       fontc, DejaVu Sans at 12 pixels
#   menu/*               ImageMagick: the image sets of the menu templates
#     b_btn, b_btn_s, b_btn_d   32 x 16 normal, selected and disabled looks
#     k_b_btn                   its one-bit mask: the left half is set
#     b_nod, b_nod_s            a set without disabled look nor mask
#     a_spin.gif                three frames of 100 ms
include(${CMAKE_SOURCE_DIR}/cmake/FixtureTexts.cmake)
set(MENU_FIXTURE_SOURCE ${CMAKE_SOURCE_DIR}/tests/data/menus/templates/root)
set(MENU_FIXTURE_ROOT ${DVK_FIXTURES}/menuroot)
set(MENU_FIXTURE_OUTPUTS "")

dvk_compile_texts(rdbc ${MENU_FIXTURE_SOURCE} ${MENU_FIXTURE_ROOT} .bin MENU_FIXTURE_OUTPUTS)

set(MENU_FONTS ${MENU_FIXTURE_ROOT}/fonts)
add_custom_command(OUTPUT ${MENU_FONTS}/f_Test.fnt ${MENU_FONTS}/f_Test.tga
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MENU_FONTS}
  COMMAND $<TARGET_FILE:fontc> -s 12 -o ${MENU_FONTS} /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf f_Test
  DEPENDS fontc
  COMMENT "fontc menuroot/fonts/f_Test"
  VERBATIM)
list(APPEND MENU_FIXTURE_OUTPUTS ${MENU_FONTS}/f_Test.fnt)

find_program(DVK_MENU_CONVERT NAMES convert-im6.q16 convert-im6 convert)
if(DVK_MENU_CONVERT)
  set(MENU_IMAGES ${MENU_FIXTURE_ROOT}/menu)
  # name, output format ("BMP3" or "GIF"), then the ImageMagick arguments
  function(dvk_menu_image name format)
    set(out ${MENU_IMAGES}/${name})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${MENU_IMAGES}
      COMMAND ${DVK_MENU_CONVERT} ${ARGN} ${format}:${out}
      DEPENDS ${CMAKE_CURRENT_LIST_FILE}
      VERBATIM)
    set(MENU_FIXTURE_OUTPUTS ${MENU_FIXTURE_OUTPUTS} ${out} PARENT_SCOPE)
  endfunction()
  dvk_menu_image(b_btn.bmp BMP3 -size 32x16 "xc:#C00000" -type truecolor)
  dvk_menu_image(b_btn_s.bmp BMP3 -size 32x16 "xc:#00C000" -type truecolor)
  dvk_menu_image(b_btn_d.bmp BMP3 -size 32x16 "xc:#0000C0" -type truecolor)
  dvk_menu_image(k_b_btn.bmp BMP3 -size 32x16 xc:black -fill white -draw "rectangle 0,0 15,15" -type bilevel)
  dvk_menu_image(b_nod.bmp BMP3 -size 16x16 "xc:#808080" -type truecolor)
  dvk_menu_image(b_nod_s.bmp BMP3 -size 16x16 "xc:#FFFF00" -type truecolor)
  dvk_menu_image(a_spin.gif GIF -delay 10 -size 16x16 xc:red xc:lime xc:blue +map -loop 0)
else()
  message(WARNING "menu fixtures need ImageMagick (scripts/setup.sh installs it)")
endif()

add_custom_target(menu_fixtures DEPENDS ${MENU_FIXTURE_OUTPUTS})
add_dependencies(fixtures menu_fixtures)
