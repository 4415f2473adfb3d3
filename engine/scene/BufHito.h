#pragma once
// Race navigation on a checkpoint network.
//
// The network is one process-wide table of ways: polylines of points joined
// end to end by gates. A car that races owns one navigation buffer, a
// BufHito of one of two kinds: BufHitoCircuit follows a route the table
// marks (circuit racing, route flags borrowed from one of the three
// hitosRoute arrays), BufHitoCruise works out its own route to a destination
// point (BufHitoCruise::Solve) and works it out again whenever the car takes
// a gate off that route.
//
// The table: BufHito::SetDynamic copies an array of HitoWay records up to and
// including the terminator (the first record with no points) and makes the
// copy the table, hitosbase(); the points and gates stay where the caller
// keeps them (a RaceDescription, RaceDescription.h, keeps them for as long as
// it lives) and must outlive the table. SetDynamic checks what every walk
// relies on and refuses (false, one LogError) a table with a way without
// points, a gate whose target is not a way of the table, or a gate without
// exactly one of the entry flags. It also allocates the three route arrays
// (one byte per way, zeroed; hitosRoute). BufHito::FreeDynamic drops table
// and routes. A buffer placed on an earlier table is unplaced by its next
// operation (its way pointers would point into the dropped copy).
//
// The car is seen through its transform node: its world position (its local
// position for PlaceRacer) and its forward axis, the third row of its world
// matrix. Nothing here knows the car actor.
//
// Directions: 4 travelling forward along a way (towards higher point
// indices), 8 backward. Status of a buffer: 1 just initialised, 0 heading
// agrees with the route, -1 wrong way, -3 no judgement; a cruise buffer
// reports the number of the gate ahead as a positive status.
//
// Distances are the fast estimate of RVector::ApproxDistance except in
// PlaceOnNearestPoint (true distance) and the pieces' lengths (true lengths,
// computed when the description is loaded).
//
// GUI thread only.
#include <cstddef>
#include <memory>

#include "engine/core/RVector.h"
#include "engine/core/Types.h"

struct RPivot;

// One point of a way.
struct HitoPoint {
  RVector pos;     // position
  RVector dir;     // unit direction towards the next point (the last point: its piece's)
  f32 width;       // road width; a way whose first point is wider than 2560 has four lanes
  u16 id;          // checkpoint id, HITO_NO_ID for none
  u16 reserved;
  f32 length;      // length of the piece that ends here (0 at the first point)
};

// One gate at an end of a way.
struct HitoGate {
  RVector pos;     // centre
  RVector normal;  // unit crossing direction
  f32 halfWidth;
  u16 target;      // index of the target way in the table
  s8 number;       // 0: inactive (never routed through nor chosen at random)
  u8 flags;        // HITO_GATE_*
};

// One way: a polyline of points and the gates at its ends.
struct HitoWay {
  HitoPoint* points;  // null: the table's terminator
  HitoGate* gates;
  f32 length;         // sum of the pieces' lengths
  s16 pointCount;     // 0: the table's terminator
  u8 gateCount;
  u8 flags;           // HITO_WAY_*
};

enum : u16 { HITO_NO_ID = 0xFFFF };

enum : u8 {
  // Way flags (and route flags, bits 1 and 2).
  HITO_WAY_FW = 0x1,         // the route runs from the first point to the last
  HITO_WAY_BK = 0x2,         // the route runs from the last point to the first
  HITO_WAY_GREEN = 0x4,      // debug drawing: green instead of yellow
  HITO_WAY_RANDOM = 0x30,    // either bit: eligible for a random choice
  HITO_WAY_NO_RANDOM = 0x40, // never chosen at random
  // Gate flags.
  HITO_GATE_ENTER_FIRST = 0x1,  // enters the target at its first point, forward
  HITO_GATE_ENTER_LAST = 0x2,   // enters the target at its last point, backward
  HITO_GATE_AT_LAST = 0x4,      // lies at the way's last point, taken travelling forward
  HITO_GATE_AT_FIRST = 0x8,     // lies at the way's first point, taken travelling backward
  // Direction flags.
  HITO_DIR_FORWARD = 0x4,
  HITO_DIR_BACKWARD = 0x8
};

enum : s8 {
  HITO_STATUS_INIT = 1,
  HITO_STATUS_RIGHT = 0,
  HITO_STATUS_WRONG = -1,
  HITO_STATUS_NONE = -3
};

// The table and the route arrays. Null while no table is installed.
HitoWay* hitosbase();
// Route flags array 0..2 (one byte per way), null without a table or for
// another index.
u8* hitosRoute(s32 index);

// The race's cars as BufHito::PickRandomGate sees them: fills out with the
// current ways of the cars of the first kind, counted from the player's car,
// and returns how many it wrote (at most max). Installed by the car layer;
// without it no other car is looked at.
typedef s32 (*BufHitoCarWaysHook)(const HitoWay** out, s32 max);
BufHitoCarWaysHook BufHito_SetCarWaysHook(BufHitoCarWaysHook hook);

