#pragma once
// Post effects on the finished picture of a screen, through the off-screen
// target: the glow (a bloom of three blurred copies of decreasing resolution
// added over the screen), the processor blur of one texture into another,
// and two full-frame passes that the frame sequence does not call (a fog
// mask and a split-screen view). All of it runs on the GUI thread with the
// drawn view's GL context current.
#include "engine/core/Types.h"

class RTexture;
struct BufferTexture;

enum : u32 {
  GLOW_WIDTH = 256,
  GLOW_HEIGHT = 128,
  // The glow's three images (256 x 128, 128 x 64, 64 x 32) one after another.
  GLOW_IMAGE_PIXELS = 256 * 128 + 128 * 64 + 64 * 32,
  // ApplyBlur works on at most this many pixels (a 256 KB scratch buffer).
  BLUR_MAX_PIXELS = 256 * 256,
  // Split-screen buffers: side of the square picture, and how many exist.
  BUFFER_TEXTURE_SIZE = 2048,
  BUFFER_TEXTURE_COUNT = 4
};

namespace BlueRoses {

// The colour level the glow adds its copies with: strength + extra / 2,
// 255 above 254; 0 means no glow.
u32 GlowLevel(u8 strength, u8 extra);

// The glow pass over the current screen with the renderer's glow strengths.
// Nothing happens at level 0, without an off-screen target or when the
// screen cannot be read back; the frame is then unchanged.
void DrawGlow();

// Blurs the current frame of the source into the current frame of the
// destination: a box of 2 x radius + 1 pixels run twice in each direction,
// alpha forced to 255, then uploads the result into the destination's GL
// texture when it has one. Radius 0 copies. Both pictures must be 32-bit,
// of the same size, at most 256 x 256 pixels; anything else is refused with
// a log line (an oversized destination also with an assertion report) and
// leaves the destination unchanged. True when blurred.
bool ApplyBlur(RTexture* destination, RTexture* source, u32 radius);

// Renders the active ordering table black-fogged into the off-screen target,
// softens it and lays it over the screen as a grey mask.
void DrawFogMask();

// Draws the frame twice, once per half of the view with a rotated frustum,
// keeps each picture in a buffer texture and shows the two halves.
void DrawSplitScreens();

// The split-screen buffer of that index (null outside 0 .. 3); it is valid
// only once made.
BufferTexture* GetBufferTexture(s32 index);
// Releases the buffer textures that exist and the glow's read-back block.
void FreeBufferTextures();

}  // namespace BlueRoses

// The fog mask's softening: a running window of four pixels (x - 1 .. x + 2,
// edges repeated) along each row and then along each column; each colour
// component is the window's sum / 4, alpha 255. Pictures wider or higher than
// the split-screen buffer side are refused (false).
bool FogMaskFilter(u32* pixels, s32 width, s32 height);
