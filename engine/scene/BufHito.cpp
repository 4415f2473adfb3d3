/*
 * Holds one shared table of ways, which are point polylines whose gates join a way's ends to other
 * ways, together with three per-way route byte arrays and a generation counter. SetDynamic
 * validates and copies a caller's zero-terminated table and bumps the generation. Every buffer
 * method calls CheckTable first, which drops the buffer's cached way pointers whenever the
 * generation has moved. Route flags mark which ways a route uses and in which direction; the flag
 * array is either owned by the buffer or borrowed from the caller. The cruise buffer fills these
 * flags with a shortest-path search towards its destination, and the circuit buffer reads them to
 * judge right or wrong way and to measure progress. Placement picks a start point, TrackDriven and
 * TrackSteering move the point index and cross gates, and Advance carries a position a given
 * distance along ways.
 */
#include "engine/scene/BufHito.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/render/DebugOverlay.h"
#include "engine/render/QueuedDraw.h"
#include "engine/render/RPivot.h"
#include "engine/scene/Actor.h"
#include "engine/scene/GameInfo.h"

namespace {

// Starting value for every nearest-distance search and the length given to a route that was not
// found; a real distance must be smaller to count.
const f32 kNoHit = 520093696.0f;
// Compared with the dot of the car's forward and the way direction: within about 135 degrees of
// the travel direction counts as the right way.
const f32 kCos45 = 0.70710677f;
const u32 kBlue = 0xFFFF0000u;
const u32 kGreen = 0xFF00FF00u;
const u32 kYellow = 0xFF00FFFFu;
// Class id the followed actor must have before PickRandomGate picks anything.
const u32 kCarClassId = 11;

// Scratch of the route search, kept between solves.
struct SearchScratch {
  // Nodes are indexed way x 2 plus 1 for the backward direction.
  std::vector<f32> cost;    // distance at the entry end of a (way, direction) node
  std::vector<s32> from;    // previous node; -1 left the start forward, -2 backward
  // Number of gates crossed to reach the node; relax stops at HitoStack::CAPACITY so the path fits
  // a stack.
  std::vector<u8> hops;
  // Set once a node is taken from the queue at its final cost.
  std::vector<u8> done;
};

struct HitoState {
  std::unique_ptr<HitoWay[]> table;
  s32 wayCount = 0;
  // Three byte arrays, one entry per way, reallocated and zeroed by each successful SetDynamic.
  std::unique_ptr<u8[]> routes[3];
  // Buffers compare their stored generation with this value; any difference makes CheckTable
  // forget their way pointers.
  u32 generation = 1;
  BufHitoCarWaysHook carWays = nullptr;
  bool debug = false;
  SearchScratch scratch;
};

HitoState& State() {
  static HitoState s;
  return s;
}

// Treats the world matrix's translation array as a vector, so it reads the car's current world
// position.
inline const RVector& WorldPos(const RPivot& car) { return *reinterpret_cast<const RVector*>(car.world.t); }
inline RVector Forward(const RPivot& car) {
  RVector f;
  // Elements 6 to 8 of the world matrix serve as the car's forward axis in all heading tests.
  f.Set(car.world.m[6], car.world.m[7], car.world.m[8]);
  return f;
}
inline RVector Diff(const RVector& a, const RVector& b) {
  RVector d;
  RVector::Sub(d, a, b);
  return d;
}
inline f32 TrueDistance(const RVector& a, const RVector& b) {
  RVector d = Diff(a, b);
  return std::sqrt(RVector::LengthSq(d));
}
// A point's length field holds the length of the piece from the previous point to it, so point 0
// contributes nothing.
inline s16 LastIndex(const HitoWay* way) { return static_cast<s16>(way->pointCount - 1); }

// Sum of the pieces' lengths up to the point index.
f32 DistanceFromStart(const HitoWay* way, s32 index) {
  f32 d = 0.0f;
  // Example: lengths 10, 20 and 30 at points 1 to 3 give 30 for index 2. An index past the end
  // stops at the last point.
  for (s32 i = 1; i <= index && i < way->pointCount; ++i) d += way->points[i].length;
  return d;
}

// First gate of the way (sharing a bit with mask when non-zero) whose target
// way carries a route bit matching the gate's entry direction.
const HitoGate* FirstRouteGate(const HitoWay* way, const u8* flags, s32 flagCount, u8 mask) {
  for (s32 i = 0; i < way->gateCount; ++i) {
    const HitoGate& g = way->gates[i];
    if (mask && !(g.flags & mask)) continue;
    if (g.target >= flagCount) continue;
    // The gate's own flags are ANDed with the target's route flags, so a gate matches only when it
    // carries the same FW or BK bit its target is marked with.
    if (g.flags & flags[g.target] & (HITO_WAY_FW | HITO_WAY_BK)) return &g;
  }
  return nullptr;
}

// The point at which a gate enters its target way.
const HitoPoint& EntryPoint(const HitoGate& g) {
  // A gate flagged ENTER_FIRST enters its target at point 0; any other gate enters at the last
  // point.
  const HitoWay& t = State().table[g.target];
  return (g.flags & HITO_GATE_ENTER_FIRST) ? t.points[0] : t.points[t.pointCount - 1];
}
// The far end of a gate's target way (the end it is left by).
const HitoPoint& FarPoint(const HitoGate& g) {
  const HitoWay& t = State().table[g.target];
  return (g.flags & HITO_GATE_ENTER_FIRST) ? t.points[t.pointCount - 1] : t.points[0];
}

}  // namespace

// ---------------------------------------------------------------------------
// The table

HitoWay* hitosbase() { return State().table.get(); }

u8* hitosRoute(s32 index) {
  // Null for an index outside 0 to 2, or when no table is loaded.
  if (index < 0 || index >= 3) return nullptr;
  return State().routes[index].get();
}

BufHitoCarWaysHook BufHito_SetCarWaysHook(BufHitoCarWaysHook hook) {
  // Returns the previous hook so a caller can restore it.
  BufHitoCarWaysHook old = State().carWays;
  State().carWays = hook;
  return old;
}

bool HitoStack::Push(const HitoStep& step) {
  if (count >= CAPACITY) return false;
  // The pre-increment keeps top on the newest step; a full stack refuses the push and stays
  // unchanged.
  steps[++top] = step;
  ++count;
  return true;
}

bool HitoStack::Pop(HitoStep* out) {
  if (count <= 0) return false;
  // out may be null to discard the top step.
  if (out) *out = steps[top];
  --top;
  --count;
  return true;
}

