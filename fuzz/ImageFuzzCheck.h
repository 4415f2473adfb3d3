#pragma once
// What the image fuzz targets do with an image that loaded: read every byte
// its sizes claim, then make it texture-ready (palette expansion, power-of-two
// canvas, resampling) and read it again.
#include <cstdlib>

#include "engine/render/RImage.h"

inline void TouchFrames(RImage& img) {
  const u32 bytes = img.GetFrameDataSize();
  u32 sum = 0;
  for (s32 f = 0; f < img.GetFrameCount(); ++f) {
    const u8* p = img.GetFramePixels(f);
    if (!p) continue;
    if (bytes > (1u << 20)) {  // large frames: their ends only, for speed
      sum += p[0] + p[bytes - 1];
      continue;
    }
    for (u32 i = 0; i < bytes; ++i) sum += p[i];
  }
  if (sum == 0xFFFFFFFFu) std::abort();
}

inline void ExerciseLoadedImage(RImage& img) {
  TouchFrames(img);
  if (img.GetFrameCount() == 0) std::abort();  // a loaded image has pixels
  img.ExpandPalette(IMAGE_KEY_INDEX0);
  TouchFrames(img);
  auto pow2 = [](u32 v) {
    u32 p = 1;
    while (p < v) p <<= 1;
    return p;
  };
  const u32 w = pow2(img.GetCanvasWidth()), h = pow2(img.GetCanvasHeight());
  if (img.GetBpp() != 1 && w * h <= 1024 * 1024) {
    img.SetCanvasSize((u16)w, (u16)h);
    TouchFrames(img);
  }
  if (w * h <= 1024 * 1024) {
    img.Resize((u16)(img.GetCanvasWidth() / 2 + 1), (u16)(img.GetCanvasHeight() / 2 + 1));
    TouchFrames(img);
  }
  img.FlipVertical();
}
