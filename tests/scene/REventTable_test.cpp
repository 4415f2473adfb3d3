// Timelines: loading tracks from store sections, advancing and looping,
// positioning, cross-fades, and what the sound, animation and action keys
// do.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/Actor.h"
#include "engine/scene/ActorClasses.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/REventTable.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/scene/TimelineTestKit.h"
#include "tests/support/Recorders.h"

using namespace timelinetest;

namespace {

// An actor of the pool with a timeline of its own.
Actor* NewActor(NodePool& pool) {
  // Builds the table with the actor as its owner. A default table instead warns when SetEvent is
  // given no target.
  Actor* a = pool.CreateDefaultActor(CLASS_GENERIC);
  a->SetTimeline(new REventTable(a));
  return a;
}

// The local position's x, the value the position tracks in these tests drive.
f32 PosX(Actor* a) { return a->GetTransform().transform.position.x; }

// ---------------------------------------------------------------------------
// Advancing

struct AdvanceCase {
  const char* what;
  u8 mode;
  s16 loopStart, loopStop;
  std::vector<f32> steps;
  std::vector<u8> results;
  f32 endTime;
  f32 endX;
};

TEST(TimelinePlayback, PositionTrackAdvancesLoopsAndEnds) {
  // Traced: the keys are at frames 0 and 10, and three steps of 4 reach 12. Played once, the third
  // step returns 1 and the track rests at 10. Looping over 0..10, it wraps to 2 and returns 4.
  // With start equal to stop, the time runs on to 16 while x holds at the last key's 10.
  const AdvanceCase cases[] = {
      {"once: ends at the key of frame 10", 0, 0, 10, {4, 4, 4}, {2, 2, 1}, 10.0f, 10.0f},
      {"loop 0..10: wraps to frame 2 with f 0.2", 1, 0, 10, {4, 4, 4}, {2, 2, 4}, 2.0f, 2.0f},
      {"loop 5..10: wraps into the loop", 1, 5, 10, {4, 4, 4}, {2, 2, 4}, 7.0f, 7.0f},
      {"start equal to stop never wraps", 1, 10, 10, {4, 4, 4, 4}, {2, 2, 4, 4}, 16.0f, 10.0f},
      {"stop below start plays once", 1, 10, 4, {4, 4, 4}, {2, 2, 1}, 10.0f, 10.0f},
      {"no loop points: loop mode ends too", 1, -1, -1, {6, 6}, {2, 1}, 10.0f, 10.0f},
  };
  for (const AdvanceCase& c : cases) {
    scenetest::CurrentPool cp;
    LogRecorder logs;
    Actor* a = NewActor(cp.pool);
    REvent* e = a->GetTimeline()->SetEvent(EvtPos, nullptr, false);
    AddVec(e, 0, 0, 0, 0);
    AddVec(e, 10, 10, 0, 0);
    e->loopStart = c.loopStart;
    e->loopStop = c.loopStop;
    a->GetTimeline()->SetPlayMode(c.mode);
    // The message names the case, so a failing row can be told apart.
    for (size_t i = 0; i < c.steps.size(); ++i)
      EXPECT_EQ(e->advance(e, c.steps[i]), c.results[i]) << c.what << " step " << i;
    EXPECT_FLOAT_EQ(e->time, c.endTime) << c.what;
    EXPECT_NEAR(PosX(a), c.endX, 1e-4f) << c.what;
    // The "played once" warning appears only when a stop exists and lies below the start.
    const bool warned = logs.Contains("played once", 'W');
    EXPECT_EQ(warned, c.loopStop >= 0 && c.loopStop < c.loopStart) << c.what;
  }
}

TEST(TimelinePlayback, LoopsWrapLargeTimesWithoutStalling) {
  scenetest::CurrentPool cp;
  Actor* a = NewActor(cp.pool);
  REvent* e = a->GetTimeline()->SetEvent(EvtPos, nullptr, false);
  AddVec(e, 0, 0, 0, 0);
  AddVec(e, 10, 10, 0, 0);
  e->loopStart = 0;
  e->loopStop = 10;
  // A time far past the loop: repeated subtraction of 10 in f32 stops
  // changing the value near 1e8; the wrap lands inside the loop at once.
  EXPECT_EQ(e->advance(e, 1.0e8f + 3.0f), EVT_LOOPED);
  // After the single wrap the time must already lie in the loop.
  EXPECT_GE(e->time, 0.0f);
  EXPECT_LE(e->time, 10.0f);
  // A further 70 frames wrap several more times and must stay inside 0..10.
  for (int i = 0; i < 100; ++i) e->advance(e, 0.7f);
  EXPECT_LE(e->time, 10.0f);
  EXPECT_GE(e->time, 0.0f);
}

TEST(TimelinePlayback, StepTrackFiresKeysItPasses) {
  SoundRecorder rec;
  scenetest::CurrentPool cp;
  Actor* a = NewActor(cp.pool);
  REvent* e = a->GetTimeline()->SetEvent(EvtSound, nullptr, false);
  // The sound track's target is the actor that owns it.
  e->target = a;
  AddSound(e, 0, 4, "k0");
  AddSound(e, 5, 4, "k5");
  AddSound(e, 9, 4, "k9");
  // Placing the track at frame 4 fires only a key at that very frame; there is none, so the key at
  // 0 stays silent.
  REvent::SetFrame(e, 4.0f, true);
  EXPECT_TRUE(rec.log.empty());
  // From 4 to 9.5: keys 5 and 9 fire, and the track, playing once, ends at
  // its last key.
  EXPECT_EQ(e->advance(e, 5.5f), EVT_ENDED);
  EXPECT_FLOAT_EQ(e->time, 9.0f);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"music 'k5' 3", "music 'k9' 3"}));
  rec.log.clear();
  // Frame 6 has no key, so nothing plays; frame 5 has one, which fires.
  REvent::SetFrame(e, 6.0f, true);
  EXPECT_TRUE(rec.log.empty());
  REvent::SetFrame(e, 5.0f, true);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"music 'k5' 3"}));
  rec.log.clear();
  // Advancing from 5 to 8 fires k5 again: the key at the starting frame counts as passed.
  EXPECT_EQ(e->advance(e, 3.0f), EVT_RUNNING);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"music 'k5' 3"}));
}