bool BufHito::SetDynamic(const HitoWay* table) {
  // A null table is accepted and leaves the loaded table in place.
  if (!table) return true;
  s32 count = 0;
  while (table[count].pointCount != 0) ++count;
  // Every check runs before anything is replaced, so a rejected table leaves the old one loaded.
  for (s32 w = 0; w < count; ++w) {
    const HitoWay& way = table[w];
    if (way.pointCount < 0 || !way.points) {
      LogError(LOG_LEVELS, "checkpoint table: way %d has no points", w);
      return false;
    }
    if (way.gateCount && !way.gates) {
      LogError(LOG_LEVELS, "checkpoint table: way %d has no gate array", w);
      return false;
    }
    for (s32 g = 0; g < way.gateCount; ++g) {
      const HitoGate& gate = way.gates[g];
      // Gate targets index into this table, so an out-of-range target is refused here instead of
      // being read later.
      if (gate.target >= count) {
        LogError(LOG_LEVELS, "checkpoint table: gate %d of way %d leads to way %d of %d", g, w,
                 gate.target, count);
        return false;
      }
      const u8 entry = gate.flags & (HITO_GATE_ENTER_FIRST | HITO_GATE_ENTER_LAST);
      // Exactly one of ENTER_FIRST and ENTER_LAST must be set; both or neither is rejected.
      if (entry != HITO_GATE_ENTER_FIRST && entry != HITO_GATE_ENTER_LAST) {
        LogError(LOG_LEVELS, "checkpoint table: gate %d of way %d has entry flags %d", g, w, entry);
        return false;
      }
    }
  }
  HitoState& s = State();
  std::unique_ptr<HitoWay[]> copy(new HitoWay[count + 1]);
  // The terminator is copied as well, then its pointers and counts are cleared so loops that run
  // while way->points is non-null stop there.
  std::memcpy(copy.get(), table, sizeof(HitoWay) * static_cast<size_t>(count + 1));
  copy[count].points = nullptr;
  copy[count].gates = nullptr;
  copy[count].pointCount = 0;
  copy[count].gateCount = 0;
  s.table = std::move(copy);
  s.wayCount = count;
  for (auto& r : s.routes) {
    // At least one byte, so an empty table still has route arrays.
    r.reset(new u8[count > 0 ? count : 1]);
    std::memset(r.get(), 0, count > 0 ? count : 1);
  }
  // Every buffer holding pointers into the previous copy drops them at its next CheckTable.
  ++s.generation;
  return true;
}

void BufHito::FreeDynamic() {
  HitoState& s = State();
  s.table.reset();
  for (auto& r : s.routes) r.reset();
  s.wayCount = 0;
  // Buffers notice the freed table through the changed generation.
  ++s.generation;
}

s32 BufHito::GetWayCount() { return State().table ? State().wayCount : 0; }

void BufHito::SetDebugDrawing(bool on) { State().debug = on; }
bool BufHito::IsDebugDrawing() { return State().debug; }

s32 BufHito::WayIndex(const HitoWay* way) {
  const HitoState& s = State();
  if (!way || !s.table) return -1;
  const HitoWay* base = s.table.get();
  // Pointers outside the current table's ways, the terminator included, give -1.
  if (way < base || way >= base + s.wayCount) return -1;
  return static_cast<s32>(way - base);
}

bool BufHito::IsRandomEligible(const HitoWay* way) {
  return way && (way->flags & HITO_WAY_RANDOM) && !(way->flags & HITO_WAY_NO_RANDOM);
}

s32 BufHito::LaneCount(const HitoWay* way) {
  // A first point wider than 2560 marks a four-lane way; an empty or null way counts as two lanes.
  return (way && way->pointCount > 0 && way->points[0].width > 2560.0f) ? 4 : 2;
}

u8 BufHito::EndLeadingTo(const HitoWay* way, const HitoWay* target) {
  const s32 t = WayIndex(target);
  if (!way || t < 0) return 0;
  for (s32 i = 0; i < way->gateCount; ++i)
    if (way->gates[i].target == t) return way->gates[i].flags & (HITO_GATE_AT_LAST | HITO_GATE_AT_FIRST);
  return 0;
}

// ---------------------------------------------------------------------------
// The base buffer

BufHito::BufHito() = default;
BufHito::~BufHito() = default;

void BufHito::CheckTable() {
  const u32 gen = State().generation;
  // Up to date: cached pointers are still valid.
  if (m_tableGeneration == gen) return;
  m_tableGeneration = gen;
  m_way = m_prevWay = m_olderWay = nullptr;
  m_index = m_prevIndex = m_olderIndex = -1;
  m_gate = nullptr;
  m_dirFlags = 0;
  // Subclass hook so derived buffers forget their own pointers into the old table.
  DropWays();
  // A borrowed flag array is sized for the old table and is dropped; an owned one is kept, and
  // Solve reallocates it when the way count differs.
  if (!OwnsFlags()) {
    m_flags = nullptr;
    m_flagCount = 0;
  }
}

void BufHito::AllocateOwnFlags() {
  const s32 n = GetWayCount();
  // Zeroed, at least one byte, and m_flagCount is the way count, which is 0 with no table.
  m_ownFlags.reset(new u8[n > 0 ? n : 1]);
  std::memset(m_ownFlags.get(), 0, n > 0 ? n : 1);
  m_flags = m_ownFlags.get();
  m_flagCount = n;
}

void BufHito::SetFlags(u8* flags) {
  CheckTable();
  m_ownFlags.reset();
  // Borrowed: the buffer does not free it, and its length is taken to be the current way count.
  m_flags = flags;
  m_flagCount = flags ? GetWayCount() : 0;
}

u8 BufHito::RouteFlagsOf(const HitoWay* way) const {
  const s32 i = WayIndex(way);
  // 0 for ways outside the table or beyond the flag array.
  if (!m_flags || i < 0 || i >= m_flagCount) return 0;
  return m_flags[i];
}

void BufHito::Init(u32 mode) {
  CheckTable();
  m_mode = mode;
  m_gate = nullptr;
  m_status = HITO_STATUS_INIT;
}

// The base buffer has no route: no status, no gate suggestion and no progress. Subclasses override
// these.
s8 BufHito::NavSatElaborate(const RPivot&) { return HITO_STATUS_NONE; }
void BufHito::NavSatCheckGate(const HitoGate*, u8) {}
const HitoGate* BufHito::SuggestDirection(s32, u8, const RPivot*) { return nullptr; }
void BufHito::UpdateProgress(const RPivot&) {}

void BufHito::UpdateHistory() {
  // History shifts only when way or index changes, so the older pair is the position before the
  // last change, not before the last call.
  if (m_way != m_prevWay || m_index != m_prevIndex) {
    m_olderWay = m_prevWay;
    m_olderIndex = m_prevIndex;
    m_prevWay = m_way;
    m_prevIndex = m_index;
  }
}

void BufHito::SetHistoryToCurrent() {
  m_prevWay = m_olderWay = m_way;
  m_prevIndex = m_olderIndex = m_index;
}

void BufHito::ResetPlacement() {
  m_checkId = 0;
  m_prevCheckId = -1;
  m_dirFlags = 0;
  m_onRoute = 1;
  m_gate = nullptr;
  m_index = -1;
}

