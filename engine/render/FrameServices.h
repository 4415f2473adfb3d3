#pragma once
// Small renderer services used across the frame: the blinking loading icon,
// the per-frame vertex cache from which generated geometry takes its memory,
// the choice of the ordering table new packets go to, the glow strengths, the
// per-frame and per-load statistics with their overlay, and the box filter
// of the blur pass. All of it runs on the GUI thread.
#include "engine/core/Types.h"

struct RMatrix;
class OAM_Class;
class RTexture;
struct SpritePacket;
class FontOAM;
struct TextPacket;

enum : u32 { DRAW_STAT_TYPES = 37 };  // per-type counters: draw types 0 .. 36

namespace BlueRoses {

// The screen slots with their sprite tables belong to the scene runtime,
// which installs these at start-up: the index of the screen whose process
// runs now (0 or 1), and that screen's sprite table. Without them the
// current screen is 0 and there is no sprite table (AddOAM adds nothing).
struct ScreenHooks {
  s32 (*currentScreen)();
  OAM_Class* (*currentSpriteTable)();
};
// Installs a copy of the hooks; null removes them.
void SetScreenHooks(const ScreenHooks* hooks);
// The screen whose process runs now: 0 or 1 (0 without the hooks).
s32 GetCurrentScreen();

// Shows (on = 1) or hides (on = 0) the loading icon of the current screen,
// only while the icon is enabled; every read open of a file calls it first.
// Showing an icon already shown changes nothing; showing starts the screen's
// timer at -delay.
void ShowLoadingIcon(s32 on, f32 delay);
// Once per view frame: the icon blinks with a period of pi/10 s after the
// delay and goes away at the first hidden phase after one second.
void DrawLoadingIcon();
// Visible phase of the icon at timer t (t >= 0 and sin(20 t) < 0).
bool IsLoadingIconPhaseVisible(f32 t);
void FreeLoadingIcon();
// Adds a sprite to the current screen's sprite table with the priority
// prio + (prio >> 3). Returns the sprite, or null when it is culled, the
// table is full or there is no current screen.
SpritePacket* AddOAM(RTexture* image, const RMatrix* transform, const u32* frame, s16 prio, s32 flags);

// Vertex cache: size bytes from the current half, 4-byte aligned; null (with
// an assertion report) when they do not fit what is left of the half.
void* GetCacheVertex(u32 size);
bool CanCacheVertex(u32 size);
// Bytes handed out of the current half in this frame.
u32 GetCacheVertexUsed();

// Packets of the display table. AddText stores the text, position, matrix
// (null: the 2D depth), colour and the module's line spacing into a new text
// packet of the font at priority bias; AddSpritePacket hands out a sprite
// packet whose position and the rest its caller fills. Both give null, and
// store nothing, when the table is full.
TextPacket* AddText(u16 x, u16 y, const RMatrix* matrix, const char* text, u32 colour, FontOAM* font,
                    s32 bias);
SpritePacket* AddSpritePacket(const f32* matrices, s32 bias);
// Extra pixels between the lines of one text packet: -2.
s8 GetTextLineSpacing();

// Ordering table that new packets go to (0 the 3D table, 1 the display table).
void SetActiveBuffer(u32 id);
s32 GetActiveBuffer();

// Calls each registered render callback in list order.
void CallRenderCallbacks();
// The visibility hook of mesh, scene and flare drawing: always true.
bool IsVisible(const void* object);

// Glow strengths: trunc(min(v * 255, 255)).
void SetGlowIntensity(f32 intensity);
void SetGlowExtraIntensity(f32 intensity);

// Statistics.
void ResetStats();
// Clears the per-type counters and the per-second maxima.
void ClearDrawStats();
// Adds 1 to the counter of a draw type; types without a counter are ignored.
s32 CountDraw(s32 type);
u16 GetDrawCount(s32 type);
void PrintStats();
void ResetLoadStats();
void AddLoadStats(u32 degenerateTriangles, u32 nullNormals);
void DebugPrint(const char* format, u32 value);
void ReportLoadStats(const char* name);
// The statistics overlay at (x, y); returns the number of lines printed.
s32 DrawStats(s32 x, s32 y, s32 lineHeight);
u32 GetMaxPolygonsPerSecond();
f32 GetMaxVerticesPerSecond();

}  // namespace BlueRoses

// One pass of a horizontal box filter over height rows of width pixels,
// written transposed (dst rows are height pixels long).
void BoxFilterTransposed(u32* dst, const u32* src, s32 width, s32 height, s32 radius);
