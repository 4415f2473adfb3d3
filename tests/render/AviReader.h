/*
 * Reads a whole AVI file into memory and checks it, for the tests. A stack of byte ranges walks
 * the RIFF chunks and takes the header fields from avih, strh and strf. It enters every LIST
 * except movi, whose bounds it only keeps. After the walk it checks each idx1 entry against the
 * chunk it points at inside movi and copies out that frame's bytes. The first problem found ends
 * the read: its reason goes in error, and the fields read so far stay set. Two helpers run ffprobe
 * through the shell to give an outside count of the same file's frames.
 */
#pragma once
// A small AVI reader for the tests: walks the RIFF structure, checks the
// headers against each other and every index entry against the chunk it
// points at, and returns the frames' bytes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Types.h"

struct AviFile {
  std::string error;  // empty when the file is sound
  u32 width = 0, height = 0, rate = 0, scale = 0;
  // ReadAvi takes totalFrames from avih and streamLength from strh, and accepts the file only when
  // both equal the number of index entries.
  u32 totalFrames = 0, streamLength = 0, bitCount = 0;
  // Four-character codes, each with a fifth zero byte so that it prints as a C string.
  char handler[5] = {}, compression[5] = {};
  std::vector<std::vector<u8>> frames;  // in index order
};

inline AviFile ReadAvi(const std::string& path) {
  AviFile avi;
  std::vector<u8> d;
  // A file that cannot be opened leaves d empty, so the size check below rejects it as not an AVI
  // file.
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    u8 buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) d.insert(d.end(), buf, buf + n);
    std::fclose(f);
  }
  // Little-endian read that gives 0 past the end, so a truncated chunk header never indexes beyond
  // d.
  auto u32at = [&](size_t at) {
    return at + 4 <= d.size() ? (u32)d[at] | ((u32)d[at + 1] << 8) | ((u32)d[at + 2] << 16) | ((u32)d[at + 3] << 24)
                              : 0u;
  };
  auto is = [&](size_t at, const char* cc) { return at + 4 <= d.size() && std::memcmp(&d[at], cc, 4) == 0; };
  // Stores the reason and returns a copy of avi, so each check can return fail(...) at once.
  auto fail = [&](const std::string& why) {
    avi.error = why;
    return avi;
  };
  // The first 12 bytes are the RIFF tag, its size and the form type.
  if (d.size() < 12 || !is(0, "RIFF") || !is(8, "AVI ")) return fail("not a RIFF AVI file");
  // The RIFF size counts the bytes after its first 8. For example, a 1000-byte file must store
  // 992.
  if (u32at(4) + 8 != d.size()) return fail("RIFF size does not match the file");
  size_t movi = 0, moviEnd = 0, idx = 0, idxSize = 0;
  bool haveAvih = false, haveStrh = false, haveStrf = false;
  // Walks chunks in [at, end); lists are entered.
  std::vector<std::pair<size_t, size_t>> todo{{12, d.size()}};
  // Ranges are popped from the back, so a nested list is walked after the rest of its parent. The
  // top-level movi and idx1 are therefore found first, and avih in hdrl is read before the strh
  // and strf in the nested strl, which the strf check below relies on.
  while (!todo.empty()) {
    auto [at, end] = todo.back();
    todo.pop_back();
    // A chunk needs 8 bytes for its id and size.
    while (at + 8 <= end) {
      const u32 size = u32at(at + 4);
      // Odd bodies are padded to an even length. For example, size 15 puts the next chunk at body
      // + 16.
      const size_t body = at + 8, next = body + size + (size & 1);
      // The bound uses the unpadded size, so a final odd chunk whose pad byte lies outside the
      // list is still accepted.
      if (body + size > end) return fail("chunk runs past its list");
      if (is(at, "LIST")) {
        if (is(body, "movi")) {
          // movi keeps the offset of the list's type field, which is where the index offsets count
          // from.
          movi = body;
          moviEnd = body + size;
        } else {
          // Skips the 4-byte list type before walking the list's chunks.
          todo.push_back({body + 4, body + size});
        }
      } else if (is(at, "avih") && size >= 56) {
        haveAvih = true;
        avi.totalFrames = u32at(body + 16);
        avi.width = u32at(body + 32);
        avi.height = u32at(body + 36);
      } else if (is(at, "strh") && size >= 56) {
        haveStrh = true;
        if (!is(body, "vids")) return fail("stream is not video");
        std::memcpy(avi.handler, &d[body + 4], 4);
        avi.scale = u32at(body + 20);
        avi.rate = u32at(body + 24);
        avi.streamLength = u32at(body + 32);
      } else if (is(at, "strf") && size >= 40) {
        haveStrf = true;
        // The stream format must agree with the main header's width and height read earlier.
        if (u32at(body + 4) != avi.width || u32at(body + 8) != avi.height) return fail("format size differs");
        avi.bitCount = (u32)d[body + 14] | ((u32)d[body + 15] << 8);
        std::memcpy(avi.compression, &d[body + 16], 4);
      } else if (is(at, "idx1")) {
        idx = body;
        idxSize = size;
      }
      at = next;
    }
  }
  if (!haveAvih || !haveStrh || !haveStrf) return fail("header chunks missing");
  if (!movi) return fail("no movi list");
  if (!idx) return fail("no index");
  if (idxSize % 16) return fail("index size not a multiple of 16");
  // Each index entry takes 16 bytes, so both header counts must equal idxSize / 16.
  if (avi.totalFrames != idxSize / 16 || avi.streamLength != idxSize / 16) return fail("frame counts differ");
  // An entry holds the chunk id, flags, an offset from movi and the chunk size, in that order.
  for (size_t e = idx; e < idx + idxSize; e += 16) {
    const size_t chunk = movi + u32at(e + 8);
    const u32 size = u32at(e + 12);
    if (!(u32at(e + 4) & 0x10)) return fail("frame is not a key frame");
    // The 8 bytes of chunk header come before the frame data.
    if (chunk + 8 + size > moviEnd) return fail("index entry outside movi");
    // The id and size in the index must repeat those written at the chunk itself.
    if (std::memcmp(&d[chunk], &d[e], 4) != 0 || u32at(chunk + 4) != size) return fail("index entry does not match");
    avi.frames.emplace_back(d.begin() + chunk + 8, d.begin() + chunk + 8 + size);
  }
  return avi;
}

// True when ffprobe is on the machine.
inline bool HaveFfprobe() { return std::system("command -v ffprobe >/dev/null 2>&1") == 0; }

// ffprobe's count of decoded video frames ("" on failure) for the file.
inline std::string FfprobeFrames(const std::string& path) {
  // -count_frames makes ffprobe decode the stream rather than trust the header. The path is
  // single-quoted for the shell.
  const std::string cmd = "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
                          "-of csv=p=0 '" + path + "' 2>/dev/null";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    // A nonzero exit status gives "", the same as when popen fails.
    if (pclose(p) != 0) return "";
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ',')) out.pop_back();
  // Trailing newlines and the csv separator have been stripped, so a good run gives just the
  // number, such as "30".
  return out;
}
