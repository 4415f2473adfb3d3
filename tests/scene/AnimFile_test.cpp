// Animation files: the reader's decoding and its refusal of hostile files,
// the shared animation list, and the per-actor copies ImportAnim makes.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/RMesh.h"
#include "engine/render/RScene.h"
#include "engine/scene/AnimFile.h"
#include "engine/scene/Entity.h"
#include "engine/scene/REventTable.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/scene/TimelineTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"

using namespace timelinetest;

namespace {

// Parses the test-kit text form of an animation, failing the test with the first parse error, and
// encodes the spec into file bytes.
std::vector<u8> Encode(const std::string& text) {
  AnimSpec spec;
  std::vector<std::string> errors;
  EXPECT_TRUE(ParseAnimText(text, "test", spec, errors)) << (errors.empty() ? "" : errors[0]);
  return EncodeAnim(spec);
}

// Every read uses the file name "walk.ran", which the reader puts into its error lines.
bool Read(const std::vector<u8>& bytes, REventTable& t) {
  return ReadAnimFile(bytes.data(), static_cast<u32>(bytes.size()), "walk.ran", t);
}

// Key payloads are copied out with memcpy, so their alignment inside the key buffer does not
// matter.
RQuat KeyQuat(const REvent* e, s32 i) {
  RQuat q;
  std::memcpy(&q, e->PayloadAt(i), sizeof q);
  return q;
}

KeyVec3 KeyVec(const REvent* e, s32 i) {
  KeyVec3 v;
  std::memcpy(&v, e->PayloadAt(i), sizeof v);
  return v;
}

// Each "track <kind> <target>" line starts a track and the rows under it are a time followed by
// values. The two rotation tracks aim at nodes 1 and 0, position at node 2, scale and morph at
// node 0, and visibility at mesh 1.
const char kAllBlocks[] =
    "track rot 1\n0 0 0 0 1\n10 0 0.70710678 0 0.70710678\n"
    "track rot 0\n0 0.5 0.5 0.5 -0.5\n"
    "track pos 2\n0 1 2 3\n5 -4 0.5 1024\n"
    "track scale 0\n0 1 1 1\n"
    "track morph 0\n0 0 0.5\n8 1 0\n"
    "track visible 1\n3 1\n7 0\n";

TEST(AnimFile, KeyTimesComeFromTheWordAfterThePreviousKey) {
  // Hand-made: one rotation track of two keys followed by the times 10 and
  // 20, and nothing in the other blocks.
  const std::vector<u8> bytes = {'V', 't', 's', 'k', 0, 0, 0, 0, 0,
                                 1,                          // rotation tracks
                                 2, 0, 4,                    // two keys, node 4
                                 0, 0, 0, 0, 0, 0, 10, 0,    // identity, then 10
                                 0x01, 0, 0, 0, 0, 0, 20, 0,  // w negated, then 20
                                 0, 0, 0, 0};
  REventTable t;
  ASSERT_TRUE(Read(bytes, t));
  ASSERT_EQ(t.GetChainCount(), 1);
  const REvent* e = t.GetChain(0);
  EXPECT_EQ(e->type, EvtNodeRot);
  EXPECT_EQ(e->targetId, 4u);
  // Targets stay unbound until the table is imported for a scene.
  EXPECT_EQ(e->target, nullptr);
  ASSERT_EQ(e->count, 2);
  EXPECT_EQ(e->TimeAt(0), 0);
  EXPECT_EQ(e->TimeAt(1), 10);
  EXPECT_EQ(KeyQuat(e, 0).w, 1.0f);
  EXPECT_EQ(KeyQuat(e, 1).w, -1.0f);
  // Both loop markers at -1 mean the track has no loop.
  EXPECT_EQ(e->loopStart, -1);
  EXPECT_EQ(e->loopStop, -1);
}

TEST(AnimFile, EveryBlockDecodesAsWritten) {
  REventTable t;
  ASSERT_TRUE(Read(Encode(kAllBlocks), t));
  // Five kinds of block give five chains, with the second rotation track chained behind the first.
  ASSERT_EQ(t.GetChainCount(), 5);
  const REvent* rot = t.FindEvent(EvtNodeRot);
  ASSERT_EQ(t.ChainLength(0), 2);  // one chain per block
  EXPECT_EQ(rot->targetId, 1u);
  // The second key is a quarter turn about y, with both components near the square root of one
  // half.
  EXPECT_NEAR(KeyQuat(rot, 1).y, 0.70710678f, 1e-4f);
  EXPECT_NEAR(KeyQuat(rot, 1).w, 0.70710678f, 1e-4f);
  // The second rotation track is reached through next and decodes its negative w intact.
  const RQuat neg = KeyQuat(rot->next, 0);
  EXPECT_NEAR(neg.x, 0.5f, 1e-4f);
  EXPECT_NEAR(neg.w, -0.5f, 1e-4f);
  const REvent* pos = t.FindEvent(EvtNodePos);
  EXPECT_EQ(pos->TimeAt(1), 5);
  // Positions come back exactly, including the large 1024.
  EXPECT_EQ(KeyVec(pos, 1).v[0], -4.0f);
  EXPECT_EQ(KeyVec(pos, 1).v[1], 0.5f);
  EXPECT_EQ(KeyVec(pos, 1).v[2], 1024.0f);
  const REvent* morph = t.FindEvent(EvtNodeMorph);
  EXPECT_EQ(morph->MorphWidth(), 2u);
  f32 w[2];
  std::memcpy(w, morph->PayloadAt(0), sizeof w);
  // Morph weights are stored as bytes, so 0.5 becomes 128/255 (0.5 × 255 = 127.5, rounded to 128).
  EXPECT_NEAR(w[1], 128.0f / 255.0f, 1e-6f);
  const REvent* vis = t.FindEvent(EvtNodeVisible);
  EXPECT_EQ(vis->TimeAt(0), 3);  // visibility keys carry their own time
  EXPECT_EQ(vis->TimeAt(1), 7);
  // The second visibility key, at time 7, switches the mesh off.
  EXPECT_EQ(vis->PayloadAt(1)[0], 0);
}

TEST(AnimFile, TruncatedAtEveryByteFailsNamingTheFile) {
  const std::vector<u8> whole = Encode(kAllBlocks);
  // Every prefix, from zero bytes up to one byte short, must fail, leave the table empty and log
  // exactly one line naming the file.
  for (size_t n = 0; n < whole.size(); ++n) {
    std::vector<u8> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    REventTable t;
    LogRecorder logs;
    EXPECT_FALSE(Read(cut, t)) << n;
    EXPECT_EQ(t.GetChainCount(), 0) << n;
    ASSERT_EQ(logs.records().size(), 1u) << n;
    EXPECT_NE(logs.records()[0].text.find("walk.ran"), std::string::npos) << logs.records()[0].text;
  }
  // The whole file still reads, so the failures above come only from the missing bytes.
  REventTable t;
  EXPECT_TRUE(Read(whole, t));
}

TEST(AnimFile, HostileHeadsAreRefused) {
  struct Case {
    const char* what;
    std::string source;
    const char* reason;
  };
  // The encoder lets the spec override the signature, counts and morph width; each forged head
  // must be refused with its reason in an error line.
  const Case cases[] = {
      {"wrong signature", "signature Vtsx\n", "obsolete animation format"},
      {"key count past the end", "track pos 0 keys 60000\n0 1 1 1\n", "runs past the end"},
      {"block count past the end", "count rot 200\ntrack rot 0\n0 0 0 0 1\n", "file ends"},
      {"morph width of 6 bytes", "track morph 0 width 6\n0 0.5\n", "multiple of 4"},
      {"morph width larger than the keys", "track morph 0 width 400\n0 0.5\n", "runs past the end"},
  };
  for (const Case& c : cases) {
    REventTable t;
    LogRecorder logs;
    EXPECT_FALSE(Read(Encode(c.source), t)) << c.what;
    EXPECT_TRUE(logs.Contains(c.reason, 'E')) << c.what;
    EXPECT_EQ(t.GetChainCount(), 0) << c.what;
  }
}

TEST(AnimFile, OversizedRotationsGiveNoNaN) {
  // Each row gives three raw 16-bit components at or near their extremes; w must still come out as
  // a number, not NaN.
  const char* const rows[] = {"0 raw 32767 32767 32767", "0 raw -32768 -32768 -32768", "0 raw 32766 0 0",
                              "0 raw 1 16384 0"};
  for (const char* row : rows) {
    REventTable t;
    ASSERT_TRUE(Read(Encode(std::string("track rot 0\n") + row + "\n"), t)) << row;
    const RQuat q = KeyQuat(t.GetChain(0), 0);
    EXPECT_FALSE(std::isnan(q.w)) << row;
    EXPECT_GE(std::fabs(q.w), 0.0f) << row;
  }
}

// ---------------------------------------------------------------------------
// Sharing and importing

class AnimImport : public ::testing::Test {
 protected:
  // The biped scene has two nodes. The walk tracks aim at node 0, node 200, node 1, mesh 0 and
  // mesh 9, so some targets are out of range on purpose.
  void SetUp() override {
    assets_.Scene("biped", NodeScene(2));
    assets_.Anim("walk", "track rot 0\n0 0 0 0 1\n10 0 0 1 0\ntrack rot 200\n0 0 0 0 1\n"
                         "track pos 1\n0 0 0 0\n20 8 0 0\n"
                         "track morph 0\n0 1 1 1\n"
                         "track visible 9\n0 1\n");
    // The data root points at the asset folder only after both files are written.
    root_.emplace(assets_.dir.path);
  }
  void TearDown() override { root_.reset(); }
  AssetRoot assets_;
  std::optional<DataRootScope> root_;
  scenetest::CurrentPool cp_;
};

TEST_F(AnimImport, CopiesBindTargetsAndBorrowTheSharedKeys) {
  Entity* e = MakeEntity(cp_.pool, "biped");
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->GetScene(), nullptr);
  LogRecorder logs;
  // ImportAnim loads the shared table into the list and returns a copy bound to this entity's
  // scene.
  REventTable* copy = REventTable::ImportAnim("walk", e);
  ASSERT_NE(copy, nullptr);
  REventTable* shared = AnimList_Find(Hash::Compute("walk"));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->refCount, 1);
  RScene* scene = e->GetScene();
  const REvent* rot = copy->FindEvent(EvtNodeRot);
  EXPECT_EQ(rot->target, &scene->nodes[0]);
  // The copy points at the shared keys instead of owning them and marks itself as borrowing.
  EXPECT_EQ(rot->keys, shared->FindEvent(EvtNodeRot)->keys);
  EXPECT_TRUE(rot->flags & EVT_BORROWED);
  // Node 200 and mesh 9 lie past the scene: unbound, logged.
  EXPECT_EQ(rot->next->target, nullptr);
  EXPECT_EQ(copy->FindEvent(EvtNodeVisible)->target, nullptr);
  EXPECT_TRUE(logs.Contains("node 200 past the scene's 2 nodes", 'W'));
  EXPECT_TRUE(logs.Contains("mesh 9 past the scene's 2 meshes", 'W'));
  // Playing it moves the bound nodes; the unbound tracks do nothing. The
  // mesh has no morph targets: its three weights go nowhere.
  copy->SetPlayMode(1);
  // At 60 time units per second this is time 10. Position runs from 0 at time 0 to 8 at time 20,
  // so node 1 reaches 4, and rotation reaches its second key, whose z is 1.
  copy->Update(10.0f / 60.0f);
  EXPECT_NEAR(scene->nodes[1].transform.position.x, 4.0f, 1e-3f);
  EXPECT_NEAR(scene->nodes[0].transform.rotation.z, 1.0f, 1e-3f);
  // Deleting the copy gives no reference back: the shared table stays listed with one reference
  // until the release below returns 1 and removes it.
  delete copy;
  EXPECT_EQ(AnimList_Release(Hash::Compute("walk")), 1);
  EXPECT_EQ(AnimList_Find(Hash::Compute("walk")), nullptr);
}

