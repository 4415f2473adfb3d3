#pragma once
// What a frame queues: the two ordering tables, the point, line and quad
// lists, lights, flares, saved matrices, shadows and render callbacks.
// BeginFrame empties them; EndFrame draws them.
#include "engine/core/Array.h"
#include "engine/core/Types.h"

class OTable;
class RFlare;
struct LightData;
struct LineCache;
struct PointCache;
struct QuadCache;
struct ShadowList;

namespace BlueRoses {

OTable& GetTable3D();
OTable& GetTableOSD();
OTable* GetActiveTable();
void SetActiveTable(OTable* table);
Array<PointCache>& GetQueuedPoints();
Array<LineCache>& GetQueuedLines();
Array<QuadCache>& GetQueuedQuads();
Array<LightData*>& GetLightList();
Array<RFlare*>& GetFlareList();
s32 GetSavedMatrixCount();
s32 GetSavedMatrixCapacity();
// The saved matrix at index (16 floats, column-major).
const f32* GetSavedMatrix(s32 index);
ShadowList& GetShadowList();
s32 GetRenderCallbackCount();
bool HasRenderCallbacks();

// The room for one more saved matrix of this frame (16 floats), or null when
// the frame has saved as many as it holds.
f32* SaveMatrix();

// Screen-plane draws (a 3D menu placed in screen pixels): the matrices saved
// between Begin and End lie on the screen plane of the projection of the
// time they were saved, and PlaceScreenPlaneMatrices, called as the frame is
// drawn, moves them onto the screen plane of the projection of then (a
// level's camera may set its own view angle after the menus were drawn).
// Begin takes the current modelview as the base the screen depth is measured
// in.
void BeginScreenPlane();
void EndScreenPlane();
void PlaceScreenPlaneMatrices();

// The renderer's start sizes the lists (points and lines hold `capacity`
// each) and its stop frees them. BeginFrame empties them (the lights only
// when asked: their GL lights are the caller's) and the callbacks.
void StartFrameLists(u32 capacity);
void FreeFrameLists();
void EmptyFrameLists(bool lights);
void FreeRenderCallbacks();

}  // namespace BlueRoses
