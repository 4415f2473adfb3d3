/*
 * Converts packed colour words (red in the low byte, then green, blue and alpha) to and from HLS
 * on a 0..4096 scale, HSV in degrees and percent, RGB555, and YCbCr, including whole planar 4:2:0
 * frames. The colour adjustments build on these conversions; AdjustHueSat, for one, goes to HLS,
 * scales saturation and comes back. Integer steps round by adding half the divisor before
 * dividing.
 */
#include "engine/render/ColorConvert.h"

#include <cmath>

namespace {

constexpr s32 kHlsMax = 4096;
constexpr s32 kRgbMax = 255;
// Hue reported for greys; HLSToRGB ignores hue whenever saturation is 0.
constexpr s32 kUndefinedHue = kHlsMax * 2 / 3;  // 2730

inline s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline s32 R(u32 c) { return (s32)(c & 255); }
inline s32 G(u32 c) { return (s32)((c >> 8) & 255); }
inline s32 B(u32 c) { return (s32)((c >> 16) & 255); }
inline u32 Pack(s32 r, s32 g, s32 b, u32 alpha) {
  return (alpha & 0xFF000000u) | ((u32)b << 16) | ((u32)g << 8) | (u32)r;
}

}  // namespace

void RGBToHLS(u32 color, u32* hue, u32* saturation, u32* lightness) {
  const s32 r = R(color), g = G(color), b = B(color);
  const s32 mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
  const s32 mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
  // Pure red (max 255, min 0) gives (255 * 4096 + 255) / 510 = 2048.
  const s32 l = ((mx + mn) * kHlsMax + kRgbMax) / (2 * kRgbMax);
  s32 h, s;
  if (mx == mn) {
    s = 0;
    h = kUndefinedHue;
  } else {
    const s32 d = mx - mn;
    // At or below half lightness the spread is divided by max + min, above it by 510 - max - min;
    // pure red gives s = 4096.
    if (l <= kHlsMax / 2)
      s = (d * kHlsMax + (mx + mn) / 2) / (mx + mn);
    else
      s = (d * kHlsMax + (2 * kRgbMax - mx - mn) / 2) / (2 * kRgbMax - mx - mn);
    // Each channel's distance below the maximum, in sixths of the hue circle (682 units each),
    // rounded.
    const s32 rd = ((mx - r) * (kHlsMax / 6) + d / 2) / d;
    const s32 gd = ((mx - g) * (kHlsMax / 6) + d / 2) / d;
    const s32 bd = ((mx - b) * (kHlsMax / 6) + d / 2) / d;
    // Pure red gives gd = bd = 682, so h = 0.
    if (r == mx)
      h = bd - gd;
    else if (g == mx)
      h = kHlsMax / 3 + rd - bd;
    else
      h = 2 * kHlsMax / 3 + gd - rd;
    // Wraps once into 0..4096; 4096 itself is kept.
    if (h < 0) h += kHlsMax;
    if (h > kHlsMax) h -= kHlsMax;
  }
  if (hue) *hue = (u32)h;
  if (saturation) *saturation = (u32)s;
  if (lightness) *lightness = (u32)l;
}