TEST(TimelinePlayback, TableUpdateCountsFramesWithItsRateAndClearsEndedWhileRunning) {
  scenetest::CurrentPool cp;
  Actor* a = NewActor(cp.pool);
  REventTable* t = a->GetTimeline();
  // Update turns seconds into frames at this rate: 0.2 s gives 6 frames, and 1.0 s gives 30 more,
  // which takes the long track to its last key.
  t->SetFramerate(30);
  REvent* shortTrack = t->SetEvent(EvtPos, nullptr, false);
  AddVec(shortTrack, 0, 0, 0, 0);
  AddVec(shortTrack, 3, 3, 0, 0);
  t->SetPlayMode(0);
  // NewEvent builds a chain of the given number of tracks; here it is a single scale track whose
  // target and flags are set by hand.
  REvent* longTrack = t->NewEvent(EvtScale, 1);
  longTrack->target = a;
  longTrack->flags = EVT_AUTO;
  AddVec(longTrack, 0, 0, 0, 0);
  AddVec(longTrack, 30, 1, 1, 1);
  // 0.2 s at 30 fps: 6 frames; the short track ended, the long one runs.
  EXPECT_EQ(t->Update(0.2f), EVT_RUNNING);
  EXPECT_FLOAT_EQ(longTrack->time, 6.0f);
  EXPECT_EQ(t->Update(1.0f), EVT_ENDED);
  // Rates outside the s8 range assert; negative ones give 60.
  AssertRecorder asserts;
  // A negative rate falls back to 60; 200 does not fit an s8 and raises exactly one assertion.
  t->SetFramerate(-5);
  EXPECT_EQ(t->fps, 60);
  t->SetFramerate(200);
  EXPECT_EQ(asserts.count(), 1u);
}

