#pragma once
// Small picture files written by the texture tests into a temporary folder:
// uncompressed 32-bit TGA and palettised BMP, in the layouts the standard
// encoders write. The folder is the tests' one temporary folder (TempDir).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

class TextureFiles {
 public:
  TextureFiles() = default;
  TextureFiles(const TextureFiles&) = delete;
  TextureFiles& operator=(const TextureFiles&) = delete;

  // The picture name (no extension) of a file in the folder.
  std::string Name(const std::string& base) const { return dir_.At(base); }

  // A bottom-up 32-bit TGA whose pixel (x, y from the bottom) is colour(x, y)
  // as R, G, B, A packed low byte first.
  template <class Colour>
  void WriteTGA(const std::string& base, int w, int h, Colour colour) {
    std::vector<uint8_t> data(18, 0);
    data[2] = 2;
    data[12] = uint8_t(w);
    data[13] = uint8_t(w >> 8);
    data[14] = uint8_t(h);
    data[15] = uint8_t(h >> 8);
    data[16] = 32;
    data[17] = 8;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t c = colour(x, y);
        data.push_back(uint8_t(c >> 16));
        data.push_back(uint8_t(c >> 8));
        data.push_back(uint8_t(c));
        data.push_back(uint8_t(c >> 24));
      }
    Write(base + ".tga", data);
  }

  // A bottom-up palettised BMP of the given depth (1, 4 or 8) whose pixel
  // (x, y from the bottom) has palette index index(x, y).
  template <class Index>
  void WriteBMP(const std::string& base, int w, int h, int bits, const std::vector<uint32_t>& palette,
                Index index) {
    const int stride = ((w * bits + 31) / 32) * 4;
    const uint32_t offset = 14 + 40 + uint32_t(palette.size()) * 4;
    std::vector<uint8_t> data;
    auto put16 = [&](uint32_t v) {
      data.push_back(uint8_t(v));
      data.push_back(uint8_t(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
      put16(v & 0xFFFF);
      put16(v >> 16);
    };
    data.push_back('B');
    data.push_back('M');
    put32(offset + uint32_t(stride * h));
    put32(0);
    put32(offset);
    put32(40);
    put32(uint32_t(w));
    put32(uint32_t(h));
    put16(1);
    put16(uint32_t(bits));
    put32(0);
    put32(uint32_t(stride * h));
    put32(2835);
    put32(2835);
    put32(uint32_t(palette.size()));
    put32(0);
    for (uint32_t c : palette) {  // c: R, G, B from the low byte
      data.push_back(uint8_t(c >> 16));
      data.push_back(uint8_t(c >> 8));
      data.push_back(uint8_t(c));
      data.push_back(0);
    }
    for (int y = 0; y < h; ++y) {
      std::vector<uint8_t> row(size_t(stride), 0);
      for (int x = 0; x < w; ++x) {
        int bit = x * bits;
        row[size_t(bit / 8)] |= uint8_t(index(x, y) << (8 - bits - bit % 8));
      }
      data.insert(data.end(), row.begin(), row.end());
    }
    Write(base + ".bmp", data);
  }

  // Writes a file of the given bytes into the folder (removed with it).
  void Write(const std::string& file, const std::vector<uint8_t>& data) {
    dir_.Write(file, data);
  }

 private:

  TempDir dir_;
};
