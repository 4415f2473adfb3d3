#pragma once
// The game tables of the test root for the fuzz targets that read them: the
// folder in DVK_GAMEROOT, else the one the build names in DVK_FUZZ_GAMEROOT
// (the fixtures' gameroot of this build, or of the build whose fixtures it
// takes). Every such target finds it through Folder. Connect silences the log (a target logs every
// refused input), points the file layer at the root, starts the strings and
// connects the typed tables; without a root the connection fails and every
// id the input names is foreign.
#include <cstdarg>
#include <cstdlib>
#include <string>

#include "engine/core/DB.h"
#include "engine/core/GameString.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"

#ifndef DVK_FUZZ_GAMEROOT
#define DVK_FUZZ_GAMEROOT ""
#endif

namespace fuzz_gameroot {

inline void Quiet(const char*, va_list) {}

// The test root's folder.
inline std::string Folder() {
  const char* env = std::getenv("DVK_GAMEROOT");
  return env && *env ? env : DVK_FUZZ_GAMEROOT;
}

// True when the typed tables are connected: the caller then loads the model
// tables it needs.
inline bool Connect() {
  SetLogOutputs(&Quiet, &Quiet, &Quiet);
  RFile::SetRootDir(Folder().c_str());
  RFile::InitDirStack();
  GameString::Init();
  return DB::Connect();
}

}  // namespace fuzz_gameroot
