// avic: makes an AVI video (a level's animated background, or any clip the
// game plays) from numbered pictures, through the engine's AviWriter.
//
//   avic [-r fps] [--mjpeg] -o out.avi pattern
//
// pattern is the pictures' path with one number written as %d or %0Nd
// ("frames/sky_%03d.bmp"; "%%" is a '%'). The pictures are read from number
// 0 (or 1 when there is no 0) up to the first number missing; BMP, TGA, GIF
// and JPEG (by the name's extension) of one size, at most 4096 x 4096 and
// 10000 pictures. Frames are stored uncompressed (24-bit) unless --mjpeg
// asks for Motion JPEG; fps 1..120, default 15.
//
// A picture that cannot be read or differs in size is "<file>: reason". The
// video is written whole or not at all (AviWriter puts it in place only once
// complete). Exit code 0 on success, 1 on an error (the previous video
// kept), 2 on a bad command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/AviWriter.h"
#include "engine/render/RImage.h"
#include "tools/lib/ToolOutput.h"

namespace {

constexpr u32 kMaxFrames = 10000;
constexpr u32 kMaxSide = 4096;

int Usage() {
  std::fprintf(stderr, "usage: avic [-r fps] [--mjpeg] -o out.avi pattern (one %%d or %%0Nd in pattern)\n");
  return 2;
}

// The pattern split around its number: prefix, digits wanted (0: as many as
// needed), suffix. False when it holds no number, two, or another '%'.
struct Pattern {
  std::string prefix, suffix;
  int width = 0;
  bool Parse(const std::string& p) {
    bool found = false;
    std::string* out = &prefix;
    for (size_t i = 0; i < p.size(); ++i) {
      if (p[i] != '%') {
        *out += p[i];
        continue;
      }
      if (i + 1 < p.size() && p[i + 1] == '%') {
        *out += '%';
        ++i;
        continue;
      }
      if (found) return false;
      size_t j = i + 1;
      if (j < p.size() && p[j] == '0') ++j;
      int w = 0;
      while (j < p.size() && p[j] >= '0' && p[j] <= '9' && w < 10) w = w * 10 + (p[j++] - '0');
      if (j >= p.size() || p[j] != 'd' || w > 9) return false;
      width = w;
      found = true;
      out = &suffix;
      i = j;
    }
    return found;
  }
  std::string Name(u32 n) const {
    std::string digits = std::to_string(n);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return prefix + digits + suffix;
  }
};

bool Exists(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return f.good();
}

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if ((s[s.size() - n + i] | 0x20) != tail[i]) return false;
  return true;
}

