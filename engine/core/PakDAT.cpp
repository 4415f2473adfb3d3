#include "engine/core/PakDAT.h"

#include <cstdlib>

u8* PakDAT::OpenFile(const char*, u32& size, PakDAT** server) {
  size = 0;
  if (server) *server = nullptr;
  return nullptr;
}

bool PakDAT::Exists(const char*) { return false; }

bool PakDAT::FreeBuffer(u8* buffer) {
  std::free(buffer);
  return true;
}
