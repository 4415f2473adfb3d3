#pragma once
// Path following: moves a transform node along a Spline by arc length.
//
// The follower advances in sub-steps of at most 1/28 s of the frame time at
// a speed that may accelerate toward a maximum (FollowParams::aceIdx picks
// the rate from a table of eight), places the node on the current segment's
// curve by distance along it (RBezier::ParamAt: the speed holds along the
// curve, not along its parameter) and, when any of pctRot is set, turns it
// toward the curve's tangent within omega radians per second. A point is
// reached when the follower passes it: its info is applied there (speed,
// maximum speed, acceleration index, an Effect actor restarted; other kinds
// are handed to the caller through Update's info out), and the rest of the
// step goes on along the next segment at the speed the point left, so the
// follower neither jumps nor pauses at a point. Every point passed is
// applied once, also when several fall inside one sub-step.
//
// Calling order: Init, SetPath, GoToVertex (0, apply), then Update once per
// frame. Update returns 1 while following and 0 for the frame in which the
// last point has been reached; the rest of that frame, and every call after
// it, take the follower back to the first vertex in a straight line at its
// speed (no way at all on a closed path), apply that vertex's info and run
// the path again, so a loop goes round without a stop. The arrival radius
// (FollowParams::radius) is kept up to date with the speed for callers
// that read it.
//
// The caller owns the parameter block and the node and keeps them (and the
// spline actor) alive while the follower uses them. A spline without
// segments makes Update and GoToVertex return 0 with one warning; an
// acceleration index outside 0..8 counts as 0 with a warning; a
// VTX_PLAY_EFFECT that names no Effect actor is warned about and restarts
// nothing.
#include "engine/core/RMatrix.h"
#include "engine/core/RVector.h"
#include "engine/core/Types.h"

class RDb;
class Spline;
struct DBRecord;
struct RPivot;
struct sVertex;
struct sVertexInfo;

struct FollowParams {
  s32 aceIdx;      // 0 constant speed, 1..8 an entry of the acceleration table
  f32 speed;       // world units per second along the path
  f32 maxSpeed;    // what acceleration approaches
  RVector pctRot;  // shares of the pitch (x) and yaw (y) errors corrected per step, roll gain (z)
  f32 omega;       // maximum turn rate, radians per second
  f32 radius;      // arrival radius

  // aceIdx 0, speed 7111.1113 (100 km/h), maxSpeed 10666.667 (150 km/h),
  // pctRot (0.1, 0.1, 0), omega pi, radius 256.
  FollowParams();
  // "FP speed" f32 (5), "FP max speed" f32 (5), "FP aceIdx" s32 (13),
  // "FP omega" f32 (6) with the defaults above; radius 256; pctRot kept.
  void Load(RDb& store, const char* section);
};

class RPathFollow {
 public:
  // The longest sub-step (1/28 s).
  static constexpr f32 SUB_STEP = 0.035714287f;
  // Speed change per second by acceleration index (entry 0 is never used).
  static const f32 ACCELERATION[9];

  RPathFollow();

  // Follower and parameters (null: the follower's own defaults); the start
  // transform is the node's; distances 0; radius = speed x 0.036.
  void Init(RPivot* follower, FollowParams* params);
  // Follower and path from a behaviour data record, the keys named with a
  // prefix: "<prefix>path" (u16 level id of a Spline actor of the current
  // pool), and over the defaults "<prefix>speed", "<prefix>max speed",
  // "<prefix>aceIdx", "<prefix>pctRot" (three values) and "<prefix>omega"
  // where the record has them. The follower's own parameter block holds
  // them (it lives as long as the follower). Then Init and SetPath; the
  // start vertex as SetPath gives it, null (warned, naming the key) when
  // the id names no Spline.
  const sVertex* Init(RPivot* follower, const DBRecord& record, const char* prefix);
  // Path, its length, segment and vertex index 0, then GoToVertex (0, off).
  const sVertex* SetPath(Spline* path);
  // Vertex min(index, count - 2); the path distance becomes the length
  // before it. With apply the follower is placed on it (heading from its
  // normal when any of pctRot is set), its info applied, and following
  // goes on from the segment holding it. Null without path or segments.
  const sVertex* GoToVertex(s32 index, bool apply);
  const sVertex* Restart(bool apply) { return GoToVertex(0, apply); }
  // One frame of following (RTimer::frameTime); 1 while following, 0 at
  // the end of the path or without a path. Infos that ProcessCommand does
  // not handle are copied to infoOut (when given) as their points are
  // reached.
  s32 Update(sVertexInfo* infoOut);
  // Applies the vertex's info; 1 when its type was handled.
  s32 ProcessCommand(const sVertex* vertex);
  // Turns the follower toward the direction by one step of h seconds.
  void Orient(const RVector& direction, f32 h);

  f32 GetLength() const { return m_totalLength; }
  // Point and tangent at a fraction of the length given to SetPath; the
  // segment's P0, null without segments.
  const sVertex* GetPointAt(f32 fraction, RVector& point, RVector& tangent) const;
  // Places the follower at a fraction of the path's length (identity
  // rotation) and follows on from there.
  void SetPosition(f32 fraction);

  Spline* GetPath() const { return m_path; }
  RPivot* GetFollower() const { return m_follower; }
  FollowParams* GetParams() const { return m_params; }
  const RTransform& GetStart() const { return m_start; }
  f32 GetSegmentDistance() const { return m_segDistance; }
  f32 GetPathDistance() const { return m_pathDistance; }
  s32 GetSegmentIndex() const { return m_segIndex; }
  s32 GetVertexIndex() const { return m_vertexIndex; }

 private:
  bool HasSegments();
  void Arrive(const sVertex* vertex, sVertexInfo* infoOut);
  void Accelerate(f32 h);
  // Moves the follower by h seconds of travel along the path (or back to
  // its start), applying each point passed; true when the path's end was
  // reached.
  bool Advance(f32 h, sVertexInfo* infoOut);
  bool PitchYawRollSet() const;
  // Finds the segment at distance target along the segments (the last when
  // the target lies beyond); sum receives the lengths before it.
  s32 FindSegment(f32 target, f32& sum) const;

  Spline* m_path = nullptr;
  RPivot* m_follower = nullptr;
  FollowParams* m_params;
  RTransform m_start;
  f32 m_segDistance = 0.0f;
  f32 m_pathDistance = 0.0f;
  s32 m_segIndex = 0;
  f32 m_totalLength = 0.0f;
  s32 m_vertexIndex = 0;
  FollowParams m_ownParams;  // used when Init is given none
  bool m_warnedNoSegments = false;
  s32 m_warnedAceIdx = 0;  // the last bad index warned about (0: none)
};
