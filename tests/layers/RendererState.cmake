# Only the renderer core reads the renderer's state struct: no file outside
# the list below names BlueRosesState, includes its header or claims to be
# part of the core. Everything else calls the functions BlueRoses.h gathers.
# SOURCE is the source tree.
set(core
  engine/render/BlueRoses.cpp
  engine/render/BlueRosesState.h
  engine/render/Culling.cpp
  engine/render/FrameServices.cpp
  engine/render/Glow.cpp
  engine/render/ImmediateDraw.cpp
  engine/render/Lights.cpp
  engine/render/OTable.cpp
  engine/render/Projection.cpp
  engine/render/QueuedDraw.cpp
  engine/render/RPartitionTree.cpp
  engine/render/RenderState.cpp
  engine/render/RendererModules.cpp
  engine/render/ScreenMapping.cpp
  engine/render/VertexDraw.cpp)
set(found "")
foreach(dir engine host tests bench tools fuzz)
  file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/${dir}/*.cpp ${SOURCE}/${dir}/*.h ${SOURCE}/${dir}/*.c)
  foreach(file ${files})
    file(STRINGS ${SOURCE}/${file} hits REGEX "BlueRosesState|DORVELKIN_RENDERER_CORE")
    if(hits)
      list(FIND core ${file} at)
      if(at LESS 0)
        list(APPEND found ${file})
      endif()
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "outside the renderer core, these files reach the renderer's state struct: ${found}")
endif()
