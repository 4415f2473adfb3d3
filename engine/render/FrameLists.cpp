// What a frame queues, kept from BeginFrame to EndFrame.
#include "engine/render/FrameLists.h"

#include <GL/gl.h>

#include <cstdlib>

#include "engine/core/NODE.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/Lights.h"
#include "engine/render/OTable.h"
#include "engine/render/Projection.h"
#include "engine/render/QueuedDraw.h"

namespace {

// A saved modelview matrix.
struct SavedMatrix {
  // 16 floats in OpenGL order, as read from GL_MODELVIEW_MATRIX.
  f32 m[16];
};

// A saved matrix of a screen-plane draw: the depth it was saved at and the
// direction along which that depth moves its translation.
struct ScreenPlaneMatrix {
  // Points into a matrix held by the saved-matrix list.
  f32* m;
  f32 axis[3];
  f32 scale;
};

// One node of the render-callback list.
struct RenderCallbackNode {
  void (*function)(void*);
  void* argument;
  RenderCallbackNode* next;
  RenderCallbackNode* prev;
};

// All per-frame queues in one function-local static, reached only through the BlueRoses functions
// below.
struct FrameListsState {
  OTable table3D;
  OTable tableOSD;
  // New packets go to the 3D table unless a caller switches tables; StartFrameLists resets this.
  OTable* activeTable = &table3D;
  Array<PointCache> points;
  Array<LineCache> lines;
  Array<QuadCache> quads;
  Array<LightData*> lights;
  Array<RFlare*> flares;
  Array<SavedMatrix> matrices;
  Array<ScreenPlaneMatrix> planeMatrices;
  bool screenPlane = false;
  f32 planeAxis[3] = {0.0f, 0.0f, 0.0f};
  f32 planeScale = 0.0f;
  ShadowList shadows;
  RenderCallbackNode* callbackHead = nullptr;
  RenderCallbackNode* callbackTail = nullptr;
  s32 callbackCount = 0;
};

FrameListsState& Lists() {
  static FrameListsState state;
  return state;
}

// Empties a list and keeps its block for the next frame.
template <class T>
void EmptyList(Array<T>& list) {
  while (list.Count() > 0) list.RemoveAt(list.Count() - 1);
}

}  // namespace

