# One static library per layer, each linking only the layers below it.
#
#   dvk_add_layer(<target> FOLDERS <folder>... [BELOW <layer target>...]
#                 [PRIVATE_DEPS <target>...])
#
# The library is built from every .cpp below its folders. Nothing puts the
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
  cmake_parse_arguments(L "" "" "FOLDERS;BELOW;PRIVATE_DEPS" ${ARGN})
  set(tree ${CMAKE_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${tree})
  foreach(folder ${L_FOLDERS})
    get_filename_component(parent ${tree}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${tree}/${folder} SYMBOLIC)
  endforeach()
  dvk_collect_sources(sources ${L_FOLDERS})
  add_library(${target} STATIC ${sources})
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
