/*
 * Keeps the renderer's small per-frame services in one state object built on first use: the
 * loading icon with its per-screen timers, the draw statistics, and the screen hooks that decide
 * which screen and sprite table calls go to. ShowLoadingIcon sets a screen's flag bit and starts
 * its timer at minus the delay. DrawLoadingIcon, once per frame, advances that timer by the frame
 * time, draws the icon centred during visible phases, and clears the bit in the first hidden phase
 * after one second. CountDraw and CountFrameDraws accumulate the counts that DrawStats prints, and
 * DrawStats also raises the per-second maxima. BoxFilterTransposed is a standalone blur pass whose
 * output is transposed, so a second call filters the other axis.
 */
#include "engine/render/FrameServices.h"

#include <cmath>

#include "engine/core/Assert.h"
#include "engine/render/DebugOverlay.h"
#include "engine/core/Log.h"
#include "engine/core/RMatrix.h"
#include "engine/core/RTimer.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/OAM_Class.h"
#include "engine/render/RTexture.h"
#include "engine/render/VertexDraw.h"

namespace {

// What the frame services keep between calls: the draw statistics, what the
// frame has drawn so far, the scene runtime's screen slots (as installed at
// start-up) and the loading icon with its timer per screen.
struct FrameServicesState {
  // Per-draw-type counters. They are u16, so they wrap past 65535; ResetStats zeroes them.
  u16 perType[DRAW_STAT_TYPES] = {};
  // Highest per-second rates DrawStats has seen; only ClearDrawStats lowers them.
  u32 maxPolygonsPerSecond = 0;
  f32 maxVerticesPerSecond = 0.0f;
  u32 degenerateTriangles = 0;
  u32 nullNormals = 0;
  FrameStats frame = {0, 0, 0, 0};
  BlueRoses::ScreenHooks screenHooks = {nullptr, nullptr};
  RTexture* loadingIcon = nullptr;
  f32 loadingIconTimer[2] = {0.0f, 0.0f};
};

// A function-local static, so the state is built on first use rather than at static
// initialisation.
FrameServicesState& Services() {
  static FrameServicesState state;
  return state;
}

// Scales 0..1 to a byte and clamps only the top: 0.5 gives 127.5, truncated to 127, and 2.0 clamps
// to 255.
u8 GlowByte(f32 v) {
  f32 scaled = v * 255.0f;
  if (scaled > 255.0f) scaled = 255.0f;
  return static_cast<u8>(static_cast<s32>(scaled));
}

// Extra line spacing of every text packet.
constexpr s8 kTextLineSpacing = -2;

// A missing hook, or any hook value other than 1, maps to screen 0, so the result always indexes
// the two-entry timer and flag choices.
s32 CurrentScreen() {
  const BlueRoses::ScreenHooks& hooks = Services().screenHooks;
  return hooks.currentScreen && hooks.currentScreen() == 1 ? 1 : 0;
}

}  // namespace