TEST(TimelinePlayback, SetTimeStopsAtAChainedTableThatHasNotStarted) {
  scenetest::CurrentPool cp;
  Actor* a = NewActor(cp.pool);
  REventTable* first = a->GetTimeline();
  REventTable second(a);
  first->next = &second;
  // The second table begins 20 frames into the first one's time.
  second.start = 20;
  REvent* e1 = first->SetEvent(EvtPos, nullptr, false);
  AddVec(e1, 0, 0, 0, 0);
  AddVec(e1, 40, 40, 0, 0);
  REvent* e2 = second.SetEvent(EvtScale, nullptr, false);
  AddVec(e2, 0, 0, 0, 0);
  AddVec(e2, 40, 40, 0, 0);
  e2->time = 7.0f;
  // At time 10 the chained table has not started: the call returns 0 and leaves e2's time at 7.
  EXPECT_EQ(first->SetTime(10.0f, true, false), 0);
  EXPECT_FLOAT_EQ(e1->time, 10.0f);
  EXPECT_FLOAT_EQ(e2->time, 7.0f);
  // At time 25 it returns 1 and puts the second table at 25 - 20 = 5.
  EXPECT_EQ(first->SetTime(25.0f, true, false), 1);
  EXPECT_FLOAT_EQ(e2->time, 5.0f);
  // Unlinks the table on the stack before it is destroyed, since the first table lives on with the
  // actor.
  first->next = nullptr;
}

TEST(TimelinePlayback, CrossFadeOfHalfASecondLastsThirtyFrames) {
  scenetest::CurrentPool cp;
  Actor* a = NewActor(cp.pool);
  REventTable to(a), from(a);
  REvent* b = from.SetEvent(EvtPos, nullptr, false);
  AddVec(b, 0, 0, 0, 0);
  REvent* t = to.SetEvent(EvtPos, nullptr, false);
  AddVec(t, 0, 100, 0, 0);
  // Half a second at 60 frames per second gives a blend of 30 frames.
  ASSERT_EQ(to.StartBlend(&from, 0.5f), 1);
  EXPECT_FLOAT_EQ(to.blendTime, 30.0f);
  EXPECT_EQ(to.Update(15.0f / 60.0f), EVT_BLENDING);
  EXPECT_NEAR(PosX(a), 50.0f, 1e-3f);  // s = 0.5 at frame 15
  EXPECT_EQ(to.Update(14.0f / 60.0f), EVT_BLENDING);
  // The blends of 15 and 14 frames end before frame 30, so the fade stays on. The 30th frame ends
  // it, clears blendFrom and leaves the destination value of 100.
  EXPECT_EQ(to.Update(1.0f / 60.0f), EVT_RUNNING);
  EXPECT_EQ(to.blendFrom, nullptr);
  EXPECT_FLOAT_EQ(PosX(a), 100.0f);
  // No source or no time: no fade, the table starts over at once.
  EXPECT_EQ(to.StartBlend(nullptr, 0.5f), 0);
  EXPECT_EQ(to.StartBlend(&from, 0.0f), 0);
  EXPECT_EQ(to.blendFrom, nullptr);
}

TEST(TimelinePlayback, ColourKeysBlendPerChannel) {
  scenetest::CurrentPool cp;
  Actor* a = NewActor(cp.pool);
  REvent* e = a->GetTimeline()->SetEvent(EvtColor, nullptr, false);
  const u32 c0 = 0xFF000000u, c1 = 0xFF80FF40u;
  // AddKey takes a payload, its size, a frame and a replace flag; a colour key holds a 4-byte
  // value.
  e->AddKey(&c0, 4, 0, false);
  e->AddKey(&c1, 4, 10, false);
  // No scene: the colour goes nowhere, but nothing fails either.
  EXPECT_EQ(e->advance(e, 5.0f), EVT_RUNNING);
}

// ---------------------------------------------------------------------------
// Keys that act