// Puts the buffer on the nearest point whose direction agrees with the car's forward. Returns 1
// when one is found, 0 when there is no table or every point faces away.
s32 BufHito::PlaceOnNearestPoint(const RPivot& car) {
  CheckTable();
  ResetPlacement();
  HitoState& s = State();
  if (!s.table) {
    m_ownFlags.reset();
    m_flags = nullptr;
    m_flagCount = 0;
    m_way = nullptr;
    return 0;
  }
  const RVector& pos = WorldPos(car);
  const RVector fwd = Forward(car);
  f32 best = kNoHit;
  HitoWay* bestWay = nullptr;
  s32 bestIndex = -1;
  // Runs until the terminator, whose points pointer is null.
  for (HitoWay* way = s.table.get(); way->points; ++way) {
    for (s32 i = 0; i < way->pointCount; ++i) {
      const HitoPoint& p = way->points[i];
      // Points facing away from the car are skipped, so a car is never placed against a way's
      // direction here.
      if (RVector::Dot(p.dir, fwd) <= 0.0f) continue;
      const f32 d = TrueDistance(p.pos, pos);
      if (d < best) {
        best = d;
        bestWay = way;
        bestIndex = i;
      }
    }
  }
  m_way = bestWay;
  if (!bestWay) return 0;
  m_index = static_cast<s16>(bestIndex);
  const HitoPoint& p = bestWay->points[bestIndex];
  m_dir = p.dir;
  if (RVector::Dot(p.dir, fwd) > 0.0f) {
    m_dirFlags = HITO_DIR_FORWARD;
  } else {
    m_dirFlags = HITO_DIR_BACKWARD;
    m_dir.NegateInPlace();
  }
  return 1;
}

// Takes the nearest point in any direction by approximate distance, and separately the nearest
// point carrying a check id. Only a non-player takes that id as its check id.
s32 BufHito::PlaceRacer(const RPivot& car, bool isPlayer) {
  CheckTable();
  ResetPlacement();
  HitoState& s = State();
  if (!s.table) {
    m_way = nullptr;
    return 0;
  }
  const RVector& pos = car.transform.position;
  const RVector fwd = Forward(car);
  f32 best = kNoHit, bestId = kNoHit;
  HitoWay* bestWay = nullptr;
  s32 bestIndex = -1;
  const HitoPoint* idPoint = nullptr;
  for (HitoWay* way = s.table.get(); way->points; ++way) {
    for (s32 i = 0; i < way->pointCount; ++i) {
      const HitoPoint& p = way->points[i];
      const f32 d = RVector::ApproxDistance(p.pos, pos);
      if (d < best) {
        best = d;
        bestWay = way;
        bestIndex = i;
      }
      if (p.id != HITO_NO_ID && d < bestId) {
        bestId = d;
        idPoint = &p;
      }
    }
  }
  m_way = bestWay;
  if (!bestWay) return 0;
  m_index = static_cast<s16>(bestIndex);
  m_dir = bestWay->points[bestIndex].dir;
  // The direction flag follows the car's heading against the chosen point, so placement may start
  // backward.
  m_dirFlags = RVector::Dot(m_dir, fwd) > 0.0f ? HITO_DIR_FORWARD : HITO_DIR_BACKWARD;
  if (!isPlayer && idPoint) {
    m_prevCheckId = m_checkId;
    m_checkId = static_cast<s16>(idPoint->id);
  }
  RVector zero;
  zero.Set(0.0f, 0.0f, 0.0f);
  // A zero velocity lets TrackDriven refresh the history and debug drawing without moving the
  // index.
  TrackDriven(car, zero);
  LogInfo(LOG_LEVELS, "------------------------------- hitoID player (%d): %d", m_index, m_dirFlags);
  return 1;
}

bool BufHito::DebugDrawn() const {
  // Debug drawing needs the flag and a published camera index below 1 read as a signed byte;
  // DebugText requires exactly -1.
  return State().debug && static_cast<s8>(GameInfo_GetPublishedCameraIndex()) < 1;
}

bool BufHito::DebugText() const {
  return State().debug && static_cast<s8>(GameInfo_GetPublishedCameraIndex()) == -1;
}

// Draws the current point's direction, the car's velocity, and the neighbouring points with their
// directions. m_way and m_index must be valid.
void BufHito::DrawDriven(const RPivot& car, const RVector& velocity) const {
  const HitoPoint* pts = m_way->points;
  const HitoPoint& p = pts[m_index];
  RVector end;
  RVector::MulAdd(end, p.pos, p.dir, 25600.0f);
  BlueRoses::AddLine(&p.pos.x, &end.x, kGreen, 1, 0);
  const RVector& pos = WorldPos(car);
  RVector::MulAdd(end, pos, velocity, 25600.0f);
  BlueRoses::AddLine(&pos.x, &end.x, kBlue, 1, 0);
  for (s32 i = m_index - 1; i <= m_index + 1; ++i) {
    if (i < 0 || i >= m_way->pointCount) continue;
    BlueRoses::AddPoint(&pts[i].pos.x, kBlue, 3, 0);
    if (i != m_index) {
      RVector::MulAdd(end, pts[i].pos, pts[i].dir, 7680.0f);
      BlueRoses::AddLine(&pts[i].pos.x, &end.x, kYellow, 1, 0);
    }
  }
}

// Moves at most one point per call. Moving against the current point's direction steps back once
// the car is behind the previous point's plane. Otherwise it steps forward once the next point's
// plane is behind the car.
void BufHito::TrackDriven(const RPivot& car, const RVector& velocity) {
  CheckTable();
  UpdateHistory();
  if (!m_way) return;
  if (DebugDrawn()) DrawDriven(car, velocity);
  if (velocity.x == 0.0f && velocity.y == 0.0f && velocity.z == 0.0f) return;
  const HitoPoint* pts = m_way->points;
  const s16 last = LastIndex(m_way);
  const s16 before = m_index;
  const RVector& pos = WorldPos(car);
  if (RVector::Dot(velocity, pts[m_index].dir) < 0.0f) {
    if (m_index > 0 && RVector::Dot(Diff(pos, pts[m_index - 1].pos), pts[m_index - 1].dir) < 0.0f) {
      --m_index;
      m_dir = pts[m_index].dir;
    }
  } else if (m_index < last &&
             RVector::Dot(Diff(pts[m_index + 1].pos, pos), pts[m_index + 1].dir) < 0.0f) {
    ++m_index;
    m_dir = pts[m_index].dir;
  }
  // The subclass judges the heading before gates are tested; m_way is checked again after the
  // call.
  m_status = NavSatElaborate(car);
  if (!m_way) return;
  u8 mask = 0;
  // Gates are tested only near an end, judged by the index before this step. Example: with last
  // 20, indices 17 to 20 test AT_LAST gates and 0 to 2 test AT_FIRST gates, and a short way may
  // test both.
  if (before < 3) mask |= HITO_GATE_AT_FIRST;
  if (before >= last - 3) mask |= HITO_GATE_AT_LAST;
  if (mask) CheckGates(car, mask);
}

// Returns 0 when the car is off the bar sideways or more than three half-widths away along the
// normal. It returns 1 in front of the gate and 2 behind it. Example: halfWidth 100 with the car
// 50 to the side and 150 ahead gives 1.
s32 BufHito::GateSide(const HitoGate& gate, const RPivot& car) {
  const RVector d = Diff(WorldPos(car), gate.pos);
  const f32 along = RVector::Dot(gate.normal, d);
  const f32 lateral = gate.normal.x * d.z - gate.normal.z * d.x;
  const f32 h = gate.halfWidth;
  if (lateral < -h || lateral > h) return 0;
  if (along > 0.0f && along < 3.0f * h) return 1;
  if (along <= 0.0f && along > -3.0f * h) return 2;
  return 0;
}