// One entry of a route: the distance covered at the end of it, the way and
// the direction (1 forward, 2 backward).
struct HitoStep {
  f32 distance;
  u16 way;
  u8 direction;
};

// A route of at most 20 ways. A push onto a full stack is ignored; a pop of
// an empty one yields nothing.
struct HitoStack {
  enum { CAPACITY = 20 };
  HitoStep steps[CAPACITY];
  s32 top = -1;
  s32 count = 0;

  bool Push(const HitoStep& step);
  bool Pop(HitoStep* out);
  const HitoStep* Top() const { return top >= 0 ? &steps[top] : nullptr; }
  void Clear() { top = -1; count = 0; }
};

class BufHito {
 public:
  BufHito();
  virtual ~BufHito();
  BufHito(const BufHito&) = delete;
  BufHito& operator=(const BufHito&) = delete;

  // The table (see the header comment). A null table does nothing (true).
  static bool SetDynamic(const HitoWay* table);
  static void FreeDynamic();
  // Ways of the current table (the terminator not counted); 0 without one.
  static s32 GetWayCount();

  // Stores the mode word (circuit: 0 turns a computer car round at a dead
  // end, anything else keeps it there), clears the suggestion, status 1.
  void Init(u32 mode);

  // The per-kind steps.
  virtual s8 NavSatElaborate(const RPivot& car);
  virtual void NavSatCheckGate(const HitoGate* gate, u8 direction);
  virtual const HitoGate* SuggestDirection(s32 argument, u8 mask, const RPivot* car);
  virtual void UpdateProgress(const RPivot& car);

  // Placement: 1 when placed, 0 without a table or a point (then unplaced).
  // PlaceOnNearestPoint takes the nearest point (true distance) among those
  // whose direction has a positive dot product with the car's forward axis.
  s32 PlaceOnNearestPoint(const RPivot& car);
  // Nearest point (fast distance) whatever its direction; a car that is not
  // the player's also takes the id of the nearest point with a checkpoint id.
  s32 PlaceRacer(const RPivot& car, bool isPlayer);

  // Per frame: a player-driven car (velocity: its velocity) and a computer
  // car (reads GetTarget afterwards).
  void TrackDriven(const RPivot& car, const RVector& velocity);
  void TrackSteering(const RPivot& car, s32 argument, bool useProjection);

  // Takes the first gate of the current way (of those sharing a bit with the
  // mask) the car has crossed; returns the entered point or null.
  const HitoPoint* CheckGates(const RPivot& car, u8 mask);
  // 1 in front of the gate, 2 behind it (on its plane counts as behind),
  // 0 beside or far from it.
  static s32 GateSide(const HitoGate& gate, const RPivot& car);

  // Moves a position along the network by a signed distance (negative turns
  // the direction round) and the buffer with it. A distance not beyond the
  // aim point (the current point, or the next one ahead when the position
  // has passed it) ends that far along the way towards it. Crossing a way's
  // end takes SuggestDirection's gate; none, or more than 10 gates: 0 (the
  // position stays at the end reached). Otherwise 1 when moved.
  s32 Advance(f32 distance, RVector& position);

  // Choices for computer cars.
  const HitoGate* PickRandomGate(u8 mask);
  const HitoGate* PickGateTowards(u8 mask);
  const HitoGate* NearestGateTowards(const HitoGate* gate, u8 mask, f32& best);

  // Debug drawing and texts (off by default; the host's debug view turns
  // them on): drawn while the published camera index, read as a signed
  // byte, is below 1, shown as text while it is -1.
  static void SetDebugDrawing(bool on);
  static bool IsDebugDrawing();
  // Debug drawing of a way (and with recurse, the ways beyond its gates).
  static void DrawWay(const HitoWay* way, u32 colour, const HitoGate* highlight, bool recurse);

  // Small accessors.
  static s32 WayIndex(const HitoWay* way);
  static bool IsRandomEligible(const HitoWay* way);
  static s32 LaneCount(const HitoWay* way);
  // The 4 or 8 flags of the gate of way that leads to target, 0 for none.
  static u8 EndLeadingTo(const HitoWay* way, const HitoWay* target);
  bool HasGate(u8 flags) const;
  // Way, point, direction, flags and route flags of another buffer.
  void CopyFrom(const BufHito& other);
  // The way becomes current at its first point, with that point's direction.
  void SetWay(s32 wayIndex);
  // The point index on the current way (the direction is kept); an index
  // outside the way, or no way, changes nothing.
  void SetPointIndex(s16 index);
  // The previous and older pairs become the current pair (after placement).
  void SetHistoryToCurrent();