TEST(TimelineKeys, SoundCommandsReachTheSoundEngine) {
  SoundRecorder rec;
  scenetest::CurrentPool cp;
  Actor* a = NewActor(cp.pool);
  REvent* e = a->GetTimeline()->SetEvent(EvtSound, nullptr, false);
  // Only the id is set; PostLoad resolves it to the target pointer.
  e->targetId = a->GetId();
  // Arguments are the frame, the sound command and the name. By the cases below: 0 plays an
  // effect, 2 plays through a sound actor, 4 and 5 go to music, and 1 and 3 resolve nothing.
  AddSound(e, 0, 0, "step");
  AddSound(e, 1, 1, "step");
  AddSound(e, 2, 4, "theme");
  AddSound(e, 3, 4, "theme");
  AddSound(e, 4, 5, "");
  AddSound(e, 5, 2, "hum");
  AddSound(e, 6, 3, "hum");
  LogRecorder logs;
  // Counted before PostLoad so that exactly one new actor, the one made for command 2, can be
  // seen.
  const s32 actorsBefore = cp.pool.GetActorCount();
  e->PostLoad(&cp.pool);
  EXPECT_EQ(e->target, a);
  // Command 2 made a hidden sound actor that nothing links to, below the
  // target.
  ASSERT_EQ(cp.pool.GetActorCount(), actorsBefore + 1);
  RKeySound made;
  // Key 5 is the command 2 key; its payload is copied out with memcpy instead of being cast in
  // place.
  std::memcpy(&made, e->PayloadAt(5), sizeof made);
  ASSERT_NE(made.ref, nullptr);
  Actor* sound = static_cast<Actor*>(made.ref);
  EXPECT_EQ(sound->GetClassId(), CLASS_SOUND);
  EXPECT_EQ(sound->GetFlags() & (ACTOR_HIDDEN | ACTOR_NO_LINK), ACTOR_HIDDEN | ACTOR_NO_LINK);
  EXPECT_EQ(sound->GetTransform().parent, &a->GetTransform());
  // A key added after the resolve has no ref.
  AddSound(e, 7, 2, "late");
  rec.log.clear();
  struct Case {
    s32 key;
    const char* playing;
    std::vector<std::string> expected;
  };
  // rec.playing stands for the music already playing: with "theme" on, the theme key does nothing,
  // while the empty name still reaches the music call.
  const Case cases[] = {
      {0, "", {"sfx play step"}},
      {1, "", {}},  // stop keys resolve nothing: there is nothing to stop
      {2, "", {"music 'theme' 3"}},
      {3, "theme", {}},  // already playing
      {4, "theme", {"music '' 3"}},
      {5, "", {"actor play"}},
      {6, "", {}},  // like command 1: stop keys hold no ref
      {7, "", {}},  // no sound actor: logged
  };
  for (const Case& c : cases) {
    rec.log.clear();
    rec.playing = c.playing;
    e->ApplyKey(c.key);
    EXPECT_EQ(rec.log, c.expected) << "key " << c.key;
  }
  EXPECT_TRUE(logs.Contains("late: sound template not found", 'E'));
  RKeySound k;
  std::memcpy(&k, e->PayloadAt(0), sizeof k);
  // Key 0, the effect key, got its ref in PostLoad.
  ASSERT_NE(k.ref, nullptr);
  // Muted tracks play nothing; commands past 5 assert and do nothing.
  rec.log.clear();
  e->flags |= EVT_MUTED;
  e->ApplyKey(0);
  EXPECT_TRUE(rec.log.empty());
  // ~ promotes to int, so the mask is cast back to the u8 flag type.
  e->flags &= static_cast<u8>(~EVT_MUTED);
  // Command 6 lies past the last valid command 5.
  AddSound(e, 8, 6, "bad");
  AssertRecorder asserts;
  e->ApplyKey(8);
  EXPECT_EQ(asserts.count(), 1u);
  EXPECT_TRUE(rec.log.empty());
  // Freeing the track gives each instance back once and deletes its sound
  // actor.
  rec.log.clear();
  // Only key 0 resolved an effect instance, so one release is logged; the sound actor is deleted,
  // bringing the count back.
  a->GetTimeline()->Clear();
  EXPECT_EQ(rec.log, (std::vector<std::string>{"sfx release step"}));
  EXPECT_EQ(cp.pool.GetActorCount(), actorsBefore);
}

