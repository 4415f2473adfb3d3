#pragma once
// Geometry of the sprite and text packets of the on-screen ordering table.
//
// OTable::DrawSpritePacket and OTable::DrawTextPacket turn a packet into GL
// calls; the geometry itself is built here without GL, so that placement,
// text layout and blinking can be checked on their own.
//
// Batching: while an ordering table walks its lists (between BeginOSDBatches
// and EndOSDBatches), consecutive sprite and text packets with the same
// texture, render-state word, kind and matrix space are gathered into one
// indexed list of quads (four corners each, drawn as the fan's triangles 0 1 2
// and 0 2 3), their corners placed on the CPU and coloured per vertex,
// and drawn with one call when the key changes or the run ends. The table
// ends the run (EndOSDRun) before it draws anything else, so the drawing
// order, and with it the picture, is that of the packets one by one. Within
// a run the default matrix is loaded and a texture bound once. Called on
// their own, the two draw functions draw their packet at once.
//
// Both kinds draw at the 2D depth (the projection scale: one unit covers one
// pixel there) unless placed otherwise. Vertices carry two s16 texture
// coordinates and an f32 position (stride 16): sprites in 1024ths of the
// texture, text in pixels of the font picture.
#include "engine/core/RMatrix.h"
#include "engine/core/Types.h"
#include "engine/render/OTable.h"

struct OSDVertex {
  s16 u, v;
  f32 x, y, z;
};
static_assert(sizeof(OSDVertex) == 16, "sprite and text vertices are 16 bytes");

// What DrawSpritePacket draws: a fan of four vertices moved by a placement,
// under the default matrix in screen space and the table's modelview else.
struct SpriteGeometry {
  OSDVertex corners[4];
  RMatrix placement;
  bool screenSpace;
  bool highlight;  // the texture's highlight flag is set and blinking on
};

enum : u32 { TEXTURE_HIGHLIGHT = 0x100 };

// Builds a sprite packet's geometry for a platform at the given 2D depth.
// False (nothing to draw) for a packet without a texture or whose texture
// has no picture.
bool BuildSpriteGeometry(const SpritePacket* packet, f32 depth2D, u32 platform, SpriteGeometry* out);

// The console's texture-space form of an affine entry on the "ds" platform:
// a row longer than sqrt(0.70710677) in screen space makes a double-size
// sprite (moving x or y back by half the size and doubling it); the rows are
// then divided by their squared lengths and the matrix is transposed.
void ToConsoleAffine(f32 m[9], bool screenSpace, f32* x, f32* y, f32* w, f32* h);

// Writes the two triangles of every drawn glyph of the text packet to out
// (null: only counts) and returns the number of vertices. atlasBits is the
// bit length of the font picture's width - 1 (a glyph's atlas position holds
// x in those low bits and y above); blinkOn shows the picture glyphs 1 to 8.
// A newline steps down the screen (toward -y), the way each glyph's quad
// hangs below its line's top and the text-box layout stacks its lines.
u32 BuildTextVertices(const TextPacket* packet, u32 atlasBits, bool blinkOn, OSDVertex* out);

// Opens batching for an ordering table's walk; returns whether it was open.
bool BeginOSDBatches();
// Draws what is pending and gives the table its modelview back.
void EndOSDRun();
// Ends the run and restores the state BeginOSDBatches returned.
void EndOSDBatches(bool wasOpen);
