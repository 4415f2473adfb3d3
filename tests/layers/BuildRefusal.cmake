# Builds the layer probes of tests/layers/layers.cmake in BUILD_DIR and checks
# that the build refuses exactly what points up a layer.
function(build target out_result out_log)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  RESULT_VARIABLE result OUTPUT_VARIABLE log ERROR_VARIABLE log)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_log} "${log}" PARENT_SCOPE)
endfunction()

build(layer_probe_include_down result log)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a renderer file including the core and the devices does not build:\n${log}")
endif()

# The probe must fail to build, and for the reason matching `why`.
function(expect_refused target what why)
  build(${target} result log)
  if(result EQUAL 0)
    message(FATAL_ERROR "${what} was built")
  endif()
  if(NOT log MATCHES "${why}")
    message(FATAL_ERROR "${what} failed for another reason:\n${log}")
  endif()
endfunction()

# gcc: "engine/render/BlueRoses.h: No such file", clang: "'engine/render/BlueRoses.h' file not found"
expect_refused(layer_probe_include_up "a core file including the renderer"
               "engine/render/BlueRoses\\.h'?:? (No such file|file not found)")
# GNU ld: "undefined reference to `BlueRoses::GetLogicalWidth()'", lld (the
# sanitizer builds): "undefined symbol: BlueRoses::GetLogicalWidth()"
expect_refused(layer_probe_call_up_link_check "a core file calling the renderer, linked with the core layer alone,"
               "(undefined reference to [`']?|undefined symbol: )BlueRoses::GetLogicalWidth")
message(STATUS "the build refuses an upward include and an upward call")
