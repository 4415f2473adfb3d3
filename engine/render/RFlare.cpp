/*
 * Builds a lens flare from a scene with one sprite per mesh, then places it at its light each
 * frame, fades it and draws it. Load takes the scene and records each element's base colour and
 * row distance. Update needs the owner's light node: it recomputes the world position, sets the
 * intensity back to 1 when a depth probe finds the light unhidden, fades it, and turns the
 * distances into screen-plane steps. Draw then billboards at that position and draws each mesh
 * with its colour scaled by the intensity.
 */
#include "engine/render/RFlare.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

#include "engine/core/Assert.h"
#include "engine/core/Geometry.h"
#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/core/RMatrix.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/Lights.h"
#include "engine/render/Primitive.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"
#include "engine/render/RScene.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"

namespace {

// Negative, so a directional flare sits 25600 units from the eye, against the direction of the
// node's z row.
constexpr f32 kDirectionalDistance = -25600.0f;  // along the light node's z row, from the eye
// The cube tested for visibility is 102400 units across, centred on the flare.
constexpr f32 kVisibilityHalfSize = 51200.0f;
// An intensity that is not refreshed falls from 1 to 0 in 0.2 s, about 12 frames at 60 frames per
// second.
constexpr f32 kFadePerSecond = 5.0f;
constexpr f32 kRowScale = 0.2f;

// The material of the mesh's first primitive, null when it has none.
RMaterial* FirstMaterial(const RMesh& mesh) {
  if (mesh.primitiveCount == 0 || !mesh.primitives) return nullptr;
  return mesh.primitives[0].material;
}

u32 DiffuseColour(const RMesh& mesh) {
  const RMaterial* material = FirstMaterial(mesh);
  return material ? Float4ToColor(material->diffuse) : 0;
}

void MeshPosition(const RMesh& mesh, f32 out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  if (const RVector* own = mesh.GetOwnPosition()) {
    out[0] = own->x;
    out[1] = own->y;
    out[2] = own->z;
  } else if (const RPivot* node = mesh.GetNode()) {
    node->GetWorldPosition(out);
  }
}

}  // namespace

u32 ScaleColorRGB(u32 colour, u32 k) {
  u32 out = colour & 0xFF000000u;
  // Each byte is multiplied by k and shifted down 8; the byte 0x80 with k 255 gives 0x7F, so even
  // full intensity darkens slightly.
  for (u32 shift = 0; shift < 24; shift += 8) out |= ((((colour >> shift) & 0xFFu) * k >> 8) & 0xFFu) << shift;
  return out;
}

bool IsZero(f32 value) { return value == 0.0f; }

RFlare::RFlare()
    : elements(nullptr), elementCount(0), directional(0), lightNode(nullptr), intensity(0.0f),
      position{0.0f, 0.0f, 0.0f}, scene(nullptr) {}

RFlare::~RFlare() { Free(); }

void RFlare::Free() {
  std::free(elements);
  elements = nullptr;
  elementCount = 0;
  if (scene) GetSceneList().Release(scene);
  scene = nullptr;
}

bool RFlare::Load(const char* name) {
  // Releasing first lets a flare load again without keeping the old elements or scene reference.
  Free();
  scene = GetScene(Hash(name ? name : ""), 0);
  if (!scene) {
    LogError(LOG_ENGINE, "%s: flare scene not found", name ? name : "");
    return false;
  }
  // These flags change the scene's own materials, so every user of the shared scene sees them.
  scene->ClearMaterialFlag(MATERIAL_FOG);
  scene->SetMaterialFlag(MATERIAL_NO_ZTEST);
  scene->SetTexAnimSpeed(0.0f);
  if (scene->meshCount == 0 || !scene->meshes) return false;
  elements = static_cast<RFlareElement*>(std::calloc(scene->meshCount, sizeof(RFlareElement)));
  if (!elements) {
    LogError(LOG_ENGINE, "%s: no memory for the flare", name);
    return false;
  }
  elementCount = scene->meshCount;
  for (u16 i = 0; i < elementCount; ++i) {
    RFlareElement& e = elements[i];
    const RMesh& mesh = scene->meshes[i];
    e.scale = 1.0f;
    e.colour = DiffuseColour(mesh);
    // Element 0 keeps the distance 0 that calloc gave it.
    if (i == 0) continue;  // at the light
    f32 p[3];
    MeshPosition(mesh, p);
    const f32 length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // A mesh at (-100, 0, 0) gets distance 20, and one at (50, 0, 0) gets -10.
    e.distance = p[0] < 0.0f ? kRowScale * length : -kRowScale * length;
  }
  return true;
}

