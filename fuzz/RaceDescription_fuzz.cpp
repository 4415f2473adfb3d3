// A race description loaded from memory, installed as the checkpoint table
// and driven: placement of a circuit and a cruise buffer by a test car near
// the network, a route solved to the far end of the last way, a few frames
// of tracking and steering and a walk along the network. Besides not
// crashing or looping, the target requires that a refused description
// leaves no ways, that a loaded one's ways hold at least two points each
// with unit directions, and that the buffers stay on ways of the table.
// The engine takes the description's curve and ratios, and a curve made of
// the raw input bytes: GetTorque at rising and falling rpm stays finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/physics/MassCar.h"
#include "engine/render/RPivot.h"
#include "engine/scene/BufHito.h"
#include "engine/scene/RaceDescription.h"

namespace {

RPivot CarAt(const RVector& p, f32 fx, f32 fz) {
  RPivot c;
  c.Reset();
  c.transform.position = p;
  c.world.Identity();
  const f32 len = std::sqrt(fx * fx + fz * fz);
  if (len > 0.0f) {
    fx /= len;
    fz /= len;
  } else {
    fz = 1.0f;
  }
  c.world.m[0] = fz;
  c.world.m[2] = -fx;
  c.world.m[6] = fx;
  c.world.m[8] = fz;
  c.world.t[0] = p.x;
  c.world.t[1] = p.y;
  c.world.t[2] = p.z;
  return c;
}

void CheckAt(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "RaceDescription_fuzz: check at line %d failed\n", line);
  std::abort();
}
#define Check(ok) CheckAt((ok), __LINE__)

void CheckOnTable(const BufHito& b) {
  if (!b.IsPlaced()) return;
  const s32 w = b.GetWayIndex();
  Check(w >= 0 && w < BufHito::GetWayCount());
  Check(b.GetIndex() >= 0 && b.GetIndex() < hitosbase()[w].pointCount);
}

// Torque over rising then falling rpm, finite and 0 above the curve.
void SweepTorque(Engine& e) {
  if (e.GetPointCount() == 0) return;
  const u32 top = e.GetPoint(e.GetPointCount() - 1u).rpm;
  for (u32 rpm = 0; rpm <= top + 600u; rpm += 97u) Check(std::isfinite(e.GetTorque(rpm)));
  for (u32 rpm = top + 600u; rpm > 97u; rpm -= 97u) Check(std::isfinite(e.GetTorque(rpm)));
  Check(e.GetTorque(top + 1u) == 0.0f);
}

void RawCurve(const uint8_t* data, size_t size) {
  const size_t n = size / sizeof(TorquePoint);
  if (n == 0 || n > 255) return;
  std::vector<TorquePoint> points(n);
  std::memcpy(points.data(), data, n * sizeof(TorquePoint));
  for (TorquePoint& p : points)
    if (!(std::fabs(p.torque) <= 1e6f)) p.torque = 0.0f;  // finite sums of differences
  Engine e;
  if (e.Set(points.data(), static_cast<u32>(n), "fuzz")) SweepTorque(e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RawCurve(data, size);
  RaceDescription race;
  if (!race.LoadFromMemory(data, static_cast<u32>(size), "fuzz.bin")) {
    Check(race.GetWays() == nullptr);
    return 0;
  }
  if (race.HasEngine()) {
    Engine e;
    Check(race.SetupEngine(e));
    Check(e.HasDrivetrain() && e.GetGearCount() == race.GetEngine().GearCount());
    SweepTorque(e);
  }
  const HitoWay* ways = race.GetWays();
  const s32 count = race.GetWayCount();
  for (s32 w = 0; w < count; ++w) {
    Check(ways[w].pointCount >= 2);
    for (s32 i = 0; i < ways[w].pointCount; ++i)
      Check(std::fabs(RVector::LengthSq(ways[w].points[i].dir) - 1.0f) < 1e-3f);
  }
  if (!race.Install()) return 0;

  const HitoWay& first = ways[0];
  const HitoWay& last = ways[count - 1];
  RVector start = first.points[0].pos;
  start.x += 10.0f;
  RVector dest = last.points[last.pointCount - 1].pos;
  const RVector& d = first.points[0].dir;

  BufHitoCircuit circuit;
  circuit.SetFlags(hitosRoute(0));
  BufHitoCruise cruise;
  circuit.PlaceRacer(CarAt(start, d.x, d.z), false);
  circuit.Init(0);
  if (cruise.PlaceOnNearestPoint(CarAt(start, d.x, d.z))) {
    cruise.Init(&dest);
    cruise.Solve();
  }
  CheckOnTable(circuit);
  CheckOnTable(cruise);

  RVector pos = start;
  RVector v;
  RVector::Scale(v, d, 1000.0f);
  for (int frame = 0; frame < 8; ++frame) {
    const RPivot car = CarAt(pos, v.x, v.z);
    circuit.TrackDriven(car, v);
    circuit.UpdateProgress(car);
    cruise.TrackDriven(car, v);
    CheckOnTable(circuit);
    CheckOnTable(cruise);
    cruise.Advance(frame & 1 ? -700.0f : 1900.0f, pos);
    CheckOnTable(cruise);
  }
  BufHitoCircuit steer;
  steer.SetFlags(hitosRoute(1));
  if (steer.PlaceOnNearestPoint(CarAt(start, d.x, d.z))) {
    for (int frame = 0; frame < 8; ++frame) {
      steer.TrackSteering(CarAt(pos, d.x, d.z), 0, frame & 1);
      pos = steer.GetTarget();
      CheckOnTable(steer);
    }
  }
  return 0;
}
