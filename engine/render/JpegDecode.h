// The engine's own JPEG decoder for the pictures of its data (names with the
// prefix "j_"): baseline and extended sequential Huffman-coded JPEG with 8-bit
// samples, greyscale or three YCbCr components with the luma sampled 1x1, 2x1,
// 1x2 or 2x2 and the chroma 1x1. Integer-only: a fast AAN inverse DCT in 12-bit
// fixed point and a 12-bit fixed-point colour conversion, writing 32-bit pixels
// (bytes R, G, B, A) top row first. It can also quantise to a palette of up to
// 255 colours through a cache of nearest-colour answers.
//
// Every read is bounded by the data size; anything the decoder cannot decode
// (progressive, lossless or arithmetic-coded frames, missing tables, truncated
// entropy data, ...) is refused with 0. The decoder keeps all its state per
// call, so calls may run on several threads at once.
#pragma once

#include "engine/core/Types.h"

#include <memory>

// Frames larger than this in either direction are refused.
constexpr u16 kJpegMaxSide = 8192;

// Decodes data[0..size) into 32-bit pixels, width x height, row stride = width.
// *pixels null: the decoder allocates ((height + 15) & ~15) x ((width + 15) & ~15)
// x 4 bytes with malloc and stores it there (the caller frees it); on failure
// nothing stays allocated and *pixels stays null. *pixels not null: a block of
// at least width x height x 4 bytes the caller knows to be large enough.
// palette (count 1..255 words) or null: with a palette every pixel is the
// palette word nearest to the decoded colour; the words are compared as bytes
// R, G, B in the same layout as the pixels.
// Returns 1 when a whole frame was decoded, 0 otherwise; *reason (when given)
// then points at a short static text saying why.
int JpegDecode(const u8* data, u32 size, u32** pixels, u16* width, u16* height,
               const u32* palette = nullptr, u16 paletteCount = 0,
               const char** reason = nullptr);

// The decoder's state for one call: the tables read from the segments, the
// entropy bit reader with its DC predictors, and the optional palette with its
// cache of nearest-colour answers. JpegDecode makes one per call and drives it
// through the steps below, which tests and tools may also drive one at a time.
struct JpegDecoder;
struct JpegDecoderDeleter {
  void operator()(JpegDecoder* d) const;
};
using JpegDecoderPtr = std::unique_ptr<JpegDecoder, JpegDecoderDeleter>;

// A decoder with no tables yet whose entropy reader starts at data[0] and never
// reads at or past data[size) (zeros are fed in past the end). The palette is
// kept by address and must outlive the decoder. Null when the palette count is
// not 1..255 or memory runs out.
JpegDecoderPtr JpegNewDecoder(const u8* data, u32 size, const u32* palette = nullptr,
                              u16 paletteCount = 0);

// What the frame header and the restart interval set.
struct JpegFrameInfo {
  u16 width = 0, height = 0;
  u8 components = 0;
  u8 lumaH = 0, lumaV = 0;  // the luma sampling factors
  u16 restartInterval = 0;
};
JpegFrameInfo JpegGetFrame(const JpegDecoder& d);

// Quantisation table id (0..3) as JpegScaleQuant stores it, natural order;
// null when no such table was read.
const u16* JpegGetQuantTable(const JpegDecoder& d, u32 id);

// Segment readers. Each takes the segment's body (the bytes after its length
// field) and returns null when it was read, else a short static text saying
// why it was refused; reading stays within body[0..size).
//  - frame header (SOF0/SOF1): 8-bit samples, 1 or 3 components with ids 1 to
//    3, luma sampled 1 or 2 each way and chroma 1x1, up to kJpegMaxSide.
//  - scan header (SOS): every component of the frame, with Huffman tables and
//    quantisation tables already read, and a sequential selection (0, 63, 0).
//  - Huffman tables (DHT): any number of DC or AC tables, ids 0 to 3, with
//    canonical codes assigned in order of length.
//  - quantisation tables (DQT): 8-bit tables with ids 0 to 3, each stored
//    scaled for JpegIDCT; reading stops quietly at a 16-bit table.
const char* JpegReadFrameHeader(JpegDecoder& d, const u8* body, u32 size);
const char* JpegReadScanHeader(JpegDecoder& d, const u8* body, u32 size);
const char* JpegReadHuffmanTables(JpegDecoder& d, const u8* body, u32 size);
const char* JpegReadQuantTables(JpegDecoder& d, const u8* body, u32 size);

// Entropy-coded bits, MSB first; a stuffed 0xFF 0x00 is one 0xFF byte, and at
// a marker or the end of the data the reader feeds zeros.
u32 JpegGetBit(JpegDecoder& d);
// The symbol of the next code in DC (ac false) or AC Huffman table id, or -1
// when the next 16 bits match no code (or the id is not 0..3).
s32 JpegDecodeHuffman(JpegDecoder& d, bool ac, u32 id);
// n (0..16) bits as a signed value: v when its top bit is set, else
// v - 2^n + 1; 0 for n = 0.
s32 JpegReceiveExtend(JpegDecoder& d, u32 n);
// Decodes the next 8 x 8 block of frame component 0..2 (luma, Cb, Cr) with its
// scan tables and DC predictor and writes its samples - 128 to block[64].
// False (nothing read) without a frame header or for a component the frame
// does not have.
bool JpegDecodeBlock(JpegDecoder& d, u32 component, s8* block);

// Index of the decoder's palette word for Y, Cb, Cr (-128..127): each channel
// of the conversion of JpegYCbCrToRGB, before clamping, reduced to 5 bits with
// rounding, looked up in the cache and searched with JpegNearestPaletteIndex
// on a miss. 0 for a decoder without a palette.
u32 JpegPaletteIndex(JpegDecoder& d, s32 y, s32 cb, s32 cr);

// Writes one 8 x 8 luma block (samples - 128, row stride 8) to out (row stride
// stride pixels) with a 4 x 4 quarter of the Cb and Cr blocks (row stride 8,
// each sample covering 2 x 2 pixels): JpegYCbCrToRGB pixels, or the decoder's
// palette words at JpegPaletteIndex (nothing written without a palette).
void JpegWriteBlockRGB(const s8* luma, const s8* cb, const s8* cr, u32* out, u32 stride);
void JpegWriteBlockPalette(JpegDecoder& d, const s8* luma, const s8* cb, const s8* cr, u32* out,
                           u32 stride);

// Building blocks, exposed for tests.

// Inverse DCT of 64 coefficients (natural order) dequantised with table
// (natural order, values prescaled by the AAN factors in 2 fractional bits),
// giving samples - 128 clamped to -128..127.
void JpegIDCT(const s16* coefficients, s8* output, const u16* table);

// The same, one value at a time and without shortcuts: the vector path and
// the shortcuts for sparse blocks of JpegIDCT must match it bit for bit.
void JpegIDCTScalar(const s16* coefficients, s8* output, const u16* table);

// Scales an 8-bit quantisation value at natural position p for JpegIDCT.
u16 JpegScaleQuant(u32 naturalPosition, u32 value);

// One pixel word 0xFF000000 + (B << 16) + (G << 8) + R from Y, Cb, Cr
// given as -128..127.
u32 JpegYCbCrToRGB(s32 y, s32 cb, s32 cr);

// Index of the palette word nearest to (r, g, b): the first exact match, else
// the first with the smallest squared distance below 3 x 255^2, else 0.
u32 JpegNearestPaletteIndex(s32 r, s32 g, s32 b, const u32* palette, u32 count);
