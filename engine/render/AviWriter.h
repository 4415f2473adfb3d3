#pragma once
// AviWriter: a video-only AVI (RIFF) file of key frames, written as frames
// arrive: uncompressed 24-bit frames or Motion JPEG (each frame a JPEG from
// the toolkit's handler). The headers and the index are completed by Close.
// An AVI 1.0 file must stay below 1 GB for players to read it: a frame that
// would take the file past the size limit is not written; the writer then
// completes the file, closes it and logs why.
//
// The file is written whole or not at all (AtomicFile): it replaces a file of
// the same name only when Close completed it. A write that fails (a full
// disk), for a frame or for the index at Close, ends the movie: the new file
// is not kept, the previous one stays, and one log line names the file and
// the reason.
#include <vector>

#include "engine/core/AtomicFile.h"
#include "engine/core/Types.h"

class AviWriter {
 public:
  enum Format : u8 { AVI_UNCOMPRESSED = 0, AVI_MJPEG = 1 };
  static constexpr u64 kDefaultSizeLimit = 1ull << 30;

  AviWriter() = default;
  ~AviWriter() { Close(); }
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // Starts the file; path is a name of the file layer (RFile::MapToHost, so
  // "host:" paths work). False (with a log line) when it cannot be created or
  // the size is unfit.
  bool Open(const char* path, u32 width, u32 height, u32 fps, Format format,
            u64 sizeLimit = kDefaultSizeLimit);
  // frame: width x height pixels of bytes B, G, R, x, bottom row first.
  // 1 written; 0 not written, the frame could not be encoded (the next frame
  // may be tried); -1 the writer has closed: the size limit was reached and
  // the file completed (LimitReached), or a write failed and the movie was
  // not kept.
  s32 WriteFrame(const u8* frame);
  // Writes the index, completes the headers and puts the file in place; false
  // (with a log line) when a write failed, the movie then not kept. False
  // without a message when not open.
  bool Close();
  // Drops the movie being written: no file is made and a previous file of
  // the name stays (for a writer whose frames ran into an error of its own).
  void Discard();

  bool IsOpen() const { return m_file.IsOpen(); }
  // True after WriteFrame stopped the movie at its size limit.
  bool LimitReached() const { return m_limitReached; }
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

  AtomicFile m_file{false};  // this writer logs the failures itself
  std::vector<char> m_path;
  u32 m_width = 0, m_height = 0;
  Format m_format = AVI_UNCOMPRESSED;
  u64 m_limit = kDefaultSizeLimit;
  u64 m_pos = 0;  // end of the data written so far
  u32 m_largest = 0;
  bool m_limitReached = false;
  std::vector<IndexEntry> m_index;
  std::vector<u8> m_chunk;  // the frame being written
  std::vector<u8> m_rgb;    // top-down RGB for the JPEG handler
};
