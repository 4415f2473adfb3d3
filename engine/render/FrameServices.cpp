#define DORVELKIN_RENDERER_CORE
#include "engine/render/FrameServices.h"
#include "engine/render/BlueRosesState.h"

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

struct FrameStatistics {
  u16 perType[DRAW_STAT_TYPES] = {};
  u32 maxPolygonsPerSecond = 0;
  f32 maxVerticesPerSecond = 0.0f;
  u32 degenerateTriangles = 0;
  u32 nullNormals = 0;
};

FrameStatistics g_stats;

u8 GlowByte(f32 v) {
  f32 scaled = v * 255.0f;
  if (scaled > 255.0f) scaled = 255.0f;
  return static_cast<u8>(static_cast<s32>(scaled));
}

// Extra line spacing of every text packet.
constexpr s8 kTextLineSpacing = -2;

// The scene runtime's screen slots, as installed at start-up.
BlueRoses::ScreenHooks g_screenHooks = {nullptr, nullptr};

s32 CurrentScreen() {
  return g_screenHooks.currentScreen && g_screenHooks.currentScreen() == 1 ? 1 : 0;
}

}  // namespace

namespace BlueRoses {

void SetScreenHooks(const ScreenHooks* hooks) {
  g_screenHooks = hooks ? *hooks : ScreenHooks{nullptr, nullptr};
}

void ShowLoadingIcon(s32 on, f32 delay) {
  BlueRosesState& state = GetState();
  if (!(state.flags & BR_LOADING_ICON)) return;
  s32 screen = CurrentScreen();
  u32 bit = screen == 1 ? BR_ICON_SCREEN1 : BR_ICON_SCREEN0;
  bool shown = (state.flags & bit) != 0;
  if ((on != 0) == shown) return;
  if (on) {
    state.flags |= bit;
    state.loadingIconTimer[screen] = -delay;
  } else {
    state.flags &= ~bit;
  }
}

bool IsLoadingIconPhaseVisible(f32 t) { return t >= 0.0f && std::sin(20.0f * t) < 0.0f; }

void DrawLoadingIcon() {
  BlueRosesState& s = GetState();
  const s32 screen = CurrentScreen();
  const u32 bit = screen == 1 ? BR_ICON_SCREEN1 : BR_ICON_SCREEN0;
  if (!s.loadingIcon || !(s.flags & bit)) return;
  f32& t = s.loadingIconTimer[screen];
  if (t >= 0.0f) {
    if (IsLoadingIconPhaseVisible(t)) {
      RMatrix transform;
      transform.Identity();
      transform.t[0] = static_cast<f32>(s.screenWidth) * 0.5f -
                       static_cast<f32>(s.loadingIcon->GetWidth()) * 0.5f - 2.0f;
      transform.t[1] = static_cast<f32>(s.screenHeight) * 0.5f -
                       static_cast<f32>(s.loadingIcon->GetHeight()) * 0.5f - 2.0f;
      const u32 frame = 0;
      AddOAM(s.loadingIcon, &transform, &frame, 1, 1);
    } else if (t > 1.0f) {
      s.flags &= ~bit;
    }
  }
  t += RTimer::frameTime;
}

void FreeLoadingIcon() {
  BlueRosesState& s = GetState();
  delete s.loadingIcon;
  s.loadingIcon = nullptr;
}

SpritePacket* AddOAM(RTexture* image, const RMatrix* transform, const u32* frame, s16 prio, s32 flags) {
  OAM_Class* table = g_screenHooks.currentSpriteTable ? g_screenHooks.currentSpriteTable() : nullptr;
  if (!table) return nullptr;
  const s16 priority = static_cast<s16>(prio + (prio >> 3));
  return table->Add(image, transform, frame ? *frame : 0, priority, flags);
}

namespace {
// Start of the current half of the vertex cache, null while stopped.
u8* CacheHalfStart() {
  BlueRosesState& s = GetState();
  if (!s.vertexCache || !s.vertexCursor) return nullptr;
  return s.vertexCache + static_cast<u32>(s.vertexHalf & 1) * VERTEX_CACHE_HALF;
}

u8* AlignedCursor() {
  uintptr_t p = reinterpret_cast<uintptr_t>(GetState().vertexCursor);
  return reinterpret_cast<u8*>((p + 3) & ~static_cast<uintptr_t>(3));
}

bool Fits(u32 size) {
  u8* start = CacheHalfStart();
  if (!start) return false;
  const u64 used = static_cast<u64>(AlignedCursor() - start);
  return used + size < VERTEX_CACHE_HALF;
}
}  // namespace

void* GetCacheVertex(u32 size) {
  if (!Fits(size)) {
    if (GetAssertHandler())
      ReportAssert(__FILE__, __LINE__, "BlueRoses::GetCacheVertex",
                   "ptr+size-(buffer_fan+iframe*((u32)((8.0)*1024*1024)))<((u32)((8.0)*1024*1024))",
                   nullptr);
    return nullptr;
  }
  u8* p = AlignedCursor();
  GetState().vertexCursor = p + size;
  return p;
}

bool CanCacheVertex(u32 size) { return Fits(size); }

u32 GetCacheVertexUsed() {
  u8* start = CacheHalfStart();
  return start ? static_cast<u32>(GetState().vertexCursor - start) : 0;
}

TextPacket* AddText(u16 x, u16 y, const RMatrix* matrix, const char* text, u32 colour, FontOAM* font,
                    s32 bias) {
  TextPacket* packet = GetState().tableOSD.AddTextPacket(font, bias);
  if (!packet) return nullptr;
  packet->text = text;
  packet->x = static_cast<s16>(x);
  packet->y = static_cast<s16>(y);
  static_assert(sizeof(RMatrix) == 12 * sizeof(f32), "a 4 x 3 matrix");
  packet->matrix = matrix ? matrix->m : nullptr;
  packet->color = colour;
  packet->lineSpacing = kTextLineSpacing;
  return packet;
}

SpritePacket* AddSpritePacket(const f32* matrices, s32 bias) {
  return GetState().tableOSD.AddSpritePacket(matrices, bias);
}

s8 GetTextLineSpacing() { return kTextLineSpacing; }

void SetActiveBuffer(u32 id) {
  BlueRosesState& s = GetState();
  if (id > BBUFFER_OSD) {
    if (GetAssertHandler())
      ReportAssert(__FILE__, __LINE__, "BlueRoses::SetActiveBuffer", "id<=BBUFFER_OSD", nullptr);
    return;
  }
  s.activeTable = id == BBUFFER_OSD ? &s.tableOSD : &s.table3D;
}

s32 GetActiveBuffer() {
  BlueRosesState& s = GetState();
  return s.activeTable == &s.tableOSD ? BBUFFER_OSD : BBUFFER_3D;
}

void CallRenderCallbacks() {
  for (RenderCallbackNode* node = GetState().callbackHead; node; node = node->next)
    node->function(node->argument);
}

bool IsVisible(const void*) { return true; }

void SetGlowIntensity(f32 intensity) { GetState().glowStrength = GlowByte(intensity); }
void SetGlowExtraIntensity(f32 intensity) { GetState().glowExtra = GlowByte(intensity); }

void ResetStats() {
  for (u16& count : g_stats.perType) count = 0;
}

void ClearDrawStats() {
  ResetStats();
  g_stats.maxPolygonsPerSecond = 0;
  g_stats.maxVerticesPerSecond = 0.0f;
}

s32 CountDraw(s32 type) {
  if (type >= 0 && type < static_cast<s32>(DRAW_STAT_TYPES)) ++g_stats.perType[type];
  return type;
}

u16 GetDrawCount(s32 type) {
  return type >= 0 && type < static_cast<s32>(DRAW_STAT_TYPES) ? g_stats.perType[type] : 0;
}

void PrintStats() {
  for (u32 type = 0; type < DRAW_STAT_TYPES; ++type)
    LogInfo(LOG_ENGINE, "%25s: %d", GetDrawName(type), static_cast<int>(g_stats.perType[type]));
}

void ResetLoadStats() {
  g_stats.degenerateTriangles = 0;
  g_stats.nullNormals = 0;
}

void AddLoadStats(u32 degenerateTriangles, u32 nullNormals) {
  g_stats.degenerateTriangles += degenerateTriangles;
  g_stats.nullNormals += nullNormals;
}

void DebugPrint(const char*, u32) {}

void ReportLoadStats(const char* name) {
  if (!name) name = "";
  if (g_stats.degenerateTriangles)
    LogWarning(LOG_ENGINE, "%s: <%d> null Triangles", name, static_cast<int>(g_stats.degenerateTriangles));
  if (g_stats.nullNormals)
    LogWarning(LOG_ENGINE, "%s: <%d> null Normals", name, static_cast<int>(g_stats.nullNormals));
}

s32 DrawStats(s32 x, s32 y, s32 lineHeight) {
  BlueRosesState& s = GetState();
  DebugOverlay* overlay = DebugOverlay::GetInstance();
  const auto print = [&](s32 line, const char* format, auto... args) {
    if (overlay) overlay->PrintAtPixel(x, y + line * lineHeight, format, args...);
  };
  print(0, "g: %6d", static_cast<int>(s.statDraws));
  print(1, "s: %6d", static_cast<int>(s.statPrimitives));
  print(2, "p: %6d", static_cast<int>(s.statPolygons));
  print(3, "v: %6d", static_cast<int>(s.statVertices));
  const f32 dt = RTimer::frameTime;
  if (dt == 0.0f) return 4;
  const u32 pps = static_cast<u32>(static_cast<f32>(s.statPolygons) / dt);
  if (pps > g_stats.maxPolygonsPerSecond) g_stats.maxPolygonsPerSecond = pps;
  const u32 vps = static_cast<u32>(static_cast<f32>(s.statVertices) / dt);
  if (static_cast<f32>(vps) > g_stats.maxVerticesPerSecond)
    g_stats.maxVerticesPerSecond = static_cast<f32>(vps);
  print(4, "psec %d [%d]", static_cast<int>(pps), static_cast<int>(g_stats.maxPolygonsPerSecond));
  print(5, "vsec %d [%d]", static_cast<int>(vps), static_cast<int>(g_stats.maxVerticesPerSecond));
  const f64 percent = static_cast<f64>(GetCacheVertexUsed()) * 100.0 / VERTEX_CACHE_HALF;
  print(6, "c4:(%3.2f) %dKb", percent, 8192);
  return 7;
}

u32 GetMaxPolygonsPerSecond() { return g_stats.maxPolygonsPerSecond; }
f32 GetMaxVerticesPerSecond() { return g_stats.maxVerticesPerSecond; }

}  // namespace BlueRoses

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
      dst[static_cast<size_t>(x) * height + y] = pixel;
    }
  }
}