// Crosses the first gate of the current way whose flags share a bit with mask and which the car is
// on the entry side of. The buffer moves to the target's entry point, and the subclass hook hears
// of it.
const HitoPoint* BufHito::CheckGates(const RPivot& car, u8 mask) {
  CheckTable();
  if (!m_way) return nullptr;
  HitoWay* table = State().table.get();
  for (s32 i = 0; i < m_way->gateCount; ++i) {
    const HitoGate* g = &m_way->gates[i];
    if (!(g->flags & mask)) continue;
    const s32 side = GateSide(*g, car);
    HitoWay* target = &table[g->target];
    if (g->flags & HITO_GATE_ENTER_FIRST) {
      // An ENTER_FIRST gate is taken only from its front (side 1) and starts the target forward at
      // point 0.
      if (side != 1) continue;
      m_dir = g->normal;
      m_way = target;
      m_index = 0;
      NavSatCheckGate(g, HITO_DIR_FORWARD);
      return &target->points[0];
    }
    // Every other gate is taken from behind (side 2) and starts the target backward at its last
    // point.
    if (side != 2) continue;
    m_dir = g->normal;
    m_way = target;
    m_index = LastIndex(target);
    NavSatCheckGate(g, HITO_DIR_BACKWARD);
    return &target->points[target->pointCount - 1];
  }
  return nullptr;
}

// Picks the point to steer at. The buffer moves on once the point is within 5120, measured
// straight or, with useProjection, along the point's direction. Running past an end asks
// SuggestDirection for a gate. Without a gate it clamps the index and, in mode 0, reverses the
// direction. With a gate it starts on the target way at its entry end.
void BufHito::TrackSteering(const RPivot& car, s32 argument, bool useProjection) {
  CheckTable();
  UpdateHistory();
  if (!m_way) return;
  if (DebugText()) DebugOverlay::Print("ai_pl_id: %d", m_index);
  // A suggested gate is kept until something clears it, so the suggestion is not asked for on
  // every call.
  if (!m_gate) m_gate = SuggestDirection(argument, m_dirFlags, &car);
  const RVector& pos = WorldPos(car);
  const HitoPoint& p = m_way->points[m_index];
  // m_dir temporarily holds the vector from the car to the current point.
  m_dir = Diff(p.pos, pos);
  const f32 proj = RVector::Dot(m_dir, p.dir);
  const bool near = RVector::LengthSq(m_dir) < 5120.0f * 5120.0f;
  const bool forward = (m_dirFlags & HITO_DIR_FORWARD) != 0;
  s32 index = m_index;
  if (forward) {
    if (useProjection ? proj < 5120.0f : near) ++index;
  } else if (useProjection ? proj > -5120.0f : near) {
    --index;
  }
  if (index < 0 || index > LastIndex(m_way)) {
    const HitoGate* g = SuggestDirection(argument, forward ? HITO_DIR_FORWARD : HITO_DIR_BACKWARD, &car);
    if (!g) {
      index = index < 0 ? 0 : LastIndex(m_way);
      m_gate = nullptr;
      // Only mode 0 turns round at a dead end; other modes stay clamped at the end.
      if (m_mode == 0)
        m_dirFlags = forward ? HITO_DIR_BACKWARD : HITO_DIR_FORWARD;
    } else {
      HitoWay* target = &State().table[g->target];
      if (g->flags & HITO_GATE_ENTER_FIRST) {
        m_dirFlags = HITO_DIR_FORWARD;
        index = 0;
        m_dir = target->points[0].dir;
      } else {
        m_dirFlags = HITO_DIR_BACKWARD;
        index = LastIndex(target);
        m_dir = target->points[index].dir;
        m_dir.NegateInPlace();
      }
      m_way = target;
      m_gate = g;
    }
  }
  m_index = static_cast<s16>(index);
  m_target = m_way->points[m_index].pos;
  if (DebugDrawn()) {
    BlueRoses::AddPoint(&m_target.x, kYellow, 3, 0);
    BlueRoses::AddLine(&pos.x, &m_target.x, kYellow, 1, 0);
  }
}

// Moves position a distance along the ways, taking gates SuggestDirection offers at way ends. A
// negative distance first flips the direction. Returns 1 when the distance ends inside a way. It
// returns 0 for zero distance, when no gate is offered, or after more than ten gates.
s32 BufHito::Advance(f32 distance, RVector& position) {
  CheckTable();
  if (!m_way) return 0;
  if (distance < 0.0f) {
    m_dirFlags = (m_dirFlags & HITO_DIR_FORWARD) ? HITO_DIR_BACKWARD : HITO_DIR_FORWARD;
    distance = -distance;
  }
  if (!(distance > 0.0f)) return 0;
  bool forward = (m_dirFlags & HITO_DIR_FORWARD) != 0;
  const HitoPoint* pts = m_way->points;
  s32 aim = m_index;
  const f32 ahead = RVector::Dot(Diff(pts[aim].pos, position), pts[aim].dir);
  // A point already passed in the travel direction is skipped, so the first leg does not go
  // backwards.
  if (forward && ahead < 0.0f && aim < LastIndex(m_way)) ++aim;
  else if (!forward && ahead > 0.0f && aim > 0) --aim;
  const f32 d = RVector::ApproxDistance(position, pts[aim].pos);
  // Within reach of the aim point, the position moves straight towards it and never past it.
  if (distance <= d) {
    // Short of the aim point: that far along the way towards it.
    RVector towards = Diff(pts[aim].pos, position);
    const f32 len = std::sqrt(RVector::LengthSq(towards));
    if (len > 0.0f) position.AddScaled(towards, std::min(distance, len) / len);
    return 1;
  }
  f32 rest = distance - d;
  s32 i = aim;
  HitoWay* way = m_way;
  s32 gates = 0;
  for (;;) {
    pts = way->points;
    const s32 last = way->pointCount - 1;
    if (forward) {
      // Forward walk: piece i to i+1 has length pts[i+1].length. Example: rest 15 with pieces of
      // 10 and 20 ends 5 past point i+1 along that point's direction.
      while (i < last) {
        const f32 len = pts[i + 1].length;
        if (len > rest) {
          RVector::MulAdd(position, pts[i].pos, pts[i].dir, rest);
          m_way = way;
          m_index = static_cast<s16>(i);
          m_dir = pts[i].dir;
          m_dirFlags = HITO_DIR_FORWARD;
          return 1;
        }
        rest -= len;
        ++i;
      }
    } else {
      while (i > 0) {
        const f32 len = pts[i].length;
        if (len > rest) {
          // Backward walk moves from point i against the direction of point i-1, the piece's own
          // direction.
          RVector::MulAdd(position, pts[i].pos, pts[i - 1].dir, -rest);
          m_way = way;
          m_index = static_cast<s16>(i);
          m_dir = pts[i - 1].dir;
          m_dir.NegateInPlace();
          m_dirFlags = HITO_DIR_BACKWARD;
          return 1;
        }
        rest -= len;
        --i;
      }
    }
    // At the way's end.
    position = pts[i].pos;
    m_way = way;
    m_index = static_cast<s16>(i);
    m_dirFlags = forward ? HITO_DIR_FORWARD : HITO_DIR_BACKWARD;
    // At most ten gate crossings per call, so a loop of ways cannot keep it running.
    if (++gates > 10) return 0;
    // No car is passed. The base buffer never offers a gate, so a plain BufHito stops at the way's
    // end.
    const HitoGate* g = SuggestDirection(0, m_dirFlags, nullptr);
    if (!g) return 0;
    way = &State().table[g->target];
    forward = (g->flags & HITO_GATE_ENTER_FIRST) != 0;
    i = forward ? 0 : way->pointCount - 1;
    m_way = way;
    m_index = static_cast<s16>(i);
    m_dirFlags = forward ? HITO_DIR_FORWARD : HITO_DIR_BACKWARD;
    position = way->points[i].pos;
  }
}

