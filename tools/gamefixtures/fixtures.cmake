# The game model's test data roots, compiled by rdbc:
#   ${DVK_FIXTURES}/gameroot   content/root with the overlays of
#                              tests/data/game/gameroot (a hostile language,
#                              room object templates in template/Entity and
#                              template/Generic)
#   ${DVK_FIXTURES}/gameroot2  the same with the tables of
#                              tests/data/game/gameroot2 in place (too many
#                              words, parts and tutorials, the doctor alone,
#                              no contest)
# the content's assets (cmake/ContentAssets.cmake) in gameroot, and in
# gameroot/objects the baby_0.r .. baby_3.r copies of the grid baby (baby.r),
# the scenes of tests/data/game/scenes (a three-node rig baby_rig.r, the
# menus' test models, a tool's models) and the
# textures of the parts the body tests dress it in, 8 x 8 TGA of one colour
# each (ImageMagick, see BABY_TEXTURES).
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

set(BABY_OBJECTS ${DVK_FIXTURES}/gameroot/objects)
# The tests' scenes: the three-node rig, the models the menus fit and
# retexture (menu_box, menu_flat, cloth_four), the bath tub tool with its "d"
# state and icon, and the mini-games' test props.
file(GLOB GAME_TEST_SCENES CONFIGURE_DEPENDS ${GAME_OVERLAYS}/scenes/*.txt)
# A test scene of the same name stands in for the content's (the tests read
# its nodes and looks).
set(GAME_TEST_SCENE_NAMES "")
foreach(scene ${GAME_TEST_SCENES})
  get_filename_component(name ${scene} NAME_WE)
  list(APPEND GAME_TEST_SCENE_NAMES ${name})
endforeach()
# The content's assets (the baby, the rooms and their objects, the
# mini-games' props, the baby's animations, the music, the hair textures,
# the fonts, pictures, sounds, speech models and face cascade:
# cmake/ContentAssets.cmake).
include(${CMAKE_SOURCE_DIR}/cmake/ContentAssets.cmake)
dvk_content_assets(${DVK_FIXTURES}/gameroot GAME_FIXTURE_OUTPUTS SKIP_OBJECTS ${GAME_TEST_SCENE_NAMES})
# The content's models (the props the tools in use show); the babies of the
# phases are the tests' grid baby below.
dvk_content_shapes(${DVK_FIXTURES}/gameroot GAME_FIXTURE_OUTPUTS SKIP_OBJECTS ${GAME_TEST_SCENE_NAMES}
  baby_0 baby_1 baby_2 baby_3)
foreach(scene ${GAME_TEST_SCENES})
  get_filename_component(name ${scene} NAME_WE)
  add_custom_command(OUTPUT ${BABY_OBJECTS}/${name}.r
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BABY_OBJECTS}
    COMMAND $<TARGET_FILE:scenec> -o ${BABY_OBJECTS}/${name}.r ${scene}
    DEPENDS scenec ${scene}
    COMMENT "scenec gameroot/objects/${name}.r"
    VERBATIM)
  list(APPEND GAME_FIXTURE_OUTPUTS ${BABY_OBJECTS}/${name}.r)
endforeach()
# The baby templates of the content show "baby_<phase>"; in the tests' root
# each is the grid baby, whose material squares the tests read back.
foreach(phase 0 1 2 3)
  add_custom_command(OUTPUT ${BABY_OBJECTS}/baby_${phase}.r
    COMMAND ${CMAKE_COMMAND} -E copy ${BABY_OBJECTS}/baby.r ${BABY_OBJECTS}/baby_${phase}.r
    DEPENDS ${BABY_OBJECTS}/baby.r
    COMMENT "gameroot/objects/baby_${phase}.r"
    VERBATIM)
  list(APPEND GAME_FIXTURE_OUTPUTS ${BABY_OBJECTS}/baby_${phase}.r)
endforeach()

# The "Map" textures of the baby's parts are the content's own
# (content/images/images.txt, made into gameroot/objects with the content's
# assets above): the tests read their colours back (the face, body, eyes and
# hair of the first base presets, the nappy, the first outfits, a sweater, a
# bib and the dirty nappy).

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