TEST_F(AnimImport, WithoutSceneOrFileNothingIsMade) {
  // An empty scene name gives an entity with no scene.
  Entity* noScene = MakeEntity(cp_.pool, "");
  LogRecorder logs;
  EXPECT_EQ(REventTable::ImportAnim("walk", noScene), nullptr);
  EXPECT_TRUE(logs.Contains("walk: REventTable::ImportAnim(): scene is NULL", 'E'));
  Entity* e = MakeEntity(cp_.pool, "biped");
  EXPECT_EQ(REventTable::ImportAnim("run", e), nullptr);
  EXPECT_TRUE(logs.Contains("run: REventTable::ImportAnim(): animation not found", 'E'));
  // A failed load leaves nothing in the list.
  EXPECT_EQ(AnimList_Find(Hash::Compute("run")), nullptr);
  // A copy is refused: the list hands out shared tables only.
  AssertRecorder asserts;
  REventTable* shared = AnimList_Get("walk", CLASS_ENTITY << 16);
  ASSERT_NE(shared, nullptr);
  // A nonzero low part asks for a copy; it is refused with one assert.
  EXPECT_EQ(AnimList_Get("walk", (CLASS_ENTITY << 16) | 1), nullptr);
  EXPECT_EQ(asserts.count(), 1u);
  EXPECT_EQ(AnimList_Release(Hash::Compute("walk")), 1);
  // After the table is deleted, a second release finds nothing and returns 2.
  EXPECT_EQ(AnimList_Release(Hash::Compute("walk")), 2);
}

