# dvk_compile_texts(<tool> <source folder> <output folder> <extension> <list>)
# Adds a build step for every .txt below the source folder: "<tool> -o
# <output> <source>", the output in the output folder at the same relative
# path with .txt replaced by the extension (".bin" for rdbc), the folders on
# the way made. Each step depends on the tool and its source; the outputs
# are appended to the list variable, for the fixture target that waits on
# them. The build's log names each step by the tool and the output's path
# below ${DVK_FIXTURES}.
include_guard(GLOBAL)

function(dvk_compile_texts tool source dest ext list)
  file(GLOB_RECURSE texts CONFIGURE_DEPENDS ${source}/*.txt)
  file(RELATIVE_PATH label ${DVK_FIXTURES} ${dest})
  set(outputs ${${list}})
  foreach(src ${texts})
    file(RELATIVE_PATH rel ${source} ${src})
    string(REGEX REPLACE "\\.txt$" "${ext}" rel ${rel})
    set(out ${dest}/${rel})
    get_filename_component(outdir ${out} DIRECTORY)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
      COMMAND $<TARGET_FILE:${tool}> -o ${out} ${src}
      DEPENDS ${tool} ${src}
      COMMENT "${tool} ${label}/${rel}"
      VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  set(${list} ${outputs} PARENT_SCOPE)
endfunction()
