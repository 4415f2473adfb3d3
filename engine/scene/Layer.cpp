/*
 * Loads a layer's image from the running level's data folder and draws it as one sprite in the
 * current screen's sprite table. NodeLayer reads the template keys. Layer's constructor takes the
 * template's id as the image name and loads it at once. Load points the CScrolling at the texture,
 * and Draw asks the scroller for that texture. The sprite offset is derived from the image size,
 * the screen scale and whether the node is in screen space. It is cached in m_offset and computed
 * again only when one of those inputs changes.
 */
#include "engine/scene/Layer.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/render/OAM_Class.h"
#include "engine/render/Projection.h"
#include "engine/render/RPivot.h"
#include "engine/render/RTexture.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"

namespace {

// Texture flag of background images.
const u32 kTextureBackground = 0x80;

// Only sets *clamped when a limit is hit and never resets it, so one flag can gather both axes.
// For example, -40000 gives -32768 and sets the flag, while 1234 passes unchanged.
s32 Clamp16(s64 v, bool* clamped) {
  if (v < -32768) {
    *clamped = true;
    return -32768;
  }
  if (v > 32767) {
    *clamped = true;
    return 32767;
  }
  return static_cast<s32>(v);
}

// A float truncated toward zero into 64 bits (NaN: 0; beyond: the ends).
s64 Trunc64(f64 v) {
  // NaN is the only value that is not equal to itself.
  if (!(v == v)) return 0;
  // 9e18 lies inside the 64-bit signed range (about 9.22e18), so the cast at the limits is
  // defined.
  if (v >= 9.0e18) return static_cast<s64>(9.0e18);
  if (v <= -9.0e18) return static_cast<s64>(-9.0e18);
  return static_cast<s64>(v);
}

}  // namespace

void LayerTextureDeleter::operator()(RTexture* t) const { delete t; }

// eventID marks the template as a layer template.
NodeLayer::NodeLayer() { eventID = CLASS_LAYER; }

// Each key falls back to its default when the section lacks it: 0 for the u8 and flag keys, and
// 1.0 for Parallax.
void NodeLayer::ReadClass(RDb& store, const char* section) {
  id = store.GetString("MapName", section, "");
  TilesetName = store.GetString("TilesetName", section, "");
  BG = store.Get<u8, 7>("BG", section, 0);
  BGPriority = store.Get<u8, 7>("BGPriority", section, 0);
  BGType = store.Get<u8, 7>("BGType", section, 0);
  Parallax = store.Get<f32, 2>("Parallax", section, 1.0f);
  BGWrapH = static_cast<u8>(store.Get<bool, 14>("BGWrapH", section, 0));
  BGWrapV = static_cast<u8>(store.Get<bool, 14>("BGWrapV", section, 0));
}

// Init runs before the template cast, and Load runs last, after the transform is set to screen
// space at depth 0.
Layer::Layer(NodePool* pool, NodeEvent* t) : Actor(pool) {
  Init(t, nullptr, CLASS_LAYER);
  m_node = dynamic_cast<NodeLayer*>(t);
  // LevelData::TemplateHasFlag200 tests this bit of the template.
  if (t) t->flag0 |= 0x200;
  GetTransform().transform.position.z = 0.0f;
  GetTransform().flags = PIVOT_SCREEN;
  Load(t ? t->id.GetName() : "");
}

Layer::~Layer() {
  // The scroller is emptied before the textures are freed, so it never refers to a deleted
  // texture.
  m_scroll.Init(nullptr, 0, 0, 0);
  m_image.reset();
  m_extraImage.reset();
}



const char* Layer::GetFolder() {
  // The static buffer is shared, so every call overwrites the path that the previous call
  // returned.
  static char folder[96];
  const LevelData* level = Process_GetLevelData(PROCESS_SELECT_CURRENT);
  const char* scene = level ? level->GetSettings().SceneName.GetName() : "";
  if (scene && scene[0])
    std::snprintf(folder, sizeof folder, "%s/%s", NodePool::GetDirData(CLASS_LAYER), scene);
  else
    std::snprintf(folder, sizeof folder, "%s", NodePool::GetDirData(CLASS_LAYER));
  return folder;
}

