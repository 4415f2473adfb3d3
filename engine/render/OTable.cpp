#include "engine/render/OTable.h"

bool OTable::Init(s32 packets, s32 priorities) {
  m_packets = packets;
  m_priorities = priorities;
  m_used = 0;
  return true;
}

void OTable::Free() {
  m_packets = 0;
  m_priorities = 0;
  m_used = 0;
}

void OTable::Clear() { m_used = 0; }

void OTable::Draw() {}

void OTable::PrintStats(s32, s32) {}
