#pragma once
// Reading the drawn picture back from GL: screenshots, movie frames, and
// painting into a texture's pixels. All of it runs on the GUI thread with the
// view's GL context current. The screen is read from the back buffer, so
// callers read it after drawing and before the buffer swap.
#include "engine/core/Types.h"
#include "engine/render/AviWriter.h"

class RMovieRecorder;
class RTexture;

namespace BlueRoses {

// A new[] buffer of W x H x 3 bytes R, G, B, top row first, of the screen
// rectangle; the caller frees it with delete[]. 0 (and null) when there is
// nothing to read.
s32 ReadScreenRGB(u8** out, u32* w, u32* h);
// Saves the screen under the name: ".tga" as TGA, ".jpg" as JPEG (quality
// 100), ".png" as PNG, anything else as BMP. The folder is made when missing.
bool SaveScreenshot(const char* file);

// Starts a recording of the current screen size into the file; null when it
// cannot be created (then nothing is recording). The second argument plays no
// part.
RMovieRecorder* StartMovie(const char* file, u32 unused, u32 screensPerFrame);
// Reads the screen into the recorder and adds it to the movie; 0 for null.
s32 RecordMovieFrame(RMovieRecorder* recorder);
// Stops and deletes the recorder; the movie name becomes empty.
void StopMovie(RMovieRecorder* recorder);
// True while the recorder exists and its file is open.
bool IsMovieRecording(RMovieRecorder* recorder);
// The current movie's file name when any is non-zero, else "".
const char* GetMovieName(u32 any);
// How StartMovie writes frames (uncompressed unless asked otherwise).
void SetMovieFormat(AviWriter::Format format);

// Lays src's current frame over dst's at pos (x right, y down from dst's
// top-left) inside clip (x0, y0, x1, y1; null = all of dst): where the
// source's red s is non-zero the destination's R, G, B become max(d, s) and
// its alpha 0xFF. Then dst's frame is uploaded. The fourth argument plays no
// part.
void BlitTexture(RTexture* dst, RTexture* src, const s32 pos[2], u32 unused, const s16 clip[4]);
// Fills the rectangle (null = the whole frame) with the colour and uploads.
void FillTexture(RTexture* texture, const s16 rect[4], u32 colour);

}  // namespace BlueRoses
