// Actors and their physics bodies: the scene side of the attachment (the
// physics layer knows no actors; it gets the collision mesh and the scene
// box through ShapeSource and names a body's owner by its RPivot).
#include "engine/core/Log.h"
#include "engine/physics/MassCenter.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RMesh.h"
#include "engine/render/RScene.h"
#include "engine/scene/Actor.h"
#include "engine/scene/NodePool.h"

// A null body is skipped. The body count is returned either way.
s32 Actor::AddMassCenter(MassCenter* body) {
  if (body) m_massCenters.Add(body);
  return m_massCenters.Count();
}

// Only a body found in the list is deleted. A body that is not the actor's stays with whoever
// holds it.
bool Actor::RemoveMassCenter(MassCenter* body) {
  for (s32 i = 0; i < m_massCenters.Count(); ++i) {
    if (m_massCenters[i] != body) continue;
    m_massCenters.RemoveAt(i);
    delete body;
    return true;
  }
  return false;
}

void Actor::EnableMassCenters(bool on) {
  for (s32 i = 0; i < m_massCenters.Count(); ++i) m_massCenters[i]->SetFlag(MC_ACTIVE, on);
}

void Actor::SetMassCentersFlag(bool on) {
  for (s32 i = 0; i < m_massCenters.Count(); ++i) m_massCenters[i]->SetFlag(MC_NO_RESPONSE, on);
}

// The index is checked against the scene first, so without a scene nothing matches. The first body
// bound to that node wins.
MassCenter* Actor::FindMassCenter(s32 nodeIndex) const {
  if (!m_scene || nodeIndex < 0 || nodeIndex >= m_scene->nodeCount) return nullptr;
  for (s32 i = 0; i < m_massCenters.Count(); ++i)
    if (m_massCenters[i]->GetCoordIndex() == nodeIndex) return m_massCenters[i];
  return nullptr;
}

// Each body whose node index lies inside the scene copies that node's world matrix. Bodies with
// other indexes are left where they are.
void Actor::FollowNodes() {
  if (!m_scene || !m_scene->nodes) return;
  for (s32 i = 0; i < m_massCenters.Count(); ++i) {
    MassCenter* body = m_massCenters[i];
    const s32 node = body->GetCoordIndex();
    if (node >= 0 && node < m_scene->nodeCount) body->FollowTransform(m_scene->nodes[node].world);
  }
}

s32 Actor::AttachMassCenters(bool active) {
  PhysicsWorld* world = PhysicsWorld::GetCurrent();
  // The first body stands for the whole list: once it is in the world, a second call adds nothing
  // and returns 0.
  if (!world || m_massCenters.Count() == 0 || world->Contains(m_massCenters[0])) return 0;
  // The node's world matrix is brought up to date before the bodies copy it below.
  m_transform.UpdateWorld();
  f32 box[6] = {0, 0, 0, 0, 0, 0};
  // Without a scene the box stays zero and is not passed on (source.box is null).
  if (m_scene) m_scene->GetBox(box);
  const u32 nodeCount = m_scene ? m_scene->nodeCount : 0;
  const char* label = m_template ? m_template->name.GetName() : "";
  s32 listed = 0;
  // i advances only past kept bodies, because RemoveAt shifts the next body into slot i.
  for (s32 i = 0; i < m_massCenters.Count();) {
    MassCenter* body = m_massCenters[i];
    const s32 node = body->GetCoordIndex();
    if (node < 0 || static_cast<u32>(node) >= nodeCount) {
      m_massCenters.RemoveAt(i);
      delete body;
      continue;
    }
    ++i;
    ShapeSource source;
    source.box = m_scene ? box : nullptr;
    source.mesh = NodePool::GetPhyMesh(this, node);
    source.label = label;
    // A body whose mesh attach or scale fit fails stays in the actor's list but is neither placed
    // nor listed.
    if (!body->AttachMesh(source)) continue;
    if (!body->FitScale(&m_transform.transform.scale.x)) continue;
    body->SetTransform(m_transform);
    body->SetOwner(&m_transform);
    // The active, dynamic and linked bits are cleared, then active alone is set when asked. Other
    // bits are kept.
    body->SetFlags((body->GetFlags() & ~static_cast<u32>(MC_ACTIVE | MC_DYNAMIC | MC_LINKED)) |
                   (active ? static_cast<u32>(MC_ACTIVE) : 0u));
    listed += world->Add(body);
  }
  return listed;
}

// A linear walk of the current pool's all-actors list, comparing node addresses.
Actor* Actor::FromPivot(const RPivot* pivot) {
  NodePool* pool = NodePool::GetCurrent();
  if (!pivot || !pool) return nullptr;
  for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a))
    if (&a->m_transform == pivot) return a;
  return nullptr;
}

// The physics layer names the touched owner by its RPivot, which FromPivot maps back to an actor.
Actor* Actor::GetHitActor(const MassCenter* body) { return body ? FromPivot(body->GetHitOwner()) : nullptr; }