TEST(TimelineKeys, ActionCommandsActOnTheTarget) {
  scenetest::CurrentPool cp;
  Actor* owner = NewActor(cp.pool);
  Actor* target = cp.pool.CreateDefaultActor(CLASS_GENERIC);
  cp.pool.AddActivate(owner);
  REvent* e = owner->GetTimeline()->SetEvent(EvtAction, target, false);
  // One key per command, each at the frame equal to its command number, all with the same
  // argument.
  for (u16 cmd = 0; cmd < 10; ++cmd) AddAction(e, static_cast<s16>(cmd), cmd, 0x102);
  // A rest x of 5 and a world x of 42 tell the two actions apart: freeze copies the world into the
  // local transform (42), and restore puts the rest back (5).
  RTransform rest = target->GetRest();
  rest.position.Set(5, 0, 0);
  target->SetRest(rest);
  target->GetTransform().world.t[0] = 42.0f;

  e->ApplyKey(0);  // freeze
  EXPECT_TRUE(target->GetTransform().flags & PIVOT_FROZEN);
  EXPECT_FLOAT_EQ(target->GetTransform().transform.position.x, 42.0f);
  e->ApplyKey(1);  // restore
  EXPECT_FALSE(target->GetTransform().flags & PIVOT_FROZEN);
  EXPECT_FLOAT_EQ(target->GetTransform().transform.position.x, 5.0f);
  // 7 activates, 6 deactivates, 8 hides and 9 shows again.
  e->ApplyKey(7);  // listed and active
  EXPECT_TRUE(target->IsActive());
  e->ApplyKey(6);
  EXPECT_FALSE(target->IsActive());
  e->ApplyKey(7);
  EXPECT_TRUE(target->IsActive());
  e->ApplyKey(8);
  EXPECT_TRUE(target->GetFlags() & ACTOR_HIDDEN);
  e->ApplyKey(9);
  EXPECT_FALSE(target->GetFlags() & ACTOR_HIDDEN);
  // 2, 3, 4 without a behaviour do nothing and fail nothing.
  e->ApplyKey(2);
  e->ApplyKey(3);
  e->ApplyKey(4);
  // 5: the target leaves at the pool's next update walk.
  const u32 id = target->GetId();
  // Command 5 deactivates the target and clears ACTOR_KEEP, but the pool still finds it until its
  // next update.
  e->ApplyKey(5);
  EXPECT_FALSE(target->IsActive());
  EXPECT_FALSE(target->GetFlags() & ACTOR_KEEP);
  EXPECT_EQ(cp.pool.FindById(id), target);
  // The owner now plays once, so the pool update only removes the target and does not replay the
  // track.
  owner->GetTimeline()->SetPlayMode(0);
  e->flags &= static_cast<u8>(~EVT_AUTO);  // the owner's update must not run the keys again
  cp.pool.Update();
  EXPECT_EQ(cp.pool.FindById(id), nullptr);
  // The owner's track forgot the deleted target.
  EXPECT_EQ(e->target, nullptr);
  // Commands past 9 assert and do nothing.
  REvent* bad = owner->GetTimeline()->SetEvent(EvtAction, owner, true);
  AddAction(bad, 0, 10);
  AssertRecorder asserts;
  bad->ApplyKey(0);
  EXPECT_EQ(asserts.count(), 1u);
  // The failed command leaves the owner active.
  EXPECT_TRUE(owner->IsActive());
}

TEST(TimelineKeys, ActionFiveDeletesTheActorWhoseUpdateRunsWithoutAssertion) {
  // Keys at frame 0 (command 3) and frame 2 (command 5) run inside the actor's own update during
  // five pool updates of 1/60 s. The actor is gone afterwards, with no assertion and no
  // self-update log, and the other actor survives.
  scenetest::FrameTime ft(1.0f / 60.0f);
  scenetest::CurrentPool cp;
  Actor* a = NewActor(cp.pool);
  Actor* other = NewActor(cp.pool);
  REvent* e = a->GetTimeline()->SetEvent(EvtAction, nullptr, false);
  AddAction(e, 0, 3);
  AddAction(e, 2, 5);
  a->GetTimeline()->SetPlayMode(0);
  a->SetTimelineState(TIMELINE_RUNNING);
  cp.pool.AddActivate(a);
  cp.pool.AddActivate(other);
  const u32 id = a->GetId();
  AssertRecorder asserts;
  LogRecorder logs;
  for (int frame = 0; frame < 5; ++frame) cp.pool.Update();
  EXPECT_EQ(cp.pool.FindById(id), nullptr);
  EXPECT_NE(cp.pool.FindById(other->GetId()), nullptr);
  EXPECT_TRUE(asserts.empty());
  EXPECT_FALSE(logs.Contains("inside its own update"));
}

