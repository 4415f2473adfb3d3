#pragma once
// Ordering tables of draw packets: fixed pools of packets sorted into priority
// lists and turned into GL calls at the frame end.
//
// Placeholder until the ordering tables are built: a table only remembers its
// sizes, holds no packets and draws nothing.
#include "engine/core/Types.h"

enum { BBUFFER_3D = 0, BBUFFER_OSD = 1 };

class OTable {
 public:
  bool Init(s32 packets, s32 priorities);
  void Free();
  // Empties the table for a new frame.
  void Clear();
  // Draws every packet, priority by priority.
  void Draw();
  // Prints the table's use on the debug overlay at pixel (x, y).
  void PrintStats(s32 x, s32 y);

  s32 GetPacketCount() const { return m_used; }
  s32 GetCapacity() const { return m_packets; }
  s32 GetPriorities() const { return m_priorities; }

 private:
  s32 m_packets = 0;
  s32 m_priorities = 0;
  s32 m_used = 0;
};
