// A store from memory loaded as a level: actors with inline and named
// templates, coordinate links, parents and channels, then a few frames of the
// pool's update and the pool's deletion. Bad data is logged (naming the
// level, the section and the key) and never crashes.
#include <cstddef>
#include <cstdint>

#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  static const bool rooted = [] {
    // Named templates are looked for in an empty data root.
    RFile::SetRootDir(fuzz_scratch::Folder().c_str());
    RFile::InitDirStack();
    return true;
  }();
  (void)rooted;
  RDb store;
  if (!store.LoadFromMemory(data, static_cast<u32>(size), "fuzz.bin")) return 0;
  RTimer::frameTime = 1.0f / 64.0f;
  {
    NodePool pool;
    Process_SetCurPool(&pool);
    pool.Load(store, "fuzz.bin");
    for (int frame = 0; frame < 3; ++frame) pool.Update();
    pool.SortUpdateList();
    pool.Draw();
  }
  Process_SetCurPool(nullptr);
  return 0;
}