namespace {
bool GateEligible(const HitoGate& g, u8 mask) {
  // A gate qualifies only with a non-zero number, a bit shared with mask, and a target marked
  // random and not marked no-random.
  return g.number != 0 && (g.flags & mask) && BufHito::IsRandomEligible(&State().table[g.target]);
}
u32 RandomIndex(s32 count) {
  // Scales the random value by count-1 and divides by 65536 with rounding. Example: count 3 and
  // value 49152 give (98304+32768)>>16 = 2. Count 1 always gives 0.
  return (GetRandom().Get(65535) * static_cast<u32>(count - 1) + 32768u) >> 16;
}
}  // namespace

// One random gate is tried first. Next comes a gate towards a random one of the ways the hook
// reports, then the first eligible gate in order. Nothing is picked unless the followed actor has
// kCarClassId.
const HitoGate* BufHito::PickRandomGate(u8 mask) {
  CheckTable();
  if (!m_way || m_way->gateCount == 0) return nullptr;
  GameInfo* game = GameInfo::Get();
  const Actor* player = game ? reinterpret_cast<const Actor*>(game->GetFollowedWord()) : nullptr;
  if (!player || player->GetClassId() != kCarClassId) return nullptr;
  const HitoGate* gates = m_way->gates;
  const s32 n = m_way->gateCount;
  const HitoGate& pick = gates[RandomIndex(n)];
  if (GateEligible(pick, mask)) return &pick;
  if (State().carWays) {
    const HitoWay* ways[32];
    // Clamped to the local array's 32 entries whatever the hook returns.
    const s32 cars = std::min<s32>(State().carWays(ways, 32), 32);
    if (cars > 0) {
      const s32 towards = WayIndex(ways[RandomIndex(cars)]);
      for (s32 i = 0; i < n; ++i)
        if (gates[i].target == towards && GateEligible(gates[i], mask)) return &gates[i];
    }
  }
  for (s32 i = 0; i < n; ++i)
    if (GateEligible(gates[i], mask)) return &gates[i];
  return nullptr;
}

const HitoGate* BufHito::PickGateTowards(u8 mask) {
  CheckTable();
  if (!m_way) return nullptr;
  // A non-zero mask means a random choice instead of a destination.
  if (mask) return PickRandomGate(mask);
  const RVector* dest = GetDestination();
  // Without a destination, the route flags decide the gate.
  if (!dest) {
    R_GUARD_V_MSG(m_flags != nullptr, nullptr, "hitosFlag!=(0)");
    return FirstRouteGate(m_way, m_flags, m_flagCount, 0);
  }
  const HitoPoint* pts = m_way->points;
  const f32 toLast = RVector::ApproxDistance(*dest, pts[m_way->pointCount - 1].pos);
  const f32 toFirst = RVector::ApproxDistance(*dest, pts[0].pos);
  // A destination within 5120 of an end only sets the direction towards that end; no gate is
  // needed.
  if (toLast < 5120.0f && toLast <= toFirst) {
    m_dirFlags = HITO_DIR_FORWARD;
    return nullptr;
  }
  if (toFirst < 5120.0f && toFirst < toLast) {
    m_dirFlags = HITO_DIR_BACKWARD;
    return nullptr;
  }
  // Otherwise it takes the gate, among those into random-marked ways, whose entry point lies
  // nearest the destination.
  const HitoGate* best = nullptr;
  f32 bestDist = kNoHit;
  for (s32 i = 0; i < m_way->gateCount; ++i) {
    const HitoGate& g = m_way->gates[i];
    if (!(State().table[g.target].flags & HITO_WAY_RANDOM)) continue;
    const f32 d = RVector::ApproxDistance(*dest, EntryPoint(g).pos);
    if (d < bestDist) {
      bestDist = d;
      best = &g;
    }
  }
  return best;
}

// best is read and lowered in place. The far points of the gate and of its target's numbered gates
// (sharing a bit with mask when mask is non-zero) are measured against the destination. The gate
// passed in is returned when any of them lowered best, null otherwise.
const HitoGate* BufHito::NearestGateTowards(const HitoGate* gate, u8 mask, f32& best) {
  CheckTable();
  const RVector* dest = GetDestination();
  if (!gate || !dest || !State().table) return nullptr;
  const HitoGate* result = nullptr;
  f32 d = RVector::ApproxDistance(*dest, FarPoint(*gate).pos);
  if (d < best) {
    best = d;
    result = gate;
  }
  const HitoWay& t = State().table[gate->target];
  for (s32 i = 0; i < t.gateCount; ++i) {
    const HitoGate& g = t.gates[i];
    if (g.number == 0 || (mask && !(g.flags & mask))) continue;
    d = RVector::ApproxDistance(*dest, FarPoint(g).pos);
    if (d < best) {
      best = d;
      result = gate;
    }
  }
  return result;
}

void BufHito::DrawWay(const HitoWay* way, u32 colour, const HitoGate* highlight, bool recurse) {
  if (!way || !way->points) return;
  const HitoPoint* pts = way->points;
  u32 lineColour = colour;
  // Ways carrying a route bit in their own table flags are drawn green or yellow by their GREEN
  // bit; others use the colour given.
  if (way->flags & (HITO_WAY_FW | HITO_WAY_BK)) lineColour = (way->flags & HITO_WAY_GREEN) ? kGreen : kYellow;
  for (s32 i = 0; i < way->pointCount; ++i) {
    BlueRoses::AddPoint(&pts[i].pos.x, kBlue, 2, 0);
    if (i > 0) BlueRoses::AddLine(&pts[i - 1].pos.x, &pts[i].pos.x, lineColour, 1, 0);
  }
  for (s32 i = 0; i < way->gateCount; ++i) {
    const HitoGate& g = way->gates[i];
    // The highlighted gate blinks by being skipped in half the timer's cycle.
    if (&g == highlight && !RTimer::Blink(0.5f)) continue;
    // The bar across the gate: perpendicular to the normal in the ground plane.
    RVector a = g.pos, b = g.pos;
    a.x -= g.normal.z * g.halfWidth;
    a.z += g.normal.x * g.halfWidth;
    b.x += g.normal.z * g.halfWidth;
    b.z -= g.normal.x * g.halfWidth;
    BlueRoses::AddLine(&a.x, &b.x, (g.flags & HITO_GATE_ENTER_FIRST) ? kGreen : kBlue, 1, 0);
    // Recursion goes one level deep, drawing each gate's target without its own targets.
    if (recurse && State().table && g.target < State().wayCount)
      DrawWay(&State().table[g.target], colour, nullptr, false);
  }
}

bool BufHito::HasGate(u8 flags) const {
  if (!m_way) return false;
  for (s32 i = 0; i < m_way->gateCount; ++i)
    if ((m_way->gates[i].flags & flags) == flags) return true;
  return false;
}

