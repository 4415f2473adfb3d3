# One static library per layer, each linking only the layers below it.
#
#   dvk_add_layer(<target> FOLDERS <folder>... [ONLY <file>... | EXCEPT <file>...]
#                 [BELOW <layer target>...] [PRIVATE_DEPS <target>...])
#
# The library is built from every .cpp below its folders (ONLY: just the files
# of those names; EXCEPT: all but them). In a fuzz build its code carries the
# fuzzer's coverage instrumentation (the fuzz targets link the fuzzer, the
# test programs the sanitizers' runtime, which serves it). Nothing puts the
# source root on the include path: each layer gets a folder of its own in the
# build tree (layers/<target>/) holding links to its own source folders only,
# and hands it on to whoever links it. A file of a layer therefore finds the
# headers of its own layer and of the layers it links (BELOW, PUBLIC) and no
# other: an include that points up a layer fails to compile ("No such file").
#
# dvk_layer_link_check(<target>) adds a program that links the whole layer
# (every object, used or not) with only what the layer links: a call into a
# higher layer, even through a declaration written by hand, fails to link.
include(${CMAKE_CURRENT_LIST_DIR}/Sources.cmake)

function(dvk_add_layer target)
  cmake_parse_arguments(L "" "" "FOLDERS;ONLY;EXCEPT;BELOW;PRIVATE_DEPS" ${ARGN})
  set(tree ${CMAKE_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${tree})
  foreach(folder ${L_FOLDERS})
    get_filename_component(parent ${tree}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${tree}/${folder} SYMBOLIC)
  endforeach()
  dvk_collect_sources(sources ${L_FOLDERS})
  if(L_ONLY OR L_EXCEPT)
    set(kept "")
    foreach(source ${sources})
      get_filename_component(name ${source} NAME)
      list(FIND L_ONLY ${name} only)
      list(FIND L_EXCEPT ${name} except)
      if((L_ONLY AND only GREATER -1) OR (L_EXCEPT AND except EQUAL -1))
        list(APPEND kept ${source})
      endif()
    endforeach()
    set(sources ${kept})
  endif()
  add_library(${target} STATIC ${sources})
  if(DORVELKIN_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  target_include_directories(${target} PUBLIC ${tree})
  target_link_libraries(${target} PUBLIC ${L_BELOW} PRIVATE ${L_PRIVATE_DEPS})
endfunction()

function(dvk_layer_link_check target)
  set(main ${CMAKE_BINARY_DIR}/layers/link_check_main.cpp)
  if(NOT EXISTS ${main})
    file(WRITE ${main} "// Links a whole layer with only the layers below it.\nint main() { return 0; }\n")
  endif()
  add_executable(${target}_link_check ${main})
  target_link_libraries(${target}_link_check PRIVATE -Wl,--whole-archive ${target} -Wl,--no-whole-archive ${target})
endfunction()
