# The content's assets other than its stores, made by our tools into a data
# root (the boot data root's tree and the game's test roots alike):
#   content/scenes/baby.txt            scenec  -> <root>/objects/baby.r
#   content/scenes/objects/<name>.txt  scenec  -> <root>/objects/<name>.r
#   content/scenes/levels/<name>.txt   scenec  -> <root>/levels_data/<name>/<name>.r
#   content/anims/<name>.txt           ranc    -> <root>/objects/<name>.ran
#   content/audio/<name>.txt           musc    -> <root>/audio/<name>.mus and the
#                                                 numbered samples it plays
#   CONTENT_TEXTURES below             convert -> <root>/objects/<name>.tga
# dvk_content_assets(<root> <output list variable>) adds the build steps and
# appends their outputs to the variable.
include_guard(GLOBAL)

function(dvk_content_assets root outvar)
  set(CONTENT_SOURCE_DIR ${CMAKE_SOURCE_DIR}/content)
  file(GLOB CONTENT_OBJECT_SCENES CONFIGURE_DEPENDS ${CONTENT_SOURCE_DIR}/scenes/objects/*.txt)
  file(GLOB CONTENT_LEVEL_SCENES CONFIGURE_DEPENDS ${CONTENT_SOURCE_DIR}/scenes/levels/*.txt)
  file(GLOB CONTENT_ANIMS CONFIGURE_DEPENDS ${CONTENT_SOURCE_DIR}/anims/*.txt)
  file(GLOB CONTENT_MUSIC CONFIGURE_DEPENDS ${CONTENT_SOURCE_DIR}/audio/*.txt)
  file(GLOB CONTENT_WAVS CONFIGURE_DEPENDS ${CONTENT_SOURCE_DIR}/audio/*.wav)
  # name=RRGGBB: the hair of the hair ornaments by ethnicity and colour (the
  # game's hair texture table), 8 x 8 of one colour.
  set(CONTENT_TEXTURES
    a3_codino1_blk=202020
    a3_codino1_brw=704020
    a3_codino1_red=C04010
    a3_codino1_bnd=E0C060
    a3_codino1_asn=101010
    a3_codino1_ind=302010)
  find_program(DVK_CONTENT_CONVERT NAMES convert-im6.q16 convert-im6 convert)
  set(outputs "")
  foreach(scene ${CONTENT_SOURCE_DIR}/scenes/baby.txt ${CONTENT_OBJECT_SCENES})
    get_filename_component(name ${scene} NAME_WE)
    set(out ${root}/objects/${name}.r)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${root}/objects
      COMMAND $<TARGET_FILE:scenec> -o ${out} ${scene}
      DEPENDS scenec ${scene}
      COMMENT "scenec ${out}"
      VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  foreach(scene ${CONTENT_LEVEL_SCENES})
    get_filename_component(name ${scene} NAME_WE)
    set(out ${root}/levels_data/${name}/${name}.r)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${root}/levels_data/${name}
      COMMAND $<TARGET_FILE:scenec> -o ${out} ${scene}
      DEPENDS scenec ${scene}
      COMMENT "scenec ${out}"
      VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  foreach(anim ${CONTENT_ANIMS})
    get_filename_component(name ${anim} NAME_WE)
    set(out ${root}/objects/${name}.ran)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${root}/objects
      COMMAND $<TARGET_FILE:ranc> -o ${out} ${anim}
      DEPENDS ranc ${anim}
      COMMENT "ranc ${out}"
      VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  foreach(music ${CONTENT_MUSIC})
    get_filename_component(name ${music} NAME_WE)
    set(out ${root}/audio/${name}.mus)
    # The samples a module plays stand beside it as "<number>.sfx".
    file(STRINGS ${music} samples REGEX "^sample[ \t]+[0-9]+")
    set(sfx "")
    foreach(line ${samples})
      string(REGEX REPLACE "^sample[ \t]+([0-9]+).*$" "\\1" number "${line}")
      list(APPEND sfx ${root}/audio/${number}.sfx)
    endforeach()
    add_custom_command(OUTPUT ${out} ${sfx}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${root}/audio
      COMMAND $<TARGET_FILE:musc> -o ${out} ${music}
      DEPENDS musc ${music} ${CONTENT_WAVS}
      COMMENT "musc ${out}"
      VERBATIM)
    list(APPEND outputs ${out} ${sfx})
  endforeach()
  if(DVK_CONTENT_CONVERT)
    foreach(entry ${CONTENT_TEXTURES})
      string(REPLACE "=" ";" pair ${entry})
      list(GET pair 0 name)
      list(GET pair 1 colour)
      set(out ${root}/objects/${name}.tga)
      add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${root}/objects
        COMMAND ${DVK_CONTENT_CONVERT} -size 8x8 "xc:#${colour}" -type truecolor -compress none TGA:${out}
        DEPENDS ${CMAKE_SOURCE_DIR}/cmake/ContentAssets.cmake
        COMMENT "ImageMagick ${out}"
        VERBATIM)
      list(APPEND outputs ${out})
    endforeach()
  else()
    message(WARNING "the content's textures need ImageMagick (scripts/setup.sh installs it)")
  endif()
  set(${outvar} ${${outvar}} ${outputs} PARENT_SCOPE)
endfunction()