// Animation keys: each imports on resolve and gives back its own reference.
TEST_F(AnimImport, AnimationKeysShareOneTableAndReleaseOnlyTheirOwnReference) {
  Entity* a = MakeEntity(cp_.pool, "biped");
  Entity* b = MakeEntity(cp_.pool, "biped");
  // Builds a timeline for the entity with one animation key of the given command naming "walk" and
  // aimed at the entity itself.
  auto animTrack = [](Entity* e, u16 cmd) {
    REventTable* t = new REventTable(e);
    e->SetTimeline(t);
    REvent* ev = t->SetEvent(EvtAnim, nullptr, false);
    ev->targetId = e->GetId();
    RKeyAnimation k;
    std::memset(&k, 0, sizeof k);
    k.cmd = cmd;
    k.name.Set("walk");
    ev->AddKey(&k, sizeof k, 0, false);
    return t;
  };
  std::unique_ptr<REventTable> ta(animTrack(a, 1)), tb(animTrack(b, 0));
  // PostLoad resolves each key's name; commands 1 and 0 each import, so the shared table ends with
  // two references.
  ta->PostLoad(&cp_.pool);
  tb->PostLoad(&cp_.pool);
  const u32 h = Hash::Compute("walk");
  ASSERT_NE(AnimList_Find(h), nullptr);
  EXPECT_EQ(AnimList_Find(h)->refCount, 2);
  // A stop key of the same name holds nothing and gives nothing back.
  {
    std::unique_ptr<REventTable> stop(animTrack(a, 2));
    stop->PostLoad(&cp_.pool);
    // a's timeline goes back to ta before the stop table is destroyed at the end of the block, so
    // a never points at a freed table.
    a->SetTimeline(ta.get());
  }
  EXPECT_EQ(AnimList_Find(h)->refCount, 2);
  // Deleting one of the two keys leaves the table listed with one reference.
  b->SetTimeline(nullptr);
  tb.reset();
  ASSERT_NE(AnimList_Find(h), nullptr);
  EXPECT_EQ(AnimList_Find(h)->refCount, 1);
  // The remaining key still plays through the borrowed keys.
  ta->SetTime(0.0f, true, false);
  ASSERT_NE(ta->next, nullptr);
  EXPECT_EQ(ta->next->GetPlayMode(), 1);
  a->SetTimeline(nullptr);
  ta.reset();
  // The last key's reference is given back, so the table leaves the list.
  EXPECT_EQ(AnimList_Find(h), nullptr);
}