  HitoWay* GetWay() const { return m_way; }
  HitoWay* GetPrevWay() const { return m_prevWay; }
  HitoWay* GetOlderWay() const { return m_olderWay; }
  s32 GetWayIndex() const { return WayIndex(m_way); }
  s16 GetIndex() const { return m_index; }
  s16 GetPrevIndex() const { return m_prevIndex; }
  s16 GetOlderIndex() const { return m_olderIndex; }
  const RVector& GetDirection() const { return m_dir; }
  s16 GetCheckId() const { return m_checkId; }
  s16 GetPrevCheckId() const { return m_prevCheckId; }
  s8 GetStatus() const { return m_status; }
  u8 GetDirFlags() const { return m_dirFlags; }
  u8 IsOnRoute() const { return m_onRoute; }
  u32 GetMode() const { return m_mode; }
  const HitoGate* GetGate() const { return m_gate; }
  const RVector& GetTarget() const { return m_target; }
  bool IsPlaced() const { return m_way != nullptr; }
  // Route flags (one byte per way) or null.
  u8* GetFlags() const { return m_flags; }
  // Borrows route flags of the table (a hitosRoute array) or drops them.
  void SetFlags(u8* flags);

 protected:
  // Null unless a cruise buffer has one.
  virtual const RVector* GetDestination() const { return nullptr; }
  // Unplaces the buffer when the table changed since it was placed.
  void CheckTable();
  // Drops what a kind keeps of an earlier table.
  virtual void DropWays() {}
  void UpdateHistory();
  void ResetPlacement();
  u8 RouteFlagsOf(const HitoWay* way) const;
  // Owned route flags, one byte per way of the current table.
  void AllocateOwnFlags();
  bool OwnsFlags() const { return m_ownFlags != nullptr; }
  void DrawDriven(const RPivot& car, const RVector& velocity) const;
  bool DebugDrawn() const;
  bool DebugText() const;

  u8* m_flags = nullptr;
  std::unique_ptr<u8[]> m_ownFlags;
  s32 m_flagCount = 0;
  u32 m_tableGeneration = 0;
  HitoWay* m_way = nullptr;
  HitoWay* m_prevWay = nullptr;
  HitoWay* m_olderWay = nullptr;
  s16 m_index = -1;
  s16 m_prevIndex = -1;
  s16 m_olderIndex = -1;
  RVector m_dir = {0.0f, 0.0f, 0.0f};
  s16 m_checkId = 0;
  s16 m_prevCheckId = -1;
  s8 m_status = 0;
  u8 m_dirFlags = 0;
  u8 m_onRoute = 0;
  u32 m_mode = 0;
  const HitoGate* m_gate = nullptr;
  RVector m_target = {0.0f, 0.0f, 0.0f};
};

// Works out a route to a destination and keeps it in its own route flags.
class BufHitoCruise : public BufHito {
 public:
  BufHitoCruise();
  ~BufHitoCruise() override;

  // The destination (three floats, kept by the caller); allocates the route
  // flags when the buffer has none and then solves.
  void Init(const RVector* destination);

  s8 NavSatElaborate(const RPivot& car) override;
  void NavSatCheckGate(const HitoGate* gate, u8 direction) override;
  const HitoGate* SuggestDirection(s32 argument, u8 mask, const RPivot* car) override;

  // The first gate of the current way whose target way is on the route.
  const HitoGate* GetNextSegment(u8 mask);
  // Route from the current point to the destination point: the shortest
  // along the ways (through active gates, at most 20 ways). Marks the route
  // in the route flags; false without a route (the current way is marked
  // forward).
  bool Solve();
  // The last solve's route and its length (520093696 without a route).
  const HitoStack& GetRoute() const { return m_route; }
  f32 GetRouteLength() const;
  bool WillResolve() const { return m_resolve != 0; }

 protected:
  const RVector* GetDestination() const override { return m_destination; }

 private:
  const RVector* m_destination = nullptr;
  u32 m_resolve = 0;
  HitoStack m_route;
};

// Follows the route a route array marks.
class BufHitoCircuit : public BufHito {
 public:
  BufHitoCircuit();
  ~BufHitoCircuit() override;

  s8 NavSatElaborate(const RPivot& car) override;
  void NavSatCheckGate(const HitoGate* gate, u8 direction) override;
  const HitoGate* SuggestDirection(s32 argument, u8 mask, const RPivot* car) override;
  // Per frame after tracking: the distance covered along the route (the
  // pieces passed since the first update) and the signed offset from the
  // current point; together the car's progress.
  void UpdateProgress(const RPivot& car) override;

  bool HasGoneBack(const HitoGate* gate) const;
  void SaveOffRoute();
  void RestoreOffRoute();

  f32 GetDistance() const { return m_distance; }
  f32 GetOffset() const { return m_offset; }
  HitoWay* GetOffRouteWay() const { return m_offWay; }

 protected:
  void DropWays() override;

 private:
  HitoWay* m_offWay = nullptr;
  HitoWay* m_offWayBefore = nullptr;
  f32 m_distance = 0.0f;
  f32 m_offset = 0.0f;
  s16 m_offIndexBefore = -1;
  // The pair the last progress update saw.
  HitoWay* m_progressWay = nullptr;
  s16 m_progressIndex = -1;
  // Saved off-route memory.
  HitoWay* m_savedOffWay = nullptr;
  HitoWay* m_savedOffWayBefore = nullptr;
  s16 m_savedOffIndexBefore = -1;
  u8 m_savedOnRoute = 1;
};
