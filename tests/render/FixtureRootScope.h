#pragma once
// Makes a folder of the build's fixtures the file layer's root for a test's
// lifetime and restores the previous root.
#include <string>

#include "engine/core/RFile.h"

struct FixtureRootScope {
  explicit FixtureRootScope(const char* folder) : saved(RFile::GetRootDir()) {
    RFile::SetRootDir((std::string(DVK_FIXTURE_DIR) + "/" + folder).c_str());
  }
  ~FixtureRootScope() { RFile::SetRootDir(saved.c_str()); }
  FixtureRootScope(const FixtureRootScope&) = delete;
  FixtureRootScope& operator=(const FixtureRootScope&) = delete;
  std::string saved;
};
