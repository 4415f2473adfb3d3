// Pure colour conversions on 32-bit colours: red in bits 0-7, green 8-15, blue
// 16-23, alpha 24-31 (in memory the bytes R, G, B, A, like image pixels).
// HLS values are 12-bit fixed point (4096 = 1.0, or a full turn for the hue);
// HSV values are degrees and percent; 15-bit colours hold red in bits 0-4,
// green 5-9 and blue 10-14. No state, no failure.
#pragma once

#include "engine/core/Types.h"

void RGBToHLS(u32 color, u32* hue, u32* saturation, u32* lightness);
s32 HueToChannel(s32 m1, s32 m2, s32 hue);
u32 HLSToRGB(u32 hue, u32 saturation, u32 lightness);  // alpha 255

u32 AdjustHueSat(u32 color, s32 percent);                        // -100..100
u32 AdjustBrightContrast(u32 color, s32 brightness, s32 contrast);  // contrast -100..100
u32 ScaleColor(u32 color, u32 factor);  // factor in 12-bit fixed point
u32 AddBrightness(u32 color, s32 amount);

u32 HSVToColor(f32 hue, f32 saturation, f32 value);  // alpha 255
void ColorToHSV(u32 color, f32* hue, f32* saturation, f32* value);

s32 NearestColor(u32 color, const u32* palette, s32 count);

u32 RGB555ToColor(u16 color);  // alpha 255
u16 ColorToRGB555(u32 color);

// Video-range YCbCr (as in planar camera frames) to a 32-bit pixel, bytes
// R, G, B, 255; and to RGB 5-6-5.
u32 YCbCrToRGBA(s32 y, s32 cb, s32 cr);
u16 YCbCrToRGB565(s32 y, s32 cb, s32 cr);

// A planar 4:2:0 buffer (Y plane width x height, then Cb and Cr planes of
// (width / 2) x (height / 2)) to pixels, bottom row first: the first Y row
// becomes the last output row. width and height must be even.
void YCbCr420ToRGBA(const u8* planes, u32 width, u32 height, u32* out);
void YCbCr420ToRGB565(const u8* planes, u32 width, u32 height, u16* out);
