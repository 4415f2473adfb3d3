# Everything the engine and game link against, gathered in one interface target.
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(GIF 5 REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(X11 REQUIRED)
find_package(GLEW REQUIRED)
find_package(OpenAL REQUIRED)
find_package(OpenMP REQUIRED COMPONENTS CXX)
find_package(wxWidgets 3.2 REQUIRED COMPONENTS gl media propgrid adv core base net xml)
find_package(PkgConfig REQUIRED)

add_library(dvk_deps INTERFACE)
# Toolkit headers are system headers: their warnings are not ours.
target_include_directories(dvk_deps SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS} ${OPENAL_INCLUDE_DIR})
target_compile_definitions(dvk_deps INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(dvk_deps INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(dvk_deps INTERFACE
  ${wxWidgets_LIBRARIES}
  OpenGL::GL OpenGL::GLU OpenGL::GLX GLEW::GLEW X11::X11
  ${OPENAL_LIBRARY}
  ZLIB::ZLIB
  GIF::GIF
  OpenMP::OpenMP_CXX
  Threads::Threads
  ${CMAKE_DL_LIBS})
