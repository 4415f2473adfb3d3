/*
 * Keeps one cache of renderer flags and of the last render-state word applied, and turns each new
 * word into GL calls only for the bit groups that changed. Those calls go through a table of GL
 * entry points that a test can swap for a recording one. EnableFog, SetWireframe and the texture
 * helpers call GL directly. ResetGLState must run on a current context before drawing. It sets the
 * fixed defaults and then forces the default word through every group. Binding a texture picks its
 * frame, makes its GL texture on first use and loads the texture matrix from its scale and scroll.
 */
#include "engine/render/RenderState.h"

#include <cstdlib>

#include "engine/render/GlExtensions.h"

#include "engine/core/RTimer.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/RTexture.h"

namespace {

const f32 kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const f32 kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
// GetDefaultAmbient reads this constant, not the cache, so SetAmbientColor does not change what it
// returns.
const f32 kAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};

void GlEnable(u32 cap) { glEnable(cap); }
void GlDisable(u32 cap) { glDisable(cap); }
void GlDepthMask(bool on) { glDepthMask(on ? GL_TRUE : GL_FALSE); }
void GlBlendFunc(u32 src, u32 dst) { glBlendFunc(src, dst); }
void GlAlphaFunc(u32 func, f32 ref) { glAlphaFunc(func, ref); }
void GlStencilFunc(u32 func, s32 ref, u32 mask) { glStencilFunc(func, ref, mask); }
void GlStencilOp(u32 fail, u32 zfail, u32 zpass) { glStencilOp(fail, zfail, zpass); }
void GlPolygonMode(u32 face, u32 mode) { glPolygonMode(face, mode); }
void GlLightModelfv(u32 name, const f32* v) { glLightModelfv(name, v); }
void GlLightModeli(u32 name, s32 v) { glLightModeli(name, v); }
void GlMaterialfv(u32 face, u32 name, const f32* v) { glMaterialfv(face, name, v); }
void GlMaterialf(u32 face, u32 name, f32 v) { glMaterialf(face, name, v); }
// Byte 0 is red and byte 3 alpha, so 0xFF000000 is opaque black and 0x60FFFFFF translucent white.
void GlColour(u32 word) {
  glColor4ub(static_cast<GLubyte>(word), static_cast<GLubyte>(word >> 8),
             static_cast<GLubyte>(word >> 16), static_cast<GLubyte>(word >> 24));
}
void GlTexGeni(u32 coord, u32 name, s32 v) { glTexGeni(coord, name, v); }
void GlMatrixMode(u32 mode) { glMatrixMode(mode); }
void GlLoadIdentity() { glLoadIdentity(); }
void GlCullFace(u32 face) { glCullFace(face); }
void GlFrontFace(u32 mode) { glFrontFace(mode); }
void GlDepthFunc(u32 func) { glDepthFunc(func); }
void GlColorMaterial(u32 face, u32 mode) { glColorMaterial(face, mode); }

// The table used whenever SetRenderStateGL is given null; its entries must stay in RenderStateGL's
// member order.
const RenderStateGL kSystemGL = {
    GlEnable,     GlDisable,      GlDepthMask,    GlBlendFunc,  GlAlphaFunc,   GlStencilFunc,
    GlStencilOp,  GlPolygonMode,  GlLightModelfv, GlLightModeli, GlMaterialfv, GlMaterialf,
    GlColour,     GlTexGeni,      GlMatrixMode,   GlLoadIdentity, GlCullFace,  GlFrontFace,
    GlDepthFunc,  GlColorMaterial};

// The render-state cache: the renderer's flags (BR_*), the material mode,
// tint, enabled lights, swap interval, largest texture and default ambient;
// the last word applied (not valid after InvalidateRenderState: the next
// word is applied in full), the wire colour, the flags SaveFlags kept and the
// GL calls in use.
struct RenderStateCache {
  u32 flags = BR_FLAGS_AT_START;
  u32 materialMode = 0;
  u32 tint = 0;
  u32 enabledLights = 0;
  u32 swapInterval = 0;
  u16 maxTextureSize = 0;
  f32 defaultAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  // The complement of RS_DEFAULT, so a first SetRenderState(RS_DEFAULT) sees every bit differ and
  // applies all groups.
  u32 lastWord = ~0x4090u;
  bool cacheValid = true;
  u32 wireColour = 0;
  u32 savedFlags = 0;
  const RenderStateGL* gl = &kSystemGL;
};