namespace BlueRoses {

OTable& GetTable3D() { return Lists().table3D; }
OTable& GetTableOSD() { return Lists().tableOSD; }
OTable* GetActiveTable() { return Lists().activeTable; }
void SetActiveTable(OTable* table) { Lists().activeTable = table; }
Array<PointCache>& GetQueuedPoints() { return Lists().points; }
Array<LineCache>& GetQueuedLines() { return Lists().lines; }
Array<QuadCache>& GetQueuedQuads() { return Lists().quads; }
Array<LightData*>& GetLightList() { return Lists().lights; }
Array<RFlare*>& GetFlareList() { return Lists().flares; }
s32 GetSavedMatrixCount() { return Lists().matrices.Count(); }
s32 GetSavedMatrixCapacity() { return Lists().matrices.Capacity(); }
const f32* GetSavedMatrix(s32 index) { return Lists().matrices[index].m; }
ShadowList& GetShadowList() { return Lists().shadows; }
s32 GetRenderCallbackCount() { return Lists().callbackCount; }
bool HasRenderCallbacks() { return Lists().callbackHead != nullptr; }

f32* SaveMatrix() {
  FrameListsState& s = Lists();
  Array<SavedMatrix>& matrices = s.matrices;
  // Both lists are checked before anything is added, so a screen-plane matrix is never saved
  // without its plane entry.
  if (matrices.Count() >= matrices.Capacity()) return nullptr;
  if (s.screenPlane && s.planeMatrices.Count() >= s.planeMatrices.Capacity()) return nullptr;
  f32* m = matrices.AddNew()->m;
  if (s.screenPlane) {
    ScreenPlaneMatrix* p = s.planeMatrices.AddNew();
    p->m = m;
    for (int i = 0; i < 3; ++i) p->axis[i] = s.planeAxis[i];
    p->scale = s.planeScale;
  }
  return m;
}

void BeginScreenPlane() {
  FrameListsState& s = Lists();
  f32 gl[16];
  // Elements 8 to 10 of the column-major modelview matrix are its third column, the direction
  // recorded for later depth shifts.
  glGetFloatv(GL_MODELVIEW_MATRIX, gl);
  s.planeAxis[0] = gl[8];
  s.planeAxis[1] = gl[9];
  s.planeAxis[2] = gl[10];
  s.planeScale = GetProjectionScale();
  s.screenPlane = true;
}

void EndScreenPlane() { Lists().screenPlane = false; }

// Each saved translation (elements 12 to 14) moves by the change in projection scale along its
// axis; for example, a scale going from 2.0 to 2.5 with axis (0, 0, 1) adds 0.5 to z.
void PlaceScreenPlaneMatrices() {
  FrameListsState& s = Lists();
  const f32 now = GetProjectionScale();
  for (s32 i = 0; i < s.planeMatrices.Count(); ++i) {
    ScreenPlaneMatrix& p = s.planeMatrices[i];
    const f32 shift = now - p.scale;
    for (int k = 0; k < 3; ++k) p.m[12 + k] += shift * p.axis[k];
    // The new scale is stored, so a second call moves the matrix only by any further change.
    p.scale = now;
  }
}

// Sets the capacities: 32000 saved matrices and 4096 screen-plane matrices, with the point and
// line lists sized by the argument.
void StartFrameLists(u32 capacity) {
  FrameListsState& s = Lists();
  s.points.Realloc(static_cast<s32>(capacity));
  s.lines.Realloc(static_cast<s32>(capacity));
  s.lights.Realloc(16);
  s.flares.Realloc(32);
  s.matrices.Realloc(32000);
  s.planeMatrices.Realloc(4096);
  s.screenPlane = false;
  s.shadows.Init(256);
  // Any callbacks still listed are dropped before a new frame starts.
  FreeRenderCallbacks();
  s.table3D.Init(4096, 1024);
  s.tableOSD.Init(1024, 64);
  s.activeTable = &s.table3D;
}

void FreeFrameLists() {
  FrameListsState& s = Lists();
  s.points.Reset();
  s.lines.Reset();
  s.quads.Reset();
  s.table3D.Free();
  s.tableOSD.Free();
  s.lights.Reset();
  s.flares.Reset();
  s.matrices.Reset();
  s.planeMatrices.Reset();
  s.screenPlane = false;
  s.shadows.Free();
  FreeRenderCallbacks();
}

// Only the queues are emptied; the ordering tables, shadows and render callbacks are left as they
// are.
void EmptyFrameLists(bool lights) {
  FrameListsState& s = Lists();
  EmptyList(s.points);
  EmptyList(s.lines);
  EmptyList(s.quads);
  // Lights are kept when the flag is false, so a caller can reuse one frame's lights in the next.
  if (lights) EmptyList(s.lights);
  EmptyList(s.flares);
  EmptyList(s.matrices);
  EmptyList(s.planeMatrices);
  s.screenPlane = false;
}

void AddRenderCallback(void (*function)(void*), void* argument) {
  RenderCallbackNode* node = static_cast<RenderCallbackNode*>(std::malloc(sizeof(RenderCallbackNode)));
  // When allocation fails, the callback is dropped without notice.
  if (!node) return;
  node->function = function;
  node->argument = argument;
  FrameListsState& s = Lists();
  // Linked at the tail, so the walk from the head in CallRenderCallbacks runs callbacks in the
  // order they were added.
  LinkNodeAtTail(s.callbackHead, s.callbackTail, node);
  ++s.callbackCount;
}

void CallRenderCallbacks() {
  for (RenderCallbackNode* node = Lists().callbackHead; node; node = node->next) node->function(node->argument);
}

void FreeRenderCallbacks() {
  FrameListsState& s = Lists();
  RenderCallbackNode* node = s.callbackHead;
  while (node) {
    // The next pointer is read before the node is freed; nodes come from malloc, so they go back
    // through free.
    RenderCallbackNode* next = node->next;
    std::free(node);
    node = next;
  }
  s.callbackHead = nullptr;
  s.callbackTail = nullptr;
  s.callbackCount = 0;
}

void AddFlare(RFlare* flare) { Lists().flares.Add(flare); }

}  // namespace BlueRoses
