#pragma once
// The camera's OpenCV module: the capture, image reading and face search
// that PhotoCam needs from OpenCV, built as a module of its own
// (dvk_camera_cv.so beside Game.so) so that neither the game nor its
// start-up carries OpenCV. PhotoCam opens the module when a camera first
// opens a source.
//
// Plain C types only: the module links OpenCV and nothing of the engine,
// and reports every failure back as a code and a line of text that PhotoCam
// logs. One camera object per PhotoCam; an object is used by one thread at
// a time.
#include <stdint.h>

extern "C" {

struct DvkCameraCv;

enum {
  DVK_CAMERA_CV_VERSION = 1,
  DVK_CAMERA_CV_TEXT = 256,  // room for a failure's text, terminator included
};

// What open found at the path, or why it failed.
enum DvkCameraOpen {
  DVK_CAM_OPEN_CAMERA = 1,     // camera 0 is open
  DVK_CAM_OPEN_STILL = 2,      // a picture: its one frame every time
  DVK_CAM_OPEN_VIDEO = 3,      // a video file, again from its start at its end
  DVK_CAM_NO_CAMERA = -1,      // camera 0 cannot be opened
  DVK_CAM_BAD_PICTURE = -2,    // a picture format whose file cannot be read
  DVK_CAM_BAD_VIDEO = -3,      // not a video the reader opens
  DVK_CAM_OPEN_FAILED = -4,    // OpenCV failed; the text says why
};

struct DvkCameraCvApi {
  uint32_t version;  // DVK_CAMERA_CV_VERSION
  DvkCameraCv* (*create)(void);
  void (*destroy)(DvkCameraCv* cam);
  // Opens camera 0 (path null) at width x height, or the picture or video
  // file at path. Returns one of DvkCameraOpen; text gets OpenCV's reason
  // for DVK_CAM_OPEN_FAILED.
  int (*open)(DvkCameraCv* cam, const char* path, int width, int height, char* text);
  // Releases the source; the next frame searched is searched whole. 0, or
  // -1 with the reason in text (the source is released all the same).
  int (*release)(DvkCameraCv* cam, char* text);
  // Takes the next frame, brought to width x height (nearest neighbour) and
  // three channels B, G, R: 1 with *pixels at its top row and *stride the
  // bytes from one row to the next (valid until the next call); 0 without a
  // frame; -1 with the reason in text.
  int (*capture)(DvkCameraCv* cam, const uint8_t** pixels, int* stride, char* text);
  // Loads a face cascade: 1, or 0 with the reason in text when OpenCV
  // failed on it (empty text: it is not a face cascade).
  int (*load_cascade)(DvkCameraCv* cam, const char* path, char* text);
  // Searches the last frame taken for a face (around the last face found
  // first; an unmoved frame after a searched one keeps that search's
  // answer). 1 with face x, y, width, height in frame pixels; 0 without
  // one; -1 with the reason in text.
  int (*detect)(DvkCameraCv* cam, int face[4], char* text);
};

// The module's one exported symbol.
const DvkCameraCvApi* DvkCameraCv_GetApi(void);
typedef const DvkCameraCvApi* (*DvkCameraCv_GetApiFn)(void);

}  // extern "C"
