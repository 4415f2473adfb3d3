# Tests of the build itself.
#
# The probes below are left out of the normal build; the test
# BuildRefusesUpwardInclude builds them and expects the refusals:
#   layer_probe_include_up    a core file including the renderer: no such file
#   layer_probe_include_down  a renderer file including the core and devices: builds
#   layer_probe_call_up_link_check
#                             a core file calling the renderer through a
#                             declaration of its own: the core layer, linked
#                             whole on its own, has no such symbol
set(PROBES ${CMAKE_CURRENT_LIST_DIR}/probe)
add_library(layer_probe_include_up OBJECT EXCLUDE_FROM_ALL ${PROBES}/CoreIncludesRender.cpp)
target_link_libraries(layer_probe_include_up PRIVATE dvk_core)
add_library(layer_probe_include_down OBJECT EXCLUDE_FROM_ALL ${PROBES}/RenderIncludesCore.cpp)
target_link_libraries(layer_probe_include_down PRIVATE dvk_render)
add_library(layer_probe_call_up STATIC EXCLUDE_FROM_ALL ${PROBES}/CoreCallsRender.cpp)
target_link_libraries(layer_probe_call_up PUBLIC dvk_core)
dvk_layer_link_check(layer_probe_call_up)
set_target_properties(layer_probe_call_up_link_check PROPERTIES EXCLUDE_FROM_ALL TRUE)

add_test(NAME Layers.BuildRefusesUpwardIncludeAndCall
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/BuildRefusal.cmake)
# It runs the build tool in this build folder: alone.
set_tests_properties(Layers.BuildRefusesUpwardIncludeAndCall PROPERTIES LABELS "layers" RUN_SERIAL TRUE)

add_test(NAME Layers.ScriptRefusesUpwardInclude
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_layers_test.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(Layers.ScriptRefusesUpwardInclude PROPERTIES LABELS "layers")

add_test(NAME Layers.GameExportsOnlyItsEntryPoints
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:Game> -DMAP=${CMAKE_SOURCE_DIR}/cmake/Game.map
          -P ${CMAKE_CURRENT_LIST_DIR}/GameExports.cmake)
set_tests_properties(Layers.GameExportsOnlyItsEntryPoints PROPERTIES LABELS "layers")

add_test(NAME Layers.RendererSharesNoStateStruct
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/RendererState.cmake)
set_tests_properties(Layers.RendererSharesNoStateStruct PROPERTIES LABELS "layers")

# The documents: every relative link of README.md and docs/ names a file (and
# heading) that exists, and every tool and start-up word is documented; the
# second test holds the check to naming each gap.
add_test(NAME Docs.LinksToolsAndStartUpWordsAreDocumented
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-docs.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(Docs.LinksToolsAndStartUpWordsAreDocumented PROPERTIES LABELS "layers;docs")

add_test(NAME Docs.CheckNamesEachBrokenLinkAndGap
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_docs_test.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(Docs.CheckNamesEachBrokenLinkAndGap PROPERTIES LABELS "layers;docs")
