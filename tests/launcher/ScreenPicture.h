#pragma once
// The game's screenshots as the launcher's display tests and the
// play-through read them: a decoded JPEG, and its colours on a grid of
// points to see that a picture is not one colour and that two differ.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Types.h"
#include "engine/render/JpegDecode.h"
#include "tests/support/FullDisk.h"

struct Picture {
  u16 width = 0, height = 0;
  std::unique_ptr<u32, decltype(&std::free)> pixels{nullptr, &std::free};
  // Bytes R, G, B of a pixel.
  const u8* At(int x, int y) const { return reinterpret_cast<const u8*>(pixels.get() + y * width + x); }
};

// A JPEG file's bytes decoded (false when there are none or they do not
// decode).
inline bool DecodeJpeg(const std::string& bytes, Picture& out) {
  u32* pixels = nullptr;
  if (bytes.empty() || !JpegDecode(reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size()), &pixels,
                                   &out.width, &out.height))
    return false;
  out.pixels.reset(pixels);
  return true;
}
inline bool ReadJpeg(const std::string& path, Picture& out) { return DecodeJpeg(ReadAll(path), out); }

// The colours of a picture on a grid of points, 16 x 16 unless told.
inline std::vector<int> Samples(const Picture& picture, int grid = 16) {
  std::vector<int> out;
  for (int gy = 0; gy < grid; ++gy)
    for (int gx = 0; gx < grid; ++gx) {
      const u8* p = picture.At((2 * gx + 1) * picture.width / (2 * grid), (2 * gy + 1) * picture.height / (2 * grid));
      out.push_back(p[0] << 16 | p[1] << 8 | p[2]);
    }
  return out;
}
// The number of colours apart by 24 or more in a channel.
inline int Distinct(const std::vector<int>& samples) {
  std::vector<int> colours;
  for (int c : samples) {
    bool seen = false;
    for (int o : colours)
      seen = seen || (std::abs((c >> 16) - (o >> 16)) < 24 && std::abs((c >> 8 & 255) - (o >> 8 & 255)) < 24 &&
                      std::abs((c & 255) - (o & 255)) < 24);
    if (!seen) colours.push_back(c);
  }
  return static_cast<int>(colours.size());
}
// The number of grid points whose colours differ by more than 60 in all.
inline int Differing(const std::vector<int>& a, const std::vector<int>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    n += std::abs((a[i] >> 16) - (b[i] >> 16)) + std::abs((a[i] >> 8 & 255) - (b[i] >> 8 & 255)) +
             std::abs((a[i] & 255) - (b[i] & 255)) > 60;
  return n;
}
