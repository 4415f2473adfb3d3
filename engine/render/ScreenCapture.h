#pragma once
// Reading the drawn picture back from GL: screenshots, movie frames, and
// painting into a texture's pixels. All of it runs on the GUI thread with the
// view's GL context current. The screen is read from the back buffer, so
// callers read it after drawing and before the buffer swap.
#include <vector>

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
// Pictures of finished frames, asked for while a frame is being drawn.
// Code that runs inside a view's frame (a game behaviour taking a photo)
// cannot read the picture it is part of: the frame is not finished. It asks
// instead; the host serves a screen's requests from that screen's finished
// picture just before it shows it (the buffer swap), so the answer is there
// on the next frame. A request is either written as a JPEG (quality 100,
// the folder made when missing, the file replaced whole or not at all) or
// kept as pixels (R, G, B, top row first) until taken. Requests of a screen
// that shows no more frames stay pending until cancelled. GUI thread only.
enum ScreenCaptureState : s32 {
  SCREEN_CAPTURE_UNKNOWN = 0,  // no such request (never made, taken or cancelled)
  SCREEN_CAPTURE_PENDING = 1,
  SCREEN_CAPTURE_DONE = 2,
  SCREEN_CAPTURE_FAILED = 3
};
// Called once a request is served (ok: written or kept), on the GUI thread.
typedef void (*ScreenCaptureDone)(u32 ticket, bool ok, void* user);
// Asks for the next finished picture of a screen (0 upper, 1 lower, -1 the
// screen drawn now), written to jpegPath, or kept as pixels when it is null
// or empty. Returns the request's ticket, never 0.
u32 RequestScreenCapture(s32 screen, const char* jpegPath, ScreenCaptureDone done = nullptr, void* user = nullptr);
ScreenCaptureState GetScreenCaptureState(u32 ticket);
// The pixels of a served request that kept them; the request is forgotten.
// False (nothing taken) while pending, after a failure, for a request that
// wrote a file, and for an unknown ticket.
bool TakeScreenCapture(u32 ticket, std::vector<u8>* rgb, u32* width, u32* height);
// Forgets a request, served or not; its callback does not run.
void CancelScreenCapture(u32 ticket);
// The host's side. Whether a screen has requests waiting; and serving them
// from the picture drawn, with the screen's view current and its screen
// applied, before the swap. A picture that cannot be read fails them all.
bool HasScreenCaptureRequests(s32 screen);
void ServeScreenCaptures(s32 screen);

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
