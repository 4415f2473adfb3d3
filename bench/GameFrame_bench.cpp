// One room frame of the game object as the room process runs it: the game
// clock (UpdateTime: advice timer, the baby clock, six decays, prepared
// food), the alert and visit step (UpdateAlertsAndVisits) and the relatives'
// visit step (UpdateRelativeVisit), with the face step (UpdateBabyFace)
// that the baby's behaviour adds. The figure to read is the time per frame
// against the frame's budget of 16.7 ms; the aim is under 2 us. The
// baseline is the baby model's own part of the frame on its own (the age and
// the six decays on a BabyData), the work no frame can skip.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/DB.h"
#include "engine/core/GameString.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/device/EEPROM_File.h"
#include "engine/scene/BehaviorRegistry.h"
#include "game/model/BabyData.h"
#include "game/model/GameState.h"

namespace {

const f32 kFrame = 1.0f / 30.0f;
void Quiet(const char*, va_list) {}

void BM_GameStateRoomFrame(benchmark::State& state) {
  SetLogOutputs(Quiet, Quiet, Quiet);
  RFile::SetRootDir((std::string(DVK_FIXTURE_DIR) + "/gameroot").c_str());
  RFile::InitDirStack();
  EEPROM_File::SetFileName("");
  GameState* game = new GameState;
  game->Init(0, 0);
  for (auto _ : state) {
    game->UpdateTime(kFrame);
    game->UpdateAlertsAndVisits();
    game->UpdateRelativeVisit(kFrame);
    game->UpdateBabyFace(kFrame);
    // A day's end: the clock goes back to the morning without a night.
    if (game->Baby().GetClock().hour >= 21) game->Baby().SetPhase(game->Baby().GetPhase());
  }
  benchmark::DoNotOptimize(game->Baby().GetAge());
  delete game;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GameStateRoomFrame)->Unit(benchmark::kNanosecond);

void BM_BabyDataFrame(benchmark::State& state) {
  BabyData baby;
  baby.SetPhase(0);
  for (auto _ : state) {
    baby.AddTime(kFrame * 30.0f);
    for (s32 i = 0; i < BabyStats::kCount; ++i) baby.Stats().ApplyDecay(i, kFrame * 30.0f);
    if (baby.GetClock().hour >= 21) baby.SetPhase(baby.GetPhase());
  }
  benchmark::DoNotOptimize(baby.GetAge());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BabyDataFrame)->Unit(benchmark::kNanosecond);

}  // namespace