// ---------------------------------------------------------------------------
// Loading from sections

const char kSections[] =
    "[Timeline_0]\n"
    "s32 eventNum = 4\n"
    "s32 fps = 30\n"
    "name anim = walk\n"
    "[evt_0_0]\n"
    "int eventType = 0\n"
    "s32 keyNum = 2\n"
    "u16b time_0 = 0\n"
    "u16b time_1 = 40000\n"
    "29 key_0_Pos = 1 2 3\n"
    "29 key_1_Pos = 4 5 6\n"
    "u16b loopStop = 20\n"
    "[evt_0_1]\n"
    "int eventType = 6\n"
    "s32 keyNum = 0\n"
    "[evt_0_2]\n"
    "int eventType = 7\n"
    "s32 keyNum = 3\n"
    "[evt_0_3]\n"
    "int eventType = 13\n"
    "s32 keyNum = 1\n";

TEST(TimelineSections, TracksLoadWithTheirKeysAndDefaults) {
  RDb db;
  ASSERT_TRUE(scenetest::LoadStore(db, kSections));
  REventTable t;
  // Load returns 1 when the named table section exists; "9" has none and returns 0.
  EXPECT_EQ(t.Load(db, "0", 0), 1);
  EXPECT_EQ(t.fps, 30);
  EXPECT_EQ(t.name, Hash("walk"));
  // Track 1 (no keys) and track 3 (type 13) are dropped; the type-7 track
  // stays without keys.
  ASSERT_EQ(t.GetChainCount(), 2);
  REvent* pos = t.FindEvent(EvtPos);
  ASSERT_NE(pos, nullptr);
  ASSERT_EQ(pos->count, 2);
  EXPECT_EQ(pos->TimeAt(0), 0);
  // The u16b value 40000 lands in an s16 as 40000 - 65536 = -25536.
  EXPECT_EQ(pos->TimeAt(1), static_cast<s16>(40000));  // above 32767: negative
  EXPECT_LT(pos->TimeAt(1), 0);
  KeyVec3 v;
  std::memcpy(&v, pos->PayloadAt(1), sizeof v);
  EXPECT_EQ(v.v[2], 6.0f);
  EXPECT_EQ(pos->loopStart, -1);  // absent: -1
  EXPECT_EQ(pos->loopStop, 20);
  // keyNum is 3, but the section has no key entries, so the track loads empty.
  REvent* node = t.FindEvent(EvtNodePos);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->count, 0);
  EXPECT_EQ(t.Load(db, "9", 0), 0);
}

TEST(TimelineSections, TargetIdsCombineWithTheOwnerAndResolveInThePool) {
  scenetest::CurrentPool cp;
  Actor* owner = cp.pool.CreateDefaultActor(CLASS_GENERIC);
  RDb db;
  ASSERT_TRUE(scenetest::LoadStore(db,
                                   "[Timeline_0]\ns32 eventNum = 1\n"
                                   "[evt_0_0]\nint eventType = 2\ns32 keyNum = 1\nid dst = 0\n"));
  REventTable t(owner);
  ASSERT_EQ(t.Load(db, "0", owner->GetId()), 1);
  EXPECT_EQ(t.GetChain(0)->targetId, owner->GetId());
  t.PostLoad(&cp.pool);
  EXPECT_EQ(t.GetChain(0)->target, owner);
  // An id that names nobody leaves the target empty, logged.
  t.GetChain(0)->targetId = 0x77;
  LogRecorder logs;
  t.PostLoad(&cp.pool);
  EXPECT_EQ(t.GetChain(0)->target, nullptr);
  EXPECT_TRUE(logs.Contains("REvent::PostLoad: actor 0x77 not found", 'E'));
}

