#pragma once
// Vertex-format draw functions. Every primitive carries a draw type 0 .. 59
// that fixes its vertex layout and how it is drawn; three tables indexed by
// the type give the format word stored at load time, the name used in
// statistics and log lines, and the draw function. A draw function sets up
// the GL client arrays of its layout, issues one draw call and adds to the
// frame's polygon and vertex counters. Within a vertex the attributes lie in
// the order T (2 s16), C (4 u8), N (3 s8 and a pad byte), then the position
// (3 f32, or 3 s16 for the 16-bit layouts).
#include "engine/core/Types.h"

struct RPivot;

// fn(vertices, indices or null, count): strips and arrays draw count
// vertices; indexed layouts draw count indices.
typedef void (*DrawFunction)(const u8* vertices, const u16* indices, u32 count);

enum : u32 {
  DRAW_TYPE_COUNT = 60,
  DRAW_NAME_COUNT = 38,  // names exist for types 0 .. 37
  DRAW_SKINNED = 32
};

// Format word bits read by the draw code.
enum : u32 {
  RVF_FLOAT     = 0x2,
  RVF_NORMAL    = 0x10,
  RVF_TBN       = 0x20,
  RVF_COLOUR    = 0x40,
  RVF_TEXCOORD  = 0x100,
  RVF_INDEXED   = 0x1000,
  RVF_SHORT     = 0x2000,
  RVF_BLOCK8    = 0x40000,
  RVF_STRIP     = 0x10000000,
  RVF_LINES     = 0x20000000,
  RVF_ISHADOW   = 0x01000000,
  RVF_IPHY      = 0x02000000,
  RVF_TYPE19    = 0x08000000
};

// Format word of a type (0 for a type out of range).
u32 GetDrawFormat(u32 type);
// Name of a type as logged ("" without a name or out of range).
const char* GetDrawName(u32 type);
// Draw function of a type, null for the types that are never drawn.
DrawFunction GetDrawFunction(u32 type);

namespace BlueRoses {
// The pivots whose world matrices the skinned type reads, and how many there
// are: influences naming a bone at or past the count are left out.
RPivot* GetSkinPivots();
u32 GetSkinPivotCount();
void SetSkinPivots(RPivot* pivots, u32 count);
// Restores pivots keeping the count last given (for pivots set before with
// their count).
void SetSkinPivots(RPivot* pivots);
}  // namespace BlueRoses

// Per-layout vertex interpolation: out = a + (b - a) * t for every attribute.
// Float positions (types 20 .. 26), type 18, and 16-bit positions (53 .. 59).
void LerpVertexN(u8* out, const u8* a, const u8* b, f32 t);
void LerpVertexT(u8* out, const u8* a, const u8* b, f32 t);
void LerpVertexTN(u8* out, const u8* a, const u8* b, f32 t);
void LerpVertexC(u8* out, const u8* a, const u8* b, f32 t);
void LerpVertexTC(u8* out, const u8* a, const u8* b, f32 t);
void LerpVertexCN(u8* out, const u8* a, const u8* b, f32 t);
void LerpVertexTCN(u8* out, const u8* a, const u8* b, f32 t);
void LerpVertexCNX(u8* out, const u8* a, const u8* b, f32 t);
void LerpVertex16N(u8* out, const u8* a, const u8* b, f32 t);
void LerpVertex16T(u8* out, const u8* a, const u8* b, f32 t);
void LerpVertex16TN(u8* out, const u8* a, const u8* b, f32 t);
void LerpVertex16C(u8* out, const u8* a, const u8* b, f32 t);
void LerpVertex16TC(u8* out, const u8* a, const u8* b, f32 t);
void LerpVertex16CN(u8* out, const u8* a, const u8* b, f32 t);
void LerpVertex16TCN(u8* out, const u8* a, const u8* b, f32 t);

// Component rules of the interpolation.
s8 LerpNormal(s8 a, s8 b, f32 t);
s16 LerpTexCoord(s16 a, s16 b, f32 t);
u8 LerpColor(u8 a, u8 b, f32 t);
s16 LerpPosition16(s16 a, s16 b, f32 t);
