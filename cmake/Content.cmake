# The game's data root: build/Data holds Game.so (a link to the built
# library) and beside it the camera's module dvk_camera_cv.so (a link too),
# Game.pak (every content file but the texts and the speech models,
# packed by pakc), params+.bin (also loose, for a look at the start-up words),
# languages/ (the texts, loose: the text editor saves them there) and, loose
# because outside libraries read them from the disk: SphinxData/ (the speech
# models), the face cascade and background/sky.avi (avic). The content is
# compiled by our tools
# from content/ into build/content-root, the tree the archive is packed from:
#   content/root/**/<name>.txt   rdbc    -> content-root/**/<name>.bin
#   content/scenes/baby.txt, content/scenes/objects, content/scenes/levels,
#   content/anims, content/audio, the textures, content/fonts,
#   content/images, content/sounds, content/speech and the face cascade:
#                                cmake/ContentAssets.cmake
#   content/shapes/<file>.txt    shapegen, scenec -> content-root/objects/<scene>.r
#   (drawn here)                 convert -> content-root/menu/s_loading_icon.bmp
# `scripts/run.sh` starts the launcher in build/, which loads Data/Game.so.
# With the tests, this also builds the launcher's test libraries (the
# stand-ins and the boot game) and their data roots, and makes the launcher
# tests wait for the launcher, the libraries and the data roots.
if(NOT TARGET rdbc OR NOT TARGET pakc OR NOT TARGET scenec OR NOT TARGET fontc OR NOT TARGET ranc OR NOT TARGET musc
   OR NOT TARGET sfxc OR NOT TARGET speechc OR NOT TARGET shapegen)
  return()
endif()

set(CONTENT_SOURCE ${CMAKE_SOURCE_DIR}/content)
set(CONTENT_ROOT ${CMAKE_BINARY_DIR}/content-root)
set(BOOT_DATA ${CMAKE_BINARY_DIR}/Data)
set(CONTENT_OUTPUTS "")

