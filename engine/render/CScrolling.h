#pragma once
// CScrolling: the picture of a background layer drawn as one textured quad.
//
// The quad covers 256 units per pixel of the picture and shows it exactly
// once, hanging below the layer's origin (y from 0 down to -256 x height) in
// the space of the modelview in force: placement, scrolling and parallax
// belong to the caller. The texture's own wrap and scroll settings apply as
// the renderer binds it. The texture is the caller's; this class never frees it.
#include "engine/core/Types.h"

class RTexture;

// The four corners of the layer's quad in drawing order, with their texture
// coordinates in 1/1024 of the picture.
struct ScrollingQuad {
  s32 uv[4][2];
  f32 position[4][3];
};

class CScrolling {
 public:
  enum : u32 { DATA_WORDS = 16, DATA_WIDTH = 11, DATA_HEIGHT = 12 };

  CScrolling();

  // Clears the data block and keeps the picture's width and height and the
  // texture. The three further arguments are accepted and not used.
  void Init(RTexture* texture, u32 unused0, u32 unused1, u32 unused2);
  // Draws the quad (unlit, alpha-blended, both sides); nothing without a texture.
  void Draw();
  // The quad Draw issues; false (out unchanged) without a texture.
  bool GetQuad(ScrollingQuad& out) const;

  u16 GetImageWidth() const { return DataSource[DATA_WIDTH]; }
  u16 GetImageHeight() const { return DataSource[DATA_HEIGHT]; }
  RTexture* GetTexture() const { return texture; }

  // Eight u32 of layer data; words 11 and 12 (as u16) hold the picture's size.
  u16 DataSource[DATA_WORDS];
  RTexture* texture;
};
