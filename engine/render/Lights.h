#pragma once
// Lights, fog, materials and shadow entries of the renderer.
//
// Light actors hand their lights to the renderer every frame; light i of the
// frame's list is GL light i, and GL light 7 is reserved for the fixed
// directional light that the render-state bit 0x4000 selects. Shadow lights
// light nothing: they give the direction of the stencil shadows, whose
// entries are collected here for the shadow drawing.
#include "engine/core/Array.h"
#include "engine/core/Types.h"

class Primitive;
class RMaterial;
class RMesh;

enum LightType : u8 { LIGHT_DIRECTIONAL = 0, LIGHT_POINT = 1, LIGHT_SPOT = 2 };

// One light, owned by the light actor that adds it.
struct LightData {
  f32 direction[3];  // a spot light's cone points along its negation
  f32 position[3];
  u32 unused;
  u32 diffuse;  // colour words, R in the low byte
  u32 specular;
  f32 attenuation[3];  // constant, linear, quadratic
  f32 coneAngle;       // full cone angle in degrees
  f32 spotExponent;
  u8 type;
  u8 shadowLight;  // non-zero: not a GL light, gives the stencil shadows' direction
};

// GL lights 0 .. 6 are the frame's list lights; 7 is the fixed light.
enum : s32 { LIGHT_FIXED = 7 };

// One queued shadow: the mesh, the light direction in its space (a caster's
// position for casters added by id), the shadow colour and the modelview at
// the time it was queued.
struct ShadowPrimitive {
  RMesh* owner;  // null for a caster given by id
  u32 casterId;
  f32 direction[3];
  u32 colour;
  f32 modelview[16];
};

// The renderer's shadow entries of one frame, and the volume built last.
struct ShadowList {
  Array<ShadowPrimitive> entries;
  const u8* volume = nullptr;

  bool Init(s32 n);
  void Free();
  // Entry for a mesh lit by a shadow light; the modelview is the current one.
  bool AddLight(RMesh* mesh, const LightData* light);
  // Entry for a caster given by id and position.
  bool AddCaster(u32 id, const f32 position[3]);
  s32 Count() const { return entries.Count(); }
  s32 Capacity() const { return entries.Capacity(); }
};

namespace BlueRoses {
// Appends a light to the frame's list; a light that is not a shadow light
// gets its bit in the enabled-lights mask (lights from the eighth on get no
// GL light and no bit: light 7 is the fixed light).
void AddLight(LightData* light);
// GL lights 0 .. 6 from the list; later list entries are left out with a
// warning.
void ApplyLights();
void SetupLight7();
// Linear fog of the colour's red, green and blue bytes from start to end;
// the colour's alpha byte and the fourth argument have no effect.
void SetFog(u32 colour, f32 start, f32 end, f32 ignored);
// Applies a material combined with the current tint to GL.
void ApplyMaterial(RMaterial* material);
// Draws one primitive at once with its material.
void DrawPrimitive(const Primitive* primitive);
void AddShadowCaster(u32 id, const f32 position[3]);
// A shadow entry for the mesh for every shadow light of the list.
void AddShadowLights(RMesh* mesh);
// Passes of the specular and sphere-map maps (material mode 0 only).
bool ApplySpecularPass(RMaterial* material);
bool ApplySphereMapPass(RMaterial* material);

// The current colour word that materials set and drawing hands to GL.
u32 GetColorWord();
void SetColorWord(u32 colour);
// glColor of the current colour word.
void ApplyColorWord();
}  // namespace BlueRoses
