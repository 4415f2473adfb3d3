// Reading every game table at start (GameState::LoadDBs: the body tables,
// the four object tables, the starting inventory, relatives, animations,
// mini-games, the nanny's three tables, the behaviour and word tables and
// the contests, rows parsed into the game's arrays) against the baseline of
// loading the same table files as plain stores (RDb::Load of each ".bin",
// nothing parsed). The aim is at most three times the baseline.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/DB.h"
#include "engine/core/Log.h"
#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/device/EEPROM_File.h"
#include "game/model/GameState.h"

namespace {

void Quiet(const char*, va_list) {}

const char* const kTables[] = {"EMat_hair", "EMat_head", "EMat_eyes", "EMat_body", "EMat_legs", "EMat_feet",
                               "EMat_Bib", "EMat_singlet", "EMat_Tshirt", "EMat_sweater", "EMat_nappy",
                               "EMat_shorts", "DB_Enemy", "Enemy_Parts", "Toys", "Food", "Wellness", "Clothes",
                               "InventoryInit", "Relatives", "DB_BabyAnims", "Minigames", "Nanny", "NannyAdvices",
                               "NannyTutorials", "ObjCategory", "StatsOnAction", "AnimOnStats", "DB_Words",
                               "DB_Words_Phase2", "DB_Words_Phase3", "WordsOnStats", "BeautyContest"};

void Root() {
  SetLogOutputs(Quiet, Quiet, Quiet);
  RFile::SetRootDir((std::string(DVK_FIXTURE_DIR) + "/gameroot").c_str());
  RFile::InitDirStack();
}

void BM_LoadDBs(benchmark::State& state) {
  Root();
  EEPROM_File::SetFileName("");
  GameState* game = new GameState;
  DB::Connect();
  for (auto _ : state) game->LoadDBs();
  delete game;
  DB::Disconnect();
}
BENCHMARK(BM_LoadDBs)->Unit(benchmark::kMicrosecond);

void BM_RDbLoadOfTheTables(benchmark::State& state) {
  Root();
  RFile::ChangeDir("/database", false);
  for (auto _ : state) {
    for (const char* t : kTables) {
      RDb db;
      benchmark::DoNotOptimize(db.Load(t));
      db.Unload();
    }
  }
}
BENCHMARK(BM_RDbLoadOfTheTables)->Unit(benchmark::kMicrosecond);

}  // namespace
