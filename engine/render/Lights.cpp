/*
 * Drives the fixed-function GL lighting, fog and material state from the engine's light list and
 * materials, and collects shadow entries. One shared colour word is set by ApplyMaterial or
 * SetColorWord and sent to GL by ApplyColorWord before each vertex run in DrawPrimitive. AddLight
 * gives each non-shadow light a GL slot equal to its list position, and ApplyLights later
 * configures those slots. Shadow lights get no slot; AddShadowLights turns them into ShadowList
 * entries, each recording the modelview current when it is added.
 */
#include "engine/render/Lights.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/RMatrix.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/OTable.h"
#include "engine/render/Primitive.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"
#include "engine/render/RenderState.h"
#include "engine/render/VertexDraw.h"

namespace {

// The colour word last given to the lights.
struct LightsState {
  // Starts as opaque white; ApplyMaterial and SetColorWord overwrite it, and ApplyColorWord sends
  // it to GL.
  u32 colorWord = 0xFFFFFFFFu;
};

// A function-local static, so every caller shares one instance, created on first use.
LightsState& Lights() {
  static LightsState s;
  return s;
}

const f32 kNoSpecular[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// Ambient is not set here; c is reused because glLightfv reads it during the call.
// attenuation[0..2] are the constant, linear and quadratic terms.
void SetLightColours(GLenum id, const LightData& light) {
  f32 c[4];
  glLightfv(id, GL_DIFFUSE, ColorToFloat4(c, light.diffuse));
  glLightfv(id, GL_SPECULAR, ColorToFloat4(c, light.specular));
  glLightf(id, GL_CONSTANT_ATTENUATION, light.attenuation[0]);
  glLightf(id, GL_LINEAR_ATTENUATION, light.attenuation[1]);
  glLightf(id, GL_QUADRATIC_ATTENUATION, light.attenuation[2]);
}

// A cutoff of 180 makes GL treat the light as non-spot; resetting direction and exponent clears
// what an earlier spot light left in the slot.
void SetNoSpot(GLenum id) {
  const f32 down[3] = {0.0f, 0.0f, -1.0f};
  glLightfv(id, GL_SPOT_DIRECTION, down);
  glLightf(id, GL_SPOT_CUTOFF, 180.0f);
  glLightf(id, GL_SPOT_EXPONENT, 0.0f);
}

void CurrentModelview(f32 out[16]) { glGetFloatv(GL_MODELVIEW_MATRIX, out); }

// The world rotation of the node a mesh hangs on; null for a mesh placed by
// a position of its own.
const Rotmatrix* MeshRotation(const RMesh* mesh) {
  // Meshes without placement, or with MESH_OWN_POSITION, return null, so AddLight uses the world
  // direction unchanged.
  if (!mesh || !mesh->placement || (mesh->flags & MESH_OWN_POSITION)) return nullptr;
  return &static_cast<const RPivot*>(mesh->placement)->world;
}

}  // namespace

// Clears the list before reserving n entries; returns Realloc's result.
bool ShadowList::Init(s32 n) {
  entries.Reset();
  volume = nullptr;
  return entries.Realloc(n);
}

void ShadowList::Free() {
  entries.Reset();
  volume = nullptr;
}

bool ShadowList::AddLight(RMesh* mesh, const LightData* light) {
  ShadowPrimitive* e = entries.AddNew();
  if (!e) return false;
  e->owner = mesh;
  e->casterId = 0;
  e->colour = light->diffuse;
  // The light's direction in the mesh's space: -d times the transpose of the
  // node's world rotation.
  const f32* d = light->direction;
  const Rotmatrix* r = MeshRotation(mesh);
  f32 v[3];
  // Example: with no rotation and d = (0, 0, -1), v = (0, 0, 1).
  for (int j = 0; j < 3; ++j)
    v[j] = r ? -(r->m[3 * j] * d[0] + r->m[3 * j + 1] * d[1] + r->m[3 * j + 2] * d[2]) : -d[j];
  // A zero-length v is stored as (0, 0, 0) instead of dividing by zero. Example: v = (3, 0, 4)
  // gives len 5 and direction (0.6, 0, 0.8).
  const f32 len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int j = 0; j < 3; ++j) e->direction[j] = len > 0.0f ? v[j] / len : 0.0f;
  // The modelview is captured at add time, so the caller must set the mesh's transform first.
  CurrentModelview(e->modelview);
  return true;
}

