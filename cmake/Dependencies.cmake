# What the engine and game link against, one interface target per concern so
# that each layer takes only what it uses, and PRIVATE where it is an
# implementation detail (the toolkit's and GL's flags then reach only the code
# that includes them).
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

# The toolkit (wxWidgets). Its headers are system headers: their warnings are
# not ours.
add_library(dvk_wx INTERFACE)
target_include_directories(dvk_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(dvk_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(dvk_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(dvk_wx INTERFACE ${wxWidgets_LIBRARIES})

# The toolkit's base library alone (logging, streams, text conversion,
# archives; no windows), for the layers that use nothing else: a program of
# those layers loads no window system at start.
set(DVK_WX_BASE_LIBRARIES ${wxWidgets_LIBRARIES})
list(FILTER DVK_WX_BASE_LIBRARIES INCLUDE REGEX "^(-L.*|-pthread|.*wx_baseu-[0-9.]+(\\.so)?)$")
add_library(dvk_wxbase INTERFACE)
target_include_directories(dvk_wxbase SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(dvk_wxbase INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(dvk_wxbase INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(dvk_wxbase INTERFACE ${DVK_WX_BASE_LIBRARIES})

# OpenGL with its extension loader and the X11 window system.
add_library(dvk_gl INTERFACE)
target_link_libraries(dvk_gl INTERFACE OpenGL::GL OpenGL::GLU OpenGL::GLX GLEW::GLEW X11::X11)

# Sound output.
add_library(dvk_sound INTERFACE)
target_include_directories(dvk_sound SYSTEM INTERFACE ${OPENAL_INCLUDE_DIR})
target_link_libraries(dvk_sound INTERFACE ${OPENAL_LIBRARY})

# Keyboard and pointer snapshots (Xlib) and scripted key presses (XTest).
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst)
add_library(dvk_xinput INTERFACE)
target_link_libraries(dvk_xinput INTERFACE X11::X11 PkgConfig::XTST)

# Speech recognition (pocketsphinx on sphinxbase). Their headers are system
# headers: their warnings are not ours.
pkg_check_modules(SPHINX REQUIRED IMPORTED_TARGET pocketsphinx sphinxbase)
add_library(dvk_speech INTERFACE)
target_include_directories(dvk_speech SYSTEM INTERFACE ${SPHINX_INCLUDE_DIRS})
target_link_libraries(dvk_speech INTERFACE PkgConfig::SPHINX)

# Camera capture and face detection (OpenCV 4, only the modules we call).
find_package(OpenCV 4 REQUIRED COMPONENTS core imgproc imgcodecs videoio objdetect)
add_library(dvk_vision INTERFACE)
target_include_directories(dvk_vision SYSTEM INTERFACE ${OpenCV_INCLUDE_DIRS})
target_link_libraries(dvk_vision INTERFACE ${OpenCV_LIBS})
