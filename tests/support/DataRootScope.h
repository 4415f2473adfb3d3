#pragma once
// Points the file layer at a data root for a scope's lifetime and gives back
// what it found when the scope ends: the previous root and the current
// directory (the directory stack starts fresh inside the scope and again at
// its end). Every test that needs a data root uses this one scope, so tests
// hold in any order.
#include <optional>  // fixtures that set the root in SetUp hold an optional scope
#include <string>

#include "engine/core/RFile.h"

class DataRootScope {
 public:
  explicit DataRootScope(const std::string& root)
      : savedRoot_(RFile::GetRootDir()), savedDir_(RFile::GetCurrentDir()) {
    Set(root);
  }
  ~DataRootScope() {
    RFile::SetRootDir(savedRoot_.c_str());
    RFile::InitDirStack();
    if (!savedDir_.empty()) RFile::ChangeDir(savedDir_.c_str(), false);
  }
  DataRootScope(const DataRootScope&) = delete;
  DataRootScope& operator=(const DataRootScope&) = delete;

  // Moves the root inside the scope (the directory stack starts fresh).
  void Set(const std::string& root) {
    RFile::SetRootDir(root.c_str());
    RFile::InitDirStack();
  }

  // A folder of the build's fixtures (made by the tools at build time).
  static std::string Fixture(const char* folder) { return std::string(DVK_FIXTURE_DIR) + "/" + folder; }

 private:
  std::string savedRoot_;
  std::string savedDir_;
};