bool ShadowList::AddCaster(u32 id, const f32 position[3]) {
  ShadowPrimitive* e = entries.AddNew();
  if (!e) return false;
  // A caster has no mesh: its id is kept apart so that nothing reads it as one.
  e->owner = nullptr;
  e->casterId = id;
  // The caster's position is kept in the direction field.
  std::memcpy(e->direction, position, sizeof(e->direction));
  e->colour = 0xFF000000u;
  CurrentModelview(e->modelview);
  return true;
}

namespace BlueRoses {

u32 GetColorWord() { return Lights().colorWord; }
void SetColorWord(u32 colour) { Lights().colorWord = colour; }

void ApplyColorWord() {
  u8 c[4];
  // The word's bytes are passed in memory order as R, G, B, A.
  std::memcpy(c, &Lights().colorWord, sizeof(c));
  glColor4ubv(c);
}

void AddLight(LightData* light) {
  if (!light) return;
  // The count before adding is the slot the new light will take.
  const s32 index = GetLightList().Count();
  if (index >= LIGHT_FIXED) {
    // Light 7 is the fixed light and there is no GL light beyond it.
    if (index == LIGHT_FIXED)
      LogWarning(LOG_ENGINE, "BlueRoses::AddLight: more than %d lights, the rest are not lit",
                 static_cast<int>(LIGHT_FIXED));
  } else if (!light->shadowLight) {
    SetEnabledLights(GetEnabledLights() | 1u << index);
  }
  GetLightList().Add(light);
}

void ApplyLights() {
  const Array<LightData*>& lights = GetLightList();
  // Capped so lights past LIGHT_FIXED never get a GL slot. Shadow lights keep their list position,
  // so their slots stay unused.
  const s32 count = lights.Count() < LIGHT_FIXED ? lights.Count() : LIGHT_FIXED;
  for (s32 i = 0; i < count; ++i) {
    const LightData* light = lights[i];
    if (!light || light->shadowLight) continue;
    const GLenum id = static_cast<GLenum>(GL_LIGHT0 + i);
    glEnable(id);
    SetLightColours(id, *light);
    if (light->type == LIGHT_DIRECTIONAL) {
      // w = 0 makes GL treat the light as directional; w = 1 below makes it positional.
      const f32 p[4] = {light->direction[0], light->direction[1], light->direction[2], 0.0f};
      glLightfv(id, GL_POSITION, p);
      SetNoSpot(id);
    } else if (light->type == LIGHT_POINT) {
      const f32 p[4] = {light->position[0], light->position[1], light->position[2], 1.0f};
      glLightfv(id, GL_POSITION, p);
      SetNoSpot(id);
    } else if (light->type == LIGHT_SPOT) {
      const f32 p[4] = {light->position[0], light->position[1], light->position[2], 1.0f};
      const f32 d[3] = {-light->direction[0], -light->direction[1], -light->direction[2]};
      glLightfv(id, GL_POSITION, p);
      glLightfv(id, GL_SPOT_DIRECTION, d);
      // coneAngle is the full cone and GL takes the half angle: a coneAngle of 60 gives a cutoff
      // of 30.
      glLightf(id, GL_SPOT_CUTOFF, light->coneAngle * 0.5f);
      glLightf(id, GL_SPOT_EXPONENT, light->spotExponent);
    }
  }
}

void SetupLight7() {
  glMatrixMode(GL_MODELVIEW);
  // With identity loaded, GL stores the position in eye space, so light 7 stays fixed relative to
  // the camera whatever modelview is current.
  glPushMatrix();
  glLoadIdentity();
  const GLenum id = GL_LIGHT7;
  glEnable(id);
  const f32 position[4] = {0.0f, 0.70710677f, 0.70710677f, 0.0f};
  const f32 white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glLightfv(id, GL_POSITION, position);
  glLightfv(id, GL_AMBIENT, kNoSpecular);
  glLightfv(id, GL_DIFFUSE, white);
  glLightfv(id, GL_SPECULAR, white);
  glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
  glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
  glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
  SetNoSpot(id);
  glPopMatrix();
}

// The fourth parameter is ignored. Fog is linear from start to end, and BR_FOG records that it is
// on.
void SetFog(u32 colour, f32 start, f32 end, f32) {
  f32 c[4];
  ColorToFloat4(c, colour);
  c[3] = 0.0f;
  glFogfv(GL_FOG_COLOR, c);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, start);
  glFogf(GL_FOG_END, end);
  glHint(GL_FOG_HINT, GL_FASTEST);
  glEnable(GL_FOG);
  SetFlagBits(BR_FOG, true);
}