// Built on first use; every function in this file shares this one instance.
RenderStateCache& Cache() {
  static RenderStateCache s;
  return s;
}

void Switch(u32 cap, bool on) {
  if (on)
    Cache().gl->enable(cap);
  else
    Cache().gl->disable(cap);
}

// On, lighting comes from light 7 alone with black global ambient. Lights from 0 up to the light
// list's count, at most eight, are switched off first. Off restores the cache's ambient. When the
// enabled-light mask is not 0, it also turns light 7 off and each masked light on.
void ApplyLight7Only(bool on) {
  RenderStateCache& s = Cache();
  if (on) {
    Cache().gl->lightModelfv(GL_LIGHT_MODEL_AMBIENT, kBlack);
    for (s32 i = 0; i < BlueRoses::GetLightList().Count() && i < 8; ++i) Cache().gl->disable(GL_LIGHT0 + i);
    Cache().gl->enable(GL_LIGHT7);
    return;
  }
  Cache().gl->lightModelfv(GL_LIGHT_MODEL_AMBIENT, s.defaultAmbient);
  if (s.enabledLights) {
    Cache().gl->disable(GL_LIGHT7);
    for (u32 i = 0; i < 8; ++i)
      if (s.enabledLights & (1u << i)) Cache().gl->enable(GL_LIGHT0 + i);
  }
}

// Sphere-mapped s and t, with the texture matrix reset to identity; modelview is current again on
// return.
void ApplySphereMap(bool on) {
  if (!on) {
    Cache().gl->disable(GL_TEXTURE_GEN_S);
    Cache().gl->disable(GL_TEXTURE_GEN_T);
    return;
  }
  Cache().gl->enable(GL_TEXTURE_GEN_S);
  Cache().gl->enable(GL_TEXTURE_GEN_T);
  Cache().gl->texGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  Cache().gl->texGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  Cache().gl->matrixMode(GL_TEXTURE);
  Cache().gl->loadIdentity();
  Cache().gl->matrixMode(GL_MODELVIEW);
}

// Off hands ambient and diffuse back to the vertex colour. On turns colour material off and sets
// black ambient and emission with white specular. The current colour becomes opaque black.
void ApplySpecular(bool on) {
  if (!on) {
    Cache().gl->materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kWhite);
    Cache().gl->enable(GL_COLOR_MATERIAL);
    Cache().gl->lightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    return;
  }
  Cache().gl->disable(GL_COLOR_MATERIAL);
  Cache().gl->lightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
  Cache().gl->materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kBlack);
  Cache().gl->materialfv(GL_FRONT_AND_BACK, GL_EMISSION, kBlack);
  Cache().gl->materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kWhite);
  Cache().gl->colour(0xFF000000u);
}

}  // namespace

// Returns the previous table so a test can put it back afterwards.
const RenderStateGL* SetRenderStateGL(const RenderStateGL* gl) {
  const RenderStateGL* previous = Cache().gl;
  Cache().gl = gl ? gl : &kSystemGL;
  return previous;
}