// Copies only position, direction and flags, not history. Nothing is copied unless both buffers
// were checked against the same table generation.
void BufHito::CopyFrom(const BufHito& other) {
  CheckTable();
  if (other.m_tableGeneration != m_tableGeneration) return;
  m_way = other.m_way;
  m_index = other.m_index;
  m_dir = other.m_dir;
  m_dirFlags = other.m_dirFlags;
  if (other.OwnsFlags()) {
    // An owned array is duplicated, so neither buffer frees the other's; a borrowed one is shared.
    AllocateOwnFlags();
    std::memcpy(m_flags, other.m_flags, std::min(m_flagCount, other.m_flagCount));
  } else {
    m_ownFlags.reset();
    m_flags = other.m_flags;
    m_flagCount = other.m_flagCount;
  }
}

void BufHito::SetWay(s32 wayIndex) {
  CheckTable();
  // An out-of-range index leaves the buffer unchanged; a valid one starts at point 0.
  if (wayIndex < 0 || wayIndex >= GetWayCount()) return;
  m_way = &State().table[wayIndex];
  m_index = 0;
  m_dir = m_way->points[0].dir;
}

void BufHito::SetPointIndex(s16 index) {
  if (!m_way || index < 0 || index >= m_way->pointCount) return;
  m_index = index;
}

// ---------------------------------------------------------------------------
// Cruise

BufHitoCruise::BufHitoCruise() = default;
BufHitoCruise::~BufHitoCruise() = default;

// A cruise buffer with no flags gets its own array and sets m_resolve. With m_resolve set it
// solves now and again after each wrong gate. A buffer given borrowed flags keeps them unsolved
// unless m_resolve was already set.
void BufHitoCruise::Init(const RVector* destination) {
  BufHito::Init(0);
  m_destination = destination;
  if (!m_flags) {
    m_resolve = 1;
    AllocateOwnFlags();
  }
  if (m_resolve) Solve();
}

const HitoGate* BufHitoCruise::GetNextSegment(u8 mask) {
  // Nothing is suggested without route flags.
  R_GUARD_V_MSG(m_flags != nullptr, nullptr, "hitosFlag!=(0)");
  if (!m_way) return nullptr;
  return FirstRouteGate(m_way, m_flags, m_flagCount, mask);
}

const HitoGate* BufHitoCruise::SuggestDirection(s32, u8 mask, const RPivot*) {
  CheckTable();
  return GetNextSegment(mask);
}

// f compares the car's forward with the current direction. Near the facing end of the way with a
// gate chosen, the gate's number is returned. A heading more than about 135 degrees off is wrong
// way. Heading ahead is right way, except the first call after wrong way, which reports none.
s8 BufHitoCruise::NavSatElaborate(const RPivot& car) {
  CheckTable();
  if (!m_way) return m_status;
  const f32 f = RVector::Dot(Forward(car), m_dir);
  if (!m_gate && m_flags) {
    const HitoGate* g = SuggestDirection(0, HITO_DIR_FORWARD | HITO_DIR_BACKWARD, nullptr);
    if (g) {
      m_gate = g;
      // The suggested gate's flags become the direction flags.
      m_dirFlags = g->flags;
    }
  }
  const bool forward = (m_dirFlags & HITO_DIR_FORWARD) != 0;
  const bool right = forward ? f > -kCos45 : f < kCos45;
  const bool ahead = forward ? f > 0.0f : f < 0.0f;
  if (DebugText()) {
    DebugOverlay::Print("same dir: %d", f > 0.0f ? 1 : 0);
    DebugOverlay::Print("hito flag: %s", (m_way->flags & HITO_WAY_FW) ? "FW" : (m_way->flags & HITO_WAY_BK) ? "BK" : "");
    DebugOverlay::Print("(%s way) %x", right ? "right" : "wrong", m_gate ? static_cast<u32>(m_gate->number) : 0u);
  }
  if (ahead && m_gate) {
    const HitoPoint& end = f > 0.0f ? m_way->points[m_way->pointCount - 1] : m_way->points[0];
    if (RVector::ApproxDistance(end.pos, WorldPos(car)) < 38400.0f) return m_gate->number;
  }
  if (!right) return HITO_STATUS_WRONG;
  if (ahead) return m_status == HITO_STATUS_WRONG ? HITO_STATUS_NONE : HITO_STATUS_RIGHT;
  return HITO_STATUS_NONE;
}

void BufHitoCruise::NavSatCheckGate(const HitoGate* gate, u8 direction) {
  CheckTable();
  if (!gate) return;
  // Passing the suggested gate sets the direction from the gate's entry end and asks for the next
  // gate.
  if (gate == m_gate) {
    LogInfo(LOG_LEVELS, "taken right way (%d)", gate->target);
    m_status = HITO_STATUS_NONE;
    m_dirFlags = (gate->flags & HITO_GATE_ENTER_LAST) ? HITO_DIR_BACKWARD : HITO_DIR_FORWARD;
    m_gate = m_flags ? SuggestDirection(0, direction, nullptr) : nullptr;
    LogInfo(LOG_LEVELS, "suggested gate (%x)", m_gate ? static_cast<u32>(m_gate->number) : 0u);
    return;
  }
  m_status = HITO_STATUS_NONE;
  // Any other gate re-solves the route from the new way when the buffer solves its own route, and
  // forgets the suggestion.
  if (m_resolve) Solve();
  m_gate = nullptr;
  LogInfo(LOG_LEVELS, "taken wrong way (%d)", gate->target);
}

f32 BufHitoCruise::GetRouteLength() const {
  // The top step is the destination step pushed last, whose distance is the route's total; an
  // empty stack gives kNoHit.
  const HitoStep* top = m_route.Top();
  return top ? top->distance : kNoHit;
}

// One solve: the destination and the search over (way, direction) nodes,
// node = way x 2 + (direction - 1), a node's cost being the distance covered
// when the car enters that way at the end its direction starts from.
struct HitoSearch {
  // Distance along the destination way from its first point to the point nearest the destination.
  f32 destStart = 0.0f;  // destination point's distance from its way's start
  f32 destEnd = 0.0f;    // ... to its way's end
  u16 destWay = 0;
  HitoStack path;
  HitoStack best;
};