void ApplyMaterial(RMaterial* material) {
  if (!material) return;
  // Wireframe sets only the colour, a fixed state, no culling and no texture, and returns before
  // the normal reset at the end.
  if (GetFlags() & BR_WIREFRAME) {
    Lights().colorWord = Float4ToColor(material->diffuse);
    SetRenderState(0x40000080);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material->diffuse);
    glDisable(GL_CULL_FACE);
    ApplyTexture(nullptr);
    return;
  }
  if (GetMaterialMode() == 1) {
    SetRenderState((material->flags & ~(RS_ADDITIVE | RS_ADDITIVE_B | RS_UNLIT)) | 0x50);
    BindTexture(material->maps[(material->flags & MATERIAL_OWN_FOG) ? MATERIAL_MAP_MODE1 : MATERIAL_MAP_BASE]);
    glMaterialfv(GL_FRONT_AND_BACK, GL_COLOR_INDEXES, material->fogColor);
    glFogf(GL_FOG_START, material->fogStart);
    glFogf(GL_FOG_END, material->fogEnd);
  } else {
    u32 state = material->flags;
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, material->emission);
    // A tint of 0 means untinted. Otherwise ambient and diffuse are modulated by the tint, and a
    // tint whose top byte is not 0xFF also sets RS_BLEND (for example 0x80FFFFFF).
    if (GetTint() == 0) {
      glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material->ambient);
      Lights().colorWord = Float4ToColor(material->diffuse);
    } else {
      f32 ambient[4];
      ColorToFloat4(ambient, ColorModulate(Float4ToColor(material->ambient), GetTint()));
      glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
      Lights().colorWord = ColorModulate(Float4ToColor(material->diffuse), GetTint());
      if ((GetTint() >> 24) != 0xFF) state |= RS_BLEND;
    }
    SetRenderState(state);
    BindTexture(material->maps[MATERIAL_MAP_BASE]);
    // With a specular map the lit specular is zero, and ApplySpecularPass supplies the map in its
    // own pass.
    if (!material->maps[MATERIAL_MAP_SPECULAR]) {
      glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, material->specular);
      glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, static_cast<f32>(material->shininess));
    } else {
      glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kNoSpecular);
    }
  }
  // Reached after both non-wireframe branches.
  glNormal3f(0.0f, 0.0f, 0.0f);
}

void DrawPrimitive(const Primitive* primitive) {
  if (!primitive) return;
  ApplyMaterial(primitive->material);
  // Line, physics and shadow primitives get their material applied, but they are neither drawn nor
  // counted.
  if (primitive->format & (PRIM_LINES | PRIM_PHYSICS | PRIM_SHADOW)) return;
  DrawFunction draw = GetDrawFunction(primitive->type);
  if (draw && primitive->vertices) {
    ForEachRun(primitive->vertices, primitive->vertexBytes, primitive->stride, [&](const u8* run, u32 n) {
      // Each run starts from the colour word ApplyMaterial set.
      ApplyColorWord();
      draw(run, nullptr, n);
    });
  }
  CountFramePrimitive();
}

// Whether AddCaster succeeded is not reported.
void AddShadowCaster(u32 id, const f32 position[3]) { GetShadowList().AddCaster(id, position); }

// Every shadow light in the list contributes, with no cap at LIGHT_FIXED.
void AddShadowLights(RMesh* mesh) {
  const Array<LightData*>& lights = GetLightList();
  for (s32 i = 0; i < lights.Count(); ++i) {
    const LightData* light = lights[i];
    if (light && light->shadowLight) GetShadowList().AddLight(mesh, light);
  }
}

// Returns true only in material mode 0 when a specular map exists; the return value tells the
// caller whether to draw this extra pass.
bool ApplySpecularPass(RMaterial* material) {
  if (!material || !material->maps[MATERIAL_MAP_SPECULAR] || GetMaterialMode() != 0) return false;
  BindTexture(material->maps[MATERIAL_MAP_SPECULAR]);
  SetRenderState((material->flags & 0x801) + 0x220);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, static_cast<f32>(material->shininess));
  return true;
}

bool ApplySphereMapPass(RMaterial* material) {
  if (!material || !material->maps[MATERIAL_MAP_SPHERE] || GetMaterialMode() != 0) return false;
  ApplyTexture(material->maps[MATERIAL_MAP_SPHERE]);
  SetRenderState((material->flags & 0x801) + 0x2020);
  return true;
}

}  // namespace BlueRoses