namespace BlueRoses {

u32 GetFlags() { return Cache().flags; }
void SetFlags(u32 flags) { Cache().flags = flags; }
void SetFlagBits(u32 mask, bool on) {
  if (on)
    Cache().flags |= mask;
  else
    Cache().flags &= ~mask;
}
u32 GetMaterialMode() { return Cache().materialMode; }
void StoreMaterialMode(u32 mode) { Cache().materialMode = mode; }
u32 GetEnabledLights() { return Cache().enabledLights; }
void SetEnabledLights(u32 mask) { Cache().enabledLights = mask; }
u16 GetMaxTextureSize() { return Cache().maxTextureSize; }
void SetMaxTextureSize(u16 size) { Cache().maxTextureSize = size; }
u32 GetSwapInterval() { return Cache().swapInterval; }
const f32* GetAmbientColor() { return Cache().defaultAmbient; }
void SetAmbientColor(u32 colour) { ColorToFloat4(Cache().defaultAmbient, colour); }
u32 GetTint() { return Cache().tint; }

// For example, RS_DEFAULT (0x4090) in wireframe mode becomes 0x40004092. The no-zwrite and
// wireframe bits are added, and the blend bit is already set.
u32 EffectiveRenderState(u32 word) {
  const u32 flags = Cache().flags;
  if (!(flags & BR_FOG)) word &= ~RS_FOG;
  if (flags & BR_WIREFRAME) {
    word &= ~(RS_ADDITIVE | RS_ADDITIVE_B);
    word |= RS_NO_ZWRITE | RS_BLEND | RS_WIREFRAME;
  }
  return word;
}

void SetRenderState(u32 word) {
  RenderStateCache& s = Cache();
  // In wireframe mode the wire colour is rewritten and applied on every call, so a value from
  // SetWireColor lasts only until the next word. The tint is cleared as well.
  if (s.flags & BR_WIREFRAME) {
    Cache().wireColour = (s.flags & BR_DARK_WIRE) ? 0x60000000u : 0x60FFFFFFu;
    Cache().gl->colour(Cache().wireColour);
    s.tint = 0;
  }
  word = EffectiveRenderState(word);
  // With the cache invalid every bit counts as changed, so each group below is reapplied.
  const u32 diff = Cache().cacheValid ? word ^ Cache().lastWord : 0xFFFFFFFFu;
  if (!diff) return;

  // Stencil 2 wins over stencil 1, and neither gives reference 0. With ResetGLState's GL_REPLACE
  // pass operation, drawn pixels write this reference.
  if (diff & (RS_STENCIL_1 | RS_STENCIL_2))
    Cache().gl->stencilFunc(GL_ALWAYS, (word & RS_STENCIL_2) ? 2 : (word & RS_STENCIL_1) ? 1 : 0, 0xFF);
  if (diff & RS_NO_CULL) Switch(GL_CULL_FACE, !(word & RS_NO_CULL));
  if (diff & RS_NO_ZWRITE) Cache().gl->depthMask(!(word & RS_NO_ZWRITE));
  if (diff & RS_NO_ZTEST) Switch(GL_DEPTH_TEST, !(word & RS_NO_ZTEST));
  // RS_BLEND gives alpha blending. Either additive bit without it gives one-plus-one. No blend bit
  // gives ONE, ZERO, so GL_BLEND itself never has to be switched.
  const u32 blending = RS_ADDITIVE | RS_BLEND | RS_ADDITIVE_B;
  if (diff & blending) {
    if (word & blending) {
      Cache().gl->blendFunc((word & RS_BLEND) ? GL_SRC_ALPHA : GL_ONE,
                      (word & RS_BLEND) ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
      // Blended words discard alpha at or below 3/255, opaque ones at or below 64/255.
      Cache().gl->alphaFunc(GL_GREATER, 0.011764706f);
    } else {
      Cache().gl->blendFunc(GL_ONE, GL_ZERO);
      Cache().gl->alphaFunc(GL_GREATER, 0.2509804f);
    }
  }
  if (diff & RS_FOG) Switch(GL_FOG, (word & RS_FOG) != 0);
  if (diff & RS_UNLIT) Switch(GL_LIGHTING, !(word & RS_UNLIT));
  if (diff & RS_LIGHT7_ONLY) ApplyLight7Only((word & RS_LIGHT7_ONLY) != 0);
  if (diff & RS_SPHEREMAP) ApplySphereMap((word & RS_SPHEREMAP) != 0);
  if (diff & RS_SPECULAR) ApplySpecular((word & RS_SPECULAR) != 0);
  if (diff & RS_WIREFRAME)
    Cache().gl->polygonMode(GL_FRONT_AND_BACK, (word & RS_WIREFRAME) ? GL_LINE : GL_FILL);
  // The effective word is stored, so GetLastRenderState reports what GL was given, not what the
  // caller passed.
  Cache().lastWord = word;
  Cache().cacheValid = true;
}

// Culls back faces, with clockwise faces counted as front, and passes depth on less-or-equal.
// Stencil, blend and alpha tests stay enabled, and their functions come from the word. All eight
// lights and 2D texturing start off.
void ResetGLState() {
  Cache().gl->cullFace(GL_BACK);
  Cache().gl->frontFace(GL_CW);
  Cache().gl->enable(GL_DEPTH_TEST);
  Cache().gl->depthFunc(GL_LEQUAL);
  Cache().gl->enable(GL_COLOR_MATERIAL);
  Cache().gl->colorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
  Cache().gl->enable(GL_STENCIL_TEST);
  Cache().gl->stencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  Cache().gl->enable(GL_BLEND);
  Cache().gl->enable(GL_ALPHA_TEST);
  for (u32 i = 0; i < 8; ++i) Cache().gl->disable(GL_LIGHT0 + i);
  Cache().gl->disable(GL_TEXTURE_2D);
  RenderStateCache& s = Cache();
  const u32 flags = s.flags;
  // Wireframe is cleared only for this call, so the default word is applied as it is rather than
  // as translucent wire. The flags are restored after.
  s.flags &= ~BR_WIREFRAME;
  // Forces every group to differ from RS_DEFAULT, like the cache's starting value.
  Cache().lastWord = ~RS_DEFAULT;
  Cache().cacheValid = true;
  SetRenderState(RS_DEFAULT);
  s.flags = flags;
}

void InvalidateRenderState() { Cache().cacheValid = false; }

u32 GetLastRenderState() { return Cache().lastWord; }

// Calls GL directly, not through the table. A word applied later without RS_FOG still switches fog
// off.
void EnableFog(bool on) {
  RenderStateCache& state = Cache();
  if (on) {
    state.flags |= BR_FOG;
    glEnable(GL_FOG);
  } else {
    state.flags &= ~BR_FOG;
    glDisable(GL_FOG);
  }
}

// The cache is not invalidated here. The next word gains or loses RS_WIREFRAME through
// EffectiveRenderState, and that difference reapplies the polygon mode.
void SetWireframe(bool on) {
  RenderStateCache& state = Cache();
  if (on)
    state.flags |= BR_WIREFRAME;
  else
    state.flags &= ~BR_WIREFRAME;
  glPolygonMode(GL_FRONT_AND_BACK, on ? GL_LINE : GL_FILL);
}

// A single slot: a second SaveFlags overwrites the first.
void SaveFlags() { Cache().savedFlags = Cache().flags; }
void RestoreFlags() { Cache().flags = Cache().savedFlags; }

void SetFogEnd(f32 distance) { glFogf(GL_FOG_END, distance); }

void SetOcclusion(bool on) {
  if (on)
    Cache().flags |= BR_OCCLUSION;
  else
    Cache().flags &= ~BR_OCCLUSION;
}

void SetWireColor(u32 colour) { Cache().wireColour = colour; }
u32* GetWireColor() { return &Cache().wireColour; }
void SetTint(u32 colour) { Cache().tint = colour; }

// Mode 1 switches colour material off and uses black emission and specular with zero shininess,
// lit by white global ambient.
void SetMaterialMode(u32 mode) {
  RenderStateCache& s = Cache();
  s.materialMode = mode;
  if (mode == 0) {
    Cache().gl->lightModelfv(GL_LIGHT_MODEL_AMBIENT, s.defaultAmbient);
    Cache().gl->materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kWhite);
    Cache().gl->colour(0xFFFFFFFFu);
    Cache().gl->enable(GL_COLOR_MATERIAL);
  } else if (mode == 1) {
    Cache().gl->materialfv(GL_FRONT_AND_BACK, GL_EMISSION, kBlack);
    Cache().gl->materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kBlack);
    Cache().gl->materialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
    Cache().gl->lightModelfv(GL_LIGHT_MODEL_AMBIENT, kWhite);
    Cache().gl->disable(GL_COLOR_MATERIAL);
  }
}