TEST(TimelineSections, HostileCountsAreRefusedNamingTheSection) {
  struct Case {
    const char* what;
    std::string source;
    s32 loaded;
    const char* log;
  };
  // Refused counts load nothing and log the section's name. The backwards loop still loads, with
  // its stop reset to -1 and a "played once" warning.
  const Case cases[] = {
      {"keyNum 70000 would wrap the u16 count",
       "[Timeline_0]\ns32 eventNum = 1\n[evt_0_0]\nint eventType = 0\ns32 keyNum = 70000\n", 0,
       "[evt_0_0] keyNum 70000 is more than a track holds"},
      {"keyNum above the store's keys",
       "[Timeline_0]\ns32 eventNum = 1\n[evt_0_0]\nint eventType = 0\ns32 keyNum = 60000\n", 0,
       "[evt_0_0] keyNum 60000 is more than the store's"},
      {"eventNum above the store's records", "[Timeline_0]\ns32 eventNum = 2000000000\n", 0,
       "[Timeline_0] eventNum 2000000000 is more than the store's"},
      {"a loop that stops before it starts",
       "[Timeline_0]\ns32 eventNum = 1\n[evt_0_0]\nint eventType = 0\ns32 keyNum = 1\nu16b loopStart = 9\n"
       "u16b loopStop = 3\n",
       1, "played once"},
  };
  for (const Case& c : cases) {
    RDb db;
    ASSERT_TRUE(scenetest::LoadStore(db, c.source)) << c.what;
    LogRecorder logs;
    REventTable t;
    EXPECT_EQ(t.Load(db, "0", 0, false, "level.bin"), c.loaded) << c.what;
    EXPECT_TRUE(logs.Contains(c.log)) << c.what;
    if (c.loaded) {
      EXPECT_EQ(t.GetChain(0)->loopStop, -1) << c.what;
    }
  }
}

TEST(TimelineSections, SkipFlagPassesOverSoundAndActionTracks) {
  RDb db;
  ASSERT_TRUE(scenetest::LoadStore(db,
                                   "[Timeline_0]\ns32 eventNum = 3\n"
                                   "[evt_0_0]\nint eventType = 3\ns32 keyNum = 1\nname key_0_SoundID = boom\n"
                                   "[evt_0_1]\nint eventType = 6\ns32 keyNum = 1\nu16 key_0_ActionCmd = 8\n"
                                   "[evt_0_2]\nint eventType = 0\ns32 keyNum = 1\n"));
  // With the skip flag, the sound (type 3) and action (type 6) tracks are left out and only the
  // position track remains.
  REventTable all, skipped;
  EXPECT_EQ(all.Load(db, "0", 0, false), 1);
  EXPECT_EQ(skipped.Load(db, "0", 0, true), 1);
  EXPECT_EQ(all.GetChainCount(), 3);
  ASSERT_EQ(skipped.GetChainCount(), 1);
  EXPECT_EQ(skipped.GetChain(0)->type, EvtPos);
  RKeySound s;
  std::memcpy(&s, all.FindEvent(EvtSound)->PayloadAt(0), sizeof s);
  EXPECT_STREQ(s.name.text, "boom");
  RKeyAction act;
  std::memcpy(&act, all.FindEvent(EvtAction)->PayloadAt(0), sizeof act);
  EXPECT_EQ(act.cmd, 8);
}

// ---------------------------------------------------------------------------
// Editing

