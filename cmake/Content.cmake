# The boot data root: build/Data holds Game.so (a link to the built library)
# and beside it the camera's module dvk_camera_cv.so (a link too),
# Game.pak (every content file but the texts, packed by pakc), params+.bin
# (also loose, for a look at the start-up words) and languages/ (the texts,
# loose: the text editor saves them there). The content is compiled by our tools
# from content/ into build/content-root, the tree the archive is packed from:
#   content/root/**/<name>.txt   rdbc    -> content-root/**/<name>.bin
#   content/scenes/Title.txt     scenec  -> content-root/levels_data/Title/Title.r
#   content/fonts/fonts.txt      fontc   -> content-root/fonts/<name>.fnt, .tga
#   (drawn here)                 convert -> content-root/menu/s_loading_icon.bmp
# `scripts/run.sh` starts the launcher in build/, which loads Data/Game.so.
# With the tests, this also builds the launcher's test libraries and makes
# the launcher tests wait for the launcher, the library and the data root.
if(NOT TARGET rdbc OR NOT TARGET pakc OR NOT TARGET scenec OR NOT TARGET fontc)
  return()
endif()

set(CONTENT_SOURCE ${CMAKE_SOURCE_DIR}/content)
set(CONTENT_ROOT ${CMAKE_BINARY_DIR}/content-root)
set(BOOT_DATA ${CMAKE_BINARY_DIR}/Data)
set(CONTENT_OUTPUTS "")