// 0.2 × 255 truncates to 0x33, giving 0xFF333333.
u32 GetDefaultAmbient() { return Float4ToColor(kAmbient); }

bool HasWGLExtension(const char* name) { return GlExtensions::HasGLX(name); }

bool HasGLExtension(const char* name) { return GlExtensions::HasGL(name); }

void SetSwapInterval(u32 interval) {
  Cache().swapInterval = interval;
  GlExtensions::SetSwapInterval(interval);
}

// The new texture is left bound and its pixels are undefined until something is uploaded.
u32 CreateRGBATexture(s32 width, s32 height) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return id;
}

void DeleteTexture(u32* id) {
  if (!id || *id == 0) return;
  GLuint name = *id;
  glDeleteTextures(1, &name);
  *id = 0;
}

u32 GetTextureId(RTexture* texture) { return texture ? texture->GetGLTexture() : 0; }

// Whether a mip chain is built depends on BR_MIPMAP at the moment the GL texture is first made.
u32 UploadTexture(RTexture* texture) {
  return texture ? texture->CreateGLTexture((Cache().flags & BR_MIPMAP) != 0) : 0;
}

s32 ApplyTexture(RTexture* texture) {
  const u32 flags = Cache().flags;
  if (texture && texture->GetCurrentFrame() >= 0 &&
      texture->GetCurrentFrame() < texture->GetFrameCount() && !(flags & BR_WIREFRAME) &&
      (flags & BR_TEXTURING)) {
    // The frame is picked before the lookup, so the bound texture is the frame shown now; a frame
    // with no GL texture yet is uploaded here.
    texture->UpdateFrame();
    u32 id = GetTextureId(texture);
    if (!id) id = UploadTexture(texture);
    if (id) {
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, id);
      return 1;
    }
  }
  glDisable(GL_TEXTURE_2D);
  return 0;
}

