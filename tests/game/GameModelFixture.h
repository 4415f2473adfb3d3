#pragma once
// A game data root for the model tests: the file layer pointed at it, the
// databases connected, the languages listed and one selected, every model
// table read; all undone at the end. The clock behind RDate is fixed to a
// date the test chooses and the random generator seeded, so tests hold in
// any order.
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "engine/core/BitStream.h"
#include "engine/core/DB.h"
#include "engine/core/GameString.h"
#include "engine/core/RDate.h"
#include "engine/core/RRandom.h"
#include "game/model/BabyBehavioral.h"
#include "game/model/BabyBody.h"
#include "game/model/Contests.h"
#include "game/model/GameState.h"
#include "game/model/Inventory.h"
#include "game/model/Minigames.h"
#include "game/model/Nanny.h"
#include "game/model/Relatives.h"
#include "game/model/SaveFields.h"
#include "tests/support/DataRootScope.h"

// Fixes "now" to local noon of a date for the scope's lifetime.
class FixedClock {
 public:
  FixedClock(int year, int month, int day) {
    std::tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    Now() = std::mktime(&t);
    RDate::SetClock(&Read);
  }
  ~FixedClock() { RDate::SetClock(nullptr); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;

 private:
  static std::time_t& Now() {
    static std::time_t now = 0;
    return now;
  }
  static std::time_t Read() { return Now(); }
};

// Loads every table of the model from a data root.
inline bool LoadModelTables() {
  bool ok = BabyBody::LoadDB();
  ok &= Objects::LoadDB();
  ok &= AnimOnStats::LoadBabyAnims();
  ok &= StatsOnAction::LoadDB();
  ok &= AnimOnStats::LoadDB();
  ok &= BabyWords::LoadDB();
  ok &= Minigames::LoadDB();
  ok &= Nanny::LoadDB();
  ok &= FiguresDB::LoadDB();
  ok &= Contests::LoadDB();
  return ok;
}

class GameRootScope {
 public:
  // language: "en", "fr" or "xx" (the hostile test language).
  explicit GameRootScope(const char* root = "gameroot", const char* language = "en")
      : scope_(DataRootScope::Fixture(root)) {
    GameString::Init();
    loaded_ = DB::Connect() && GameString::LoadLanguages("LangSets");
    GameString::SetLanguageByPrefix(language);
    GameString::InitTexts();
    GameString::SelectLanguage(GameString::GetCurrentLanguage(), true, true);
    tables_ = LoadModelTables();
    GetRandom().Seed(12345);
  }
  ~GameRootScope() {
    GameState::UnloadModelTables();
    DB::Disconnect();
    GameString::Release();
    GameString::Init();
  }
  bool Loaded() const { return loaded_ && tables_; }

 private:
  DataRootScope scope_;
  bool loaded_ = false;
  bool tables_ = false;
};

// A BABY stream (347 fields) or FOTO stream (3575) for one test.
struct BabyStream {
  BitStream s;
  BabyStream() { s.Init(BabyFieldTable(), kBabyFieldCount); }
  ~BabyStream() { s.Destroy(); }
};
struct PhotoStream {
  BitStream s;
  PhotoStream() { s.Init(PhotoFieldTable(), kPhotoFieldCount); }
  ~PhotoStream() { s.Destroy(); }
};
