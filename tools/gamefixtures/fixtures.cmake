# The game model's test data roots, compiled by rdbc:
#   ${DVK_FIXTURES}/gameroot   content/root with the overlays of
#                              tests/data/game/gameroot (a hostile language)
#   ${DVK_FIXTURES}/gameroot2  the same with the tables of
#                              tests/data/game/gameroot2 in place (too many
#                              words, parts and tutorials, the doctor alone,
#                              no contest)
# An overlay file replaces the content file of the same path; an overlay file
# without one is added. The rows are written by gentables.py beside this file.
set(GAME_CONTENT ${CMAKE_SOURCE_DIR}/content/root)
set(GAME_OVERLAYS ${CMAKE_SOURCE_DIR}/tests/data/game)
file(GLOB_RECURSE GAME_CONTENT_TEXTS CONFIGURE_DEPENDS RELATIVE ${GAME_CONTENT} ${GAME_CONTENT}/*.txt)
set(GAME_FIXTURE_OUTPUTS "")

# dvk_game_root(<root name> <overlay folder>...): later overlays win.
function(dvk_game_root name)
  set(sources "")
  foreach(rel ${GAME_CONTENT_TEXTS})
    set(src_${rel} ${GAME_CONTENT}/${rel})
    list(APPEND sources ${rel})
  endforeach()
  foreach(overlay ${ARGN})
    file(GLOB_RECURSE texts CONFIGURE_DEPENDS RELATIVE ${GAME_OVERLAYS}/${overlay} ${GAME_OVERLAYS}/${overlay}/*.txt)
    foreach(rel ${texts})
      set(src_${rel} ${GAME_OVERLAYS}/${overlay}/${rel})
      list(APPEND sources ${rel})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES sources)
  set(outputs "")
  foreach(rel ${sources})
    string(REGEX REPLACE "\\.txt$" ".bin" relbin ${rel})
    set(out ${DVK_FIXTURES}/${name}/${relbin})
    get_filename_component(outdir ${out} DIRECTORY)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
      COMMAND $<TARGET_FILE:rdbc> -o ${out} ${src_${rel}}
      DEPENDS rdbc ${src_${rel}}
      COMMENT "rdbc ${name}/${relbin}"
      VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  set(GAME_FIXTURE_OUTPUTS ${GAME_FIXTURE_OUTPUTS} ${outputs} PARENT_SCOPE)
endfunction()

dvk_game_root(gameroot gameroot)
dvk_game_root(gameroot2 gameroot gameroot2)
add_custom_target(game_fixtures DEPENDS ${GAME_FIXTURE_OUTPUTS})
add_dependencies(fixtures game_fixtures)

# The game root also holds the message-box GUIs of the menu fixtures (their
# levels, looks, font and sounds), which the game object loads at Init.
add_custom_target(game_fixture_guis
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DVK_FIXTURES}/gameroot/levels
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${DVK_FIXTURES}/menugui/menu ${DVK_FIXTURES}/gameroot/menu
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${DVK_FIXTURES}/menugui/fonts ${DVK_FIXTURES}/gameroot/fonts
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${DVK_FIXTURES}/menugui/audio ${DVK_FIXTURES}/gameroot/audio/eng
  COMMAND sh -c "cp ${DVK_FIXTURES}/menugui/levels/MsgBox_*.bin ${DVK_FIXTURES}/gameroot/levels/"
  COMMENT "gameroot: the message-box GUIs"
  VERBATIM)
add_dependencies(game_fixture_guis menugui_fixtures game_fixtures)
add_dependencies(fixtures game_fixture_guis)