// The channel ramps from m1 up to m2 over the first sixth of the circle, holds m2 up to half,
// falls back to m1 by two thirds and stays there. Only one wrap is applied, so the hue must lie
// within one circle of 0..4096.
s32 HueToChannel(s32 m1, s32 m2, s32 hue) {
  if (hue < 0) hue += kHlsMax;
  if (hue > kHlsMax) hue -= kHlsMax;
  if (hue < kHlsMax / 6) return m1 + ((m2 - m1) * hue + kHlsMax / 12) / (kHlsMax / 6);
  if (hue < kHlsMax / 2) return m2;
  if (hue < kHlsMax * 2 / 3) return m1 + ((m2 - m1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
  return m1;
}

u32 HLSToRGB(u32 hue, u32 saturation, u32 lightness) {
  const s32 h = (s32)hue, s = (s32)saturation, l = (s32)lightness;
  s32 r, g, b;
  if (s == 0) {
    r = g = b = l * kRgbMax / kHlsMax;
  } else {
    // Back from h 0, s 4096, l 2048: m2 = 4096 and m1 = 0, so red reads m2 and gives (4096 * 255 +
    // 2048) >> 12 = 255, while green and blue read 0.
    const s32 m2 = l <= kHlsMax / 2 ? (l * (kHlsMax + s) + kHlsMax / 2) / kHlsMax
                                     : l + s - (l * s + kHlsMax / 2) / kHlsMax;
    const s32 m1 = 2 * l - m2;
    r = (HueToChannel(m1, m2, h + kHlsMax / 3) * kRgbMax + kHlsMax / 2) >> 12;
    g = (HueToChannel(m1, m2, h) * kRgbMax + kHlsMax / 2) >> 12;
    b = (HueToChannel(m1, m2, h - kHlsMax / 3) * kRgbMax + kHlsMax / 2) >> 12;
  }
  return Pack(Clamp(r, 0, 255), Clamp(g, 0, 255), Clamp(b, 0, 255), 0xFF000000u);
}

u32 AdjustHueSat(u32 color, s32 percent) {
  u32 h, s, l;
  RGBToHLS(color, &h, &s, &l);
  s32 ns;
  if (percent >= 0) {
    if (percent >= 100) {
      ns = kHlsMax;
    } else {
      // The factor is in 1/4096 units: +50 percent gives 409600 / 50 = 8192, which doubles
      // saturation, capped at 4096.
      ns = ((409600 / (100 - percent)) * (s32)s) >> 12;
      if (ns >= kHlsMax) ns = kHlsMax;
    }
  } else {
    if (percent < -100) percent = -100;
    // -50 percent gives 2048 and halves saturation; -100 gives 0, a grey.
    ns = ((((percent + 100) * 4096) / 100) * (s32)s) >> 12;
  }
  // The source alpha is kept, since HLSToRGB always sets it opaque.
  return (color & 0xFF000000u) | (HLSToRGB(h, (u32)ns, l) & 0x00FFFFFFu);
}

u32 AdjustBrightContrast(u32 color, s32 brightness, s32 contrast) {
  // Bounds that keep the arithmetic in range without changing any result
  // that matters: past them every channel is already clamped.
  brightness = Clamp(brightness, -1024, 1024);
  contrast = Clamp(contrast, -1000, 1000);
  // Contrast scale in 1/4096 around the mid value 128: 0 gives 4096 and leaves channels unchanged,
  // -100 flattens them all to 128, and 100 doubles their distance from 128, so 200 becomes 272 and
  // is clamped to 255.
  const s32 k = ((contrast + 100) * 4096) / 100;
  auto adj = [&](s32 c) { return Clamp((((c + brightness - 128) * k) >> 12) + 128, 0, 255); };
  return Pack(adj(R(color)), adj(G(color)), adj(B(color)), color);
}

u32 ScaleColor(u32 color, u32 factor) {
  auto sc = [&](s32 c) {
    // Factor in 1/4096 units: 4096 keeps the channel, 2048 halves it; the 64-bit product cannot
    // overflow.
    const u64 v = ((u64)(u32)c * factor) >> 12;
    return (s32)(v > 255 ? 255 : v);
  };
  return Pack(sc(R(color)), sc(G(color)), sc(B(color)), color);
}

u32 AddBrightness(u32 color, s32 amount) {
  auto add = [&](s32 c) {
    // The 64-bit sum keeps an extreme amount from wrapping before the clamp.
    const s64 v = (s64)c + amount;
    return (s32)(v < 0 ? 0 : (v > 255 ? 255 : v));
  };
  return Pack(add(R(color)), add(G(color)), add(B(color)), color);
}

u32 HSVToColor(f32 h, f32 s, f32 v) {
  s = s < 0.0f ? 0.0f : (s > 100.0f ? 100.0f : s);
  v = v < 0.0f ? 0.0f : (v > 100.0f ? 100.0f : v);
  if (!(h >= 0.0f)) h = 0.0f;  // NaN too
  if (h > 360.0f) h = 360.0f;
  s *= 0.01f;
  v *= 0.01f;
  f32 r, g, b;
  if (s == 0.0f) {
    r = g = b = v;
  } else {
    // Keeps the sector index within 0..5; the default case covers sector 5.
    if (h == 360.0f) h = 0.0f;
    const f32 hh = h * 0.016666668f;
    const s32 i = (s32)std::floor(hh);
    const f32 f = hh - (f32)i;
    const f32 p = v * (1.0f - s), q = v * (1.0f - f * s), t = v * (1.0f - (1.0f - f) * s);
    switch (i) {
      case 0: r = v; g = t; b = p; break;
      case 1: r = q; g = v; b = p; break;
      case 2: r = p; g = v; b = t; break;
      case 3: r = p; g = q; b = v; break;
      case 4: r = t; g = p; b = v; break;
      default: r = v; g = p; b = q; break;
    }
  }
  auto ch = [](f32 c) { return Clamp((s32)std::lround(c * 255.0f), 0, 255); };
  return Pack(ch(r), ch(g), ch(b), 0xFF000000u);
}

void ColorToHSV(u32 color, f32* hue, f32* saturation, f32* value) {
  // Scales 0..255 into 0..1.
  const f32 k = 0.003921569f;
  const f32 r = (f32)R(color) * k, g = (f32)G(color) * k, b = (f32)B(color) * k;
  const f32 mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
  const f32 mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
  f32 v = mx < 0.0f ? 0.0f : (mx > 1.0f ? 1.0f : mx);
  f32 h = 0.0f, s = 0.0f;
  if (mx != 0.0f) {
    s = (mx - mn) / mx;
    s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    const f32 d = mx - mn;
    if (d != 0.0f) {
      if (r == mx)
        h = (g - b) / d;
      else if (g == mx)
        h = 2.0f + (b - r) / d;
      else
        h = 4.0f + (r - g) / d;
    }
    h *= 60.0f;
    if (h < 0.0f) h += 360.0f;
  }
  // Output hue is held to 0..359.
  if (!(h > 0.0f)) h = 0.0f;
  if (h >= 359.0f) h = 359.0f;
  if (hue) *hue = h;
  if (saturation) *saturation = s * 100.0f;
  if (value) *value = v * 100.0f;
}

s32 NearestColor(u32 color, const u32* palette, s32 count) {
  // Distance is the squared RGB difference, alpha ignored; an exact match returns at once, ties
  // keep the earlier entry, and an empty or null palette gives 0.
  if (count < 1 || !palette) return 0;
  s32 best = 0, bestDist = 3 * 255 * 255;
  for (s32 i = 0; i < count; ++i) {
    const u32 e = palette[i];
    const s32 dr = R(e) - R(color), dg = G(e) - G(color), db = B(e) - B(color);
    const s32 dist = dr * dr + dg * dg + db * db;
    if (dist == 0) return i;
    if (dist < bestDist) {
      bestDist = dist;
      best = i;
    }
  }
  return best;
}

u32 RGB555ToColor(u16 v) {
  // Each 5-bit channel is shifted left by 3, so 31 becomes 248, not 255.
  return Pack((v & 31) << 3, ((v >> 5) & 31) << 3, ((v >> 10) & 31) << 3, 0xFF000000u);
}

u16 ColorToRGB555(u32 color) {
  // Scales 0..255 onto 0..31 with rounding: 255 gives 31, 128 gives 16.
  const f32 k = 0.12156863f;
  const s32 r = (s32)std::lround((f32)R(color) * k), g = (s32)std::lround((f32)G(color) * k),
            b = (s32)std::lround((f32)B(color) * k);
  return (u16)(Clamp(r, 0, 31) + (Clamp(g, 0, 31) << 5) + (Clamp(b, 0, 31) << 10));
}

namespace {
struct Rgb {
  s32 r, g, b;
};
inline Rgb VideoYCbCr(s32 y, s32 cb, s32 cr) {
  // Coefficients are in 1/4096 units with luma offset by 16: Y 16 with neutral chroma (128) gives
  // black, and Y 235 gives 254 on every channel.
  const s32 c = (y - 16) * 4768;
  return {Clamp((c + 6537 * (cr - 128)) >> 12, 0, 255),
          Clamp((c - 1606 * (cb - 128) - 3330 * (cr - 128)) >> 12, 0, 255),
          Clamp((c + 8262 * (cb - 128)) >> 12, 0, 255)};
}
}  // namespace

u32 YCbCrToRGBA(s32 y, s32 cb, s32 cr) {
  const Rgb c = VideoYCbCr(y, cb, cr);
  return Pack(c.r, c.g, c.b, 0xFF000000u);
}

u16 YCbCrToRGB565(s32 y, s32 cb, s32 cr) {
  const Rgb c = VideoYCbCr(y, cb, cr);
  // Blue takes the top 5 bits, green the middle 6 and red the low 5.
  return (u16)(((c.b >> 3) << 11) + ((c.g >> 2) << 5) + (c.r >> 3));
}

namespace {
template <typename T, typename F>
void Planar420(const u8* planes, u32 width, u32 height, T* out, F convert) {
  const u8* yp = planes;
  const u8* cbp = planes + (size_t)width * height;
  const u8* crp = cbp + (size_t)(width / 2) * (height / 2);
  for (u32 y = 0; y < height; ++y) {
    T* row = out + (size_t)(height - 1 - y) * width;
    const u8* ys = yp + (size_t)y * width;
    const u8* cbs = cbp + (size_t)(y / 2) * (width / 2);
    const u8* crs = crp + (size_t)(y / 2) * (width / 2);
    for (u32 x = 0; x < width; ++x) row[x] = convert(ys[x], cbs[x / 2], crs[x / 2]);
  }
}
}  // namespace

void YCbCr420ToRGBA(const u8* planes, u32 width, u32 height, u32* out) {
  Planar420(planes, width, height, out, YCbCrToRGBA);
}

void YCbCr420ToRGB565(const u8* planes, u32 width, u32 height, u16* out) {
  Planar420(planes, width, height, out, YCbCrToRGB565);
}
