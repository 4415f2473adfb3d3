#pragma once
// Layer actors (class 8): 2D backgrounds and tile layers drawn as one sprite
// of the current screen's sprite table.
//
// A layer is a screen-space node (transform flag 0x80) at depth 0 whose
// image, named by the template's "MapName" (kept as its "id"), loads from
// the running level's data folder ("/levels_data/<scene name>", or
// "/levels_data" without a level) with the current folder kept as it was.
// An image that does not load is logged naming image and folder; the layer
// then draws nothing.
//
// Drawing: the sprite's offset is the image's half size scaled by the
// screen scale (screen-space layers) or by 256 world units a pixel (world
// layers), computed wide and held to 16 bits with a warning; its priority
// is (BGPriority + 1) x 8.
//
// Template keys: "MapName" text (37), "TilesetName" text (37), "BG",
// "BGPriority", "BGType" u8 (7) 0, "Parallax" f32 (2) 1, "BGWrapH",
// "BGWrapV" flag (14) 0.
#include <memory>

#include "engine/core/Hash.h"
#include "engine/core/Types.h"
#include "engine/render/CScrolling.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"

class RTexture;

class NodeLayer : public NodeEvent {
 public:
  NodeLayer();
  void ReadClass(RDb& store, const char* section) override;

  Hash TilesetName;
  u8 BG = 0;
  u8 BGType = 0;
  u8 BGWrapH = 0;
  u8 BGWrapV = 0;
  u8 BGPriority = 0;
  f32 Parallax = 1.0f;
};

struct LayerTextureDeleter {
  void operator()(RTexture* t) const;
};
typedef std::unique_ptr<RTexture, LayerTextureDeleter> LayerTexturePtr;

class Layer : public Actor {
 public:
  Layer(NodePool* pool, NodeEvent* t);
  ~Layer() override;

  void Update() override;
  void Draw() override;

  // Frees the images; loads the named one (empty: none). True when loaded.
  bool Load(const char* name);

  // The sprite offset (x low, y high) of an image of w x h pixels with the
  // screen scale (sx, sy); wide values are held to 16 bits (warned).
  static u32 SpriteOffset(s32 w, s32 h, bool screenSpace, f32 sx, f32 sy, const char* name);
  // (BGPriority + 1) x 8.
  static s16 SpritePriority(u8 bgPriority);
  // The running level's data folder (static buffer).
  static const char* GetFolder();

  RTexture* GetImage() const { return m_image.get(); }
  CScrolling& GetScroll() { return m_scroll; }
  // The template when it is of the class (set once at construction).
  NodeLayer* GetLayerTemplate() const { return m_node; }

 private:
  void PlaceDepth();

  // The sprite offset of the last draw and what it was computed from.
  struct OffsetCache {
    s32 w = -1, h = -1;
    f32 sx = 0.0f, sy = 0.0f;
    bool screen = false;
    u32 offset = 0;
  } m_offset;
  LayerTexturePtr m_image;
  LayerTexturePtr m_extraImage;
  CScrolling m_scroll;
 private:
  NodeLayer* m_node = nullptr;
};
