// A follower set up from a behaviour data record: the spline named by its
// level id in the current pool, the parameters over the defaults where the
// record has them, all under the caller's prefix.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/DB.h"
#include "engine/core/RDb.h"
#include "engine/render/RPivot.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/RPathFollow.h"
#include "engine/scene/Spline.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/scene/SplineTestKit.h"
#include "tests/support/Recorders.h"

namespace {

using splinetest::Line;
using splinetest::Source;

// A record "AI" of the text, copied into a handle that owns it.
std::unique_ptr<DBRecord> Record(const std::string& keys) {
  RDb store;
  EXPECT_TRUE(scenetest::LoadStore(store, "[AI]\n" + keys, 1, "ai"));
  RDb::Record* copy = new RDb::Record;
  copy->CopyFrom(store.FindRecord("AI"), nullptr);
  store.Unload();
  return std::unique_ptr<DBRecord>(new DBRecord(copy, nullptr));
}

struct RecordCase {
  const char* name;
  const char* prefix;
  std::string keys;
  bool findsPath;
  s32 aceIdx;
  f32 speed, maxSpeed, omega;
  f32 pctRot[3];
};

class FollowFromRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(FollowFromRecord, TakesThePathAndParameters) {
  const RecordCase& c = GetParam();
  scenetest::CurrentPool cp;
  splinetest::TemplatePtr t = splinetest::Read(Source().Vertices(Line(7, 300.0f)));
  t->refCount = 1;
  Spline* spline = new Spline(&cp.pool, t.release());
  spline->SetId(cp.pool.GetIdGen().UseID(7));
  // Another actor at level id 8 that is no spline.
  Actor* other = cp.pool.CreateDefaultActor(CLASS_GENERIC);
  other->SetId(cp.pool.GetIdGen().UseID(8));

  std::unique_ptr<DBRecord> record = Record(c.keys);
  RPivot node;
  node.Reset();
  RPathFollow pf;
  LogRecorder log;
  const sVertex* start = pf.Init(&node, *record, c.prefix);
  EXPECT_EQ(c.findsPath, start != nullptr);
  EXPECT_EQ(c.findsPath ? spline : nullptr, pf.GetPath());
  EXPECT_EQ(!c.findsPath, log.Contains("names no spline", 'W'));
  const FollowParams* p = pf.GetParams();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(c.aceIdx, p->aceIdx);
  EXPECT_FLOAT_EQ(c.speed, p->speed);
  EXPECT_FLOAT_EQ(c.maxSpeed, p->maxSpeed);
  EXPECT_FLOAT_EQ(c.omega, p->omega);
  EXPECT_FLOAT_EQ(c.pctRot[0], p->pctRot.x);
  EXPECT_FLOAT_EQ(c.pctRot[1], p->pctRot.y);
  EXPECT_FLOAT_EQ(c.pctRot[2], p->pctRot.z);
  EXPECT_FLOAT_EQ(c.speed * 0.036f, p->radius);
  if (c.findsPath) {
    // It follows: a frame moves the node along the line.
    scenetest::FrameTime ft(0.02f);
    pf.GoToVertex(0, true);
    EXPECT_EQ(1, pf.Update(nullptr));
    EXPECT_GT(node.transform.position.x, 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Records, FollowFromRecord,
    ::testing::Values(
        RecordCase{"defaults", "FP ", "id \"FP path\" = 7\n", true, 0, 7111.1113f, 10666.667f, 3.1415927f,
                   {0.1f, 0.1f, 0.0f}},
        RecordCase{"every_key", "FP ",
                   "id \"FP path\" = 7\ndistance \"FP speed\" = 500\ndistance \"FP max speed\" = 900\n"
                   "s32 \"FP aceIdx\" = 3\nvec3 \"FP pctRot\" = 0.5 0.25 1\nangle \"FP omega\" = 2\n",
                   true, 3, 500.0f, 900.0f, 2.0f, {0.5f, 0.25f, 1.0f}},
        // Keys of another prefix are not this follower's.
        RecordCase{"other_prefix", "Cam ", "id \"FP path\" = 7\ndistance \"FP speed\" = 500\n", false, 0,
                   7111.1113f, 10666.667f, 3.1415927f, {0.1f, 0.1f, 0.0f}},
        RecordCase{"no_prefix", nullptr, "id path = 7\ns32 aceIdx = 2\n", true, 2, 7111.1113f, 10666.667f,
                   3.1415927f, {0.1f, 0.1f, 0.0f}},
        RecordCase{"not_a_spline", "", "id path = 8\n", false, 0, 7111.1113f, 10666.667f, 3.1415927f,
                   {0.1f, 0.1f, 0.0f}},
        RecordCase{"unknown_id", "", "id path = 99\n", false, 0, 7111.1113f, 10666.667f, 3.1415927f,
                   {0.1f, 0.1f, 0.0f}}),
    [](const ::testing::TestParamInfo<RecordCase>& i) { return std::string(i.param.name); });

}  // namespace