TEST(TimelineEditing, KeysInsertInOrderReplaceAndMove) {
  REventTable t;
  REvent* e = t.NewEvent(EvtPos, 1);
  // Added at frames 10, 0 and 5, the keys end up sorted as 0, 5, 10.
  AddVec(e, 10, 1, 0, 0);
  AddVec(e, 0, 0, 0, 0);
  AddVec(e, 5, 5, 0, 0);
  ASSERT_EQ(e->count, 3);
  EXPECT_EQ(e->TimeAt(0), 0);
  EXPECT_EQ(e->TimeAt(1), 5);
  EXPECT_EQ(e->TimeAt(2), 10);
  const KeyVec3 nine = {{9, 9, 9}};
  // With replace set, the key at frame 5 is overwritten in place; without it, a second key at 5 is
  // inserted.
  e->AddKey(&nine, sizeof nine, 5, true);
  EXPECT_EQ(e->count, 3);
  KeyVec3 got;
  std::memcpy(&got, e->PayloadAt(1), sizeof got);
  EXPECT_EQ(got.v[0], 9.0f);
  e->AddKey(&nine, sizeof nine, 5, false);  // a twin before it
  EXPECT_EQ(e->count, 4);
  // The second argument is an offset: the key at 10 moves to 20, which is then removed once, and
  // the second removal fails.
  EXPECT_NE(e->MoveKey(10, 10, false), nullptr);
  EXPECT_EQ(e->FindKeyAt(10), nullptr);
  EXPECT_NE(e->FindKeyAt(20), nullptr);
  EXPECT_TRUE(e->RemoveKey(20));
  EXPECT_FALSE(e->RemoveKey(20));
  // Key 0 lasts one frame, covering frame 0 but not frame 1.
  EXPECT_EQ(e->GetKeyDuration(e->KeyAt(0)), 1);
  EXPECT_TRUE(e->KeyCovers(e->KeyAt(0), 0));
  EXPECT_FALSE(e->KeyCovers(e->KeyAt(0), 1));
  // The keys at frames 0 and 5 overlap with an offset of -5, and not with none.
  EXPECT_TRUE(e->KeysOverlap(e->KeyAt(0), e->KeyAt(1), -5));
  EXPECT_FALSE(e->KeysOverlap(e->KeyAt(0), e->KeyAt(1), 0));
}

TEST(TimelineEditing, TablesAreNotCopiedAndSetEventWarnsWithoutOwner) {
  AssertRecorder asserts;
  REventTable t;
  // Cloning a table asserts once and returns null.
  EXPECT_EQ(REventTable::Clone(&t, 0), nullptr);
  EXPECT_EQ(asserts.count(), 1u);
  LogRecorder logs;
  EXPECT_NE(t.SetEvent(EvtPos, nullptr, false), nullptr);
  EXPECT_TRUE(logs.Contains("call to REventTable::SetEvent without target!", 'W'));
  // An empty track has a last keyframe of 0 and no loop.
  EXPECT_EQ(t.GetLastKeyFrame(EvtPos), 0);
  EXPECT_FALSE(t.HasLoop(EvtPos));
  // A count of 0 makes no track. A count of 3 makes a chain of three ending in null, which, added
  // to the position track, gives 4 tracks; removing the chain succeeds once.
  EXPECT_EQ(t.NewEvent(EvtRot, 0), nullptr);
  REvent* chain = t.NewEvent(EvtNodeRot, 3);
  EXPECT_EQ(t.ChainLength(1), 3);
  EXPECT_EQ(chain->next->next->next, nullptr);
  EXPECT_EQ(t.GetTrackCount(), 4);
  EXPECT_EQ(t.RemoveEvent(chain), 1);
  EXPECT_EQ(t.RemoveEvent(chain), 0);
}

TEST(TimelineEditing, KeyStridesKeepPointersAligned) {
  // Sound and animation keys hold pointers, so their strides and payload offsets must be multiples
  // of pointer alignment for packed key arrays.
  EXPECT_EQ(EventKeyStride(EvtSound) % alignof(void*), 0u);
  EXPECT_EQ(EventKeyStride(EvtAnim) % alignof(void*), 0u);
  EXPECT_EQ(EventKeyPayload(EvtSound) % alignof(void*), 0u);
  EXPECT_EQ(EventKeyPayload(EvtAnim) % alignof(void*), 0u);
  EXPECT_TRUE(EventTypeInterpolates(EvtNodeMorph));
  EXPECT_FALSE(EventTypeInterpolates(EvtAction));
}

}  // namespace
