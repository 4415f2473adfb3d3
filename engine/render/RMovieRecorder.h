#pragma once
// RMovieRecorder: one movie recording. The screens read back from GL (RGBA,
// bottom row first) are stacked into frames of screens-per-frame screens,
// the first screen of a frame on top, and written to an AVI file at 30
// frames per second, every frame a key frame.
#include "engine/core/Types.h"
#include "engine/render/AviWriter.h"

class RMovieRecorder {
 public:
  RMovieRecorder() = default;
  virtual ~RMovieRecorder();  // closes
  RMovieRecorder(const RMovieRecorder&) = delete;
  RMovieRecorder& operator=(const RMovieRecorder&) = delete;

  // Creates the file for screens of width x height, screensPerFrame of them
  // stacked in a frame. The first argument and fps play no part (the rate is
  // always 30). A file that cannot be created is reported with the message
  // "Could not open file!" titled "ERROR".
  virtual bool Open(u32 unused, const char* file, u32 fps, s32 width, s32 height, s32 screensPerFrame);
  // Stores the read buffer as the next screen of the frame and writes the
  // frame when complete. False when not open or the frame was not written.
  // When the file reaches its size limit, or a frame cannot be written (a
  // full disk), the recording stops (closed) with one message and this is
  // false; later calls are false and quiet.
  virtual bool WriteFrame();
  // Completes and closes the file. False when not open, or when the file
  // could not be completed (logged; the movie is then not kept).
  virtual bool Stop();
  // Completes and releases the file and frees the buffers.
  virtual void Close();

  // Choices made before Open: Motion JPEG frames instead of uncompressed
  // ones, and the file size at which recording stops.
  void SetFormat(AviWriter::Format format) { m_format = format; }
  void SetSizeLimit(u64 bytes) { m_sizeLimit = bytes; }

  bool IsOpen() const { return m_open; }
  // width x height x 4 bytes that RecordMovieFrame fills (null when closed).
  u8* GetReadBuffer() { return m_readBuffer; }
  s32 GetWidth() const { return m_width; }
  s32 GetHeight() const { return m_height; }
  s32 GetScreensPerFrame() const { return m_screensPerFrame; }
  s32 GetFrameCounter() const { return m_frameCounter; }

 private:
  s32 m_screenIndex = 0;
  s32 m_screensPerFrame = 1;
  s32 m_width = 0, m_height = 0;
  AviWriter m_avi;
  AviWriter::Format m_format = AviWriter::AVI_UNCOMPRESSED;
  u64 m_sizeLimit = AviWriter::kDefaultSizeLimit;
  u8* m_frameBuffer = nullptr;  // bottom row first, bytes B, G, R, 0xFF
  u8* m_readBuffer = nullptr;   // RGBA from GL
  bool m_open = false;
  s32 m_frameCounter = 0;
};

// How the recorder reports a file it cannot create: text and title. By
// default a log line, and a message box while the toolkit's main loop runs.
typedef void (*MovieMessageHandler)(const char* text, const char* title);
void SetMovieMessageHandler(MovieMessageHandler handler);
