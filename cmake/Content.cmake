# The boot data root: build/Data holds Game.so (a link to the built library),
# Game.pak (every content file, packed by pakc) and params+.bin (also loose,
# for a look at the start-up words). The content is compiled by our tools
# from content/ into build/content-root, the tree the archive is packed from:
#   content/root/**/<name>.txt   rdbc    -> content-root/**/<name>.bin
#   content/scenes/Title.txt     scenec  -> content-root/levels_data/Title/Title.r
#   content/scenes/baby.txt      scenec  -> content-root/objects/baby.r
#   content/scenes/objects/<name>.txt scenec -> content-root/objects/<name>.r
#   content/fonts/fonts.txt      fontc   -> content-root/fonts/<name>.fnt, .tga
#   content/images, sounds, speech (cmake/ContentAssets.cmake): pictures,
#                                sounds and speech models
#   (drawn here)                 convert -> content-root/menu/s_loading_icon.bmp
# `scripts/run.sh` starts the launcher in build/, which loads Data/Game.so.
# With the tests, this also builds the launcher's test libraries and makes
# the launcher tests wait for the launcher, the library and the data root.
if(NOT TARGET rdbc OR NOT TARGET pakc OR NOT TARGET scenec OR NOT TARGET fontc OR NOT TARGET sfxc
   OR NOT TARGET speechc)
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

# The baby the rooms show: content/scenes/baby.txt -> objects/baby.r.
set(out ${CONTENT_ROOT}/objects/baby.r)
add_custom_command(OUTPUT ${out}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CONTENT_ROOT}/objects
  COMMAND $<TARGET_FILE:scenec> -o ${out} ${CONTENT_SOURCE}/scenes/baby.txt
  DEPENDS scenec ${CONTENT_SOURCE}/scenes/baby.txt
  COMMENT "scenec content objects/baby.r"
  VERBATIM)
list(APPEND CONTENT_OUTPUTS ${out})

# The mini-games' props (tools/gamefixtures/genminigames.py):
# content/scenes/objects/<name>.txt -> objects/<name>.r.
file(GLOB CONTENT_OBJECT_SCENES CONFIGURE_DEPENDS ${CONTENT_SOURCE}/scenes/objects/*.txt)
foreach(scene ${CONTENT_OBJECT_SCENES})
  get_filename_component(name ${scene} NAME_WE)
  set(out ${CONTENT_ROOT}/objects/${name}.r)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CONTENT_ROOT}/objects
    COMMAND $<TARGET_FILE:scenec> -o ${out} ${scene}
    DEPENDS scenec ${scene}
    COMMENT "scenec content objects/${name}.r"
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

# Fonts, pictures, sounds and speech models of the content lists
# (cmake/ContentAssets.cmake).
include(${CMAKE_SOURCE_DIR}/cmake/ContentAssets.cmake)
dvk_content_assets(${CONTENT_ROOT} CONTENT_OUTPUTS)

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

add_custom_command(OUTPUT ${BOOT_DATA}/Game.pak ${BOOT_DATA}/params+.bin
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BOOT_DATA}
  COMMAND $<TARGET_FILE:pakc> ${CONTENT_ROOT} ${BOOT_DATA}/Game.pak
  COMMAND ${CMAKE_COMMAND} -E copy ${CONTENT_ROOT}/params+.bin ${BOOT_DATA}/params+.bin
  DEPENDS pakc ${CONTENT_OUTPUTS}
  COMMENT "pakc Data/Game.pak"
  VERBATIM)
add_custom_target(boot_content DEPENDS ${BOOT_DATA}/Game.pak ${BOOT_DATA}/params+.bin)
add_custom_target(boot_data ALL
  COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:Game> ${BOOT_DATA}/Game.so
  COMMENT "Data/Game.so"
  VERBATIM)
add_dependencies(boot_data boot_content Game)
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
  target_compile_definitions(test_launcher_gl PRIVATE
    DVK_LAUNCHER="$<TARGET_FILE:launcher>"
    DVK_LAUNCHER_STUB="$<TARGET_FILE:launcher_stub>"
    DVK_LAUNCHER_STUB_NOEXPORT="$<TARGET_FILE:launcher_stub_noexport>"
    DVK_BOOT_DATA="${BOOT_DATA}")
  target_link_libraries(test_launcher_gl PRIVATE dvk_xinput)
  add_dependencies(test_launcher_gl launcher launcher_stub launcher_stub_noexport boot_data)
endif()
