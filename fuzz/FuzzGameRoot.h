#pragma once
// The game tables of the test root for the fuzz targets that read them: the
// folder in DVK_GAMEROOT, else the one the build names in DVK_FUZZ_GAMEROOT
// (the fixtures' gameroot of this build, or of the build whose fixtures it
// takes). Every such target finds it through Folder and enters it through
// Enter, which silences the log (a target logs every refused input) and
// points the file layer at the root. A root without the tables
// ("database/DBDefs.bin") is said once on stderr, the silenced log being no
// place for it: the run goes on, but every id the input names is then
// foreign and the paths past the tables are never reached. Connect also
// starts the strings and connects the typed tables.
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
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

// Whether the folder holds the game tables, said once on stderr when not.
inline bool RootHasTables(const std::string& folder) {
  struct stat st;
  const bool has = !folder.empty() && ::stat((folder + "/database/DBDefs.bin").c_str(), &st) == 0;
  static bool said = false;
  if (!has && !said) {
    said = true;
    std::fprintf(stderr, "fuzz: no game tables in the root \"%s\" (database/DBDefs.bin): set DVK_GAMEROOT\n",
                 folder.c_str());
  }
  return has;
}

// The log silenced and the file layer at the root; false (said once) when
// the root has no tables.
inline bool Enter() {
  SetLogOutputs(&Quiet, &Quiet, &Quiet);
  const std::string folder = Folder();
  RFile::SetRootDir(folder.c_str());
  RFile::InitDirStack();
  return RootHasTables(folder);
}

// True when the typed tables are connected: the caller then loads the model
// tables it needs.
inline bool Connect() {
  const bool root = Enter();
  GameString::Init();
  return DB::Connect() && root;
}

}  // namespace fuzz_gameroot
