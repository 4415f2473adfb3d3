# Data of the actor class tests, in a data root ${DVK_FIXTURES}/actors:
#   levels_data/b_layer.bmp          a 64 x 32 layer picture (ImageMagick),
#                                     left half red, right half blue
#   levels_data/layerlvl/b_layer.bmp the same in the folder of level scene
#                                     "layerlvl"
find_program(DVK_IM_CONVERT NAMES convert-im6.q16 convert-im6 convert)
if(NOT DVK_IM_CONVERT)
  message(WARNING "actor fixtures need ImageMagick (scripts/setup.sh installs it)")
  return()
endif()
set(ACTOR_FIXTURE_DIR ${DVK_FIXTURES}/actors)
set(ACTOR_FIXTURE_OUTPUTS)
foreach(folder levels_data levels_data/layerlvl)
  set(out ${ACTOR_FIXTURE_DIR}/${folder}/b_layer.bmp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ACTOR_FIXTURE_DIR}/${folder}
    COMMAND ${DVK_IM_CONVERT} -size 32x32 xc:red -size 32x32 xc:blue +append -type truecolor BMP3:${out}
    DEPENDS ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "ImageMagick ${folder}/b_layer.bmp"
    VERBATIM)
  list(APPEND ACTOR_FIXTURE_OUTPUTS ${out})
endforeach()
add_custom_target(actor_fixtures DEPENDS ${ACTOR_FIXTURE_OUTPUTS})
add_dependencies(fixtures actor_fixtures)
