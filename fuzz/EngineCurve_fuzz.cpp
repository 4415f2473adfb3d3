// Torque curves and gear tables from the input: the first byte is the
// maximum point count, then 8-byte points {u16 rpm, u16 unused, f32 torque}
// up to a 0xFFFF marker word, then rpm queries (u16 each). An accepted curve
// must rise strictly; every query must stay inside it (cached index below
// the count) and give a torque between the curve's least and largest, or 0
// above it. The gearbox then runs a few steps on the queried rpm.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/MassCar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    ClearLogOutputs();
    return true;
  }();
  (void)quiet;
  if (size < 1) return 0;
  const u32 maximum = data[0];
  size_t at = 1;
  std::vector<TorquePoint> points;
  while (at + 8 <= size) {
    u16 rpm;
    std::memcpy(&rpm, data + at, 2);
    if (rpm == 0xFFFF) {
      at += 2;
      break;
    }
    TorquePoint p;
    std::memcpy(&p, data + at, 8);
    points.push_back(p);
    at += 8;
  }
  Engine e;
  const bool ok = e.Set(points.empty() ? nullptr : points.data(), std::min<u32>(maximum, points.size()), "fuzz");
  if (!ok) {
    if (e.GetPointCount() != 0 || e.GetTorque(1000) != 0.0f) std::abort();
    return 0;
  }
  const u32 n = e.GetPointCount();
  bool finite = true;
  for (u32 i = 0; i < n; ++i) {
    if (i > 0 && e.GetPoint(i).rpm <= e.GetPoint(i - 1).rpm) std::abort();
    finite = finite && std::fabs(e.GetPoint(i).torque) < 1e30f;
  }
  const f32 lo = e.MinTorque(), hi = e.MaxTorque();
  const f32 ratios[] = {0.0f, 3.0f, 2.0f, 1.4f, 1.0f, 0.8f, 0.7f};
  if (!e.SetGears(ratios, 6, "fuzz")) std::abort();
  e.SetMode(static_cast<u8>(data[0] & 3));
  e.SetGear(1);
  e.SetShiftTimes(0.05f, 0.05f);
  for (; at + 2 <= size; at += 2) {
    u16 rpm;
    std::memcpy(&rpm, data + at, 2);
    const f32 t = e.GetTorque(rpm);
    if (e.GetCachedIndex() >= n) std::abort();
    if (rpm > e.MaxRpm()) {
      if (t != 0.0f) std::abort();
    } else if (finite) {
      const f32 slack = 1e-3f * (std::fabs(lo) + std::fabs(hi)) + 1e-3f;
      if (!(t >= lo - slack && t <= hi + slack)) std::abort();
    }
    e.SetRpm(rpm);
    e.UpdateGear(rpm & 0xF0, 1.0f / 60.0f);
    if (e.GetGear() < 0 || e.GetGear() > 6) std::abort();
  }
  return 0;
}