void RFlare::Update(f32 frameTime) {
  const RPivot* lgtCoord = lightNode;
  const RFlareElement* pFlare = elements;
  R_ASSERT(lgtCoord);
  R_ASSERT(pFlare);
  if (!lgtCoord || !pFlare) {
    intensity = 0.0f;
    return;
  }

  if (!directional) {
    lightNode->GetWorldPosition(position);
  } else {
    const f32* eye = BlueRoses::GetCamera().GetPosition();
    const f32* axis = &lightNode->world.m[6];
    for (int i = 0; i < 3; ++i) position[i] = eye[i] + axis[i] * kDirectionalDistance;
  }

  // The probes take the world position and read the depth at the light's own
  // pixel: the centred screen position is turned into window pixels first
  // (ScreenMapping), so a light anywhere on the screen is tested where it is
  // seen.
  RBox cube;
  cube.SetCentreHalfSize(position, kVisibilityHalfSize);
  if (BlueRoses::IsVisible(&cube)) {
    const s32 hidden = directional ? BlueRoses::ProbeDepthArea(position) : BlueRoses::ProbeDepthPoint(position);
    // The intensity returns to 1 only when the cube is visible and the probe finds the light
    // unhidden; otherwise it keeps fading.
    if (!hidden) intensity = 1.0f;
  }

  if (IsZero(intensity)) return;
  // The fade applies in the same update, so a visible light shows at 1 - 5 x frameTime: 0.9 at
  // 0.02 s.
  intensity -= frameTime * kFadePerSecond;
  if (intensity < 0.0f) intensity = 0.0f;

  RVector v;
  v.Set(position[0], position[1], position[2]);
  MulVectorMatrix(&v, &v, &BlueRoses::GetCamera().viewMatrix);
  const f32 length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Minus the normalised view x and y points from the light toward the view axis; a light exactly
  // at the eye gives no direction.
  const f32 dx = length > 0.0f ? -v.x / length : 0.0f;
  const f32 dy = length > 0.0f ? -v.y / length : 0.0f;
  for (u16 i = 0; i < elementCount; ++i) {
    RFlareElement& e = elements[i];
    e.offset[0] = i ? dx * e.distance : 0.0f;
    e.offset[1] = i ? dy * e.distance : 0.0f;
    e.offset[2] = 0.0f;
  }
}

void RFlare::Draw() {
  if (IsZero(intensity) || !elements || !scene || !scene->meshes) return;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  BlueRoses::Translate(position);
  BlueRoses::Billboard();
  const u32 level = static_cast<u32>(intensity * 255.0f);
  BlueRoses::SetTint(0);
  const u16 n = elementCount < scene->meshCount ? elementCount : scene->meshCount;
  for (u16 i = 0; i < n; ++i) {
    const RFlareElement& e = elements[i];
    // Translations are not undone between elements, so each offset adds to the ones before it.
    BlueRoses::Translate(e.offset);
    RMesh& mesh = scene->meshes[i];
    RMaterial* material = FirstMaterial(mesh);
    if (!material) continue;
    const u32 colour = ScaleColorRGB(e.colour, level);
    // The material's own colours are overwritten on every draw, while the base colour stays in the
    // element.
    ColorToFloat4(material->diffuse, colour);
    ColorToFloat4(material->ambient, colour);
    BlueRoses::DrawPrimitive(&mesh.primitives[0]);
  }
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}
