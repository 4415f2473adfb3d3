// Animation file bytes read as a ".ran" file, then played: the tracks are
// bound to a few nodes as an import binds them, and advanced, positioned and
// cross-faded. A bad file is refused with one log line naming it and never
// crashes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/render/RPivot.h"
#include "engine/scene/AnimFile.h"
#include "engine/scene/REventTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  REventTable shared;
  if (!ReadAnimFile(data, static_cast<u32>(size), "fuzz.ran", shared)) return 0;
  RPivot nodes[4];
  for (RPivot& n : nodes) n.Reset();
  REventTable copy, other;
  for (s32 c = 0; c < shared.GetChainCount(); ++c) {
    const REvent* src = shared.GetChain(c);
    REvent* dst = copy.NewEvent(src->type, static_cast<u32>(shared.ChainLength(c)));
    for (REvent* d = dst; d && src; d = d->next, src = src->next) {
      d->SetType(src->type);
      d->BorrowKeys(*src);
      d->current = d->count ? 0 : -1;
      // Nodes only: meshes need a scene.
      if (src->type >= EvtNodePos && src->type <= EvtNodeScale && src->targetId < 4)
        d->target = &nodes[src->targetId];
    }
  }
  copy.SetPlayMode(1);
  for (int i = 0; i < 4; ++i) copy.Update(0.25f);
  copy.SetTime(3.5f, true, true);
  copy.SetKeyIndex(EvtNodeRot, 1, true);
  copy.SetPlayMode(0);
  for (int i = 0; i < 3; ++i) copy.Update(1.0f);
  other.StartBlend(&copy, 0.1f);
  for (int i = 0; i < 8; ++i) other.Update(1.0f / 60.0f);
  return 0;
}
