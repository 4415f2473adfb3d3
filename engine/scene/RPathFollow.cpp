/*
 * Moves a pivot along the built Bézier segments of a spline actor. Its speed changes toward a
 * maximum, it runs vertex commands as it passes vertices, and it can optionally turn toward its
 * heading. Init picks the follower and the parameters, which are either its own or the caller's;
 * the caller's are changed by speed commands and by Accelerate. SetPath and GoToVertex place it on
 * the path. Update splits the frame time into sub-steps, each running Accelerate, then Advance,
 * then Orient. The shared position state is m_segIndex, m_segDistance, m_pathDistance and
 * m_vertexIndex. The vertex index is kept at 3*(segment+1), the end vertex of the current segment.
 */
#include "engine/scene/RPathFollow.h"

#include <cmath>
#include <cstdio>

#include "engine/core/FastMath.h"
#include "engine/core/Log.h"
#include "engine/core/RDb.h"
#include "engine/core/RTimer.h"
#include "engine/render/RPivot.h"
#include "engine/scene/ActorClasses.h"
#include "engine/scene/CommonAIs.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/Spline.h"

namespace {

constexpr f32 kTwoPi = 6.2831855f;
// The radius is the speed times this factor: the default speed 7111.1113 gives a radius of about
// 256, the FollowParams default.
constexpr f32 kRadiusPerSpeed = 0.036f;
constexpr f32 kRollStart = 0.008726646f;  // 0.5 degrees of yaw correction
constexpr f32 kRollZero = 0.0017453294f;  // 0.1 degrees
// Each step with less than 0.5 degrees of yaw correction shrinks the roll by 1%, and a roll under
// 0.1 degrees is set to zero.
constexpr f32 kRollDecay = 0.99f;
constexpr f32 kRollLimit = 1.0471976f;  // 60 degrees

// Adds or removes one turn, so inputs within (-3pi, 3pi) land in [-pi, pi). For example, 4.0 gives
// about -2.283.
f32 Wrap(f32 a) {
  if (a >= R_PI) return a - kTwoPi;
  if (a < -R_PI) return a + kTwoPi;
  return a;
}

f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// Indexed by aceIdx. Entry 0 is never read, because Accelerate returns before using it.
const f32 RPathFollow::ACCELERATION[9] = {1777.7778f, 888.8889f, 1015.8730f, 1185.1852f, 1422.2222f,
                                          1777.7778f, 2370.3704f, 3555.5557f, 7111.1113f};

FollowParams::FollowParams()
    : aceIdx(0), speed(7111.1113f), maxSpeed(10666.667f), omega(3.1415927f), radius(256.0f) {
  pctRot.Set(0.1f, 0.1f, 0.0f);
}

// Unlike the constructor, pctRot is left as it was. The radius is reset to 256 rather than derived
// from the loaded speed.
void FollowParams::Load(RDb& store, const char* section) {
  speed = store.Get<f32, 5>("FP speed", section, 7111.1113f);
  maxSpeed = store.Get<f32, 5>("FP max speed", section, 10666.667f);
  aceIdx = store.Get<s32, 13>("FP aceIdx", section, 0);
  omega = store.Get<f32, 6>("FP omega", section, 3.1415927f);
  radius = 256.0f;
}

// Until Init names other parameters, m_params points at the follower's own.
RPathFollow::RPathFollow() : m_params(&m_ownParams) { m_start.Identity(); }

// Resets the distances but not the segment or vertex indices, which SetPath sets. The radius is
// recomputed from the speed of whichever parameters are now used.
void RPathFollow::Init(RPivot* follower, FollowParams* params) {
  m_follower = follower;
  m_params = params ? params : &m_ownParams;
  if (follower)
    m_start = follower->transform;
  else
    m_start.Identity();
  m_segDistance = 0.0f;
  m_pathDistance = 0.0f;
  m_params->radius = m_params->speed * kRadiusPerSpeed;
}

// Each key is prefix+name. The own parameters are reset to defaults, then overridden by the
// record. Returns what SetPath returns for the spline named by the "path" id, which is null when
// there is none.
const sVertex* RPathFollow::Init(RPivot* follower, const DBRecord& record, const char* prefix) {
  const char* p = prefix ? prefix : "";
  char key[96];
  // Every call overwrites the one key buffer, so each result is used at once. The warning below
  // therefore prints the last key built, the "path" one.
  auto named = [&](const char* name) {
    std::snprintf(key, sizeof key, "%s%s", p, name);
    return key;
  };
  m_ownParams = FollowParams();
  m_ownParams.speed = AiRecordF32(&record, named("speed"), m_ownParams.speed);
  m_ownParams.maxSpeed = AiRecordF32(&record, named("max speed"), m_ownParams.maxSpeed);
  m_ownParams.aceIdx = AiRecordS32(&record, named("aceIdx"), m_ownParams.aceIdx);
  AiRecordF32s(&record, named("pctRot"), &m_ownParams.pctRot.x, 3);
  m_ownParams.omega = AiRecordF32(&record, named("omega"), m_ownParams.omega);
  Init(follower, &m_ownParams);

  const s32 id = AiRecordS32(&record, named("path"), 0);
  Spline* path = nullptr;
  NodePool* pool = NodePool::GetCurrent();
  // Ids outside 1..0xFFFF name no path. The id is mapped through the pool's id generator before
  // the lookup.
  if (pool && id > 0 && id <= 0xFFFF) {
    Actor* a = pool->FindById(pool->GetIdGen().UseID(static_cast<u32>(id)));
    if (a && a->GetClassId() == CLASS_SPLINE) path = static_cast<Spline*>(a);
  }
  if (!path) LogWarning(LOG_LEVELS, "RPathFollow: %s (%d) names no spline of the level: nothing to follow", key, id);
  return SetPath(path);
}

// Does not move the follower (apply is false). It returns vertex 0, or null without a path or
// segments.
const sVertex* RPathFollow::SetPath(Spline* path) {
  m_path = path;
  m_warnedNoSegments = false;
  m_totalLength = path ? path->GetLength() : 0.0f;
  m_segIndex = 0;
  m_vertexIndex = 0;
  m_segDistance = 0.0f;
  return GoToVertex(0, false);
}

// Needs m_path set. The warning is given once per path, since SetPath clears the flag.
bool RPathFollow::HasSegments() {
  if (m_path->GetBuiltSegmentCount() > 0) return true;
  if (!m_warnedNoSegments)
    LogWarning(LOG_LEVELS, "%s: no segment to follow (%d vertices)", m_path->GetName(), m_path->GetVertexCount());
  m_warnedNoSegments = true;
  return false;
}

bool RPathFollow::PitchYawRollSet() const {
  return m_params->pctRot.x != 0.0f || m_params->pctRot.y != 0.0f || m_params->pctRot.z != 0.0f;
}

// The index is capped at count-2. Without apply, only the vertex index and path distance are
// recorded. With apply, the follower is placed on the vertex. When any pctRot is set, its yaw is
// taken from the vertex normal. The vertex command is then run and the next vertex becomes
// current.
const sVertex* RPathFollow::GoToVertex(s32 index, bool apply) {
  if (!m_path || !HasSegments()) return nullptr;
  const s32 count = m_path->GetVertexCount();
  const s32 vi = index < count - 2 ? index : count - 2;
  const sVertex* v = m_path->GetVertex(vi);
  if (!v) return nullptr;
  m_vertexIndex = vi;
  m_pathDistance = m_path->GetLengthTo(v);
  if (!apply) return v;
  if (m_follower) {
    m_follower->transform.position = v->Pos;
    m_follower->flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
    if (PitchYawRollSet()) {
      RVector e;
      e.Set(0.0f, FastAtan2(v->Normal.x, v->Normal.z), 0.0f);
      m_follower->transform.rotation.SetEuler(e);
      m_follower->flags &= static_cast<u16>(~PIVOT_LOCAL_VALID);
    }
  }
  m_start.position = v->Pos;
  // Following goes on along the segment that holds the vertex.
  const s32 last = m_path->GetBuiltSegmentCount() - 1;
  // For example, vertex 7 gives segment 2 when at least three segments are built.
  m_segIndex = vi / 3 < last ? vi / 3 : last;
  m_segDistance = 0.0f;
  ProcessCommand(v);
  m_vertexIndex = vi + 1;
  return v;
}

// Returns 1 when the vertex held a command handled here. Speed commands write into the shared
// parameters.
s32 RPathFollow::ProcessCommand(const sVertex* vertex) {
  if (!vertex) return 0;
  const sVertexInfo& info = vertex->info;
  switch (info.type) {
    case VTX_SPEED: m_params->speed = info.value.f; return 1;
    case VTX_MAX_SPEED: m_params->maxSpeed = info.value.f; return 1;
    case VTX_ACE: m_params->aceIdx = info.value.i; return 1;
    case VTX_PLAY_EFFECT: {
      NodePool* pool = NodePool::GetCurrent();
      if (!pool && m_path) pool = m_path->GetPool();
      Actor* effect = pool ? pool->FindById(info.value.u) : nullptr;
      if (effect && effect->GetClassId() == CLASS_EFFECT) {
        if (Effect* e = dynamic_cast<Effect*>(effect)) e->Restart();
      } else {
        LogWarning(LOG_LEVELS, "%s: VTX_PLAY_EFFECT on %s %u, nothing restarted",
                   m_path ? m_path->GetName() : "Spline", effect ? "a non-effect actor" : "no actor",
                   static_cast<u32>(info.value.u));
      }
      return 1;
    }
    default: return 0;
  }
}

// Only vertices whose command was not handled have their info copied out.
void RPathFollow::Arrive(const sVertex* vertex, sVertexInfo* infoOut) {
  if (!ProcessCommand(vertex) && infoOut && vertex) sVertexInfo::CopyInfo(*infoOut, vertex->info);
}

// Moves the speed toward maxSpeed by a*h and may pass it by up to that much; the next step then
// moves back. With index 8 and h=0.01 the change is about 71.1. An out-of-range index is warned
// about once per distinct value.
void RPathFollow::Accelerate(f32 h) {
  FollowParams& p = *m_params;
  s32 idx = p.aceIdx;
  if (idx < 0 || idx > 8) {
    if (m_warnedAceIdx != idx)
      LogWarning(LOG_LEVELS, "%s: acceleration index %d outside 0..8, taken as 0", m_path ? m_path->GetName() : "?",
                 idx);
    m_warnedAceIdx = idx;
    idx = 0;
  }
  if (idx == 0) return;
  const f32 a = ACCELERATION[idx];
  if (p.speed < p.maxSpeed)
    p.speed += a * h;
  else if (p.speed > p.maxSpeed)
    p.speed -= a * h;
  p.radius = p.speed * kRadiusPerSpeed;
}

s32 RPathFollow::Update(sVertexInfo* infoOut) {
  if (!m_path || !m_follower || !HasSegments()) return 0;
  f32 T = RTimer::frameTime;
  if (!(T >= 0.0f)) T = 0.0f;  // a negative or not-a-number frame moves nothing
  const f32 h = T < SUB_STEP ? T : SUB_STEP;
  s32 result = 1;
  for (;;) {
    Accelerate(h);
    if (Advance(h, infoOut)) result = 0;
    T -= SUB_STEP;
    if (T <= 0.0f) return result;
  }
}

// Spends h seconds at the current speed, crossing as many segment ends as that covers. Returns
// true when the last segment's end was passed.
bool RPathFollow::Advance(f32 h, sVertexInfo* infoOut) {
  const s32 count = m_path->GetVertexCount();
  const s32 segments = m_path->GetBuiltSegmentCount();
  RVector& position = m_follower->transform.position;
  RVector heading;
  heading.Set(0.0f, 0.0f, 0.0f);
  f32 left = h;  // seconds of travel still to make in this step
  bool ended = false, lapped = false;
  // The time the follower takes for a distance at its speed, at most what
  // is left (a distance of 0, or a stopped follower, takes none).
  auto spend = [&](f32 distance) {
    const f32 speed = m_params->speed;
    if (!(distance > 0.0f) || !(speed > 0.0f)) return;
    left -= distance / speed;
    if (!(left > 0.0f)) left = 0.0f;
  };
  for (;;) {
    if (m_vertexIndex >= count) {
      // Past the end: back to the first vertex in a straight line, then on
      // along the path with the time that is left.
      const sVertex* first = m_path->GetVertex(0);
      RVector dir;
      RVector::Sub(dir, first->Pos, position);
      const f32 dist = std::sqrt(dir.LengthSq());
      const f32 d = m_params->speed * left;
      // The follower stops short when the distance left is less than the gap to the first vertex,
      // or when it has already come round once in this step.
      if (d < dist || lapped) {
        if (dist > 0.0f && d > 0.0f) {
          position.AddScaled(dir, (d < dist ? d : dist) / dist);
          heading = dir;
        }
        break;
      }
      if (dist > 0.0f) heading = dir;
      position = first->Pos;
      spend(dist);
      Arrive(first, infoOut);
      m_segIndex = 0;
      m_segDistance = 0.0f;
      m_pathDistance = 0.0f;
      // Vertex 3 is the end of segment 0.
      m_vertexIndex = 3;
      // Once round per step: a path of zero length comes back at once.
      lapped = true;
      continue;
    }
    if (m_segIndex < 0) m_segIndex = 0;
    if (m_segIndex >= segments) m_segIndex = segments - 1;
    const RBezier& seg = *m_path->GetSegment(m_segIndex);
    const f32 rest = seg.GetLength() - m_segDistance;
    const f32 d = m_params->speed * left;
    if (d < rest) {
      m_segDistance += d;
      m_pathDistance += d;
      const f32 t = seg.ParamAt(m_segDistance);
      seg.GetPoint(t, position);
      seg.GetTangent(t, heading);
      m_vertexIndex = 3 * (m_segIndex + 1);
      break;
    }
    // The segment's end point lies within this step: the follower passes it
    // (its info applied there) and goes on with the time left.
    spend(rest);
    const sVertex* target = m_path->GetVertex(3 * (m_segIndex + 1));
    position = seg.GetEnd();
    seg.GetTangent(1.0f, heading);
    m_segDistance = seg.GetLength();
    m_pathDistance = m_path->GetLengthTo(target);
    Arrive(target, infoOut);
    // Past the last segment, the vertex index goes beyond the count, so the next pass takes the
    // return-to-start branch.
    if (m_segIndex + 1 >= segments) {
      m_vertexIndex = 3 * (m_segIndex + 2);
      ended = true;
      continue;
    }
    m_segDistance = 0.0f;
    ++m_segIndex;
    m_vertexIndex = 3 * (m_segIndex + 1);
  }
  m_follower->flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
  // Orientation changes only when the step produced a heading, which a stopped follower does not.
  if (PitchYawRollSet() && heading.LengthSq() > 0.0f) Orient(heading, h);
  return ended;
}

// Yaw turns by pctRot.y of its error, pitch by pctRot.x of its error. Each turn is capped at
// M=omega*h; with omega pi and h 0.01, M is about 0.0314 rad. Roll builds against the yaw
// correction while that correction is at least 0.5 degrees, otherwise it decays. Roll is kept
// within 60 degrees.
void RPathFollow::Orient(const RVector& D, f32 h) {
  if (!m_follower) return;
  const FollowParams& P = *m_params;
  const f32 M = P.omega * h;
  RVector e;
  m_follower->transform.rotation.ToEuler(e);
  f32 p = e.x, y = e.y, r = e.z;
  f32 c = 0.0f;
  if (P.pctRot.y != 0.0f) {
    const f32 err = Wrap(FastAtan2(D.x, D.z) - y);
    c = Clamp(err * P.pctRot.y, -M, M);
    y = Wrap(y + c);
  }
  if (P.pctRot.x != 0.0f) {
    // The heading's forward component in the frame of the new yaw, used with its height to give
    // the pitch.
    const f32 f = std::cos(-y) * D.z - std::sin(-y) * D.x;
    const f32 err = Wrap(FastAtan2(-D.y, f) - p);
    p = Wrap(p + Clamp(err * P.pctRot.x, -M, M));
  }
  if (P.pctRot.z != 0.0f) {
    if (std::fabs(c) >= kRollStart)
      r += Clamp(-P.pctRot.z * P.omega * std::sin(c), -M, M);
    else if (std::fabs(r) < kRollZero)
      r = 0.0f;
    else
      r *= kRollDecay;
    r = Clamp(r, -kRollLimit, kRollLimit);
  }
  e.Set(p, y, r);
  m_follower->transform.rotation.SetEuler(e);
  m_follower->flags &= static_cast<u16>(~PIVOT_LOCAL_VALID);
}

// Returns the segment holding distance target and sets sum to the length before it; the last
// segment takes any distance beyond. For lengths 10, 20 and 30 with target 25, it returns 1 with
// sum 10.
s32 RPathFollow::FindSegment(f32 target, f32& sum) const {
  const s32 n = m_path->GetBuiltSegmentCount();
  sum = 0.0f;
  s32 k = 0;
  for (; k < n - 1; ++k) {
    const f32 len = m_path->GetSegment(k)->GetLength();
    if (sum + len >= target) break;
    sum += len;
  }
  return k;
}

// Uses the length cached by SetPath and leaves the follower and state untouched. It returns the
// segment's vertices.
const sVertex* RPathFollow::GetPointAt(f32 fraction, RVector& point, RVector& tangent) const {
  if (!m_path || m_path->GetBuiltSegmentCount() == 0) return nullptr;
  const f32 f = Clamp(fraction, 0.0f, 1.0f);
  const f32 target = f * m_totalLength;
  f32 sum;
  const RBezier& seg = *m_path->GetSegment(FindSegment(target, sum));
  const f32 local = seg.ParamAt(target - sum);
  seg.GetPoint(local, point);
  seg.GetTangent(local, tangent);
  return seg.GetVertices();
}

// Uses the path's current length. It also resets the follower's rotation to identity and sets the
// state to the segment containing the point.
void RPathFollow::SetPosition(f32 fraction) {
  if (!m_path || !HasSegments()) return;
  const f32 f = Clamp(fraction, 0.0f, 1.0f);
  const f32 target = f * m_path->GetLength();
  f32 sum;
  const s32 k = FindSegment(target, sum);
  const RBezier& seg = *m_path->GetSegment(k);
  RVector point;
  seg.GetPoint(seg.ParamAt(target - sum), point);
  if (m_follower) {
    m_follower->transform.position = point;
    m_follower->transform.rotation.Identity();
    m_follower->flags &= static_cast<u16>(~(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID));
  }
  m_pathDistance = sum;
  m_start.position = point;
  m_segDistance = target - sum;
  m_segIndex = k;
  m_vertexIndex = 3 * (k + 1);
}
