#include "engine/core/RProfiler.h"

#include <cstring>

s32 RProfiler::Find(const char* name) const {
  if (!name) return -1;
  for (s32 i = 0; i < m_count; ++i)
    if (std::strncmp(m_names[i], name, NAME_LENGTH) == 0) return i;
  return -1;
}

bool RProfiler::AddCounter(const char* name) {
  if (!name || Find(name) >= 0 || m_count >= MAX_COUNTERS) return false;
  std::strncpy(m_names[m_count], name, NAME_LENGTH - 1);
  m_names[m_count][NAME_LENGTH - 1] = '\0';
  m_sums[m_count] = 0;
  ++m_count;
  return true;
}

bool RProfiler::RemoveCounter(const char* name) {
  s32 index = Find(name);
  if (index < 0) return false;
  for (s32 i = index; i + 1 < m_count; ++i) {
    std::memcpy(m_names[i], m_names[i + 1], NAME_LENGTH);
    m_sums[i] = m_sums[i + 1];
  }
  --m_count;
  return true;
}

bool RProfiler::HasCounter(const char* name) const { return Find(name) >= 0; }

void RProfiler::Count(const char* name, u32 amount) {
  s32 index = Find(name);
  if (index >= 0) m_sums[index] += amount;
}

u32 RProfiler::GetSum(const char* name) const {
  s32 index = Find(name);
  return index >= 0 ? m_sums[index] : 0;
}

void RProfiler::Draw(s32, s32, s32, const char*) {}