TEST_F(AnimImport, AnAnimationKeyOfTheCurrentAnimationRepositionsIt) {
  Entity* a = MakeEntity(cp_.pool, "biped");
  REventTable* walk = REventTable::ImportAnim("walk", a);
  std::unique_ptr<REventTable> owner(new REventTable(a));
  a->SetTimeline(owner.get());
  // walk is chained as the currently playing animation.
  owner->next = walk;
  REvent* ev = owner->SetEvent(EvtAnim, nullptr, false);
  RKeyAnimation k;
  std::memset(&k, 0, sizeof k);
  k.cmd = 0;
  k.blendTime = 500;
  k.name.Set("walk");
  // The key names the table that is already playing, which makes ApplyKey reposition it instead of
  // fading.
  k.table = walk;
  ev->AddKey(&k, sizeof k, 0, false);
  // The event's time of 6 is what the repositioned table's tracks take.
  ev->time = 6.0f;
  ev->ApplyKey(0);
  EXPECT_EQ(walk->blendFrom, nullptr);  // no fade: re-positioned
  EXPECT_FLOAT_EQ(walk->FindEvent(EvtNodePos)->time, 6.0f);
  // Another table fades in from the current one over blendTime.
  REventTable* other = REventTable::ImportAnim("walk", a);
  // The stored key is patched in place through its payload bytes, at the offset of the table
  // field.
  std::memcpy(ev->PayloadAt(0) + offsetof(RKeyAnimation, table), &other, sizeof other);
  ev->ApplyKey(0);
  EXPECT_EQ(owner->next, other);
  EXPECT_EQ(other->blendFrom, walk);
  // ApplyKey turns the key's blendTime of 500 into a table blendTime of 30.
  EXPECT_FLOAT_EQ(other->blendTime, 30.0f);
  a->SetTimeline(nullptr);
  owner.reset();  // the key frees the table it holds and its reference
  ASSERT_NE(AnimList_Find(Hash::Compute("walk")), nullptr);
  EXPECT_EQ(AnimList_Find(Hash::Compute("walk"))->refCount, 1);
  delete walk;
  // Deleting walk gives back no reference; this release drops the last one and deletes the shared
  // table.
  EXPECT_EQ(AnimList_Release(Hash::Compute("walk")), 1);
}

}  // namespace

