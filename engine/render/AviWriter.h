#pragma once
// AviWriter: a video-only AVI (RIFF) file of key frames, written as frames
// arrive: uncompressed 24-bit frames or Motion JPEG (each frame a JPEG from
// the toolkit's handler). The headers and the index are completed by Close.
// An AVI 1.0 file must stay below 1 GB for players to read it: a frame that
// would take the file past the size limit is not written; the writer then
// completes the file, closes it and logs why.
#include <cstdio>
#include <vector>

#include "engine/core/Types.h"

class AviWriter {
 public:
  enum Format : u8 { AVI_UNCOMPRESSED = 0, AVI_MJPEG = 1 };
  static constexpr u64 kDefaultSizeLimit = 1ull << 30;

  AviWriter() = default;
  ~AviWriter() { Close(); }
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // Creates the file at a host path; false (with a log line) when it cannot be
  // created or the size is unfit.
  bool Open(const char* path, u32 width, u32 height, u32 fps, Format format,
            u64 sizeLimit = kDefaultSizeLimit);
  // frame: width x height pixels of bytes B, G, R, x, bottom row first.
  // 1 written; 0 the write failed (the file stays sound, the next frame may
  // be tried); -1 the size limit was reached and the file has been closed.
  s32 WriteFrame(const u8* frame);
  // Writes the index, completes the headers and closes; false when a write
  // failed. Nothing happens when not open.
  bool Close();

  bool IsOpen() const { return m_file != nullptr; }
  u32 GetFrameCount() const { return (u32)m_index.size(); }
  u32 GetWidth() const { return m_width; }
  u32 GetHeight() const { return m_height; }

 private:
  struct IndexEntry {
    u32 offset;  // from the "movi" list type
    u32 size;
  };
  bool Put(const void* data, size_t n);
  bool PutU32(u32 v);
  bool PatchU32(u64 at, u32 v);
  bool EncodeFrame(const u8* frame);

  FILE* m_file = nullptr;
  std::vector<char> m_path;
  u32 m_width = 0, m_height = 0;
  Format m_format = AVI_UNCOMPRESSED;
  u64 m_limit = kDefaultSizeLimit;
  u64 m_pos = 0;  // end of the data written so far
  u32 m_largest = 0;
  std::vector<IndexEntry> m_index;
  std::vector<u8> m_chunk;  // the frame being written
  std::vector<u8> m_rgb;    // top-down RGB for the JPEG handler
};
