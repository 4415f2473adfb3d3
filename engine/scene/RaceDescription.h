#pragma once
// A race description: what a race needs besides levels and vehicles, in one
// RDb store (".bin", written by rdbc from a readable source):
//
//   [Race]         int Ways = N            ways "Way0" .. "Way<N-1>" (at least 1)
//                  int Routes = R          route arrays "Route0" .. (0..3)
//   [Way<i>]       u8 Flags                way flags (HITO_WAY_*), default 0
//                  20 Points = x y z width id  ...   5 floats per point, at
//                                          least 2 points; id -1 for none
//                  20 Gates = cx cy cz nx ny nz halfwidth target number flags ...
//                                          10 floats per gate, at most 255
//   [Route<r>]     20 Flags = f0 f1 ...    one value (0..3) per way
//   [Engine]       u8 Mode                 gearbox mode 0..3 (default 2)
//                  float DownshiftTime, UpshiftTime   seconds (default 0.2)
//                  20 Torque = rpm torque ...  pairs, rpm rising strictly
//                                          (1..65535), torque in N.m (at
//                                          most 100000 either way)
//                  20 Ratios = r0 r1 ...   one ratio per gear from 0 to the
//                                          gear count (at least gears 0 and 1;
//                                          at most 1000 either way)
//   [EngineSound]  hash EngineSfx, IdleSfx; float EngineVolume (1), VolumeMin
//                  (0.5), VolumeCurve (1), VolumeTorqueOff (1), VolumeNitroOn
//                  (1), SamplerateCurve (1); s32 SamplerateMin (22050)
//   [SlowMotion]   hash Sfx, "Sfx Exit"; float "Music Scale" (1), "Sfx Scale"
//                  (1), "Pitch Bend" (0.15), "RolloffMax" (51200), "RolloffMin" (2560)
//   [CarSounds]    hash Sound0 .. Sound13  the 14 car sound names (empty: none)
//
// Code 20 is a list of floats (rdbc takes any unnamed code as one). Records
// other than Race and Way<i> are optional (Has*() tells). On load the
// points' directions (towards the next point; the last point takes its
// piece's) and the pieces' and ways' lengths are computed.
//
// Loading refuses the whole description (false, one LogError naming the file
// and the record) when a way has fewer than 2 points or two points in a row
// closer than one unit, a list's length is not a multiple of its item, a value is not
// finite or out of its range, a gate's target is not a way, a gate does not
// have exactly one of the entry flags 1 and 2 or its normal is zero, a route
// has not one value per way, or the engine's curve is empty or its rpm does
// not rise strictly or it has no ratio for gear 1. A refused load leaves the
// description empty.
//
// The description owns the points and gates; Install hands its ways to
// BufHito::SetDynamic (which copies the way records only) and fills the
// route arrays, so the description must outlive the installed table (its
// destructor and Unload drop a table they installed).
#include <memory>
#include <vector>

#include "engine/core/Hash.h"
#include "engine/core/Types.h"
#include "engine/scene/CarSound.h"
#include "engine/scene/BufHito.h"

class Engine;
class RDb;

// One point of the engine's torque curve.
struct RaceTorquePoint {
  u16 rpm;
  u16 unused;
  f32 torque;  // N.m
};

struct RaceEngine {
  std::vector<RaceTorquePoint> torque;
  std::vector<f32> ratios;  // gears 0 .. GearCount()
  u8 mode = 2;              // 0 manual, 1 with automatic downshift, 2 automatic, 3 automatic holding
  f32 downshiftTime = 0.2f;
  f32 upshiftTime = 0.2f;

  s32 GearCount() const { return static_cast<s32>(ratios.size()) - 1; }
};

enum { RACE_CAR_SOUNDS = 14, RACE_ROUTES = 3, RACE_LIST_CODE = 20 };

class RaceDescription {
 public:
  RaceDescription();
  ~RaceDescription();
  RaceDescription(const RaceDescription&) = delete;
  RaceDescription& operator=(const RaceDescription&) = delete;

  // Loads name + ".bin" through the file layer; false (logged, naming the
  // file and the record) when missing or refused.
  bool Load(const char* name);
  // The same from a ".bin" image in memory; label names it in messages.
  bool LoadFromMemory(const void* data, u32 size, const char* label);
  // The same from a store already loaded.
  bool LoadFromStore(RDb& store, const char* label);
  void Unload();

  // Installs the ways as the checkpoint table and copies the routes into
  // hitosRoute (arrays beyond the description's routes are zeroed). False
  // when nothing is loaded or the table is refused.
  bool Install() const;

  // The ways, terminated by a record without points (WayCount() + 1 records),
  // or null when nothing is loaded.
  const HitoWay* GetWays() const;
  s32 GetWayCount() const;
  s32 GetRouteCount() const;
  // Route r: one byte per way, or null.
  const u8* GetRoute(s32 r) const;

  bool HasEngine() const;
  const RaceEngine& GetEngine() const;
  // Gives an engine the description's curve, gear ratios, gearbox mode and
  // shift times; false (engine unchanged) without an engine record.
  bool SetupEngine(Engine& engine) const;
  bool HasEngineSound() const;
  const EngineSound& GetEngineSound() const;
  bool HasSlowMotion() const;
  const SlowMotion& GetSlowMotion() const;
  // Car sound i (0..13); an empty name (hash 0) when not given.
  const Hash& GetCarSound(s32 index) const;

 private:
  struct Data;
  std::unique_ptr<Data> m_data;
};
