# The message-box GUIs and the menu scenario's data, in a data root
# ${DVK_FIXTURES}/menugui made by our tools and ImageMagick:
#   levels/<GUI>.bin         rdbc of tests/data/menus/gui/levels/<GUI>.txt
#   levels/<name>.bin        rdbc of tests/data/menus/gui/scenario/<name>.txt
#   LangSets.bin, languages/BoxTexts.bin   the language list and its texts
#   menu/*.bmp, menu/*.gif   the looks (the prefix letter gives the format:
#                            "b_" BMP, "a_" animated GIF): normal, "_s"
#                            selected, "_d" disabled, "k_" one-bit hit masks,
#                            an eleven-frame bar
#   fonts/f_Box.fnt/.tga     fontc (DejaVu Sans, 12 pixels)
#   audio/box_click.sfx, audio/box_wrong.sfx   sfxc of tick.wav and beep.wav
find_program(DVK_MENU_CONVERT NAMES convert-im6.q16 convert-im6 convert)
if(NOT DVK_MENU_CONVERT)
  message(WARNING "menu fixtures need ImageMagick (scripts/setup.sh installs it)")
  return()
endif()
set(MENU_SRC ${CMAKE_SOURCE_DIR}/tests/data/menus/gui)
set(MENU_ROOT ${DVK_FIXTURES}/menugui)
set(MENU_OUTPUTS "")

file(GLOB MENU_LEVELS CONFIGURE_DEPENDS ${MENU_SRC}/levels/*.txt ${MENU_SRC}/scenario/*.txt)
foreach(src ${MENU_LEVELS})
  get_filename_component(name ${src} NAME_WE)
  set(out ${MENU_ROOT}/levels/${name}.bin)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MENU_ROOT}/levels
    COMMAND $<TARGET_FILE:rdbc> -o ${out} ${src}
    DEPENDS rdbc ${src} COMMENT "rdbc menugui/levels/${name}.bin" VERBATIM)
  list(APPEND MENU_OUTPUTS ${out})
endforeach()
foreach(pair "LangSets;LangSets.bin" "BoxTexts;languages/BoxTexts.bin")
  list(GET pair 0 name)
  list(GET pair 1 rel)
  set(out ${MENU_ROOT}/${rel})
  get_filename_component(outdir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND $<TARGET_FILE:rdbc> -o ${out} ${MENU_SRC}/languages/${name}.txt
    DEPENDS rdbc ${MENU_SRC}/languages/${name}.txt COMMENT "rdbc menugui/${rel}" VERBATIM)
  list(APPEND MENU_OUTPUTS ${out})
endforeach()

# name, then the ImageMagick arguments before the output.
function(dvk_menu_image name)
  set(out ${MENU_ROOT}/menu/${name})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MENU_ROOT}/menu
    COMMAND ${DVK_MENU_CONVERT} ${ARGN}
    DEPENDS ${CMAKE_CURRENT_LIST_FILE} VERBATIM)
  set(MENU_OUTPUTS ${MENU_OUTPUTS} ${out} PARENT_SCOPE)
endfunction()
set(MD ${MENU_ROOT}/menu)
# The box: a navy backdrop; grey buttons, yellow when selected, dark when
# disabled, each hit where its mask is white (palette index 1: a mask of one
# colour would have white at index 0, so each has a black rim).
dvk_menu_image(b_box_back.bmp -size 128x64 "xc:#203080" -type truecolor BMP3:${MD}/b_box_back.bmp)
dvk_menu_image(b_box_btn.bmp -size 32x16 "xc:#808080" -type truecolor BMP3:${MD}/b_box_btn.bmp)
dvk_menu_image(b_box_btn_s.bmp -size 32x16 "xc:#FFE000" -type truecolor BMP3:${MD}/b_box_btn_s.bmp)
dvk_menu_image(b_box_btn_d.bmp -size 32x16 "xc:#303030" -type truecolor BMP3:${MD}/b_box_btn_d.bmp)
dvk_menu_image(k_b_box_btn.bmp -size 30x14 xc:white -bordercolor black -border 1 -type bilevel BMP3:${MD}/k_b_box_btn.bmp)
# The scenario's voices: blue, green when selected.
dvk_menu_image(b_voice.bmp -size 64x16 "xc:#0000FF" -type truecolor BMP3:${MD}/b_voice.bmp)
dvk_menu_image(b_voice_s.bmp -size 64x16 "xc:#00FF00" -type truecolor BMP3:${MD}/b_voice_s.bmp)
dvk_menu_image(k_b_voice.bmp -size 62x14 xc:white -bordercolor black -border 1 -type bilevel BMP3:${MD}/k_b_voice.bmp)
# A progress bar of eleven frames (fill levels 0..10).
set(BAR_FRAMES)
foreach(i RANGE 0 10)
  math(EXPR w "${i} * 3 + 1")
  list(APPEND BAR_FRAMES ( -size 32x8 xc:black -fill white -draw "rectangle 0,0 ${w},7" ))
endforeach()
dvk_menu_image(a_bar.gif -delay 10 ${BAR_FRAMES} +map -loop 0 ${MD}/a_bar.gif)

set(MENU_FONT_TTF /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
add_custom_command(OUTPUT ${MENU_ROOT}/fonts/f_Box.fnt ${MENU_ROOT}/fonts/f_Box.tga
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MENU_ROOT}/fonts
  COMMAND $<TARGET_FILE:fontc> -s 12 -o ${MENU_ROOT}/fonts ${MENU_FONT_TTF} f_Box
  DEPENDS fontc ${MENU_FONT_TTF} COMMENT "fontc menugui f_Box" VERBATIM)
list(APPEND MENU_OUTPUTS ${MENU_ROOT}/fonts/f_Box.fnt ${MENU_ROOT}/fonts/f_Box.tga)

foreach(pair "box_click;tick.wav" "box_wrong;beep.wav")
  list(GET pair 0 name)
  list(GET pair 1 wav)
  add_custom_command(OUTPUT ${MENU_ROOT}/audio/${name}.sfx
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MENU_ROOT}/audio
    COMMAND $<TARGET_FILE:sfxc> ${CMAKE_SOURCE_DIR}/tests/data/audio/${wav} ${MENU_ROOT}/audio/${name}.sfx
    DEPENDS sfxc ${CMAKE_SOURCE_DIR}/tests/data/audio/${wav} COMMENT "sfxc menugui ${name}" VERBATIM)
  list(APPEND MENU_OUTPUTS ${MENU_ROOT}/audio/${name}.sfx)
endforeach()

add_custom_target(menugui_fixtures DEPENDS ${MENU_OUTPUTS})
add_dependencies(fixtures menugui_fixtures)