file(GLOB_RECURSE CONTENT_RDB_SOURCES CONFIGURE_DEPENDS ${CONTENT_SOURCE}/root/*.txt)
foreach(src ${CONTENT_RDB_SOURCES})
  file(RELATIVE_PATH rel ${CONTENT_SOURCE}/root ${src})
  string(REGEX REPLACE "\\.txt$" ".bin" rel ${rel})
  set(out ${CONTENT_ROOT}/${rel})
  get_filename_component(outdir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND $<TARGET_FILE:rdbc> -o ${out} ${src}
    DEPENDS rdbc ${src}
    COMMENT "rdbc content ${rel}"
    VERBATIM)
  list(APPEND CONTENT_OUTPUTS ${out})
endforeach()

set(out ${CONTENT_ROOT}/levels_data/Title/Title.r)
add_custom_command(OUTPUT ${out}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CONTENT_ROOT}/levels_data/Title
  COMMAND $<TARGET_FILE:scenec> -o ${out} ${CONTENT_SOURCE}/scenes/Title.txt
  DEPENDS scenec ${CONTENT_SOURCE}/scenes/Title.txt
  COMMENT "scenec content levels_data/Title/Title.r"
  VERBATIM)
list(APPEND CONTENT_OUTPUTS ${out})

# fonts.txt: one font a line, "name size face"; '#' starts a comment.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CONTENT_SOURCE}/fonts/fonts.txt)
file(STRINGS ${CONTENT_SOURCE}/fonts/fonts.txt CONTENT_FONT_LINES)
foreach(line ${CONTENT_FONT_LINES})
  string(REGEX REPLACE "#.*$" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" words "${line}")
  list(LENGTH words count)
  if(NOT count EQUAL 3)
    message(FATAL_ERROR "content/fonts/fonts.txt: \"${line}\": want name, size and face")
  endif()
  list(GET words 0 name)
  list(GET words 1 size)
  list(GET words 2 face)
  set(outs ${CONTENT_ROOT}/fonts/${name}.fnt ${CONTENT_ROOT}/fonts/${name}.tga)
  add_custom_command(OUTPUT ${outs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CONTENT_ROOT}/fonts
    COMMAND $<TARGET_FILE:fontc> -s ${size} -o ${CONTENT_ROOT}/fonts ${face} ${name}
    DEPENDS fontc ${face} ${CONTENT_SOURCE}/fonts/fonts.txt
    COMMENT "fontc content fonts/${name}"
    VERBATIM)
  list(APPEND CONTENT_OUTPUTS ${outs})
endforeach()

# The loading icon: a yellow ring on black, 16 colours (index 0, black, is
# see-through), as an uncompressed 8-bit BMP.
find_program(IMAGEMAGICK_CONVERT convert PATHS /usr/bin NO_DEFAULT_PATH)
find_program(IMAGEMAGICK_CONVERT convert REQUIRED)
set(out ${CONTENT_ROOT}/menu/s_loading_icon.bmp)
add_custom_command(OUTPUT ${out}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CONTENT_ROOT}/menu
  COMMAND ${IMAGEMAGICK_CONVERT} -size 32x32 xc:black -fill none -stroke "#FFCC00" -strokewidth 4
          -draw "circle 16,16 16,5" -colors 16 -type Palette -compress None BMP3:${out}
  COMMENT "convert content menu/s_loading_icon.bmp"
  VERBATIM)
list(APPEND CONTENT_OUTPUTS ${out})

# The texts stay loose in Data/languages, out of the archive: the game reads
# the archive first, so packed stores would hide what the text editor saves.
# The archive is packed from a copy of the tree without them.
set(CONTENT_PAK_TREE ${CMAKE_BINARY_DIR}/content-pak)
add_custom_command(OUTPUT ${BOOT_DATA}/Game.pak ${BOOT_DATA}/params+.bin
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BOOT_DATA}
  COMMAND ${CMAKE_COMMAND} -E remove_directory ${CONTENT_PAK_TREE}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CONTENT_ROOT} ${CONTENT_PAK_TREE}
  COMMAND ${CMAKE_COMMAND} -E remove_directory ${CONTENT_PAK_TREE}/languages
  COMMAND $<TARGET_FILE:pakc> ${CONTENT_PAK_TREE} ${BOOT_DATA}/Game.pak
  COMMAND ${CMAKE_COMMAND} -E copy ${CONTENT_ROOT}/params+.bin ${BOOT_DATA}/params+.bin
  COMMAND ${CMAKE_COMMAND} -E remove_directory ${BOOT_DATA}/languages
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CONTENT_ROOT}/languages ${BOOT_DATA}/languages
  DEPENDS pakc ${CONTENT_OUTPUTS}
  COMMENT "pakc Data/Game.pak, Data/languages"
  VERBATIM)
add_custom_target(boot_content DEPENDS ${BOOT_DATA}/Game.pak ${BOOT_DATA}/params+.bin)
add_custom_target(boot_data ALL
  COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:Game> ${BOOT_DATA}/Game.so
  COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:dvk_camera_cv> ${BOOT_DATA}/dvk_camera_cv.so
  COMMENT "Data/Game.so, Data/dvk_camera_cv.so"
  VERBATIM)
add_dependencies(boot_data boot_content Game dvk_camera_cv)
# The host tests read the content tree itself.
if(TARGET test_host)
  add_dependencies(test_host boot_content)
endif()

# The launcher's tests: two stand-ins for the library (one that records its
# arguments, one without the export), and what the tests start.
if(TARGET test_launcher_gl)
  add_library(launcher_stub MODULE ${CMAKE_SOURCE_DIR}/tests/launcher/stub/LaunchStub.cpp)
  target_link_libraries(launcher_stub PRIVATE dvk_wx)
  add_library(launcher_stub_noexport MODULE ${CMAKE_SOURCE_DIR}/tests/launcher/stub/NoExport.cpp)
  set_target_properties(launcher_stub launcher_stub_noexport PROPERTIES PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/launcher-stubs)
  # The game on the text editor's fixture (fixtures/textroot, copied in by
  # the test): the boot archive without the language list and the texts, so
  # that the fixture's loose "LangSets" is the one read.
  set(TEXT_GAME_PAK_TREE ${CMAKE_BINARY_DIR}/textgame-pak)
  set(TEXT_GAME_PAK ${CMAKE_BINARY_DIR}/tests/textgame/Game.pak)
  add_custom_command(OUTPUT ${TEXT_GAME_PAK}
    COMMAND ${CMAKE_COMMAND} -E remove_directory ${TEXT_GAME_PAK_TREE}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CONTENT_ROOT} ${TEXT_GAME_PAK_TREE}
    COMMAND ${CMAKE_COMMAND} -E remove_directory ${TEXT_GAME_PAK_TREE}/languages
    COMMAND ${CMAKE_COMMAND} -E remove ${TEXT_GAME_PAK_TREE}/LangSets.bin
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/tests/textgame
    COMMAND $<TARGET_FILE:pakc> ${TEXT_GAME_PAK_TREE} ${TEXT_GAME_PAK}
    DEPENDS pakc ${CONTENT_OUTPUTS}
    COMMENT "pakc tests/textgame/Game.pak"
    VERBATIM)
  add_custom_target(text_game_pak DEPENDS ${TEXT_GAME_PAK})
  target_compile_definitions(test_launcher_gl PRIVATE
    DVK_LAUNCHER="$<TARGET_FILE:launcher>"
    DVK_LAUNCHER_STUB="$<TARGET_FILE:launcher_stub>"
    DVK_LAUNCHER_STUB_NOEXPORT="$<TARGET_FILE:launcher_stub_noexport>"
    DVK_BOOT_DATA="${BOOT_DATA}"
    DVK_TEXT_GAME_PAK="${TEXT_GAME_PAK}")
  target_link_libraries(test_launcher_gl PRIVATE dvk_xinput)
  add_dependencies(test_launcher_gl launcher launcher_stub launcher_stub_noexport boot_data text_game_pak)
endif()
