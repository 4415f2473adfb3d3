// The game save against what it cannot do with less:
//  - BM_GamePreSave (GameState::SetDataPreSave and SetPhotoPreSave: the 347
//    fields of the game and the 3575 of a book of 12 photos, the header, the
//    trailers, both blocks into the slot's buffer) against
//    BM_PackBaseline: BitStream::Set of the same 347 + 3575 values on ready
//    streams, the trailers and the copies into a buffer. Aim: 1.5x.
//  - BM_GamePostLoad (GameState::GetDataPostLoad and GetPhotoPostLoad of
//    that slot: markers, checksums, every field checked, the game taken from
//    copies) against BM_UnpackBaseline: BitStream::Get of the same values
//    from ready streams. Aim: 2x.
//  - BM_GameSaveThroughFlow (one save of the game through the save flow:
//    DoSave, then the flow's frames until it rests, the card written whole
//    to its file and flushed) against BM_WriteCardBaseline: the same 9016
//    bytes written to a file in the same folder, flushed, renamed over it and
//    the folder flushed (AtomicFile). Aim: 1.3x.
// The game object runs on the game root of the test fixtures, its card in a
// temporary folder, no message boxes loaded (the flow goes on without them).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "engine/core/RDate.h"
#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/device/EEPROM_File.h"
#include "engine/scene/MsgBoxMgr.h"
#include "game/model/GameState.h"
#include "game/model/SaveFields.h"

namespace {

void Quiet(const char*, va_list) {}
std::time_t FixedNow() { return 1773144000; }

struct Bench {
  std::string folder;
  GameState* game = nullptr;

  Bench() {
    SetLogOutputs(Quiet, Quiet, Quiet);
    RDate::SetClock(&FixedNow);
    RFile::SetRootDir((std::string(DVK_FIXTURE_DIR) + "/gameroot").c_str());
    RFile::InitDirStack();
    char templ[] = "/tmp/dvkbench.XXXXXX";
    folder = mkdtemp(templ) ? templ : "/tmp";
    EEPROM_File::SetFileName(("host:" + folder + "/Dorvelkin.sav").c_str());
    game = new GameState;
    game->Init(0, 0);
    MsgBoxMgr::UnloadGUIs();
    game->Baby().SetName("ALBA");
    game->Baby().SetMoney(123.45f);
    if (const GameObject* o = Objects::Get(0, 1)) game->GetInventory().AddObj(o, 0, 3);
    PhotoBook& book = game->Photos();
    book.CurrentBaby().name = "ALBA";
    for (s32 i = 0; i < 12; ++i) {
      book.WorkPhoto().comment = i % 2 ? "AT THE PARK" : "";
      book.WorkPhoto().month = static_cast<u8>(3 + i % 4);
      book.AddWorkPhoto();
    }
    game->SaveFlow().SetCurrentSlot(1);
    game->SaveFlow().CurrentHeader().name = "ALBA";
  }
};

Bench& B() {
  static Bench b;
  return b;
}

// Two ready streams holding what the game saves.
struct Packed {
  BitStream baby, photos;
  std::vector<u32> babyValues, photoValues;
  std::vector<u8> buffer;
  Packed() : buffer(3008, 0) {
    GameState& g = *B().game;
    g.SetDataPreSave();
    BitStream& s = g.SaveFlow().GetStream();
    for (u32 i = 0; i < kBabyFieldCount; ++i) babyValues.push_back(static_cast<u32>(s.Get(i)));
    g.SaveFlow().EndStream();
    g.SetPhotoPreSave();
    BitStream& ps = g.SaveFlow().GetPhotoStream();
    for (u32 i = 0; i < kPhotoFieldCount; ++i) photoValues.push_back(static_cast<u32>(ps.Get(i)));
    g.SaveFlow().EndStream();
    baby.Init(BabyFieldTable(), kBabyFieldCount);
    photos.Init(PhotoFieldTable(), kPhotoFieldCount);
    for (u32 i = 0; i < kBabyFieldCount; ++i) baby.Set(i, babyValues[i]);
    for (u32 i = 0; i < kPhotoFieldCount; ++i) photos.Set(i, photoValues[i]);
  }
  ~Packed() {
    baby.Destroy();
    photos.Destroy();
  }
};

void BM_GamePreSave(benchmark::State& state) {
  GameState& g = *B().game;
  for (auto _ : state) {
    g.SetDataPreSave();
    g.SaveFlow().EndStream();
    g.SetPhotoPreSave();
    g.SaveFlow().EndStream();
    benchmark::DoNotOptimize(g.SaveFlow().GetDataBuffer()[300]);
  }
}
BENCHMARK(BM_GamePreSave);

void BM_PackBaseline(benchmark::State& state) {
  Packed p;
  for (auto _ : state) {
    for (u32 i = 0; i < kBabyFieldCount; ++i) p.baby.Set(i, p.babyValues[i]);
    for (u32 i = 0; i < kPhotoFieldCount; ++i) p.photos.Set(i, p.photoValues[i]);
    std::memcpy(p.buffer.data() + 4, p.baby.WriteChecksum(), p.baby.Size());
    std::memcpy(p.buffer.data() + 212, p.photos.WriteChecksum(), p.photos.Size());
    benchmark::DoNotOptimize(p.buffer[300]);
  }
}
BENCHMARK(BM_PackBaseline);

void BM_GamePostLoad(benchmark::State& state) {
  GameState& g = *B().game;
  g.SetDataPreSave();
  g.SaveFlow().EndStream();
  g.SetPhotoPreSave();
  g.SaveFlow().EndStream();
  bool ok = true;
  for (auto _ : state) {
    ok &= g.GetDataPostLoad();
    ok &= g.GetPhotoPostLoad();
  }
  if (!ok) state.SkipWithError("a load was refused");
}
BENCHMARK(BM_GamePostLoad);

void BM_UnpackBaseline(benchmark::State& state) {
  Packed p;
  for (auto _ : state) {
    s32 sum = 0;
    for (u32 i = 0; i < kBabyFieldCount; ++i) sum += p.baby.Get(i);
    for (u32 i = 0; i < kPhotoFieldCount; ++i) sum += p.photos.Get(i);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_UnpackBaseline);

void BM_GameSaveThroughFlow(benchmark::State& state) {
  GameState& g = *B().game;
  GameSaveUI& flow = g.SaveFlow();
  const f32 saved = RTimer::frameTime;
  RTimer::frameTime = 1.0f;  // the message's second in one frame
  s32 frames = 0;
  for (auto _ : state) {
    flow.ResetLastMode();
    flow.DoSave();
    while (flow.GetMode() != GameSaveUI::IDLE && frames < 1000000) {
      flow.Update(false);
      ++frames;
    }
    if (!flow.LastOperationOk()) state.SkipWithError("a save failed");
  }
  RTimer::frameTime = saved;
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GameSaveThroughFlow)->Unit(benchmark::kMicrosecond);

void BM_WriteCardBaseline(benchmark::State& state) {
  const std::string path = B().folder + "/Baseline.sav";
  std::vector<u8> card(9016, 0x5A);
  for (auto _ : state) {
    if (!AtomicFile::WriteFile(path.c_str(), card.data(), card.size())) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_WriteCardBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