bool Layer::Load(const char* name) {
  // The scroller and old images are dropped first, so a failed or empty load leaves the layer with
  // nothing to draw.
  m_scroll.Init(nullptr, 0, 0, 0);
  m_image.reset();
  m_extraImage.reset();
  if (!name || !name[0]) return false;
  const NodeLayer* t = GetLayerTemplate();
  const u8 type = t ? t->BGType : 0;
  const char* folder = GetFolder();
  // The current folder is the caller's afterwards.
  RFile::PushDir(false);
  RFile::ChangeDir(folder, false);
  LayerTexturePtr image(RTexture::RTextureEmpty());
  // Only BGType 0 adds the background texture flag before loading.
  if (type == 0) image->SetFlags(image->GetFlags() | kTextureBackground);
  const bool loaded = image->Load(name);
  RFile::PopDir(false);
  if (!loaded) {
    LogError(LOG_LEVELS, "%s: Layer not found in folder: %s", name, folder);
    return false;
  }
  // Ownership moves to the layer only on success; a failed image is freed when the local pointer
  // goes out of scope.
  m_image = std::move(image);
  m_scroll.Init(m_image.get(), type, 0, 0);
  return true;
}

void Layer::PlaceDepth() {
  RPivot& node = GetTransform();
  // Only screen-space nodes get their world depth set, to their local z plus the projection scale.
  if (node.flags & PIVOT_SCREEN) node.world.t[2] = node.transform.position.z + BlueRoses::GetProjectionScale();
}

void Layer::Update() {
  // The depth is placed after Actor::Update, so whatever that call writes is overridden for
  // screen-space layers.
  Actor::Update();
  PlaceDepth();
}

// For example, a 100x50 image at scale (1, 1) in screen space gives x = -50 and y = 25, packed as
// 0x0019FFCE. A world layer of that size gives -12800 and 6400, while a world image 300 pixels
// wide gives -38400, which is held to -32768 with a warning.
u32 Layer::SpriteOffset(s32 w, s32 h, bool screenSpace, f32 sx, f32 sy, const char* name) {
  const s32 hw = static_cast<s32>(w * 0.5f);
  const s32 hh = static_cast<s32>(h * 0.5f);
  s64 x, y;
  if (screenSpace) {
    x = Trunc64(static_cast<f64>(sx) * -hw);
    y = Trunc64(static_cast<f64>(sy) * hh);
  } else {
    x = Trunc64(-(static_cast<f64>(sx) * hw * 256.0));
    y = Trunc64(256.0 * hh * sy);
  }
  bool clamped = false;
  const s32 cx = Clamp16(x, &clamped), cy = Clamp16(y, &clamped);
  if (clamped)
    LogWarning(LOG_IMAGES, "%s: layer offset held to (%d, %d): wider than 16 bits", name ? name : "?", cx, cy);
  return (static_cast<u32>(cx) & 0xFFFFu) | (static_cast<u32>(cy) << 16);
}

// BGPriority 0 gives 8 and 3 gives 32; the largest u8, 255, gives 2048, which still fits s16.
s16 Layer::SpritePriority(u8 bgPriority) { return static_cast<s16>((bgPriority + 1) * 8); }

void Layer::Draw() {
  SetFlags(GetFlags() | 0x2);
  PlaceDepth();
  RTexture* texture = m_scroll.GetTexture();
  if (!texture) return;
  const bool screen = (GetTransform().flags & PIVOT_SCREEN) != 0;
  const f32* scale = BlueRoses::GetScreenScale();
  const NodeLayer* t = GetLayerTemplate();
  const s32 w = m_scroll.GetImageWidth(), h = m_scroll.GetImageHeight();
  OffsetCache& c = m_offset;
  // The cache starts at w = -1, so the first draw always computes the offset.
  if (c.w != w || c.h != h || c.sx != scale[0] || c.sy != scale[1] || c.screen != screen) {
    c.offset = SpriteOffset(w, h, screen, scale[0], scale[1], t ? t->id.GetName() : nullptr);
    c.w = w;
    c.h = h;
    c.sx = scale[0];
    c.sy = scale[1];
    c.screen = screen;
  }
  const u32 offset = c.offset;
  OAM_Class* oam = Process_GetOAM(PROCESS_SELECT_CURRENT);
  if (!oam) return;
  // Without a template the priority is 8 and no name is passed to the warning.
  oam->Add(texture, &GetTransform().world, offset, SpritePriority(t ? t->BGPriority : 0), screen ? 1u : 0u);
}
