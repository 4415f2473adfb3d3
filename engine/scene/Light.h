#pragma once
// Light actors (class 6): light sources handed to the renderer each frame.
//
// The light record lives in the template: every light actor of one template
// shares it, and the light follows whichever of them updated last in the
// frame (data relies on that). An update places the record at the actor
// (position, and direction along the actor's negative z axis) and, when the
// template's flag 0x1 is set, adds it to the renderer's light list.
//
// Template keys: "Shadow" flag (14) 0, "Type" u8 (7) 0, "Ambient",
// "Diffuse", "Specular" colour words (code 9 before revision 12, 10 from it
// on; 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF), "AttConstant", "AttLinear",
// "AttQuadratic", "SpotCone", "SpotExp" f32 (1) 1, 0, 0, 0, 0.
#include "engine/core/Types.h"
#include "engine/render/Lights.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"

// Template flag: the light is handed to the renderer.
enum : u16 { TEMPLATE_LIGHT_ON = 0x1 };

class NodeLight : public NodeEvent {
 public:
  NodeLight();
  // Takes the record out of the renderer's light list.
  ~NodeLight() override;
  void ReadClass(RDb& store, const char* section) override;

  // The renderer's record (ambient in its spare word).
  LightData light;
  u32 GetAmbient() const { return light.unused; }
  u32 GetDiffuse() const { return light.diffuse; }
  u32 GetSpecular() const { return light.specular; }
};

class Light : public Actor {
 public:
  Light(NodePool* pool, NodeEvent* t);
  void Update() override;
  // The template when it is of the class (set once at construction).
  NodeLight* GetLightTemplate() const { return m_node; }
 private:
  NodeLight* m_node = nullptr;
};