namespace BlueRoses {

void SetScreenHooks(const ScreenHooks* hooks) {
  Services().screenHooks = hooks ? *hooks : ScreenHooks{nullptr, nullptr};
}

s32 GetCurrentScreen() { return CurrentScreen(); }

RTexture* GetLoadingIcon() { return Services().loadingIcon; }
void SetLoadingIcon(RTexture* icon) { Services().loadingIcon = icon; }
// screen & 1 keeps any index inside the two timers: 2 reads timer 0 and 3 reads timer 1.
f32 GetLoadingIconTimer(s32 screen) { return Services().loadingIconTimer[screen & 1]; }
void SetLoadingIconTimer(s32 screen, f32 seconds) { Services().loadingIconTimer[screen & 1] = seconds; }

// Does nothing unless BR_LOADING_ICON is set. The early return when the requested state already
// matches the bit keeps a second show from restarting the timer. A hide clears the bit but leaves
// the timer alone.
void ShowLoadingIcon(s32 on, f32 delay) {
  if (!(GetFlags() & BR_LOADING_ICON)) return;
  s32 screen = CurrentScreen();
  u32 bit = screen == 1 ? BR_ICON_SCREEN1 : BR_ICON_SCREEN0;
  bool shown = (GetFlags() & bit) != 0;
  if ((on != 0) == shown) return;
  SetFlagBits(bit, on != 0);
  // A negative start means DrawLoadingIcon draws nothing until frame time carries the timer past
  // zero; a delay of 0.5 waits half a second.
  if (on) Services().loadingIconTimer[screen] = -delay;
}

// sin(20t) < 0 holds for t between pi/20 and pi/10, repeating every pi/10. Each period is
// therefore about 0.157 s hidden, then 0.157 s visible.
bool IsLoadingIconPhaseVisible(f32 t) { return t >= 0.0f && std::sin(20.0f * t) < 0.0f; }

void DrawLoadingIcon() {
  FrameServicesState& s = Services();
  const s32 screen = CurrentScreen();
  const u32 bit = screen == 1 ? BR_ICON_SCREEN1 : BR_ICON_SCREEN0;
  // Returns before touching the timer, so the timer of a hidden or missing icon does not advance.
  if (!s.loadingIcon || !(GetFlags() & bit)) return;
  f32& t = s.loadingIconTimer[screen];
  // Hiding waits for a hidden phase after one second, so a visible blink is never cut short.
  if (t >= 0.0f) {
    if (IsLoadingIconPhaseVisible(t)) {
      RMatrix transform;
      transform.Identity();
      // Screen centre, minus half the icon, minus 2 pixels: on a 640x480 screen a 32x32 icon goes
      // at (302, 222).
      transform.t[0] =
          static_cast<f32>(GetScreenWidth()) * 0.5f - static_cast<f32>(s.loadingIcon->GetWidth()) * 0.5f - 2.0f;
      transform.t[1] =
          static_cast<f32>(GetScreenHeight()) * 0.5f - static_cast<f32>(s.loadingIcon->GetHeight()) * 0.5f - 2.0f;
      const u32 frame = 0;
      AddOAM(s.loadingIcon, &transform, &frame, 1, 1);
    } else if (t > 1.0f) {
      SetFlagBits(bit, false);
    }
  }
  // The timer advances during the negative delay as well, which is how the delay runs out.
  t += RTimer::frameTime;
}

void FreeLoadingIcon() {
  FrameServicesState& s = Services();
  delete s.loadingIcon;
  s.loadingIcon = nullptr;
}

SpritePacket* AddOAM(RTexture* image, const RMatrix* transform, const u32* frame, s16 prio, s32 flags) {
  const ScreenHooks& hooks = Services().screenHooks;
  OAM_Class* table = hooks.currentSpriteTable ? hooks.currentSpriteTable() : nullptr;
  if (!table) return nullptr;
  // The priority grows by an eighth, rounded down: prio 16 becomes 18, and prio 1 through 7 stay
  // unchanged. A null frame pointer means frame 0.
  const s16 priority = static_cast<s16>(prio + (prio >> 3));
  return table->Add(image, transform, frame ? *frame : 0, priority, flags);
}

TextPacket* AddText(u16 x, u16 y, const RMatrix* matrix, const char* text, u32 colour, FontOAM* font,
                    s32 bias) {
  // Text always goes to the display table, whichever table is active.
  TextPacket* packet = GetTableOSD().AddTextPacket(font, bias);
  if (!packet) return nullptr;
  packet->text = text;
  packet->x = static_cast<s16>(x);
  packet->y = static_cast<s16>(y);
  // Passing matrix->m as a plain float pointer relies on this 12-float layout.
  static_assert(sizeof(RMatrix) == 12 * sizeof(f32), "a 4 x 3 matrix");
  packet->matrix = matrix ? matrix->m : nullptr;
  packet->color = colour;
  packet->lineSpacing = kTextLineSpacing;
  return packet;
}

// Like AddText, this always uses the display table, not the active one.
SpritePacket* AddSpritePacket(const f32* matrices, s32 bias) { return GetTableOSD().AddSpritePacket(matrices, bias); }

s8 GetTextLineSpacing() { return kTextLineSpacing; }

void SetActiveBuffer(u32 id) {
  // An id above the display table is reported (when an assert handler is installed) and ignored,
  // and the active table stays as it was.
  if (id > BBUFFER_OSD) {
    if (GetAssertHandler())
      ReportAssert(__FILE__, __LINE__, "BlueRoses::SetActiveBuffer", "id<=BBUFFER_OSD", nullptr);
    return;
  }
  SetActiveTable(id == BBUFFER_OSD ? &GetTableOSD() : &GetTable3D());
}

// Any active table other than the display table, including none, reads as the 3D buffer.
s32 GetActiveBuffer() { return GetActiveTable() == &GetTableOSD() ? BBUFFER_OSD : BBUFFER_3D; }

bool IsVisible(const void*) { return true; }

void SetGlowIntensity(f32 intensity) { SetGlowStrength(GlowByte(intensity)); }
void SetGlowExtraIntensity(f32 intensity) { SetGlowExtra(GlowByte(intensity)); }

void ResetStats() {
  for (u16& count : Services().perType) count = 0;
}

void ClearDrawStats() {
  ResetStats();
  Services().maxPolygonsPerSecond = 0;
  Services().maxVerticesPerSecond = 0.0f;
}

// Returns its argument unchanged, so the call can wrap an expression. Types out of range are not
// counted anywhere.
s32 CountDraw(s32 type) {
  if (type >= 0 && type < static_cast<s32>(DRAW_STAT_TYPES)) ++Services().perType[type];
  return type;
}

u16 GetDrawCount(s32 type) {
  return type >= 0 && type < static_cast<s32>(DRAW_STAT_TYPES) ? Services().perType[type] : 0;
}

void PrintStats() {
  for (u32 type = 0; type < DRAW_STAT_TYPES; ++type)
    LogInfo(LOG_ENGINE, "%25s: %d", GetDrawName(type), static_cast<int>(Services().perType[type]));
}

void ResetLoadStats() {
  Services().degenerateTriangles = 0;
  Services().nullNormals = 0;
}

void AddLoadStats(u32 degenerateTriangles, u32 nullNormals) {
  Services().degenerateTriangles += degenerateTriangles;
  Services().nullNormals += nullNormals;
}

void DebugPrint(const char*, u32) {}

void ReportLoadStats(const char* name) {
  if (!name) name = "";
  if (Services().degenerateTriangles)
    LogWarning(LOG_ENGINE, "%s: <%d> null Triangles", name, static_cast<int>(Services().degenerateTriangles));
  if (Services().nullNormals)
    LogWarning(LOG_ENGINE, "%s: <%d> null Normals", name, static_cast<int>(Services().nullNormals));
}

// Without an overlay nothing is printed, but the maxima are still updated and the line count is
// still returned. A zero frame time returns 4 and skips the rate lines, so there is no division by
// zero.
s32 DrawStats(s32 x, s32 y, s32 lineHeight) {
  FrameServicesState& s = Services();
  DebugOverlay* overlay = DebugOverlay::GetInstance();
  const auto print = [&](s32 line, const char* format, auto... args) {
    if (overlay) overlay->PrintAtPixel(x, y + line * lineHeight, format, args...);
  };
  print(0, "g: %6d", static_cast<int>(s.frame.draws));
  print(1, "s: %6d", static_cast<int>(s.frame.primitives));
  print(2, "p: %6d", static_cast<int>(s.frame.polygons));
  print(3, "v: %6d", static_cast<int>(s.frame.vertices));
  const f32 dt = RTimer::frameTime;
  if (dt == 0.0f) return 4;
  // Rates are this frame's counts over its duration: 2000 polygons in a 0.02 s frame give 100000
  // per second.
  const u32 pps = static_cast<u32>(static_cast<f32>(s.frame.polygons) / dt);
  if (pps > Services().maxPolygonsPerSecond) s.maxPolygonsPerSecond = pps;
  const u32 vps = static_cast<u32>(static_cast<f32>(s.frame.vertices) / dt);
  if (static_cast<f32>(vps) > Services().maxVerticesPerSecond) Services().maxVerticesPerSecond = static_cast<f32>(vps);
  print(4, "psec %d [%d]", static_cast<int>(pps), static_cast<int>(Services().maxPolygonsPerSecond));
  print(5, "vsec %d [%d]", static_cast<int>(vps), static_cast<int>(Services().maxVerticesPerSecond));
  // Bytes handed out of the vertex cache, as a percentage of VERTEX_CACHE_HALF.
  const f64 percent = static_cast<f64>(GetCacheVertexUsed()) * 100.0 / VERTEX_CACHE_HALF;
  print(6, "c4:(%3.2f) %dKb", percent, 8192);
  return 7;
}

FrameStats GetFrameStats() { return Services().frame; }
void SetFrameStats(const FrameStats& stats) { Services().frame = stats; }
void SetPolygonStats(u32 polygons, u32 vertices) {
  Services().frame.polygons = polygons;
  Services().frame.vertices = vertices;
}
void CountFrameDraws(u32 draws, u32 polygons, u32 vertices) {
  FrameStats& f = Services().frame;
  // draws is 16-bit, so the sum is truncated modulo 65536.
  f.draws = static_cast<u16>(f.draws + draws);
  f.polygons += polygons;
  f.vertices += vertices;
}
void CountFramePrimitive() { ++Services().frame.primitives; }

u32 GetMaxPolygonsPerSecond() { return Services().maxPolygonsPerSecond; }
f32 GetMaxVerticesPerSecond() { return Services().maxVerticesPerSecond; }

}  // namespace BlueRoses