namespace {

// A mesh whose morph chain holds two targets, the second held by
// SetMorphWeight: a track of three weights sets the first free target and
// ignores the rest.
const char kMorphScene[] =
    "version 14\nmaterial\n  flags 0x10\nnode name root\n"
    "mesh node 0 box 0 0 0 1 1 1\n  prim 3 material 0\n    v 0 0 0\n    v 1 0 0\n    v 0 1 0\n"
    "morph\n  prim 3 material 0\n    v 0 0 0\n    v 1 0 0\n    v 0 1 0\n"
    "morph weight 0.25\n  prim 3 material 0\n    v 0 0 1\n    v 1 0 1\n    v 0 1 1\n"
    "morph weight 0.75\n  prim 3 material 0\n    v 0 0 2\n    v 1 0 2\n    v 0 1 2\n";

// puff runs three weights from 0.2, 0.4 and 0.6 at time 0 to 1 at time 10, so at time 5 they are
// 0.6, 0.7 and 0.8. Free targets take them in order: unheld, the targets get 0.6 and 0.7; with the
// first held at 0.25, the second target gets 0.6; the third weight is always left over.
TEST(AnimMorph, WeightsGoToTheFreeTargetsOfTheChainAndNoFurther) {
  AssetRoot assets;
  assets.Scene("blob", kMorphScene);
  assets.Anim("puff", "track morph 0\n0 0.2 0.4 0.6\n10 1 1 1\n");
  DataRootScope root(assets.dir.path);
  scenetest::CurrentPool cp;
  Entity* e = MakeEntity(cp.pool, "blob");
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->GetScene(), nullptr);
  RMesh& mesh = e->GetScene()->meshes[0];
  ASSERT_EQ(mesh.GetTargetCount(), 2);
  struct Case {
    bool holdFirst;
    f32 first, second;  // weights after frame 5
  };
  const Case cases[] = {{false, 0.6f, 0.7f}, {true, 0.25f, 0.6f}};
  for (const Case& c : cases) {
    // Weights are reset in every case, so the second case does not start from the first case's
    // results.
    mesh.GetTarget(0)->weight = 0.25f;
    mesh.GetTarget(1)->weight = 0.75f;
    // -1 releases the first target; 0.25 holds it at that weight.
    mesh.SetMorphWeight(0, c.holdFirst ? 0.25f : -1.0f);
    // The dirty flag is cleared first, so the check below proves SetTime set it.
    mesh.flags &= static_cast<u16>(~MESH_MORPH_DIRTY);
    std::unique_ptr<REventTable> t(REventTable::ImportAnim("puff", e));
    ASSERT_NE(t, nullptr);
    t->SetTime(5.0f, true, false);
    EXPECT_NEAR(mesh.GetTarget(0)->weight, c.first, 1e-3f) << c.holdFirst;
    EXPECT_NEAR(mesh.GetTarget(1)->weight, c.second, 1e-3f) << c.holdFirst;
    EXPECT_TRUE(mesh.flags & MESH_MORPH_DIRTY);
    t.reset();
    // The shared table is released in each case, so the next import loads it afresh.
    AnimList_Release(Hash::Compute("puff"));
  }
}

}  // namespace