// Routes from the current point to the way point nearest m_destination. It returns false without a
// table, way or destination, or when no route exists. The route's ways and directions are then
// ORed into the flag array on top of each way's table flags.
bool BufHitoCruise::Solve() {
  CheckTable();
  HitoState& s = State();
  if (!s.table || !m_way || !m_destination) return false;
  // An owned array made for a table of another size is reallocated.
  if (!m_flags || (OwnsFlags() && m_flagCount != s.wayCount)) AllocateOwnFlags();
  HitoWay* table = s.table.get();
  const s32 ways = s.wayCount;
  const s32 cur = WayIndex(m_way);
  const f32 startDist = DistanceFromStart(m_way, m_index);
  const f32 endDist = m_way->length - startDist;

  HitoSearch search;
  f32 nearest = kNoHit;
  s32 destIndex = -1;
  for (s32 w = 0; w < ways; ++w) {
    const HitoWay& way = table[w];
    for (s32 i = 0; i < way.pointCount; ++i) {
      const f32 d = RVector::ApproxDistance(way.points[i].pos, *m_destination);
      if (d < nearest) {
        nearest = d;
        search.destWay = static_cast<u16>(w);
        destIndex = i;
      }
    }
  }
  if (destIndex < 0) return false;
  search.destStart = DistanceFromStart(&table[search.destWay], destIndex);
  search.destEnd = table[search.destWay].length - search.destStart;

  bool found = true;
  m_route.Clear();
  // Destination on the current way: one step, direction by index order. Example: start at distance
  // 40 and destination at 100 give 60 forward.
  if (search.destWay == cur) {
    if (m_index <= destIndex) {
      m_route.Push({search.destStart - startDist, static_cast<u16>(cur), 1});
      m_dirFlags = HITO_DIR_FORWARD;
    } else {
      m_route.Push({startDist - search.destStart, static_cast<u16>(cur), 2});
      m_dirFlags = HITO_DIR_BACKWARD;
    }
  } else {
    SearchScratch& sc = s.scratch;
    const size_t nodes = static_cast<size_t>(ways) * 2;
    // All nodes start at kNoHit cost, unreached and unsettled, reusing the scratch vectors'
    // storage.
    sc.cost.assign(nodes, kNoHit);
    sc.from.assign(nodes, -1);
    sc.hops.assign(nodes, 0);
    sc.done.assign(nodes, 0);
    typedef std::pair<f32, s32> Entry;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    auto relax = [&](const HitoGate& g, f32 cost, s32 from, u8 hops) {
      // Unnumbered gates and gates back into the current way are ignored, as are paths that would
      // overflow the route stack.
      if (g.number == 0 || g.target == cur || hops >= HitoStack::CAPACITY) return;
      // ENTER_FIRST targets give the even, forward node; other targets give the odd, backward one.
      const s32 n = g.target * 2 + ((g.flags & HITO_GATE_ENTER_FIRST) ? 0 : 1);
      if (cost < sc.cost[n]) {
        sc.cost[n] = cost;
        sc.from[n] = from;
        sc.hops[n] = hops;
        open.push(Entry(cost, n));
      }
    };
    for (s32 i = 0; i < m_way->gateCount; ++i) {
      const HitoGate& g = m_way->gates[i];
      // Leaving by the last end costs the distance to that end, and leaving by the first end the
      // distance to the start.
      if (g.flags & HITO_GATE_AT_LAST) relax(g, endDist, -1, 1);
      if (g.flags & HITO_GATE_AT_FIRST) relax(g, startDist, -2, 1);
    }
    f32 bestTotal = kNoHit;
    s32 bestNode = -1;
    while (!open.empty()) {
      const Entry e = open.top();
      open.pop();
      const s32 n = e.second;
      // Stale queue entries left by later, cheaper relaxations are skipped.
      if (sc.done[n] || e.first > sc.cost[n]) continue;
      // Costs only grow along a path while way lengths are non-negative, so once the cheapest open
      // node costs at least the best total, no better route remains.
      if (e.first >= bestTotal) break;
      sc.done[n] = 1;
      const s32 w = n >> 1;
      const bool fw = (n & 1) == 0;
      // On the destination way, the distance from the entry end to the destination point is added;
      // the search does not pass through it.
      if (w == search.destWay) {
        const f32 total = e.first + (fw ? search.destStart : search.destEnd);
        if (total < bestTotal) {
          bestTotal = total;
          bestNode = n;
        }
        continue;
      }
      const HitoWay& way = table[w];
      // Crossing a way costs its full length and leaves by the end opposite its entry.
      const f32 out = e.first + way.length;
      const u8 exitFlag = fw ? HITO_GATE_AT_LAST : HITO_GATE_AT_FIRST;
      for (s32 i = 0; i < way.gateCount; ++i)
        if (way.gates[i].flags & exitFlag) relax(way.gates[i], out, n, static_cast<u8>(sc.hops[n] + 1));
    }
    if (bestNode >= 0) {
      // Walk back from the destination, then push from the start.
      HitoStep rev[HitoStack::CAPACITY];
      s32 count = 0;
      f32 at = bestTotal;
      s32 n = bestNode;
      for (;;) {
        // Direction byte 1 marks a forward node and 2 a backward one, the same codes as the
        // same-way case. Each step records the distance at which its way is left.
        rev[count++] = {at, static_cast<u16>(n >> 1), static_cast<u8>((n & 1) + 1)};
        const s32 from = sc.from[n];
        // The node's entry cost is the distance at which the previous way was left.
        at = sc.cost[n];
        if (from < 0) {
          // from -1 or -2 marks the first hop, out of the current way by its last or first end.
          rev[count++] = {at, static_cast<u16>(cur), static_cast<u8>(from == -1 ? 1 : 2)};
          break;
        }
        n = from;
        if (count >= HitoStack::CAPACITY - 1) break;
      }
      for (s32 i = count - 1; i >= 0; --i) search.best.Push(rev[i]);
      m_route = search.best;
    } else {
      found = false;
      // No route: a single current-way step with kNoHit, which GetRouteLength reports.
      m_route.Push({kNoHit, static_cast<u16>(cur), 1});
    }
  }
  // Flags restart from each way's table flags, so bits of an earlier route do not linger.
  for (s32 w = 0; w < ways && w < m_flagCount; ++w) m_flags[w] = table[w].flags;
  // Popped from a copy so m_route keeps its steps.
  HitoStack route = m_route;
  HitoStep step;
  while (route.Pop(&step))
    if (step.way < m_flagCount) m_flags[step.way] |= step.direction;
  return found;
}

// ---------------------------------------------------------------------------
// Circuit

BufHitoCircuit::BufHitoCircuit() {
  m_distance = 0.0f;
  m_offset = 0.0f;
  m_gate = nullptr;
  m_flags = nullptr;
}

BufHitoCircuit::~BufHitoCircuit() = default;

// With mask 0 the gate must carry the route bit its target is marked with. Otherwise any gate
// sharing a mask bit whose target is on the route in either direction will do.
const HitoGate* BufHitoCircuit::SuggestDirection(s32, u8 mask, const RPivot*) {
  CheckTable();
  R_GUARD_V_MSG(m_flags != nullptr, nullptr, "hitosFlag!=(0)");
  if (!m_way) return nullptr;
  if (mask == 0) return FirstRouteGate(m_way, m_flags, m_flagCount, 0);
  for (s32 i = 0; i < m_way->gateCount; ++i) {
    const HitoGate& g = m_way->gates[i];
    if ((g.flags & mask) && g.target < m_flagCount && (m_flags[g.target] & (HITO_WAY_FW | HITO_WAY_BK)))
      return &g;
  }
  return nullptr;
}

s8 BufHitoCircuit::NavSatElaborate(const RPivot& car) {
  CheckTable();
  R_GUARD_V_MSG(m_flags != nullptr, m_status, "hitosFlag!=(0)");
  if (!m_way) return m_status;
  const f32 f = RVector::Dot(Forward(car), m_dir);
  const bool onRoute = (RouteFlagsOf(m_way) & (HITO_WAY_FW | HITO_WAY_BK)) != 0;
  // Right way needs the current way on the route and a heading within about 135 degrees of the
  // travel direction.
  const bool right = onRoute && ((m_dirFlags & HITO_DIR_FORWARD) ? f > -kCos45 : f < kCos45);
  if (!m_gate) m_gate = SuggestDirection(0, 0, nullptr);
  if (!right) return HITO_STATUS_WRONG;
  return m_status == HITO_STATUS_WRONG ? HITO_STATUS_NONE : HITO_STATUS_RIGHT;
}

