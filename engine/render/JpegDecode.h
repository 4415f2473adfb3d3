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
