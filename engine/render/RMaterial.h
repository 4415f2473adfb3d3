#pragma once
// Materials: the surface settings applied before a primitive is drawn. Five
// colours as floats 0..1, a fog range, a flag word holding render-state bits
// beside two bits of the material itself, a shininess, the grey level of the
// sphere-map pass and six owned texture maps. Materials live in an array per
// scene; primitives point into it.
#include "engine/core/Types.h"

class Hash;
class RTexture;
class SceneReader;

enum : u32 {
  MATERIAL_MAP_COUNT = 6,
  MATERIAL_MAP_BASE = 0,
  MATERIAL_MAP_SPHERE = 3,  // reflection pass
  MATERIAL_MAP_MODE1 = 4,   // texture of material mode 1 with MATERIAL_OWN_FOG
  MATERIAL_MAP_SPECULAR = 5
};

// Material bits of the flag word (the rest are render-state bits).
enum : u32 {
  MATERIAL_OWN_FOG = 0x0100,  // own fog colour and range, map 4 in material mode 1
  MATERIAL_TEXTURED = 0x1000  // a texture map was loaded for this material
};

// Render-state bits a material's flags carry, as materials use them.
enum : u32 {
  MATERIAL_NO_CULL = 0x01,  // also two-sided for ray tests
  MATERIAL_NO_ZWRITE = 0x02,
  MATERIAL_NO_ZTEST = 0x04,
  MATERIAL_ADDITIVE = 0x08,
  MATERIAL_ALPHA = 0x10,
  MATERIAL_ADDITIVE2 = 0x20,
  MATERIAL_FOG = 0x40,
  MATERIAL_UNLIT = 0x80,
  MATERIAL_SEPARATE_SPECULAR = 0x200,
  MATERIAL_SPHERE_MAP = 0x2000,
  MATERIAL_LIGHT7_ONLY = 0x4000,
  MATERIAL_WIREFRAME = 0x40000000
};

enum : u8 { MATERIAL_DEFAULT_REFLECTION = 128 };

class RMaterial {
 public:
  f32 specular[4];  // alpha is the material alpha
  f32 emission[4];
  f32 fogColor[4];
  f32 fogStart;
  f32 fogEnd;
  u32 flags;
  u8 shininess;
  u8 reflection;  // grey level of the sphere-map pass
  f32 diffuse[4];
  f32 ambient[4];
  RTexture* maps[MATERIAL_MAP_COUNT];  // owned, null when absent

  // Clears the maps only; the rest is set by a reader, SetDefaults or Copy.
  RMaterial();
  ~RMaterial();
  RMaterial(const RMaterial&) = delete;
  RMaterial& operator=(const RMaterial&) = delete;

  // White diffuse, 0.6 grey ambient, black specular, emission and fog colour
  // (all opaque), fog 256 .. 128000, flags 0, reflection 128, no maps (maps
  // held are deleted).
  void SetDefaults();
  // Every value of the source; each present map becomes a new texture copied
  // from the source's.
  void Copy(const RMaterial& source);
  // One material record of a scene or partition file (scene file reader).
  bool Load(SceneReader& reader);
  // Replaces map slot 0..5 by the named texture; the empty name removes it.
  // A slot out of range is refused (false); otherwise true, whatever the
  // texture load gave.
  bool SetTexture(const Hash& name, u32 slot);

  // Reflection level of a percentage: percent x 255 / 100, truncated, 0..255.
  static u8 ReflectionFromPercent(s32 percent);
  // The first map whose current frame has a GL texture, null for none.
  RTexture* GetDrawnTexture() const;
  // The first present map, null for none.
  RTexture* GetFirstMap() const;
  f32 GetAlpha() const { return diffuse[3]; }
};
