/*
 * Owns a material's six texture maps and fills in its values. The constructor nulls every map
 * slot, SetDefaults and the destructor delete the maps, Copy gives the target fresh RTexture
 * copies, and SetTexture creates, reloads or deletes one slot. The two lookups scan the slots in
 * order from 0 to 5.
 */
#include "engine/render/RMaterial.h"

#include "engine/core/Assert.h"
#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/RTexture.h"

RMaterial::RMaterial() { MEMZERO(maps, sizeof(maps)); }

RMaterial::~RMaterial() {
  for (RTexture*& map : maps) {
    delete map;
    map = nullptr;
  }
}

void RMaterial::SetDefaults() {
  for (RTexture*& map : maps) {
    delete map;
    map = nullptr;
  }
  // 0x99 is 153, and 153 / 255 gives the 0.6 grey ambient.
  ColorToFloat4(diffuse, 0xFFFFFFFFu);
  ColorToFloat4(ambient, 0xFF999999u);
  ColorToFloat4(specular, 0xFF000000u);
  ColorToFloat4(emission, 0xFF000000u);
  ColorToFloat4(fogColor, 0xFF000000u);
  fogStart = 256.0f;
  fogEnd = 128000.0f;
  flags = 0;
  shininess = 0;
  reflection = MATERIAL_DEFAULT_REFLECTION;
}

void RMaterial::Copy(const RMaterial& source) {
  // Copying onto itself would delete each map before reading from it.
  if (&source == this) return;
  for (int i = 0; i < 4; ++i) {
    specular[i] = source.specular[i];
    emission[i] = source.emission[i];
    fogColor[i] = source.fogColor[i];
    diffuse[i] = source.diffuse[i];
    ambient[i] = source.ambient[i];
  }
  fogStart = source.fogStart;
  fogEnd = source.fogEnd;
  flags = source.flags;
  shininess = source.shininess;
  reflection = source.reflection;
  for (u32 i = 0; i < MATERIAL_MAP_COUNT; ++i) {
    delete maps[i];
    // Each slot gets its own copy, so deleting one material never frees a texture the other still
    // uses.
    maps[i] = source.maps[i] ? new RTexture(*source.maps[i]) : nullptr;
  }
}

bool RMaterial::SetTexture(const Hash& name, u32 slot) {
  if (slot >= MATERIAL_MAP_COUNT) {
    LogError(LOG_ENGINE, "RMaterial::SetTexture: slot %u out of range", slot);
    return false;
  }
  RTexture*& map = maps[slot];
  if (name.IsEmpty()) {
    delete map;
    map = nullptr;
    return true;
  }
  // Loading into a texture that holds a picture gives its picture back to
  // the image list first. A failed load leaves the texture without picture.
  if (!map) map = new RTexture();
  map->Load(name.name.c_str());
  return true;
}

u8 RMaterial::ReflectionFromPercent(s32 percent) {
  if (percent <= 0) return 0;
  if (percent >= 100) return 255;
  // The clamps keep the product at most 99 x 255; 50 percent gives 12750 / 100 = 127.
  return static_cast<u8>(percent * 255 / 100);
}

RTexture* RMaterial::GetDrawnTexture() const {
  for (RTexture* map : maps)
    if (map && map->GetGLTexture()) return map;
  return nullptr;
}

RTexture* RMaterial::GetFirstMap() const {
  for (RTexture* map : maps)
    if (map) return map;
  return nullptr;
}