# The stores, and the baby, the rooms, their objects, the baby's animations,
# the music, the hair textures, the fonts, pictures, sounds, speech models
# and the face cascade (cmake/ContentAssets.cmake, whose compile step serves
# every kind).
include(${CMAKE_SOURCE_DIR}/cmake/ContentAssets.cmake)
file(GLOB_RECURSE CONTENT_RDB_SOURCES CONFIGURE_DEPENDS ${CONTENT_SOURCE}/root/*.txt)
foreach(src ${CONTENT_RDB_SOURCES})
  file(RELATIVE_PATH rel ${CONTENT_SOURCE}/root ${src})
  string(REGEX REPLACE "\\.txt$" ".bin" rel ${rel})
  dvk_content_compile(rdbc ${src} ${CONTENT_ROOT}/${rel} CONTENT_OUTPUTS)
endforeach()
dvk_content_assets(${CONTENT_ROOT} CONTENT_OUTPUTS)

# The models of content/shapes (cmake/ContentAssets.cmake): the babies of
# the four phases and the props and room objects.
dvk_content_shapes(${CONTENT_ROOT} CONTENT_OUTPUTS)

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

# A content source taken away leaves what it was compiled to in the content
# tree, where the archive (packed from the whole tree) and the level tour
# would go on finding it: at each configure, the compiled files of the tree
# (rdbc's .bin, scenec's .r) that no source makes any more go, and with them
# the archive, which the next build packs again.
if(EXISTS ${CONTENT_ROOT})
  file(GLOB_RECURSE built LIST_DIRECTORIES false ${CONTENT_ROOT}/*.bin ${CONTENT_ROOT}/*.r)
  set(stale "")
  foreach(file ${built})
    if(NOT file IN_LIST CONTENT_OUTPUTS)
      list(APPEND stale ${file})
    endif()
  endforeach()
  if(stale)
    message(STATUS "content: no source makes these any more, removed: ${stale}")
    file(REMOVE ${stale} ${BOOT_DATA}/Game.pak)
  endif()
endif()

# The texts stay loose in Data/languages, out of the archive: the game reads
# the archive first, so packed stores would hide what the text editor saves.
# The speech recogniser's models stay loose in Data/SphinxData: the
# recogniser opens them by their paths on disk. The archive is packed from a
# copy of the tree without either.
set(CONTENT_PAK_TREE ${CMAKE_BINARY_DIR}/content-pak)
add_custom_command(OUTPUT ${BOOT_DATA}/Game.pak ${BOOT_DATA}/params+.bin
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BOOT_DATA}
  COMMAND ${CMAKE_COMMAND} -E remove_directory ${CONTENT_PAK_TREE}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CONTENT_ROOT} ${CONTENT_PAK_TREE}
  COMMAND ${CMAKE_COMMAND} -E remove_directory ${CONTENT_PAK_TREE}/languages
  COMMAND ${CMAKE_COMMAND} -E remove_directory ${CONTENT_PAK_TREE}/SphinxData
  COMMAND ${CMAKE_COMMAND} -E rm -f ${CONTENT_PAK_TREE}/haarcascade_frontalface_alt.xml
  COMMAND $<TARGET_FILE:pakc> ${CONTENT_PAK_TREE} ${BOOT_DATA}/Game.pak
  COMMAND ${CMAKE_COMMAND} -E copy ${CONTENT_ROOT}/params+.bin ${BOOT_DATA}/params+.bin
  COMMAND ${CMAKE_COMMAND} -E remove_directory ${BOOT_DATA}/languages
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CONTENT_ROOT}/languages ${BOOT_DATA}/languages
  COMMAND ${CMAKE_COMMAND} -E remove_directory ${BOOT_DATA}/SphinxData
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CONTENT_ROOT}/SphinxData ${BOOT_DATA}/SphinxData
  DEPENDS pakc ${CONTENT_OUTPUTS}
  COMMENT "pakc Data/Game.pak, Data/languages, Data/SphinxData"
  VERBATIM)
# Loose files beside the archive: the file layer serves an archived name
# before the disk, and these are read by outside libraries from a path on
# the disk (or written by the text editor), so none of them is packed.
set(BOOT_LOOSE "")

# The face detector's cascade for the photo camera, from the opencv-data
# package.
find_file(FACE_CASCADE haarcascade_frontalface_alt.xml
  PATHS /usr/share/opencv4/haarcascades /usr/share/opencv/haarcascades NO_DEFAULT_PATH)
if(NOT FACE_CASCADE)
  message(FATAL_ERROR "haarcascade_frontalface_alt.xml not found: install the opencv-data package")
endif()
add_custom_command(OUTPUT ${BOOT_DATA}/haarcascade_frontalface_alt.xml
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BOOT_DATA}
  COMMAND ${CMAKE_COMMAND} -E copy ${FACE_CASCADE} ${BOOT_DATA}/haarcascade_frontalface_alt.xml
  DEPENDS ${FACE_CASCADE}
  COMMENT "Data/haarcascade_frontalface_alt.xml"
  VERBATIM)
list(APPEND BOOT_LOOSE ${BOOT_DATA}/haarcascade_frontalface_alt.xml)

# The video background "sky" (background type 3; the media control plays it
# from the disk): 24 pictures drawn by ImageMagick, a sun rising across a
# sky with a cloud drifting the other way, made into Data/background/sky.avi
# by avic (Motion JPEG, 12 pictures a second).
if(TARGET avic)
  set(VIDEO_FRAMES ${CMAKE_BINARY_DIR}/content-video/sky)
  set(draw_commands "")
  foreach(i RANGE 0 23)
    math(EXPR sunX "120 + ${i} * 12")
    math(EXPR sunY "200 - ${i} * 4")
    math(EXPR sunEdge "${sunY} - 50")
    math(EXPR cloudX "640 - ${i} * 8")
    math(EXPR cloud2X "${cloudX} + 70")
    string(LENGTH "${i}" digits)
    set(number ${i})
    if(digits EQUAL 1)
      set(number 0${i})
    endif()
    list(APPEND draw_commands COMMAND ${IMAGEMAGICK_CONVERT} -size 852x480 "gradient:#3060C0-#A8D8F8"
      -fill "#FFE070" -draw "circle ${sunX},${sunY} ${sunX},${sunEdge}"
      -fill white -draw "ellipse ${cloudX},300 90,30 0,360" -draw "ellipse ${cloud2X},285 60,28 0,360"
      -fill "#60A040" -draw "rectangle 0,420 852,480"
      BMP3:${VIDEO_FRAMES}/sky_${number}.bmp)
  endforeach()
  add_custom_command(OUTPUT ${BOOT_DATA}/background/sky.avi
    COMMAND ${CMAKE_COMMAND} -E remove_directory ${VIDEO_FRAMES}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VIDEO_FRAMES}
    ${draw_commands}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BOOT_DATA}/background
    COMMAND $<TARGET_FILE:avic> -r 12 --mjpeg -o ${BOOT_DATA}/background/sky.avi ${VIDEO_FRAMES}/sky_%02d.bmp
    DEPENDS avic
    COMMENT "convert, avic Data/background/sky.avi"
    VERBATIM)
  list(APPEND BOOT_LOOSE ${BOOT_DATA}/background/sky.avi)
endif()

add_custom_target(boot_content DEPENDS ${BOOT_DATA}/Game.pak ${BOOT_DATA}/params+.bin ${BOOT_LOOSE})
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
  # The boot game's title level "Title" (tests/data/bootroot/BootTitle.txt)
  # and its scene, which the game's content does not ship: a tree of their
  # own, fixtures/boottitle, copied into the boot game's roots below.
  set(BOOT_TITLE_TREE ${CMAKE_BINARY_DIR}/fixtures/boottitle)
  set(BOOT_TITLE_OUTPUTS "")
  dvk_content_compile(rdbc ${CMAKE_SOURCE_DIR}/tests/data/bootroot/BootTitle.txt
    ${BOOT_TITLE_TREE}/levels/Title.bin BOOT_TITLE_OUTPUTS)
  dvk_content_compile(scenec ${CMAKE_SOURCE_DIR}/tests/data/bootroot/TitleScene.txt
    ${BOOT_TITLE_TREE}/levels_data/Title/Title.r BOOT_TITLE_OUTPUTS)

  # The game on the text editor's fixture (fixtures/textroot, copied in by
  # the test): the boot archive without the language list and the texts, so
  # that the fixture's loose "LangSets" is the one read, with the boot title.
  set(TEXT_GAME_PAK_TREE ${CMAKE_BINARY_DIR}/textgame-pak)
  set(TEXT_GAME_PAK ${CMAKE_BINARY_DIR}/tests/textgame/Game.pak)
  add_custom_command(OUTPUT ${TEXT_GAME_PAK}
    COMMAND ${CMAKE_COMMAND} -E remove_directory ${TEXT_GAME_PAK_TREE}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CONTENT_ROOT} ${TEXT_GAME_PAK_TREE}
    COMMAND ${CMAKE_COMMAND} -E remove_directory ${TEXT_GAME_PAK_TREE}/languages
    COMMAND ${CMAKE_COMMAND} -E remove ${TEXT_GAME_PAK_TREE}/LangSets.bin
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/fixtures/bootgame/params+.bin ${TEXT_GAME_PAK_TREE}/params+.bin
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${BOOT_TITLE_TREE} ${TEXT_GAME_PAK_TREE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/tests/textgame
    COMMAND $<TARGET_FILE:pakc> ${TEXT_GAME_PAK_TREE} ${TEXT_GAME_PAK}
    DEPENDS pakc ${CONTENT_OUTPUTS} ${BOOT_TITLE_OUTPUTS} ${CMAKE_BINARY_DIR}/fixtures/bootgame/params+.bin
    COMMENT "pakc tests/textgame/Game.pak"
    VERBATIM)
  add_custom_target(text_game_pak DEPENDS ${TEXT_GAME_PAK})
  # Their paths reach the tests through tests/support/TestPaths.h.
  add_dependencies(test_launcher_gl launcher launcher_stub launcher_stub_noexport boot_data text_game_pak)
  target_link_libraries(test_launcher_gl PRIVATE dvk_xinput)

  # The boot game as a library: Game.so's layers and exports without the unit
  # that installs the game model, so LaunchEmulator makes the host's boot
  # game (tests/launcher-stubs/BootGame.so). Its data root,
  # fixtures/bootgame, is the boot content with the boot title and the
  # start-up parameters of tests/data/bootroot/params+.txt (the title level
  # "Title"); the text
  # editor's archive and fixtures/bootroot carry the same parameters.
  add_library(boot_game MODULE ${CMAKE_SOURCE_DIR}/tests/launcher/stub/BootGameLibrary.cpp)
  set_target_properties(boot_game PROPERTIES PREFIX "" OUTPUT_NAME "BootGame"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/launcher-stubs LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/Game.map)
  target_link_libraries(boot_game PRIVATE -Wl,--whole-archive ${DVK_LAYERS} -Wl,--no-whole-archive ${DVK_LAYERS})
  target_link_options(boot_game PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/Game.map)
  if(NOT (DORVELKIN_SANITIZE OR DORVELKIN_FUZZ))
    target_link_options(boot_game PRIVATE -Wl,--no-undefined)
  endif()
  set(BOOT_PARAMS ${CMAKE_BINARY_DIR}/fixtures/bootgame/params+.bin)
  set(BOOT_PARAMS_SOURCE ${CMAKE_SOURCE_DIR}/tests/data/bootroot/params+.txt)
  set(BOOTGAME_TREE ${CMAKE_BINARY_DIR}/fixtures/bootgame/tree)
  add_custom_command(OUTPUT ${BOOT_PARAMS} ${CMAKE_BINARY_DIR}/fixtures/bootgame/Game.pak
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${BOOTGAME_TREE}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CONTENT_PAK_TREE} ${BOOTGAME_TREE}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${BOOT_TITLE_TREE} ${BOOTGAME_TREE}
    COMMAND $<TARGET_FILE:rdbc> -o ${BOOT_PARAMS} ${BOOT_PARAMS_SOURCE}
    COMMAND ${CMAKE_COMMAND} -E copy ${BOOT_PARAMS} ${BOOTGAME_TREE}/params+.bin
    COMMAND $<TARGET_FILE:pakc> ${BOOTGAME_TREE} ${CMAKE_BINARY_DIR}/fixtures/bootgame/Game.pak
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/fixtures/bootgame/languages
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CONTENT_ROOT}/languages ${CMAKE_BINARY_DIR}/fixtures/bootgame/languages
    DEPENDS rdbc pakc ${BOOT_DATA}/Game.pak ${BOOT_TITLE_OUTPUTS} ${BOOT_PARAMS_SOURCE}
    COMMENT "the launcher tests' boot game root fixtures/bootgame"
    VERBATIM)
  add_custom_target(bootgame_fixture DEPENDS ${BOOT_PARAMS})
  add_dependencies(test_launcher_gl boot_game bootgame_fixture)

  # A boot data root whose title also holds a 2D menu image and a particle
  # effect drawn as sprites (tests/data/bootroot/Title.txt), in
  # fixtures/bootroot: the content tree with that title, the menu image
  # menu/b_logo.bmp (red) and the particle picture atom/s_spark.bmp (green),
  # packed into Game.pak beside the start-up parameters.
  set(BOOTROOT ${CMAKE_BINARY_DIR}/fixtures/bootroot)
  set(BOOTROOT_TREE ${BOOTROOT}/tree)
  set(BOOTROOT_TITLE ${CMAKE_SOURCE_DIR}/tests/data/bootroot/Title.txt)
  add_custom_command(OUTPUT ${BOOTROOT}/Game.pak ${BOOTROOT}/params+.bin
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${BOOTROOT_TREE}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CONTENT_ROOT} ${BOOTROOT_TREE}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${BOOT_TITLE_TREE} ${BOOTROOT_TREE}
    COMMAND $<TARGET_FILE:rdbc> -o ${BOOTROOT_TREE}/levels/Title.bin ${BOOTROOT_TITLE}
    COMMAND ${CMAKE_COMMAND} -E copy ${BOOT_PARAMS} ${BOOTROOT_TREE}/params+.bin
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BOOTROOT_TREE}/menu ${BOOTROOT_TREE}/atom
    COMMAND ${IMAGEMAGICK_CONVERT} -size 64x32 "xc:#FF0000" -type truecolor BMP3:${BOOTROOT_TREE}/menu/b_logo.bmp
    COMMAND ${IMAGEMAGICK_CONVERT} -size 16x16 "xc:#00FF00" -type truecolor BMP3:${BOOTROOT_TREE}/atom/s_spark.bmp
    COMMAND $<TARGET_FILE:pakc> ${BOOTROOT_TREE} ${BOOTROOT}/Game.pak
    COMMAND ${CMAKE_COMMAND} -E copy ${BOOTROOT_TREE}/params+.bin ${BOOTROOT}/params+.bin
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${BOOTROOT}/languages
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CONTENT_ROOT}/languages ${BOOTROOT}/languages
    DEPENDS rdbc pakc ${CONTENT_OUTPUTS} ${BOOT_TITLE_OUTPUTS} ${BOOTROOT_TITLE} ${BOOT_PARAMS}
    COMMENT "the launcher tests' boot data root fixtures/bootroot"
    VERBATIM)
  add_custom_target(bootroot_fixture DEPENDS ${BOOTROOT}/Game.pak ${BOOTROOT}/params+.bin)
  add_dependencies(test_launcher_gl bootroot_fixture)
endif()

# The tools' tests read the models the build made into the content tree.
foreach(target test_tools test_tools_gl)
  if(TARGET ${target})
    add_dependencies(${target} boot_content)
  endif()
endforeach()

# The content's consistency over the built data root (tools/datalint: the
# pending list holds what the content still lacks, the allow list the
# behaviours no level needs).
if(TARGET datalint AND TARGET test_tools)
  add_test(NAME datalint
    COMMAND $<TARGET_FILE:datalint> --pending ${CMAKE_SOURCE_DIR}/tools/datalint/pending.txt
            --allow ${CMAKE_SOURCE_DIR}/tools/datalint/allowed-unused.txt ${CONTENT_SOURCE}/root ${BOOT_DATA})
  set_tests_properties(datalint PROPERTIES LABELS "content" ENVIRONMENT "ALSOFT_DRIVERS=null")
  add_dependencies(test_tools datalint boot_data)
endif()