namespace {

// AnimDrop reuses AnimImport's biped scene and walk animation.
class AnimDrop : public AnimImport {};

// An animation key of one actor aimed at another holds a copy bound to the
// other's scene: deleting the other drops that copy with it.
TEST_F(AnimDrop, DeletingTheTargetDropsTheCopyMadeForIt) {
  Entity* a = MakeEntity(cp_.pool, "biped");
  Entity* b = MakeEntity(cp_.pool, "biped");
  std::unique_ptr<REventTable> t(new REventTable(a));
  a->SetTimeline(t.get());
  std::unique_ptr<REventTable> bt(new REventTable(b));
  b->SetTimeline(bt.get());
  REvent* ev = t->SetEvent(EvtAnim, nullptr, false);
  // The key lives on a's timeline but aims at b.
  ev->targetId = b->GetId();
  RKeyAnimation k;
  std::memset(&k, 0, sizeof k);
  k.cmd = 1;
  k.name.Set("walk");
  ev->AddKey(&k, sizeof k, 0, false);
  // PostLoad binds the key's target to b by its id.
  t->PostLoad(&cp_.pool);
  ASSERT_EQ(ev->target, b);
  t->SetTime(0.0f, true, false);  // the key chains the copy behind b's timeline
  EXPECT_NE(bt->next, nullptr);
  const u32 h = Hash::Compute("walk");
  ASSERT_NE(AnimList_Find(h), nullptr);
  b->SetTimeline(nullptr);
  // bt is unlinked from the copy before b is deleted, because the deletion frees that copy while
  // bt itself lives on.
  bt->next = nullptr;
  // Deleting b clears the key's target, frees the copy made for b and gives back its reference,
  // which removes walk from the list.
  cp_.pool.Delete(b);
  EXPECT_EQ(ev->target, nullptr);
  EXPECT_EQ(AnimList_Find(h), nullptr);
  RKeyAnimation after;
  std::memcpy(&after, ev->PayloadAt(0), sizeof after);
  // The table pointer inside the stored key is cleared as well.
  EXPECT_EQ(after.table, nullptr);
  // a drops its timeline before t is destroyed at the end of the test.
  a->SetTimeline(nullptr);
}

}  // namespace
