// Decoding an 852 x 480 4:2:0 JPEG (the background size): the engine's decoder
// against libjpeg-turbo on the same bytes, both writing 32-bit RGBA pixels.
//   BM_JpegDecode_LibjpegTurboSameWork: the fair pair of BM_JpegDecode_Engine,
//     libjpeg's fast integer DCT and plain upsampling, the work the engine's
//     decoder does.
//   BM_JpegDecode_LibjpegTurboMoreWork: libjpeg's defaults, its accurate DCT
//     and smooth upsampling: more work than the engine's decoder does, so no
//     pair of it; it shows what the finer picture costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "engine/render/JpegDecode.h"

namespace {

const std::vector<u8>& Background() {
  static std::vector<u8> data = [] {
    std::vector<u8> d;
    FILE* f = std::fopen((std::string(DVK_FIXTURE_DIR) + "/images/j_bg.jpg").c_str(), "rb");
    if (!f) return d;
    u8 buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) d.insert(d.end(), buf, buf + n);
    std::fclose(f);
    return d;
  }();
  return data;
}

void BM_JpegDecode_Engine(benchmark::State& state) {
  const std::vector<u8>& data = Background();
  if (data.empty()) {
    state.SkipWithError("fixture j_bg.jpg missing");
    return;
  }
  u16 w = 0, h = 0;
  std::vector<u32> pixels(((852 + 15) & ~15) * ((480 + 15) & ~15));
  for (auto _ : state) {
    u32* out = pixels.data();
    if (!JpegDecode(data.data(), (u32)data.size(), &out, &w, &h)) {
      state.SkipWithError("decode failed");
      return;
    }
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * w * h * 4);
}
BENCHMARK(BM_JpegDecode_Engine)->Unit(benchmark::kMicrosecond);

// fast: libjpeg's fast integer DCT and plain upsampling (the same work as the
// engine's decoder); otherwise its defaults (accurate DCT, smooth upsampling:
// more work).
void LibjpegDecode(benchmark::State& state, bool fast) {
  const std::vector<u8>& data = Background();
  if (data.empty()) {
    state.SkipWithError("fixture j_bg.jpg missing");
    return;
  }
  std::vector<u8> pixels(852 * 480 * 4);
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  for (auto _ : state) {
    jpeg_mem_src(&cinfo, data.data(), (unsigned long)data.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_RGBA;
    if (fast) {
      cinfo.dct_method = JDCT_IFAST;
      cinfo.do_fancy_upsampling = FALSE;
    }
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW rows[16];
      for (int i = 0; i < 16; ++i)
        rows[i] = &pixels[(size_t)(cinfo.output_scanline + i < cinfo.output_height ? cinfo.output_scanline + i : 0) *
                          cinfo.output_width * 4];
      jpeg_read_scanlines(&cinfo, rows, 16);
    }
    jpeg_finish_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  jpeg_destroy_decompress(&cinfo);
  state.SetBytesProcessed((int64_t)state.iterations() * 852 * 480 * 4);
}

void BM_JpegDecode_LibjpegTurboSameWork(benchmark::State& state) { LibjpegDecode(state, true); }
void BM_JpegDecode_LibjpegTurboMoreWork(benchmark::State& state) { LibjpegDecode(state, false); }
BENCHMARK(BM_JpegDecode_LibjpegTurboSameWork)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JpegDecode_LibjpegTurboMoreWork)->Unit(benchmark::kMicrosecond);

}  // namespace
