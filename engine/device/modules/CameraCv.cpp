// The camera's OpenCV module (CameraModule.h): capture, picture and video
// files, and the frontal-face search.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <opencv2/videoio.hpp>

#include "engine/device/modules/CameraModule.h"

namespace {

// The face search. A face is at least an eighth of the frame's height (a
// player in front of the screen fills far more), windows grow by a fifth
// from one size to the next, and three neighbouring windows make a face.
// Around the last face the search first looks at the face's own area grown
// by half its size each way, at three quarters to one and a half times its
// size; only when that finds nothing is the whole frame searched.
constexpr double kScaleStep = 1.2;
constexpr int kNeighbours = 3;
constexpr int kMinFaceDivisor = 8;
constexpr int kCascadeWindow = 20;  // the cascade's own window
// A frame whose 40 x 30 thumbnail differs from the last one's by less than
// this mean grey step counts as unmoved: after a search, such a frame keeps
// the face of the last one without a search of its own.
constexpr int kThumbW = 40, kThumbH = 30;
constexpr double kStillMeanStep = 2.0;

// An OpenCV error as one line: its description without the decorations
// (what() spans lines).
void Reason(const cv::Exception& e, char* text) {
  std::string line = e.err.empty() ? std::string("OpenCV error") : e.err;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  std::snprintf(text, DVK_CAMERA_CV_TEXT, "%s", line.c_str());
}

// The first face the cascade finds in part of a grey frame, between the
// sizes given, in the frame's pixels; false without one.
bool SearchFaces(cv::CascadeClassifier& cascade, const cv::Mat& grey, const cv::Rect& area, int minSize, int maxSize,
                 cv::Rect* face) {
  if (area.width < minSize || area.height < minSize) return false;
  std::vector<cv::Rect> faces;
  cascade.detectMultiScale(grey(area), faces, kScaleStep, kNeighbours, 0, cv::Size(minSize, minSize),
                           maxSize > 0 ? cv::Size(maxSize, maxSize) : cv::Size());
  if (faces.empty()) return false;
  *face = faces[0] + area.tl();
  return true;
}

}  // namespace

struct DvkCameraCv {
  int width = 0, height = 0;
  cv::VideoCapture capture;
  cv::Mat still;  // a still-image source keeps its one frame
  bool isStill = false;
  bool isFile = false;
  cv::Mat frame;      // the last frame taken from the source
  cv::Mat scaled;     // the frame at width x height, three channels
  cv::Mat converted;  // a frame brought to three channels
  cv::CascadeClassifier cascade;
  cv::Mat grey;       // the frame searched, one channel
  cv::Mat thumb;      // its thumbnail, to tell an unmoved frame
  cv::Mat lastThumb;  // the previous frame's
  bool searchedLast = false;  // the previous frame was searched
  bool lastFound = false;     // and that search found a face...
  cv::Rect lastFace;          // ...here, in frame pixels

  void ForgetSearch() {
    lastThumb.release();
    searchedLast = false;
    lastFound = false;
  }
};

