#include "engine/physics/PartitionLoader.h"

#include "engine/core/Log.h"

RPartitionTree* PartitionLoader(const char* fileName) {
  LogError(LOG_LEVELS, "%s: partition files cannot be loaded yet", fileName ? fileName : "(null)");
  return nullptr;
}
