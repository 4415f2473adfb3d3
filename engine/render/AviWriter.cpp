/*
 * Writes a video-only AVI file as frames arrive. Open writes the fixed 224-byte block in front of
 * the first frame: the RIFF header, the "hdrl" list with the main header ("avih") and one stream
 * ("strh", "strf"), and the "movi" list header. The sizes and counts that depend on the frames are
 * left zero. WriteFrame encodes each frame into m_chunk through EncodeFrame, appends it as a chunk
 * and records its offset and size in m_index. Close appends the "idx1" index, patches the headers
 * at fixed offsets and commits the file. Put keeps m_pos at the end of the data; PatchU32 writes
 * in place without moving it.
 */
#include "engine/render/AviWriter.h"

#include <cstring>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/render/ToolkitImage.h"

namespace {

// Fixed layout of the header lists written by Open.
constexpr u32 kAvihData = 32;     // main header fields
constexpr u32 kStrhData = 108;    // stream header fields
constexpr u32 kMoviSize = 216;    // size field of the "movi" list
// Index offsets count from this position: a chunk written at kFirstChunk (224) has offset 4.
constexpr u32 kMoviType = 220;    // the "movi" list type; index offsets count from here
constexpr u32 kFirstChunk = 224;  // first frame chunk
// Index flag marking an entry as a key frame; Close gives it to every entry.
constexpr u32 kKeyFrame = 0x10;
constexpr int kJpegQuality = 90;

// RIFF numbers are little-endian; these store them byte by byte whatever the processor's order.
void U16At(u8* p, u16 v) {
  p[0] = (u8)v;
  p[1] = (u8)(v >> 8);
}
void U32At(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i) p[i] = (u8)(v >> (8 * i));
}
void FourCC(u8* p, const char* cc) { std::memcpy(p, cc, 4); }
// A chunk header: id and size; a list or RIFF header adds its type.
void Chunk(u8* p, const char* id, u32 size, const char* type = nullptr) {
  FourCC(p, id);
  U32At(p + 4, size);
  if (type) FourCC(p + 8, type);
}

// Bytes per row of a 24-bit DIB, rounded up to a multiple of four: width 5 gives 15 bytes, stored
// as 16.
u32 DibRow(u32 width) { return (width * 3 + 3) & ~3u; }

}  // namespace

