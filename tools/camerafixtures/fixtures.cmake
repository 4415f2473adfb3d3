# The camera's face cascade in the fixture data root: OpenCV's frontal-face
# Haar cascade from opencv-data, copied at build time (never committed).
set(CAMERA_CASCADE_NAME haarcascade_frontalface_alt.xml)
find_file(DVK_FACE_CASCADE ${CAMERA_CASCADE_NAME}
  PATHS /usr/share/opencv4/haarcascades /usr/share/opencv/haarcascades NO_DEFAULT_PATH)
if(NOT DVK_FACE_CASCADE)
  message(WARNING "the camera fixtures need ${CAMERA_CASCADE_NAME} (opencv-data; scripts/setup.sh installs it)")
  return()
endif()
set(CAMERA_CASCADE_OUT ${DVK_FIXTURES}/root/${CAMERA_CASCADE_NAME})
add_custom_command(OUTPUT ${CAMERA_CASCADE_OUT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DVK_FIXTURES}/root
  COMMAND ${CMAKE_COMMAND} -E copy ${DVK_FACE_CASCADE} ${CAMERA_CASCADE_OUT}
  DEPENDS ${DVK_FACE_CASCADE}
  COMMENT "face cascade"
  VERBATIM)
add_custom_target(camera_fixtures DEPENDS ${CAMERA_CASCADE_OUT})
add_dependencies(fixtures camera_fixtures)
