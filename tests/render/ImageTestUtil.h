#pragma once
// Helpers shared by the image tests: reading fixture files and decoding JPEG
// with the reference library (libjpeg-turbo) for comparison.
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "engine/core/Types.h"

inline std::string ImageFixture(const std::string& name) {
  return std::string(DVK_FIXTURE_DIR) + "/images/" + name;
}

inline std::vector<u8> ReadFileBytes(const std::string& path) {
  std::vector<u8> data;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return data;
  u8 buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  std::fclose(f);
  return data;
}

struct ReferenceJpeg {
  bool ok = false;
  u32 width = 0, height = 0;
  std::vector<u8> rgba;  // top row first
};

// fast: the integer fast DCT and plain (replicating) upsampling, the
// arithmetic closest to the engine's decoder.
inline ReferenceJpeg DecodeWithLibjpeg(const std::vector<u8>& data, bool fast = true) {
  ReferenceJpeg ref;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jerr.error_exit = [](j_common_ptr c) { (void)c; std::abort(); };
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), (unsigned long)data.size());
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return ref;
  }
  cinfo.out_color_space = JCS_EXT_RGBA;
  if (fast) {
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
  }
  jpeg_start_decompress(&cinfo);
  ref.width = cinfo.output_width;
  ref.height = cinfo.output_height;
  ref.rgba.resize((size_t)ref.width * ref.height * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &ref.rgba[(size_t)cinfo.output_scanline * ref.width * 4];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  ref.ok = true;
  return ref;
}

struct PixelDiff {
  int maxDiff = 0;
  double meanDiff = 0.0;
};

// Compares channels R, G, B (and A when withAlpha) of two RGBA buffers of the
// same size and row order.
inline PixelDiff ComparePixels(const u8* a, const u8* b, size_t pixels, bool withAlpha = false) {
  PixelDiff d;
  double sum = 0.0;
  size_t n = 0;
  for (size_t i = 0; i < pixels; ++i) {
    for (int c = 0; c < (withAlpha ? 4 : 3); ++c) {
      const int diff = std::abs((int)a[i * 4 + c] - (int)b[i * 4 + c]);
      if (diff > d.maxDiff) d.maxDiff = diff;
      sum += diff;
      ++n;
    }
  }
  d.meanDiff = n ? sum / (double)n : 0.0;
  return d;
}