bool AviWriter::Open(const char* path, u32 width, u32 height, u32 fps, Format format, u64 sizeLimit) {
  // A writer still recording completes its previous movie before the new one starts.
  Close();
  if (!path || !*path) {
    LogError(LOG_FILES, "movie: no file name");
    return false;
  }
  // A zero fps is refused before 1000000 / fps below divides by it.
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || fps == 0) {
    LogError(LOG_FILES, "%s: cannot record a movie of %ux%u at %u frames per second", path, width, height, fps);
    return false;
  }
  std::string host;
  if (!RFile::MapToHost(path, host)) {
    LogError(LOG_FILES, "%s: the movie name does not resolve to a path", path);
    return false;
  }
  if (!m_file.Open(host.c_str())) {
    LogError(LOG_FILES, "%s; cannot create the movie file", m_file.GetError().c_str());
    return false;
  }
  // The host path is kept with its terminating zero, so WriteFrame can pass m_path.data() to the
  // log as a C string.
  m_path.assign(host.c_str(), host.c_str() + host.size() + 1);
  m_limitReached = false;
  m_width = width;
  m_height = height;
  m_format = format;
  // Clamped to 64 KiB .. 0xFFFFFFF0 because the sizes and offsets Close writes are 32-bit; a limit
  // of 0 becomes 65536.
  m_limit = sizeLimit < 64u * 1024 ? 64u * 1024 : (sizeLimit > 0xFFFFFFF0ull ? 0xFFFFFFF0ull : sizeLimit);
  m_index.clear();
  m_largest = 0;
  m_pos = 0;

  const bool mjpeg = format == AVI_MJPEG;
  // The size of one uncompressed frame, also used as the suggested buffer size until Close
  // replaces it with the largest chunk written.
  const u32 rawSize = DibRow(width) * height;
  // Exactly the bytes before the first frame chunk; any field not set below stays zero.
  u8 h[kFirstChunk] = {};
  Chunk(h, "RIFF", 0, "AVI ");  // size completed by Close
  // The hdrl list runs from byte 20 (its type) to 212, where the movi list starts: 192 bytes.
  Chunk(h + 12, "LIST", 192, "hdrl");
  Chunk(h + 24, "avih", 56);
  u8* a = h + kAvihData;
  // Microseconds per frame, e.g. 40000 at 25 fps.
  U32At(a + 0, 1000000 / fps);
  U32At(a + 4, rawSize * fps);
  U32At(a + 12, 0x10);  // has an index
  U32At(a + 24, 1);     // streams
  U32At(a + 28, rawSize);
  U32At(a + 32, width);
  U32At(a + 36, height);
  // The strl list runs from its type at 96 to 212: 116 bytes.
  Chunk(h + 88, "LIST", 116, "strl");
  Chunk(h + 100, "strh", 56);
  u8* s = h + kStrhData;
  FourCC(s + 0, "vids");
  if (mjpeg) FourCC(s + 4, "MJPG");
  U32At(s + 20, 1);    // scale
  U32At(s + 24, fps);  // rate
  U32At(s + 36, rawSize);
  U32At(s + 40, 0xFFFFFFFFu);  // default quality
  U16At(s + 52, (u16)width);
  U16At(s + 54, (u16)height);
  Chunk(h + 164, "strf", 40);
  // The stream format is a 40-byte bitmap info header, filling bytes 172 to 212.
  u8* b = h + 172;
  U32At(b + 0, 40);
  U32At(b + 4, width);
  U32At(b + 8, height);  // positive: rows bottom-up
  U16At(b + 12, 1);
  U16At(b + 14, 24);
  if (mjpeg) FourCC(b + 16, "MJPG");
  U32At(b + 20, rawSize);
  Chunk(h + 212, "LIST", 0, "movi");  // size completed by Close
  if (!Put(h, sizeof h)) {
    LogError(LOG_FILES, "%s; cannot write the movie header", m_file.GetError().c_str());
    // Discarding the unfinished file leaves any existing file of that name in place.
    m_file.Discard();
    return false;
  }
  return true;
}

bool AviWriter::Put(const void* data, size_t n) {
  if (!m_file.Write(data, n)) return false;
  // m_pos moves only on success, so it stays the end of what the file really holds.
  m_pos += n;
  return true;
}

bool AviWriter::PutU32(u32 v) {
  u8 b[4];
  U32At(b, v);
  return Put(b, 4);
}

bool AviWriter::PatchU32(u64 at, u32 v) {
  u8 b[4];
  U32At(b, v);
  return m_file.WriteAt(at, b, 4);
}

// MJPEG frames are flipped to top-down and swapped from B,G,R,x to R,G,B for the JPEG handler.
// Uncompressed frames keep their bottom-up rows, as the positive DIB height declares. They copy
// B,G,R as stored and leave each row's padding zero from assign.
bool AviWriter::EncodeFrame(const u8* frame) {
  const u32 w = m_width, h = m_height;
  if (m_format == AVI_MJPEG) {
    m_rgb.resize((size_t)w * h * 3);
    for (u32 y = 0; y < h; ++y) {
      const u8* src = frame + (size_t)(h - 1 - y) * w * 4;
      u8* dst = &m_rgb[(size_t)y * w * 3];
      for (u32 x = 0; x < w; ++x, src += 4, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
      }
    }
    return EncodeToolkitImage(m_rgb.data(), w, h, TOOLKIT_JPEG, kJpegQuality, m_chunk);
  }
  const u32 row = DibRow(w);
  m_chunk.assign((size_t)row * h, 0);
  for (u32 y = 0; y < h; ++y) {
    const u8* src = frame + (size_t)y * w * 4;
    u8* dst = &m_chunk[(size_t)y * row];
    for (u32 x = 0; x < w; ++x, src += 4, dst += 3) std::memcpy(dst, src, 3);
  }
  return true;
}

