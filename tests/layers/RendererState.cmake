# The renderer keeps no state struct shared between files: each of its
# modules keeps its own in its source file, behind functions. No file names
# the old shared struct or its core-only switch.
# SOURCE is the source tree.
set(found "")
foreach(dir engine host tests bench tools fuzz)
  file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/${dir}/*.cpp ${SOURCE}/${dir}/*.h ${SOURCE}/${dir}/*.c)
  foreach(file ${files})
    file(STRINGS ${SOURCE}/${file} hits REGEX "BlueRosesState|DORVELKIN_RENDERER_CORE")
    if(hits)
      list(APPEND found ${file})
    endif()
  endforeach()
endforeach()
if(found)
  string(REPLACE ";" ", " found "${found}")
  message(FATAL_ERROR "these files reach a renderer state struct shared between files: ${found}")
endif()