bool BufHitoCircuit::HasGoneBack(const HitoGate* gate) const {
  // Checks whether the gate just passed leads onto the route and mirrors a gate of the way the car
  // left the route by. That gate must have exactly the end bits of the off-route way facing the
  // way before, plus this gate's entry bits, and the same target.
  if (!gate || !m_flags || gate->target >= m_flagCount) return false;
  if (!(m_flags[gate->target] & (HITO_WAY_FW | HITO_WAY_BK))) return false;
  if (!m_offWay) return false;
  const u8 e = EndLeadingTo(m_offWay, m_offWayBefore);
  const u8 want = static_cast<u8>(e | (gate->flags & (HITO_GATE_ENTER_FIRST | HITO_GATE_ENTER_LAST)));
  for (s32 i = 0; i < m_offWay->gateCount; ++i) {
    const HitoGate& g = m_offWay->gates[i];
    if (g.flags == want && g.target == gate->target) return true;
  }
  return false;
}

void BufHitoCircuit::NavSatCheckGate(const HitoGate* gate, u8 direction) {
  CheckTable();
  R_GUARD_MSG(m_flags != nullptr, "hitosFlag!=(0)");
  if (!gate) return;
  const u8 r = gate->target < m_flagCount ? m_flags[gate->target] : 0;
  // The target's route bit sets the direction, and BK wins when both are set.
  if (r & (HITO_WAY_FW | HITO_WAY_BK)) m_dirFlags = (r & HITO_WAY_BK) ? HITO_DIR_BACKWARD : HITO_DIR_FORWARD;
  m_status = HITO_STATUS_NONE;
  // Leaving the route records the way it happened on and the history pair from before, then stops
  // suggesting gates until the car comes back.
  if (m_onRoute) {
    if (!(r & (HITO_WAY_FW | HITO_WAY_BK))) {
      m_offWay = m_way;
      m_offWayBefore = m_olderWay;
      m_offIndexBefore = m_olderIndex;
      m_onRoute = 0;
      return;
    }
  } else {
    if (!HasGoneBack(gate)) return;
    LogInfo(LOG_LEVELS, "--------------------------------------- gone BACK!!!!!");
    // On return, the older history is set to where the detour began, or to the current point when
    // back on that same way.
    if (m_way == m_offWayBefore) {
      m_olderWay = m_way;
      m_olderIndex = m_index;
    } else {
      m_olderWay = m_offWayBefore;
      m_olderIndex = m_offIndexBefore;
    }
    m_onRoute = 1;
  }
  m_gate = SuggestDirection(0, direction, nullptr);
}

// m_distance sums route progress piece by piece as the index changes. m_offset is the car's signed
// position along the piece at the current point. Nothing is counted while off route.
void BufHitoCircuit::UpdateProgress(const RPivot& car) {
  CheckTable();
  if (!m_onRoute || !m_way || !m_flags) return;
  const bool forward = (m_dirFlags & HITO_DIR_FORWARD) != 0;
  const HitoPoint* pts = m_way->points;
  const RVector& pos = WorldPos(car);
  const RVector& curPos = pts[m_index].pos;
  // Projection of the car on the piece start..end: s from start, len its length.
  auto project = [&](const RVector& start, const RVector& end, f32& s, f32& len) {
    RVector piece = Diff(end, start);
    len = std::sqrt(RVector::LengthSq(piece));
    s = len > 0.0f ? RVector::Dot(Diff(pos, start), piece) / len : 0.0f;
  };
  // The pair seen by the last update stands for the older pair: what was
  // passed since then counts once.
  HitoWay* lastWay = m_progressWay;
  const s16 lastIndex = m_progressIndex;
  m_progressWay = m_way;
  m_progressIndex = m_index;
  f32 s = 0.0f, len = 0.0f;
  if (lastWay && lastWay != m_way && lastIndex >= 0 && lastIndex < lastWay->pointCount) {
    project(lastWay->points[lastIndex].pos, curPos, s, len);
    // On a way change, the straight segment from the last recorded point is added when the new way
    // was entered at the end its direction starts from. This is index 0 forward or a later index
    // backward; otherwise the segment is subtracted.
    if ((m_index > 0 && !forward) || (m_index == 0 && forward)) m_distance += len;
    else m_distance -= len;
    m_offset = forward ? s - len : len - s;
    return;
  }
  if (lastWay == m_way && m_index != lastIndex && lastIndex >= 0 && lastIndex < m_way->pointCount) {
    // Example: moving forward from 4 to 5 adds point 5's length, the piece from 4 to 5; moving
    // back from 5 to 4 subtracts it.
    if (forward)
      m_distance += m_index > lastIndex ? pts[m_index].length : -pts[lastIndex].length;
    else
      m_distance += m_index < lastIndex ? pts[lastIndex].length : -pts[m_index].length;
  }
  const RVector* start = nullptr;
  if (m_index > 0) {
    start = &pts[m_index - 1].pos;
  } else if (const HitoGate* g = SuggestDirection(0, HITO_DIR_BACKWARD, nullptr)) {
    start = &EntryPoint(*g).pos;
  }
  if (start) project(*start, curPos, s, len);
  // A car still before the current point along the incoming piece gets a negative offset when
  // moving forward; past it, the outgoing piece is measured instead.
  if (start && s < len) {
    m_offset = forward ? s - len : len - s;
    return;
  }
  const RVector* next = nullptr;
  if (m_index < LastIndex(m_way)) {
    next = &pts[m_index + 1].pos;
  } else if (const HitoGate* g = SuggestDirection(0, HITO_DIR_FORWARD, nullptr)) {
    next = &EntryPoint(*g).pos;
  }
  if (next) {
    f32 nlen = 0.0f;
    project(curPos, *next, s, nlen);
    m_offset = forward ? s : -s;
  }
}

// Clears every way pointer this class keeps, the saved off-route state included, when the table
// changes.
void BufHitoCircuit::DropWays() {
  m_progressWay = nullptr;
  m_progressIndex = -1;
  m_offWay = m_offWayBefore = nullptr;
  m_savedOffWay = m_savedOffWayBefore = nullptr;
  m_offIndexBefore = m_savedOffIndexBefore = -1;
}

void BufHitoCircuit::SaveOffRoute() {
  m_savedOffWay = m_offWay;
  m_savedOffWayBefore = m_offWayBefore;
  m_savedOffIndexBefore = m_offIndexBefore;
  m_savedOnRoute = m_onRoute;
}

void BufHitoCircuit::RestoreOffRoute() {
  // CheckTable runs first. Its DropWays clears the saved state, so a snapshot taken against an
  // older table restores as null pointers.
  CheckTable();
  m_offWay = m_savedOffWay;
  m_offWayBefore = m_savedOffWayBefore;
  m_offIndexBefore = m_savedOffIndexBefore;
  m_onRoute = m_savedOnRoute;
}