s32 AviWriter::WriteFrame(const u8* frame) {
  // Returns before m_index changes, so a frame that fails to encode leaves the movie as it was.
  if (!m_file.IsOpen() || !frame) return 0;
  if (!EncodeFrame(frame)) return 0;
  const u32 size = (u32)m_chunk.size();
  // Chunks are padded to an even length; the pad byte counts neither in the chunk's size field nor
  // in the index.
  const u64 padded = size + (size & 1);
  // The file as it would be closed after this frame: the chunk, the index
  // with one more entry, and the index's header.
  const u64 projected = m_pos + 8 + padded + 8 + 16ull * (m_index.size() + 1);
  // First 1000-byte frame after the header: projected = 224 + 8 + 1000 + 8 + 16 = 1256.
  if (projected > m_limit) {
    // The engine formatter has no 64-bit conversion: the limit is written
    // as decimal text first.
    char limit[24];
    char* digits = limit + sizeof limit;
    *--digits = 0;
    u64 rest = m_limit;
    do {
      *--digits = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest);
    LogError(LOG_FILES, "%s: the movie reached its size limit of %s bytes after %u frames; recording stopped",
             m_path.data(), digits, (unsigned)m_index.size());
    m_limitReached = true;
    // Close completes the file with the frames already written, so the movie ends at the last
    // frame that fit.
    Close();
    return -1;
  }
  const u64 start = m_pos;
  const u8 pad = 0;
  // Stream 00's chunk id: "00dc" for JPEG frames, "00db" for uncompressed ones.
  bool ok = Put(m_format == AVI_MJPEG ? "00dc" : "00db", 4) && PutU32(size) && Put(m_chunk.data(), size) &&
            (!(size & 1) || Put(&pad, 1));
  if (!ok) {
    // One message ends the movie; frames that cannot be written would fail alike.
    LogError(LOG_FILES, "%s; movie frame %u not written, recording stopped and the movie not kept",
             m_file.GetError().c_str(), (unsigned)m_index.size());
    m_file.Discard();
    return -1;
  }
  // Offset of the chunk header from the movi type: the first frame at 224 gives 4; a 1001-byte
  // first frame (padded to 1002) puts the second at 1234, offset 1014.
  m_index.push_back({(u32)(start - kMoviType), size});
  if (size > m_largest) m_largest = size;
  return 1;
}

void AviWriter::Discard() {
  if (m_file.IsOpen()) m_file.Discard();
  m_index.clear();
  m_pos = 0;
}

bool AviWriter::Close() {
  if (!m_file.IsOpen()) return false;
  // The movi list ends here, before the index is appended after it.
  const u64 moviEnd = m_pos;
  // The index in one write.
  std::vector<u8> index(8 + 16 * m_index.size());
  Chunk(index.data(), "idx1", (u32)(16 * m_index.size()));
  u8* p = index.data() + 8;
  for (const IndexEntry& e : m_index) {
    FourCC(p, m_format == AVI_MJPEG ? "00dc" : "00db");
    U32At(p + 4, kKeyFrame);
    U32At(p + 8, e.offset);
    U32At(p + 12, e.size);
    p += 16;
  }
  bool ok = Put(index.data(), index.size());
  const u64 end = m_pos;
  ok = ok && m_file.Truncate(end);
  const u32 frames = (u32)m_index.size();
  // The RIFF size excludes its own id and size field. The frame count goes to the main header and
  // to the stream length. The movi size runs from its type to the last frame: one 1000-byte frame
  // gives 1232 - 220 = 1012.
  ok = ok && PatchU32(4, (u32)(end - 8)) && PatchU32(kAvihData + 16, frames) && PatchU32(kStrhData + 32, frames) &&
       PatchU32(kMoviSize, (u32)(moviEnd - kMoviType));
  // Without any frame the buffer sizes keep the rawSize Open wrote.
  if (m_largest) ok = ok && PatchU32(kAvihData + 28, m_largest) && PatchU32(kStrhData + 36, m_largest);
  ok = ok && m_file.Commit();
  // Any failed step drops the whole file, leaving a previous file of the name in place.
  if (!ok) {
    LogError(LOG_FILES, "%s; cannot complete the movie file, not kept", m_file.GetError().c_str());
    m_file.Discard();
  }
  return ok;
}
