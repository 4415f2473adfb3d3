#pragma once
// Lens flares.
//
// A flare draws a row of sprites for a light: the first at the light's
// position on screen, the others stepping toward the screen centre, all
// fading out quickly while the light is hidden behind geometry. Its look is a
// small scene whose meshes are the elements: mesh 0 sits at the light, each
// further mesh at a distance along the row given by its position in that
// scene (0.2 of its distance from the scene's origin, toward the centre for
// meshes left of the origin and away from it otherwise).
//
// A light actor owns the flare: it loads it, sets the light node and the
// directional flag, and hands it to BlueRoses::AddFlare in every frame it
// should show; the renderer's frame end updates and draws each listed flare.
#include "engine/core/Types.h"

class RScene;
struct RPivot;

// Each of the R, G and B bytes times k / 256; alpha kept.
u32 ScaleColorRGB(u32 colour, u32 k);
// The value is exactly 0.0 (either sign).
bool IsZero(f32 value);

// One sprite of a flare.
struct RFlareElement {
  f32 distance;   // signed distance along the row
  f32 scale;      // 1.0
  u32 colour;     // base colour (R in the low byte)
  f32 offset[3];  // step from the previous element, recomputed by every update
};

class RFlare {
 public:
  RFlare();
  // Frees the elements and gives back the scene reference Load took.
  ~RFlare();
  RFlare(const RFlare&) = delete;
  RFlare& operator=(const RFlare&) = delete;

  // Builds the flare from the named scene of the scene list (shared); its
  // materials lose fog and depth testing and its texture animation stops.
  // False (with a log line) when the scene cannot be had or has no meshes:
  // the flare then has no elements.
  bool Load(const char* name);
  // Places the flare, probes whether the light is hidden, fades and lays out
  // the elements. A flare without light node or elements is reported and
  // neither moves nor shows.
  void Update(f32 frameTime);
  // Draws the elements at the current intensity (nothing at 0).
  void Draw();

  RFlareElement* elements;  // owned, one per mesh of the scene
  u16 elementCount;
  u8 directional;           // 0: at the light node; else far along the node's axis
  RPivot* lightNode;        // the light's transform node, set by the owner
  f32 intensity;            // 0..1
  f32 position[3];          // world position, recomputed by every update
  RScene* scene;

 private:
  void Free();
};