// Uses a sliding window per row. The sum starts with pixels 0..radius-1; each step adds the pixel
// radius ahead and drops the one radius+1 behind, so pixel x averages x-radius..x+radius. Pixels
// past the row's ends count as black while the divisor stays 2r+1, so the edges darken. The weight
// is 12-bit fixed point: radius 1 gives 4096/3 = 1365, and a full channel sum of 765 becomes
// (765*1365)>>12 = 254. Alpha is always written opaque.
void BoxFilterTransposed(u32* dst, const u32* src, s32 width, s32 height, s32 radius) {
  if (!dst || !src || width <= 0 || height <= 0 || radius < 0) return;
  const s32 weight = 4096 / (2 * radius + 1);
  for (s32 y = 0; y < height; ++y) {
    const u32* row = src + static_cast<size_t>(y) * width;
    s32 sum[3] = {0, 0, 0};
    for (s32 x = 0; x < radius && x < width; ++x)
      for (int c = 0; c < 3; ++c) sum[c] += (row[x] >> (8 * c)) & 0xFF;
    for (s32 x = 0; x < width; ++x) {
      if (x < width - radius)
        for (int c = 0; c < 3; ++c) sum[c] += (row[x + radius] >> (8 * c)) & 0xFF;
      if (x >= radius + 1)
        for (int c = 0; c < 3; ++c) sum[c] -= (row[x - radius - 1] >> (8 * c)) & 0xFF;
      u32 pixel = 0xFF000000u;
      for (int c = 0; c < 3; ++c) pixel |= static_cast<u32>(((sum[c] * weight) >> 12) & 0xFF) << (8 * c);
      // Writes at index x*height+y, so each output row is height pixels long. A second call with
      // width and height swapped filters the other axis and restores the original layout.
      dst[static_cast<size_t>(x) * height + y] = pixel;
    }
  }
}