namespace {

DvkCameraCv* Create() { return new (std::nothrow) DvkCameraCv; }

void Destroy(DvkCameraCv* cam) {
  try {
    delete cam;
  } catch (...) {
  }
}

int Open(DvkCameraCv* cam, const char* path, int width, int height, char* text) {
  text[0] = 0;
  cam->width = width;
  cam->height = height;
  cam->isStill = cam->isFile = false;
  try {
    if (path) {
      if (cv::haveImageReader(path)) {
        cam->still = cv::imread(path, cv::IMREAD_COLOR);
        if (cam->still.empty()) return DVK_CAM_BAD_PICTURE;
        cam->isStill = true;
        return DVK_CAM_OPEN_STILL;
      }
      // Files go to the FFmpeg reader only: the other back-ends probe
      // devices and plug-ins for any name they are given.
      if (!cam->capture.open(path, cv::CAP_FFMPEG)) return DVK_CAM_BAD_VIDEO;
      cam->isFile = true;
      return DVK_CAM_OPEN_VIDEO;
    }
    if (!cam->capture.open(0)) return DVK_CAM_NO_CAMERA;
    cam->capture.set(cv::CAP_PROP_FRAME_WIDTH, width);
    cam->capture.set(cv::CAP_PROP_FRAME_HEIGHT, height);
    cam->capture.set(cv::CAP_PROP_FPS, 30);
    return DVK_CAM_OPEN_CAMERA;
  } catch (const cv::Exception& e) {
    Reason(e, text);
    try {
      cam->capture.release();
    } catch (const cv::Exception&) {
    }
    cam->still.release();
    cam->isStill = cam->isFile = false;
    return DVK_CAM_OPEN_FAILED;
  }
}

int Release(DvkCameraCv* cam, char* text) {
  text[0] = 0;
  int result = 0;
  try {
    cam->capture.release();
  } catch (const cv::Exception& e) {
    Reason(e, text);
    result = -1;
  }
  cam->still.release();
  cam->frame.release();
  cam->isStill = cam->isFile = false;
  // A new source starts with a search of its whole first frame.
  cam->ForgetSearch();
  return result;
}

int Capture(DvkCameraCv* cam, const uint8_t** pixels, int* stride, char* text) {
  text[0] = 0;
  const cv::Mat* image = nullptr;
  try {
    if (cam->isStill) {
      image = &cam->still;
    } else {
      if (!cam->capture.read(cam->frame) || cam->frame.empty()) {
        // A video file starts again at its end; a camera just has no frame.
        if (!cam->isFile || !cam->capture.set(cv::CAP_PROP_POS_FRAMES, 0) || !cam->capture.read(cam->frame) ||
            cam->frame.empty())
          return 0;
      }
      image = &cam->frame;
    }
    if (image->depth() != CV_8U) {
      std::snprintf(text, DVK_CAMERA_CV_TEXT, "frames of depth %d are not supported", image->depth());
      return -1;
    }
    if (image->channels() == 1 || image->channels() == 4) {
      cv::cvtColor(*image, cam->converted, image->channels() == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
      image = &cam->converted;
    } else if (image->channels() != 3) {
      std::snprintf(text, DVK_CAMERA_CV_TEXT, "frames of %d channels are not supported", image->channels());
      return -1;
    }
    if (image->cols != cam->width || image->rows != cam->height) {
      cv::resize(*image, cam->scaled, cv::Size(cam->width, cam->height), 0.0, 0.0, cv::INTER_NEAREST);
      image = &cam->scaled;
    }
  } catch (const cv::Exception& e) {
    std::string reason(DVK_CAMERA_CV_TEXT, '\0');
    Reason(e, &reason[0]);
    std::snprintf(text, DVK_CAMERA_CV_TEXT, "taking a frame: %s", reason.c_str());
    return -1;
  }
  // The working image for the face search: the frame itself at its size.
  if (image != &cam->scaled) cam->scaled = *image;
  *pixels = cam->scaled.ptr<uint8_t>(0);
  *stride = static_cast<int>(cam->scaled.step[0]);
  return 1;
}

int LoadCascade(DvkCameraCv* cam, const char* path, char* text) {
  text[0] = 0;
  try {
    return cam->cascade.load(path) && !cam->cascade.empty() ? 1 : 0;
  } catch (const cv::Exception& e) {
    Reason(e, text);
    return 0;
  }
}

int Detect(DvkCameraCv* cam, int face[4], char* text) {
  text[0] = 0;
  if (cam->scaled.empty()) return 0;
  cv::Rect r;
  bool found = false;
  try {
    cv::cvtColor(cam->scaled, cam->grey, cv::COLOR_BGR2GRAY);
    // An unmoved frame right after a searched one keeps that search's face.
    cv::resize(cam->grey, cam->thumb, cv::Size(kThumbW, kThumbH), 0.0, 0.0, cv::INTER_AREA);
    const bool unmoved = !cam->lastThumb.empty() && cv::norm(cam->thumb, cam->lastThumb, cv::NORM_L1) <
                                                        kStillMeanStep * static_cast<double>(kThumbW * kThumbH);
    cv::swap(cam->thumb, cam->lastThumb);
    if (unmoved && cam->searchedLast) {
      cam->searchedLast = false;
      if (!cam->lastFound) return 0;
      r = cam->lastFace;
      found = true;
    } else {
      cam->searchedLast = true;
      const cv::Mat& grey = cam->grey;
      const int minFace = std::max(kCascadeWindow, grey.rows / kMinFaceDivisor);
      const cv::Rect frameArea(0, 0, grey.cols, grey.rows);
      if (cam->lastFound) {
        const cv::Rect& last = cam->lastFace;
        const int grow = last.width / 2;
        const cv::Rect around =
            cv::Rect(last.x - grow, last.y - grow, last.width + 2 * grow, last.height + 2 * grow) & frameArea;
        found = SearchFaces(cam->cascade, grey, around, std::max(minFace, last.width * 3 / 4), last.width * 3 / 2,
                            &r);
      }
      if (!found) found = SearchFaces(cam->cascade, grey, frameArea, minFace, 0, &r);
      cam->lastFound = found;
      if (found) cam->lastFace = r;
    }
  } catch (const cv::Exception& e) {
    Reason(e, text);
    return -1;
  }
  if (!found) return 0;
  face[0] = r.x;
  face[1] = r.y;
  face[2] = r.width;
  face[3] = r.height;
  return 1;
}

const DvkCameraCvApi kApi = {DVK_CAMERA_CV_VERSION, &Create, &Destroy, &Open, &Release, &Capture, &LoadCascade,
                             &Detect};

}  // namespace

extern "C" __attribute__((visibility("default"))) const DvkCameraCvApi* DvkCameraCv_GetApi(void) { return &kApi; }
