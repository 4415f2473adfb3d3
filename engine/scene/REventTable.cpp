#include "engine/scene/REventTable.h"

#include <cstdio>

bool REventTable::Load(RDb& sections, u32) {
  char name[32];
  m_tracks = 0;
  for (;;) {
    std::snprintf(name, sizeof name, "Timeline_%d", m_tracks);
    if (!sections.FindRecord(name)) break;
    ++m_tracks;
  }
  return m_tracks > 0;
}

void REventTable::PostLoad(NodePool*) {}

u8 REventTable::Update(f32 dt) {
  m_time += dt;
  return 0;
}

void REventTable::DropActor(const Actor*) {}