s32 BindTexture(RTexture* texture) {
  if (!ApplyTexture(texture)) return 0;
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  // The z scale is 0; only u and v carry through.
  glScalef(texture->GetUScale(), texture->GetVScale(), 0.0f);
  if (const TextureScroll* scroll = texture->GetScroll()) {
    const f32 time = RTimer::gameTime;
    // The translation is applied to coordinates before the scale. With speedU 2 at game time 1.5
    // s, u is offset by 3 and then multiplied by the U scale.
    glTranslatef(time * scroll->speedU, time * scroll->speedV, 0.0f);
  }
  glMatrixMode(GL_MODELVIEW);
  return 1;
}

// Only looks; it never makes a GL texture. A map whose frame is out of range is passed over.
RTexture* FindUploadedTexture(RTexture* const maps[6]) {
  for (int i = 0; i < 6; ++i) {
    RTexture* texture = maps[i];
    if (!texture) continue;
    const s32 frame = texture->GetCurrentFrame();
    if (frame >= 0 && frame < texture->GetFrameCount() && GetTextureId(texture)) return texture;
  }
  return nullptr;
}

}  // namespace BlueRoses

// The GL texture exists even when malloc fails. In that case null is returned and IsValid is
// false.
u32* BufferTexture::Create(s32 width, s32 height, u32) {
  id = BlueRoses::CreateRGBATexture(width, height);
  pixels = static_cast<u32*>(std::malloc(static_cast<size_t>(width) * height * 4));
  return pixels;
}

// Calling it again does nothing more, since the id is 0 and the pixels are null after the first
// call.
void BufferTexture::Release() {
  BlueRoses::DeleteTexture(&id);
  std::free(pixels);
  pixels = nullptr;
}

// With id 0 this binds GL's default texture.
void BufferTexture::Bind() const { glBindTexture(GL_TEXTURE_2D, id); }

// Byte 0 takes red. Values outside 0..1 are not clamped: 1.2 gives 306, kept as 0x32.
u32 Float4ToColor(const f32 rgba[4]) {
  u32 word = 0;
  for (int i = 0; i < 4; ++i) word |= (static_cast<u32>(static_cast<s32>(rgba[i] * 255.0f)) & 0xFF) << (8 * i);
  return word;
}

// Full white times full white gives 0xFEFEFEFE, since 255 × 255 >> 8 is 254.
u32 ColorModulate(u32 a, u32 b) {
  u32 word = 0;
  for (int i = 0; i < 4; ++i) word |= ((((a >> (8 * i)) & 0xFF) * ((b >> (8 * i)) & 0xFF)) >> 8) << (8 * i);
  return word;
}

// For example, c 0x00106080 with level 0x40 keeps 0x80 and 0x60 and raises 0x10, giving
// 0xFF406080. Level 0 returns c with its own alpha.
u32 ColorRaiseToLevel(u32 c, s16 level) {
  const u32 floor = static_cast<u32>(level) & 0xFF;
  if (!floor) return c;
  u32 word = 0xFF000000u;
  for (int i = 0; i < 3; ++i) {
    const u32 byte = (c >> (8 * i)) & 0xFF;
    word |= (byte > floor ? byte : floor) << (8 * i);
  }
  return word;
}
