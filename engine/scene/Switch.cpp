/*
 * Builds switch actors from their template and keeps each switch's list of child actors, whose
 * parent links point back at it. AddChild and RemoveChild keep the list and the links in step, and
 * the destructor cuts the links that remain. The activate, deactivate and draw passes walk the
 * list and leave out children flagged ACTOR_SWITCH_SKIP. The template pointer is fixed at
 * construction and feeds the child capacity and Draw.
 */
#include "engine/scene/Switch.h"

#include "engine/core/Log.h"
#include "engine/core/RDb.h"
#include "engine/render/RPivot.h"
#include "engine/scene/NodePool.h"

NodeSwitch::NodeSwitch() { eventID = CLASS_SWITCH; }

void NodeSwitch::ReadClass(RDb& store, const char* section) {
  nChilds = store.Get<u16, 8>("nChilds", section, 256);
  Param = store.Get<f32, 1>("Param", section, 0.0f);
  DrawChild = static_cast<u8>(store.Get<bool, 14>("DrawChild", section, 0));
  CameraPresentation = static_cast<u8>(store.Get<bool, 14>("CameraPresentation", section, 0));
}

Switch::Switch(NodePool* pool, NodeEvent* t) : Actor(pool) {
  Init(t, nullptr, CLASS_SWITCH);
  // Null when the template is missing or is not a NodeSwitch, so every later template read checks
  // for null.
  m_node = dynamic_cast<NodeSwitch*>(t);
  static const Hash kBonus("DOOR_BONUS");
  static const Hash kTime("SWITCH_TIME");
  if (t && t->bhv == kBonus) LogError(LOG_LEVELS, "Obsolete %s, please replace with DOOR_CHECKDAMAGE", GetName());
  GetTransform().transform.scale.Set(1.0f, 1.0f, 1.0f);
  const NodeSwitch* ts = GetSwitchTemplate();
  // A non-null ts implies t is non-null (dynamic_cast of null gives null), so t->bhv is only read
  // when a template exists.
  userTime = (ts && t->bhv == kTime) ? ts->Param : 0.0f;
  GetTransform().flags |= PIVOT_CHAIN_2D;
  // Room reserved up front: the template's nChilds, or 256 without a template.
  m_childs.Realloc(ts ? ts->nChilds : 256);
}

Switch::~Switch() {
  for (s32 i = 0; i < m_childs.Count(); ++i)
    if (m_childs[i] && m_childs[i]->GetParent() == this) m_childs[i]->SetParent(nullptr);
  m_childs.Clear();
}



s32 Switch::AddChild(Actor* actor) {
  // Refuses null, the switch itself and an actor already listed, so no child appears twice.
  if (!actor || actor == this || m_childs.IndexOf(actor) >= 0) return 0;
  if (!m_childs.Add(actor)) return 0;
  actor->SetParent(this);
  return 1;
}

s32 Switch::RemoveChild(Actor* actor) {
  const s32 i = m_childs.IndexOf(actor);
  if (i < 0) return 0;
  const s32 last = m_childs.Count() - 1;
  // Swap-remove: the last child fills the hole, so order is not kept. Example: [A, B, C] minus A
  // gives [C, B].
  if (i != last) m_childs[i] = m_childs[last];
  m_childs.RemoveAt(last);
  if (actor->GetParent() == this) actor->SetParent(nullptr);
  return 1;
}

bool Switch::IsIdle(const Actor* actor) {
  // A null actor counts as not idle, so both passes skip empty slots.
  return actor && !(actor->GetFlags() & (ACTOR_ACTIVE | ACTOR_SWITCH_SKIP));
}

void Switch::ActivateChildren() {
  NodePool* pool = NodePool::GetCurrent();
  for (s32 i = 0; i < m_childs.Count(); ++i) {
    Actor* a = m_childs[i];
    if (!IsIdle(a)) continue;
    // The actor is still activated when there is no current pool; it just joins no update list.
    if (pool) pool->AddActivate(a);
    a->Activate();
  }
}

void Switch::DeactivateChildren() {
  for (s32 i = 0; i < m_childs.Count(); ++i) {
    Actor* a = m_childs[i];
    if (a && a->IsActive() && !(a->GetFlags() & ACTOR_SWITCH_SKIP)) a->Deactivate();
  }
}

void Switch::Draw() {
  const NodeSwitch* ts = GetSwitchTemplate();
  // The switch itself draws nothing; only children that are not active are drawn, and only when
  // the template's DrawChild is set.
  if (!ts || !ts->DrawChild) return;
  for (s32 i = 0; i < m_childs.Count(); ++i)
    if (m_childs[i] && !m_childs[i]->IsActive()) m_childs[i]->Draw();
}