// The picture as BGRx, bottom row first (what AviWriter takes).
bool ReadPicture(const std::string& path, u32& width, u32& height, std::vector<u8>& bgrx, std::string& why) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    why = "cannot be opened";
    return false;
  }
  std::vector<u8> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (bytes.empty() || bytes.size() > (256u << 20)) {
    why = bytes.empty() ? "is empty" : "is larger than 256 MB";
    return false;
  }
  RImage image;
  const u32 size = static_cast<u32>(bytes.size());
  int ok = 0;
  if (EndsWith(path, ".bmp"))
    ok = image.DecodeBMP(bytes.data(), size, path.c_str(), true, IMAGE_KEY_NONE);
  else if (EndsWith(path, ".tga"))
    ok = image.DecodeTGA(bytes.data(), size, path.c_str(), true);
  else if (EndsWith(path, ".gif"))
    ok = image.DecodeGIF(bytes.data(), size, path.c_str(), true);
  else if (EndsWith(path, ".jpg") || EndsWith(path, ".jpeg"))
    ok = image.DecodeJPG(bytes.data(), size, path.c_str(), nullptr, 0);
  else {
    why = "is not a BMP, TGA, GIF or JPEG picture (by its extension)";
    return false;
  }
  if (ok && image.bpp != 32) ok = image.ExpandPalette(IMAGE_KEY_NONE);
  if (!ok || image.bpp != 32 || image.frames.Count() == 0 || !image.frames[0].pixels) {
    why = "cannot be decoded";
    return false;
  }
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    why = "is " + std::to_string(image.width) + "x" + std::to_string(image.height) + ", not 1..4096 a side";
    return false;
  }
  width = image.width;
  height = image.height;
  const u32 stride = static_cast<u32>(image.canvasWidth) * 4;
  bgrx.resize(static_cast<size_t>(width) * height * 4);
  for (u32 y = 0; y < height; ++y) {
    const u8* src = image.frames[0].pixels + static_cast<size_t>(y) * stride;
    u8* dst = &bgrx[static_cast<size_t>(y) * width * 4];
    for (u32 x = 0; x < width; ++x, src += 4, dst += 4) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = 0;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ToolStartUp();
  std::string output, pattern;
  u32 fps = 15;
  bool mjpeg = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "-o")) {
      if (++i >= argc) return Usage();
      output = argv[i];
    } else if (!std::strcmp(a, "-r")) {
      if (++i >= argc) return Usage();
      char* end = nullptr;
      const long v = std::strtol(argv[i], &end, 10);
      if (!*argv[i] || *end || v < 1 || v > 120) {
        std::fprintf(stderr, "avic: fps '%s' is not 1..120\n", argv[i]);
        return 2;
      }
      fps = static_cast<u32>(v);
    } else if (!std::strcmp(a, "--mjpeg")) {
      mjpeg = true;
    } else if (a[0] == '-' && a[1]) {
      std::fprintf(stderr, "avic: unknown option '%s'\n", a);
      return Usage();
    } else if (pattern.empty()) {
      pattern = a;
    } else {
      return Usage();
    }
  }
  if (output.empty() || pattern.empty()) return Usage();
  Pattern names;
  if (!names.Parse(pattern)) {
    std::fprintf(stderr, "avic: pattern '%s' must hold one %%d or %%0Nd\n", pattern.c_str());
    return 2;
  }
  u32 first = 0;
  if (!Exists(names.Name(0))) first = 1;
  if (!Exists(names.Name(first))) {
    std::fprintf(stderr, "%s: no picture (nor %s)\n", names.Name(0).c_str(), names.Name(1).c_str());
    return 1;
  }
  u32 count = 0;
  while (Exists(names.Name(first + count))) {
    if (++count > kMaxFrames) {
      std::fprintf(stderr, "%s: more than %u pictures\n", pattern.c_str(), kMaxFrames);
      return 1;
    }
  }

  AviWriter avi;
  u32 width = 0, height = 0;
  std::vector<u8> frame;
  std::string why;
  for (u32 n = first; n < first + count; ++n) {
    const std::string path = names.Name(n);
    u32 w = 0, h = 0;
    if (!ReadPicture(path, w, h, frame, why)) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), why.c_str());
      avi.Discard();
      return 1;
    }
    if (n == first) {
      width = w;
      height = h;
      RemoveToolLeftovers({output});
      if (!avi.Open(("host:" + output).c_str(), width, height, fps, mjpeg ? AviWriter::AVI_MJPEG : AviWriter::AVI_UNCOMPRESSED)) {
        std::fprintf(stderr, "%s: cannot be written\n", output.c_str());
        return 1;
      }
    } else if (w != width || h != height) {
      std::fprintf(stderr, "%s: is %ux%u, the first picture %ux%u\n", path.c_str(), w, h, width, height);
      avi.Discard();
      return 1;
    }
    if (avi.WriteFrame(frame.data()) != 1) {
      std::fprintf(stderr, "%s: frame of %s cannot be written\n", output.c_str(), path.c_str());
      avi.Discard();
      return 1;
    }
  }
  if (!avi.Close()) {
    std::fprintf(stderr, "%s: cannot be written\n", output.c_str());
    return 1;
  }
  return 0;
}
