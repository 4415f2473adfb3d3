// The functions of the renderer's concern headers over the core's state.
#define DORVELKIN_RENDERER_CORE
#define DORVELKIN_RENDERER_CORE
#include "engine/render/BlueRosesState.h"
#include "engine/render/BlueRosesState.h"

namespace BlueRoses {

// Every accessor here reads or writes one field of the state GetState returns; none checks or
// converts its value.
View& GetCamera() { return GetState().camera; }
f32 GetNearPlane() { return GetState().nearPlane; }
f32 GetFarPlane() { return GetState().farPlane; }
void SetNearPlane(f32 nearPlane) { GetState().nearPlane = nearPlane; }
void SetFarPlane(f32 farPlane) { GetState().farPlane = farPlane; }
f32 GetFov() { return GetState().fov; }
void SetFov(f32 halfFov) { GetState().fov = halfFov; }
f32 GetFovDefault() { return GetState().fovDefault; }
f32 GetAspect() { return GetState().aspect; }
void SetAspect(f32 aspect) { GetState().aspect = aspect; }
u32 GetOrtho3D() { return GetState().ortho3D; }
void SetOrtho3D(u32 on) { GetState().ortho3D = on; }

u16 GetScreenWidth() { return GetState().screenWidth; }
u16 GetScreenHeight() { return GetState().screenHeight; }
void SetScreenWidth(u16 width) { GetState().screenWidth = width; }
void SetScreenHeight(u16 height) { GetState().screenHeight = height; }
// Sets only the drawn screen's size; the viewport origin is untouched.
void SetScreenSize(u16 width, u16 height) {
  GetState().screenWidth = width;
  GetState().screenHeight = height;
}
s16 GetViewportX() { return GetState().viewportX; }
s16 GetViewportY() { return GetState().viewportY; }
void SetViewportX(s16 x) { GetState().viewportX = x; }
void SetViewportY(s16 y) { GetState().viewportY = y; }
void SetViewportOrigin(s16 x, s16 y) {
  GetState().viewportX = x;
  GetState().viewportY = y;
}

u8* GetVertexCache() { return GetState().vertexCache; }
// Stores the pointer only; nothing here frees or copies the block.
void SetVertexCache(u8* block) { GetState().vertexCache = block; }
s8 GetVertexHalf() { return GetState().vertexHalf; }
void SetVertexHalf(s8 half) { GetState().vertexHalf = half; }
u8* GetVertexCursor() { return GetState().vertexCursor; }
void SetVertexCursor(u8* cursor) { GetState().vertexCursor = cursor; }

RTexture* GetLoadingIcon() { return GetState().loadingIcon; }
void SetLoadingIcon(RTexture* icon) { GetState().loadingIcon = icon; }
// The screen number is masked to one bit, so screens 0 and 2 share one timer and 1 and 3 the
// other.
f32 GetLoadingIconTimer(s32 screen) { return GetState().loadingIconTimer[screen & 1]; }
void SetLoadingIconTimer(s32 screen, f32 seconds) { GetState().loadingIconTimer[screen & 1] = seconds; }

// Returns a copy; changing it has no effect until SetFrameStats writes it back.
FrameStats GetFrameStats() {
  const BlueRosesState& s = GetState();
  return FrameStats{s.statDraws, s.statPrimitives, s.statPolygons, s.statVertices};
}
void SetFrameStats(const FrameStats& stats) {
  BlueRosesState& s = GetState();
  s.statDraws = stats.draws;
  s.statPrimitives = stats.primitives;
  s.statPolygons = stats.polygons;
  s.statVertices = stats.vertices;
}
RProfiler& GetProfiler() { return GetState().profiler; }
// Leaves the draw and primitive counts as they were.
void SetPolygonStats(u32 polygons, u32 vertices) {
  GetState().statPolygons = polygons;
  GetState().statVertices = vertices;
}

u8 GetGlowStrength() { return GetState().glowStrength; }
u8 GetGlowExtra() { return GetState().glowExtra; }
void SetGlowStrength(u8 strength) { GetState().glowStrength = strength; }
void SetGlowExtra(u8 extra) { GetState().glowExtra = extra; }
// Sets both glow bytes together; each of the other two setters leaves the other byte alone.
void SetGlowBytes(u8 strength, u8 extra) {
  GetState().glowStrength = strength;
  GetState().glowExtra = extra;
}
// Masked to one bit like the loading-icon timers, so any index selects one of two textures.
u32 GetGlowTexture(s32 index) { return GetState().glowTextures[index & 1]; }
RPBuffer* GetOffscreen() { return GetState().offscreen; }
void SetOffscreen(RPBuffer* buffer) { GetState().offscreen = buffer; }

u32 GetFlags() { return GetState().flags; }
void SetFlags(u32 flags) { GetState().flags = flags; }
// Bits outside the mask keep their values; a mask of 0 changes nothing.
void SetFlagBits(u32 mask, bool on) {
  if (on)
    GetState().flags |= mask;
  else
    GetState().flags &= ~mask;
}
u32 GetMaterialMode() { return GetState().materialMode; }
u32 GetEnabledLights() { return GetState().enabledLights; }
void SetEnabledLights(u32 mask) { GetState().enabledLights = mask; }
u16 GetMaxTextureSize() { return GetState().maxTextureSize; }
void SetMaxTextureSize(u16 size) { GetState().maxTextureSize = size; }
u8 GetBackgroundMode() { return GetState().backgroundMode; }
u32 GetReserved() { return GetState().reserved; }
s32 GetRefCount() { return GetState().refCount; }
s32 GetBannerPosition() { return GetState().bannerPosition; }
void SetBannerPosition(s32 position) { GetState().bannerPosition = position; }

OTable& GetTable3D() { return GetState().table3D; }
OTable& GetTableOSD() { return GetState().tableOSD; }
OTable* GetActiveTable() { return GetState().activeTable; }
// Stores the pointer only; the table it points to must outlive its use as the active table.
void SetActiveTable(OTable* table) { GetState().activeTable = table; }
Array<PointCache>& GetQueuedPoints() { return GetState().points; }
Array<LineCache>& GetQueuedLines() { return GetState().lines; }
Array<QuadCache>& GetQueuedQuads() { return GetState().quads; }
Array<LightData*>& GetLightList() { return GetState().lights; }
Array<RFlare*>& GetFlareList() { return GetState().flares; }
s32 GetSavedMatrixCount() { return GetState().matrices.Count(); }
s32 GetSavedMatrixCapacity() { return GetState().matrices.Capacity(); }
// The caller keeps the index below GetSavedMatrixCount; no range check is made here.
const f32* GetSavedMatrix(s32 index) { return GetState().matrices[index].m; }
ShadowList& GetShadowList() { return GetState().shadows; }
s32 GetRenderCallbackCount() { return GetState().callbackCount; }
// Tests the list head, not callbackCount, so the two can disagree only if something sets them
// apart.
bool HasRenderCallbacks() { return GetState().callbackHead != nullptr; }

}  // namespace BlueRoses
